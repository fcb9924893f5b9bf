"""The dump vorlank-dump should print for the guest, built from the guest's
own facts (guest_facts) rather than from Vorlank's code.

Two views of the same machine: "root" gets what control requests give
(the real language list, strings and hub descriptors), "user" only what
sysfs gives everyone (no language list, strings from the sysfs files, hub
descriptors made of maxchild). Texts are bytes in the guest's UTF-8 locale.
The guest has no Usb-id.txt, so every ID name is the default text.
"""

import re

NOT_IN_DATA_FILE = b"Not in data file"
HUB_CLASS_GUID = b"{f18a0e88-c30c-11d0-8815-00a0c906bed8}"
LANGUAGE_NAMES = {0x0409: b"English (United States), English (United States)"}

INTERFACE_CLASS_NAMES = {0: b"Reserved", 1: b"Audio", 2: b"Communications", 3: b"Human interface",
                         4: b"Monitor", 5: b"Physical interface", 6: b"Power", 7: b"Printer",
                         8: b"Storage", 9: b"Hub", 255: b"Vendor specific"}

CONNECTION_LINES = [b"Connection index", b"Device descriptor", b"Current config", b"Low speed",
                    b"Device is hub", b"Device address", b"Connection status", b"Open pipes count"]
PIPE_FIELDS = [(b"Lenght", 0, 1, 2), (b"Type", 1, 1, 2), (b"End addr.", 2, 1, 2),
               (b"Attribute", 3, 1, 2), (b"Size", 4, 2, 4), (b"Interval", 6, 1, 2)]
HUB_LINES = [(b"Number of ports", 2, 1, 2), (b"Descriptor length", 0, 1, 2),
             (b"Descriptor type 29", 1, 1, 2), (b"Hub characteristics", 3, 2, 4),
             (b"Power On/Good", 5, 1, 2), (b"Hub control current", 6, 1, 2)]


class Pattern:
    """A report line whose value is the program's own choice: matched, not compared."""

    def __init__(self, regex: bytes, meaning: str):
        self.regex = re.compile(regex)
        self.meaning = meaning

    def matches(self, line: bytes) -> bool:
        return self.regex.fullmatch(line) is not None


class ExpectedNode:
    def __init__(self, parent, image, text, where):
        self.parent = parent
        self.image = image
        self.text = text
        self.lines = []          # bytes (label TAB value) or Pattern
        self.where = where       # for messages: "HCD0 (usb1) / Port 4 / hub 1-4 / Port 3"


def hexText(value: int, digits: int) -> bytes:
    text = b"%X" % value
    return text[-digits:].rjust(digits, b"0") if digits else text


def hexValue(value: int, digits: int) -> bytes:
    return b"0x" + hexText(value, digits)


def field(data: bytes, offset: int, width: int) -> int:
    return int.from_bytes(data[offset:offset + width].ljust(width, b"\0"), "little")


def line(label: bytes, value: bytes = b"") -> bytes:
    return label + b"\t" + value


def stringText(answer: bytes) -> bytes:
    """A string descriptor as Vorlank shows it: UTF-16LE text, trailing spaces and NULs cut."""
    data = answer[:255].ljust(255, b"\0")
    count = max(0, min(data[0] - 2, 253)) & ~1
    text = data[2:2 + count].decode("utf-16-le", errors="replace").encode("utf-8")
    return text.rstrip(b" \0")


def asStringDescriptor(text: bytes) -> bytes:
    encoded = text.decode("utf-8").encode("utf-16-le")[:252]
    return bytes([2 + len(encoded), 3]) + encoded


class StringReader:
    """The string reads of one device's report: the language list loaded at
    the first read, every string asked for in the device's first language."""

    def __init__(self, device, privileged: bool):
        self.device = device
        self.privileged = privileged
        self.languages = []

    def stringZero(self):
        return self.device.probe.string0 if self.privileged else None   # sysfs has no string 0

    def loadLanguages(self, node: ExpectedNode):
        if self.languages and self.languages[0] != 0:
            return
        answer = self.stringZero()
        if answer is None:
            node.lines.append(line(b"Language id 00", b"Error"))
            return
        data = answer[:255].ljust(255, b"\0")
        if data[1] != 3:
            return
        count = data[0] // 2 - 1
        self.languages = [field(data, 2 + 2 * i, 2) for i in range(max(count, 0))]
        for number, language in enumerate(self.languages, 1):
            names = LANGUAGE_NAMES.get(language)
            value = hexValue(language, 4) + b" (%d) " % language
            node.lines.append(line(b"Language id %02d" % number, value + names) if names else
                              Pattern(re.escape(line(b"Language id %02d" % number, value)) + rb".*",
                                      f"language {language:04x}"))

    def read(self, index: int, node: ExpectedNode) -> bytes:
        self.loadLanguages(node)
        answer = self.privilegedAnswer(index) if self.privileged else self.sysfsAnswer(index)
        return b"" if answer is None else stringText(answer)

    def privilegedAnswer(self, index: int):
        if index == 0:
            return self.device.probe.string0      # string 0 is the language list itself
        if index not in self.device.probe.strings:
            raise KeyError(f"{self.device.name}: root's probe has no answer for string {index}")
        return self.device.probe.strings[index]

    def sysfsAnswer(self, index: int):
        """The first sysfs field that has this index and a file; else the request fails."""
        if index == 0:
            return None
        for fieldIndex, text in sysfsStrings(self.device):
            if fieldIndex == index and text is not None:
                return asStringDescriptor(text)
        return None


def sysfsStrings(device):
    """(string index, sysfs text or None) in the order the Linux port consults them."""
    descriptor = device.deviceDescriptor
    strings = [(descriptor[14], device.strings["manufacturer"]), (descriptor[15], device.strings["product"]),
               (descriptor[16], device.strings["serial"])]
    configurations = device.configurations()
    if not configurations or field(configurations[0], 5, 1) != device.activeConfiguration:
        return strings       # sysfs holds only the active configuration's strings
    first = configurations[0]
    strings.append((field(first, 6, 1), device.strings["configuration"]))
    alternates = {interface.number: interface for interface in device.interfaces
                  if interface.configuration == device.activeConfiguration}
    for descriptor in walk(first):
        if descriptor[1] == 4 and descriptor[2] in alternates and \
                alternates[descriptor[2]].alternateSetting == descriptor[3]:
            strings.append((descriptor[8], alternates[descriptor[2]].string))
    return strings


def walk(data: bytes):
    """Descriptors by bLength; a bLength below 2 ends the walk."""
    at = 0
    while at + 1 < len(data) and data[at] >= 2:
        yield data[at:at + data[at]].ljust(9, b"\0")
        at += data[at]


def openPipes(device):
    """Endpoints of the active configuration's current alternate settings, in descriptor order."""
    configuration = next((data for data in device.configurations()
                          if field(data, 5, 1) == device.activeConfiguration), b"")
    current = {interface.number: interface.alternateSetting for interface in device.interfaces
               if interface.configuration == device.activeConfiguration}
    pipes, inCurrent = [], False
    for descriptor in walk(configuration):
        if descriptor[1] == 4:
            inCurrent = current.get(descriptor[2]) == descriptor[3]
        elif descriptor[1] == 5 and inCurrent:
            pipes.append(descriptor[:7])
    return pipes


# Configuration report blocks: (label, offset, width, digits); digits 0 is
# the shortest form. "string" marks the line of a string read, written only
# for a non-zero index.
BLOCKS = {
    1: (b"USB device descriptor", [
        (b"bcd USB           ", 2, 2, 0), (b"Device class      ", 4, 1, 0),
        (b"Device sub class  ", 5, 1, 0), (b"Device protocol   ", 6, 1, 0),
        (b"Max packet size 0 ", 7, 1, 0), (b"id Vendor         ", 8, 2, 0),
        (b"id Product        ", 10, 2, 0), (b"bcd Device        ", 12, 2, 0),
        (b"iManufacturer     ", 14, 1, 0), (b"iProduct          ", 15, 1, 0),
        (b"iSerial number    ", 16, 1, 0), (b"Num configurations", 17, 1, 0)]),
    2: (b"USB configuration descriptor", [
        (b"Total length      ", 2, 2, 0), (b"Num interfaces    ", 4, 1, 0),
        (b"Config value      ", 5, 1, 0), (b"iConfiguration    ", 6, 1, 0),
        ("string", b"Configuration", 6), (b"Attributes        ", 7, 1, 0), ("power", 8)]),
    4: (b"USB interface descriptor", [
        (b"Interface number  ", 2, 1, 0), (b"Alternate setting ", 3, 1, 0),
        (b"Num end points    ", 4, 1, 0), (b"Interface class   ", 5, 1, 0), ("class", 5),
        (b"InterfaceSubClass ", 6, 1, 0), (b"Interface protocol", 7, 1, 0),
        (b"iInterface        ", 8, 1, 0), ("string", b"Interface", 8)]),
    5: (b"USB end point descriptor", [
        (b"End point address ", 2, 1, 2), (b"Attributes        ", 3, 1, 2),
        (b"Max packet size   ", 4, 2, 4), (b"Interval          ", 6, 1, 2)]),
    0x21: (b"HID device descriptor", [
        (b"bcd HID           ", 2, 2, 4), (b"Country           ", 4, 1, 2),
        (b"Num descriptors   ", 5, 1, 2), (b"Report type       ", 6, 1, 2),
        (b"Report length     ", 7, 2, 4)]),
}
TYPE_LABEL = b"Type              "


def configurationReport(device, strings: StringReader, node: ExpectedNode):
    """The blocks of the first configuration, as the device returns at most 255 bytes of it."""
    configurations = device.configurations()
    data = (configurations[0] if configurations else b"")[:255].ljust(255, b"\0")
    at = 0
    while at < 255 and data[at] != 0:
        length = data[at]
        if at + length > 255:
            # How a descriptor cut by the end of the data area shows is the
            # program's choice: the comparison ends before it.
            node.lines.append(None)
            return
        descriptor = data[at:at + length]
        writeBlock(descriptor, data[at:], strings, node)
        at += length


def writeBlock(descriptor: bytes, fromHere: bytes, strings: StringReader, node: ExpectedNode):
    kind = descriptor[1]
    if kind not in BLOCKS:
        node.lines += [line(TYPE_LABEL, b"Unknown descriptor"), line(b"Peek$=", descriptor)]
        return
    name, fields = BLOCKS[kind]
    node.lines.append(line(TYPE_LABEL, name))
    for entry in fields:
        if entry[0] == "string":
            index = fromHere[entry[2]]
            if index:
                node.lines.append(line(entry[1], strings.read(index, node)))
        elif entry[0] == "class":
            number = fromHere[entry[1]]
            node.lines.append(line(b"Interface class   ", INTERFACE_CLASS_NAMES.get(number, b"Unknown")))
        elif entry[0] == "power":
            power = fromHere[entry[1]]
            node.lines.append(line(b"Max power ma      ", hexValue(power, 0) + b" (%d ma)" % (power * 2)))
        else:
            label, offset, width, digits = entry
            node.lines.append(line(label, hexValue(field(fromHere, offset, width), digits)))


def deviceReport(device, strings: StringReader, node: ExpectedNode) -> bytes:
    """The device descriptor lines; returns the item name product (manufacturer)."""
    d = device.deviceDescriptor
    node.lines += [
        line(b"Descriptor type     ", hexValue(d[1], 2)), line(b"bcd USB             ", hexValue(field(d, 2, 2), 4)),
        line(b"Device class        ", hexValue(d[4], 2)), line(b"Device sub class ", hexValue(d[5], 2)),
        line(b"Device protocol     ", hexValue(d[6], 2)), line(b"Max packet size 0 ", hexValue(d[7], 2)),
        line(b""), line(b"id Vendor           ", hexValue(field(d, 8, 2), 4)),
        line(b"id Product          ", hexValue(field(d, 10, 2), 4)),
        line(b"Vendor  (Linux id)  ", NOT_IN_DATA_FILE), line(b"Product (Linux id)  ", NOT_IN_DATA_FILE),
        line(b""), line(b"bcd Device          ", hexValue(field(d, 12, 2), 4)), line(b""),
        line(b"iManufacturer       ", hexValue(d[14], 2))]
    manufacturer = strings.read(d[14], node)
    node.lines += [line(b"Manufacturer", manufacturer), line(b""), line(b"iProduct            ", hexValue(d[15], 2))]
    product = strings.read(d[15], node)
    node.lines += [line(b"Product       ", product), line(b""), line(b"iSerial number      ", hexValue(d[16], 2))]
    serial = strings.read(d[16], node)
    node.lines += [line(b"Serial number", serial), line(b""), line(b"Num configurations", hexValue(d[17], 2))]
    return (product or NOT_IN_DATA_FILE) + b" (" + (manufacturer or NOT_IN_DATA_FILE) + b")"


def hubDescriptorFields(device, privileged: bool) -> bytes:
    """The seven leading hub descriptor bytes the report shows."""
    if privileged:
        if device.probe.hub is None:
            raise KeyError(f"{device.name}: root's probe got no hub descriptor")
        return device.probe.hub.ljust(7, b"\0")
    superSpeed = float(device.speed) >= 5000
    return bytes([0, 0x2A if superSpeed else 0x29, device.maxchild, 0, 0, 0, 0])


def hubLines(descriptor: bytes):
    return [line(label, hexValue(field(descriptor, offset, width), digits))
            for label, offset, width, digits in HUB_LINES]


class Scan:
    """The walk over controllers, ports and hubs, in node-number order."""

    def __init__(self, machine, privileged: bool):
        self.machine = machine
        self.privileged = privileged
        self.nodes = []

    def newNode(self, parent, text, where, image=1) -> ExpectedNode:
        node = ExpectedNode(parent, image, text, where)
        self.nodes.append(node)
        return node

    def run(self):
        root = self.newNode(None, b"Computer", "Computer", image=0)
        root.lines = None    # assigned whole, with no line end after its last line
        for number, rootHub in enumerate(self.machine.buses[:10]):
            self.controller(number, rootHub)
        return self.nodes

    def controller(self, number, rootHub):
        # The registry stand-in names a controller by its root hub's product
        # where, as in the guest, no PCI ID list is installed.
        node = self.newNode(0, rootHub.strings["product"] or b"", f"HCD{number} ({rootHub.name})")
        node.lines += [Pattern(rb"System name\t\{36fc9e60-c465-11cf-8056-444553540000\}\\\d{4}", "a driver key"),
                       Pattern(rb"Root hub name\t\\\\\.\\USB#ROOT_HUB[^\\]*#" + re.escape(HUB_CLASS_GUID),
                               "a root hub name")]
        descriptor = hubDescriptorFields(rootHub, self.privileged)
        node.lines += hubLines(descriptor)
        self.ports(rootHub, descriptor[2], 0, len(self.nodes) - 1, node.where)

    def ports(self, hub, portCount, depth, parent, where):
        for port in range(1, portCount + 1):
            node = self.newNode(parent, b"Port %d" % port, f"{where} / Port {port}")
            child = hub.ports.get(port)
            if child is None:
                node.lines.append(line(b"Connection status   ", b"No device connected"))
                continue
            device = self.machine.device(child)
            self.connection(port, device, depth, node)
            if device.isHub:
                self.hub(device, depth, len(self.nodes) - 1, node.where)
            else:
                self.device(device, len(self.nodes) - 1, node.where)

    def connection(self, port, device, depth, node):
        pipes = openPipes(device)
        values = [port, device.deviceDescriptor[1], device.activeConfiguration,
                  1 if device.speed == "1.5" else 0, 1 if device.isHub else 0, device.devnum, 1, len(pipes)]
        node.lines.append(line(b"Connection status   ", b"Device connected"))
        node.lines += [line(label, hexValue(value, 0)) for label, value in zip(CONNECTION_LINES, values)]
        for number, pipe in enumerate(pipes, 1):
            prefix = b"Pipe %d : " % number
            node.lines += [line(prefix + label, hexValue(field(pipe, offset, width), digits))
                           for label, offset, width, digits in PIPE_FIELDS]
            node.lines.append(line(prefix + b"Schedule", b"0x0000"))
        node.lines.append(line(b"Hub depth", hexValue(depth, 2)))

    def device(self, device, parent, where):
        node = self.newNode(parent, b"Device", f"{where} / {device.name}")
        strings = StringReader(device, self.privileged)
        node.text = deviceReport(device, strings, node)
        configurationReport(device, strings, node)

    def hub(self, device, depth, parent, where):
        name = b"USB#VID_%04X&PID_%04X#%s#%s" % (field(device.deviceDescriptor, 8, 2),
                                                 field(device.deviceDescriptor, 10, 2),
                                                 device.name.encode(), HUB_CLASS_GUID)
        description = (device.strings["product"] or b"").partition(b";")
        description = description[2] if description[1] else description[0]
        node = self.newNode(parent, b"HUB - " + description, f"{where} / hub {device.name}")
        node.lines += [line(b"HUB name", b"\\\\.\\" + name), line(b"HUB desc", description),
                       Pattern(rb"HUB handle\t(?!FFFFFFFF)[0-9A-F]{8}", "an open hub handle")]
        descriptor = hubDescriptorFields(device, self.privileged)
        node.lines += hubLines(descriptor) + [line(b"")]
        strings = StringReader(device, self.privileged)
        configurationReport(device, strings, node)
        node.text = deviceReport(device, strings, node)
        self.ports(device, descriptor[2], depth + 1, len(self.nodes) - 1, node.where)


def expectedNodes(machine, privileged: bool):
    return Scan(machine, privileged).run()
