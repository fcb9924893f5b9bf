#!/usr/bin/env python3
"""Compares Debian's `lsusb -v` of a machine with Vorlank's decoded descriptors
of the same machine, field by field.

    lsusb_compare.py LSUSB_V_TEXT DECODED_JSON

DECODED_JSON is an array of {"bus", "device", "descriptors"} as
vorlank-decode-tree prints it. Every lsusb block (descriptor, capability,
status) is matched with the block of Vorlank's that has the same type and the
same place among the blocks of that type, and each of its fields with
Vorlank's field of the same name (after the aliases below) and occurrence:
values must be the same, string texts and ID list names too where lsusb shows
them. Every mismatch and every field lsusb decoded that Vorlank lacks is
printed; the exit status is 1 when there is any.
"""

import json
import re
import sys

# lsusb's block headings and Vorlank's descriptor types.
BLOCK_TYPES = {
    "Device Descriptor": "Device",
    "Configuration Descriptor": "Configuration",
    "Other Speed Configuration Descriptor": "Other Speed Configuration",
    "Interface Association": "Interface Association",
    "Interface Descriptor": "Interface",
    "Endpoint Descriptor": "Endpoint",
    "HID Device Descriptor": "HID",
    "Report Descriptor": "HID Report",
    "Report Descriptors": "HID Report",
    "Hub Descriptor": None,  # by bDescriptorType: Hub (41) or SuperSpeed Hub (42)
    "Hub Port Status": "Hub Port Status",
    "Binary Object Store Descriptor": "BOS",
    "USB 2.0 Extension Device Capability": "USB 2.0 Extension",
    "SuperSpeed USB Device Capability": "SuperSpeed USB",
    "SuperSpeedPlus USB Device Capability": "SuperSpeedPlus USB",
    "Container ID Device Capability": "Container ID",
    "Platform Device Capability": "Platform",
    "Billboard Capability": "Billboard",
    "Billboard Alternate Mode Capability": "Billboard Alternate Mode",
    "Configuration Summary Device Capability": "Configuration Summary",
    "Device Qualifier (for other device speed)": "Device Qualifier",
    "Device Status": "Device Status",
    "Debug Descriptor": "Debug",
    "OTG Descriptor": "OTG",
    "ChipCard Interface Descriptor": "CCID",
    "Device Firmware Upgrade Interface Descriptor": "DFU Functional",
    "CDC Header": "CDC Header",
    "CDC Call Management": "CDC Call Management",
    "CDC ACM": "CDC Abstract Control Management",
    "CDC Union": "CDC Union",
    "CDC Country Selection": "CDC Country Selection",
    "CDC Ethernet": "CDC Ethernet Networking",
    "CDC NCM": "CDC NCM",
    "CDC MBIM": "CDC MBIM",
    "CDC MBIM Extended": "CDC MBIM Extended",
    "CDC WHCM": "CDC Wireless Handset Control Model",
    "CDC MDLM": "CDC Mobile Direct Line Model",
    "CDC MDLM detail": "CDC MDLM Detail",
    "CDC OBEX": "CDC OBEX",
}

# Class-specific blocks that lsusb heads alike and tells apart by
# bDescriptorSubtype's name: (heading, subtype name) -> Vorlank's type.
SUBTYPE_TYPES = {
    ("AudioControl Interface Descriptor", "HEADER"): "Audio Control Header",
    ("AudioControl Interface Descriptor", "INPUT_TERMINAL"): "Audio Control Input Terminal",
    ("AudioControl Interface Descriptor", "OUTPUT_TERMINAL"): "Audio Control Output Terminal",
    ("AudioControl Interface Descriptor", "MIXER_UNIT"): "Audio Control Mixer Unit",
    ("AudioControl Interface Descriptor", "SELECTOR_UNIT"): "Audio Control Selector Unit",
    ("AudioControl Interface Descriptor", "FEATURE_UNIT"): "Audio Control Feature Unit",
    ("AudioControl Interface Descriptor", "PROCESSING_UNIT"): "Audio Control Processing Unit",
    ("AudioControl Interface Descriptor", "EXTENSION_UNIT"): "Audio Control Extension Unit",
    ("AudioControl Interface Descriptor", "EFFECT_UNIT"): "Audio Control Effect Unit",
    ("AudioControl Interface Descriptor", "CLOCK_SOURCE"): "Audio Control Clock Source",
    ("AudioControl Interface Descriptor", "CLOCK_SELECTOR"): "Audio Control Clock Selector",
    ("AudioControl Interface Descriptor", "CLOCK_MULTIPLIER"): "Audio Control Clock Multiplier",
    ("AudioControl Interface Descriptor", "SAMPLE_RATE_CONVERTER"): "Audio Control Sample Rate Converter",
    ("AudioStreaming Interface Descriptor", "AS_GENERAL"): "Audio Streaming General",
    ("AudioStreaming Interface Descriptor", "FORMAT_TYPE"): None,  # by bFormatType
    ("AudioStreaming Interface Descriptor", "FORMAT_SPECIFIC"): "Audio Streaming Format Specific",
    ("AudioStreaming Endpoint Descriptor", "EP_GENERAL"): "Audio Streaming Endpoint",
    ("AudioControl Endpoint Descriptor", "EP_GENERAL"): "Audio Streaming Endpoint",
    ("MIDIStreaming Interface Descriptor", "HEADER"): "MIDI Streaming Header",
    ("MIDIStreaming Interface Descriptor", "MIDI_IN_JACK"): "MIDI Streaming In Jack",
    ("MIDIStreaming Interface Descriptor", "MIDI_OUT_JACK"): "MIDI Streaming Out Jack",
    ("MIDIStreaming Interface Descriptor", "ELEMENT"): "MIDI Streaming Element",
    ("MIDIStreaming Endpoint Descriptor", "GENERAL"): "MIDI Streaming Endpoint",
    ("VideoControl Interface Descriptor", "HEADER"): "Video Control Header",
    ("VideoControl Interface Descriptor", "INPUT_TERMINAL"): None,  # camera or other, by wTerminalType
    ("VideoControl Interface Descriptor", "OUTPUT_TERMINAL"): "Video Control Output Terminal",
    ("VideoControl Interface Descriptor", "SELECTOR_UNIT"): "Video Control Selector Unit",
    ("VideoControl Interface Descriptor", "PROCESSING_UNIT"): "Video Control Processing Unit",
    ("VideoControl Interface Descriptor", "EXTENSION_UNIT"): "Video Control Extension Unit",
    ("VideoControl Interface Descriptor", "ENCODING_UNIT"): "Video Control Encoding Unit",
    ("VideoStreaming Interface Descriptor", "INPUT_HEADER"): "Video Streaming Input Header",
    ("VideoStreaming Interface Descriptor", "OUTPUT_HEADER"): "Video Streaming Output Header",
    ("VideoStreaming Interface Descriptor", "STILL_IMAGE_FRAME"): "Video Streaming Still Image Frame",
    ("VideoStreaming Interface Descriptor", "FORMAT_UNCOMPRESSED"): "Video Streaming Uncompressed Format",
    ("VideoStreaming Interface Descriptor", "FRAME_UNCOMPRESSED"): "Video Streaming Uncompressed Frame",
    ("VideoStreaming Interface Descriptor", "FORMAT_MJPEG"): "Video Streaming MJPEG Format",
    ("VideoStreaming Interface Descriptor", "FRAME_MJPEG"): "Video Streaming MJPEG Frame",
    ("VideoStreaming Interface Descriptor", "COLORFORMAT"): "Video Streaming Color Matching",
    ("VideoStreaming Interface Descriptor", "FORMAT_FRAME_BASED"): "Video Streaming Frame-Based Format",
    ("VideoStreaming Interface Descriptor", "FRAME_FRAME_BASED"): "Video Streaming Frame-Based Frame",
    ("VideoControl Endpoint Descriptor", "EP_INTERRUPT"): "Video Control Interrupt Endpoint",
}

# Vorlank's types folded into the block before them, as lsusb shows them
# inside it (an endpoint's companion fields after its own, a UAS endpoint's
# pipe).
FOLDED_TYPES = {"SuperSpeed Endpoint Companion", "UAS Pipe Usage"}

# lsusb's field names that differ from the documents'.
FIELD_ALIASES = {
    "iSerial": "iSerialNumber",
    "MaxPower": "bMaxPower",
    "nNbrPorts": "bNbrPorts",
    "wHubCharacteristic": "wHubCharacteristics",
    "bHubDecLat": "bHubHdrDecLat",
    "bU2DevExitLat": "wU2DevExitLat",
    "bMasterInterface": "bControlInterface",
    "iMacAddress": "iMACAddress",
    "wDetachTimeout": "wDetachTimeOut",
    "nMaxSlotIndex": "bMaxSlotIndex",
    "dwMaxiumumClock": "dwMaximumClock",
    "bNumDataRatesSupp.": "bNumDataRatesSupported",
    "dwSyncProtocols": "dwSynchProtocols",
    "dwMaxCCIDMsgLen": "dwMaxCCIDMessageLength",
    "wlcdLayout": "wLcdLayout",
    "MaxStreams": "bmAttributes",  # the companion's, after the endpoint's own
}

# Fields lsusb shows in a form of its own: lsusb's name -> how Vorlank's
# value reads in that form.
LSUSB_FORMS = {
    "MaxStreams": lambda value: 1 << (value & 0x1F),  # streams, not their exponent
}

# Values lsusb writes as a word: (lsusb's name, word) -> value.
LSUSB_WORDS = {("bClassGetResponse", "echo"): 0xFF, ("bClassEnvelope", "echo"): 0xFF, ("wlcdLayout", "none"): 0}

# Fields lsusb writes in hexadecimal digits without "0x".
BARE_HEX = {"dwSyncProtocols", "dwMechanical", "dwFeatures"}

# lsusb names some repeated fields without an index; Vorlank counts them as
# the documents do (bSubordinateInterface0, 1, ...), from 0.
REPEATED_FIELDS = {"bSlaveInterface": "bSubordinateInterface(%d)"}

# lsusb counts array elements from 0 where the documents count from 1
# (baInterfaceNr(1)...); these arrays the documents count from 0 as well.
ZERO_BASED = {
    ("Audio Control Feature Unit", "bmaControls"),
    ("CDC Union", "bSubordinateInterface"),
    ("CDC Country Selection", "wCountryCode"),
    ("SuperSpeedPlus USB", "bmSublinkSpeedAttr"),
}

# Fields whose lsusb text after the value is a name from the ID list, as
# Vorlank's meaning is.
NAMED_FIELDS = {
    "bDeviceClass", "bDeviceSubClass", "bDeviceProtocol", "bInterfaceClass", "bInterfaceSubClass",
    "bInterfaceProtocol", "bFunctionClass", "bFunctionSubClass", "bFunctionProtocol", "idVendor", "idProduct",
    "wTerminalType", "bCountryCode", "bPipeID",
}

COMPARED = [0]  # fields compared, for the summary line
STRING_INDEX = re.compile(r"^i[A-Z]")
PORT_LINE = re.compile(r"^Port (\d+): ([0-9a-fA-F]{4})\.([0-9a-fA-F]{4})")
DEVICE_LINE = re.compile(r"^Bus (\d+) Device (\d+): ")
HEADER_WITH_VALUE = re.compile(r"^(Device Status):\s+(\S+)")
HID_ITEM = re.compile(r"^Item\((\w+)\s*\):\s*([^,]+),\s*data=\s*(?:\[\s*(.*?)\s*\]|none)")
# A UAS endpoint's pipe usage, inside the endpoint: "Command pipe (0x01)".
PIPE_LINE = re.compile(r"^(\S+ pipe) \((0x[0-9a-fA-F]+)\)$")
# lsusb's own word that it misread the block before: its bLength held more.
JUNK_LINE = re.compile(r"^Warning: Junk at end of descriptor")


class Block:
    def __init__(self, heading, indent):
        self.heading = heading
        self.indent = indent
        self.field_indent = None
        self.fields = []  # (name, value text)
        self.children = []
        self.misread = False  # lsusb said it read the block wrong


def normalise_indices(text):
    """`bmaControls( 0)` and `tSamFreq[ 0]` as `bmaControls(0)`, `tSamFreq(0)`: a name is one word."""
    return re.sub(r"[(\[]\s*(\d+)\s*[)\]]", r"(\1)", text)


def parse_lsusb(text):
    """{(bus, device): [top blocks]} of `lsusb -v`'s text."""
    devices = {}
    stack = []
    tops = None
    for raw in text.splitlines():
        line = normalise_indices(raw.rstrip())
        if not line.strip():
            continue
        match = DEVICE_LINE.match(line)
        if match:
            tops = devices.setdefault((int(match.group(1)), int(match.group(2))), [])
            stack = []
            continue
        if tops is None:
            continue
        indent = len(line) - len(line.lstrip(" "))
        body = line.strip()
        while stack and stack[-1].indent >= indent:
            stack.pop()
        port = PORT_LINE.match(body)
        with_value = HEADER_WITH_VALUE.match(body)
        item = HID_ITEM.match(body)
        pipe = PIPE_LINE.match(body)
        if JUNK_LINE.match(body):
            siblings = stack[-1].children if stack else tops
            if siblings:
                siblings[-1].misread = True
            stack.append(Block("Warning", indent))  # its bytes below belong to no block
        elif pipe and stack:
            stack[-1].fields.append(("bPipeID", pipe.group(2) + " " + pipe.group(1)))
        elif with_value:
            block = Block(with_value.group(1), indent)
            block.fields.append(("wStatus", with_value.group(2)))
            block.field_indent = indent + 1  # what follows is its list of bits
            (stack[-1].children if stack else tops).append(block)
            stack.append(block)
        elif body.startswith("Report Descriptor"):
            block = Block("Report Descriptor", indent)
            (stack[-1].children if stack else tops).append(block)
            stack.append(block)
        elif port and stack:
            stack[-1].fields.append(("Port " + port.group(1), port.group(2) + port.group(3)))
        elif item and stack:
            data = (item.group(3) or "").split()
            stack[-1].fields.append((item.group(2).strip(), "hid:" + " ".join(data)))
            if stack[-1].field_indent is None:
                stack[-1].field_indent = indent  # the names lsusb writes below an item are deeper
        elif body.endswith(":") and not body.startswith("**"):
            block = Block(body[:-1].strip(), indent)
            (stack[-1].children if stack else tops).append(block)
            stack.append(block)
        elif stack and not body.startswith("**"):
            block = stack[-1]
            if block.field_indent is None:
                block.field_indent = indent
            if indent > block.field_indent:
                continue  # a line of the field above: its bits or a continuation
            parts = body.split(None, 1)
            block.fields.append((parts[0], parts[1] if len(parts) > 1 else ""))
    return devices


def field_value(block, name):
    for field_name, value in block.fields:
        if field_name == name:
            return value
    return ""


def subtype_name(block):
    match = re.search(r"\((\w+)\)", field_value(block, "bDescriptorSubtype"))
    return match.group(1) if match else ""


def vorlank_type(block):
    """The Vorlank type of an lsusb block; None when the tables have none."""
    heading = block.heading
    if heading == "Hub Descriptor":
        return "SuperSpeed Hub" if field_value(block, "bDescriptorType").split()[:1] == ["42"] else "Hub"
    if heading in BLOCK_TYPES:
        return BLOCK_TYPES[heading]
    subtype = subtype_name(block)
    if (heading, subtype) == ("AudioStreaming Interface Descriptor", "FORMAT_TYPE"):
        number = re.search(r"\(FORMAT_TYPE_(\w+)\)", field_value(block, "bFormatType"))
        return "Audio Streaming Format Type " + number.group(1) if number else None
    if (heading, subtype) == ("VideoControl Interface Descriptor", "INPUT_TERMINAL"):
        camera = field_value(block, "wTerminalType").split()[:1] == ["0x0201"]
        return "Video Control Camera Terminal" if camera else "Video Control Input Terminal"
    return SUBTYPE_TYPES.get((heading, subtype))


def flatten_lsusb(blocks, out):
    for block in blocks:
        out.append(block)
        flatten_lsusb(block.children, out)
    return out


def flatten_vorlank(descriptors, out):
    """[(type, [fields], [notes])] in document order, folded types inside the one before."""
    for descriptor in descriptors:
        note = [descriptor["note"]] if descriptor.get("note") else []
        if descriptor["type"] in FOLDED_TYPES and out:
            out[-1][1].extend(descriptor["fields"])
            out[-1][2].extend(note)
        else:
            out.append((descriptor["type"], list(descriptor["fields"]), note))
        flatten_vorlank(descriptor.get("descriptors", []), out)
    return out


def vorlank_name(name, block_type):
    name = FIELD_ALIASES.get(name, name)
    match = re.match(r"^(\w+)\((\d+)\)$", name)
    if match and (block_type, match.group(1)) not in ZERO_BASED:
        return "%s(%d)" % (match.group(1), int(match.group(2)) + 1)
    return name


def number_of(text):
    try:
        return int(text, 0)
    except ValueError:
        return None


def bcd_of(text):
    match = re.match(r"^([0-9a-fA-F]+)\.([0-9a-fA-F]{2})$", text)
    return int(match.group(1), 16) << 8 | int(match.group(2), 16) if match else None


def expected_value(lsusb_name, text):
    """(value, rest): what lsusb's text says the field holds, and the text after it."""
    parts = text.split(None, 1)
    first = parts[0] if parts else ""
    rest = parts[1].strip() if len(parts) > 1 else ""
    if text.startswith("hid:"):
        data = text[4:].split()
        return sum(int(byte, 16) << (8 * i) for i, byte in enumerate(data)), ""
    if lsusb_name.startswith("Port "):
        return int(text, 16), ""
    if lsusb_name == "MaxPower":
        match = re.match(r"^(\d+)mA$", first)
        return ("mA", int(match.group(1))) if match else (text, ""), ""
    if lsusb_name == "bHubDecLat":
        return round(float(first) * 10), ""
    if (lsusb_name, first) in LSUSB_WORDS:
        return LSUSB_WORDS[(lsusb_name, first)], ""
    if lsusb_name in BARE_HEX and re.match(r"^[0-9a-fA-F]+$", first):
        return int(first, 16), rest
    if lsusb_name.startswith("bcd"):
        value = bcd_of(first)
        if value is not None:
            return value, rest
    value = number_of(first)
    if value is not None:
        return value, rest
    return text.strip("{}").lower(), ""


def compare_field(place, lsusb_name, text, ours, problems):
    COMPARED[0] += 1
    expected, rest = expected_value(lsusb_name, text)
    if isinstance(expected, tuple):  # milliamperes: Vorlank's meaning says them
        match = re.match(r"^(\d+) mA$", ours.get("meaning", ""))
        got = int(match.group(1)) if match else None
        if got != expected[1]:
            problems.append("%s: %s: lsusb %s mA, Vorlank %s" % (place, lsusb_name, expected[1], ours.get("meaning")))
        return
    got = ours["value"]
    if lsusb_name in LSUSB_FORMS and isinstance(got, int):
        got = LSUSB_FORMS[lsusb_name](got)
    if isinstance(got, str):
        got = got.lower()
    if got != expected:
        problems.append("%s: %s: lsusb %r, Vorlank %r" % (place, lsusb_name, expected, got))
        return
    if not rest:
        return
    # lsusb's lines lose their trailing blanks here, a string's too.
    if STRING_INDEX.match(lsusb_name) and (ours.get("text") or "").rstrip() != rest:
        problems.append("%s: %s: lsusb text %r, Vorlank %r" % (place, lsusb_name, rest, ours.get("text")))
    if lsusb_name in NAMED_FIELDS and ours.get("meaning", "") != rest:
        problems.append("%s: %s: lsusb name %r, Vorlank %r" % (place, lsusb_name, rest, ours.get("meaning", "")))


def stopped_before(name, notes):
    """Vorlank's note says its walk ended at this field: bLength held no more
    of it, where lsusb reads on past bLength."""
    return any((" stopped at %s (" % name) in note for note in notes)


def compare_block(place, block, block_type, fields, notes, problems):
    seen = {}
    for lsusb_name, text in block.fields:
        if lsusb_name in REPEATED_FIELDS:
            repeated = seen.get(lsusb_name, 0)
            seen[lsusb_name] = repeated + 1
            lsusb_name = REPEATED_FIELDS[lsusb_name] % repeated
        name = vorlank_name(lsusb_name, block_type)
        occurrence = seen.get(name, 0)
        seen[name] = occurrence + 1
        matching = [field for field in fields if field["name"] == name]
        if occurrence >= len(matching):
            if not stopped_before(name, notes):
                problems.append("%s: %s (%s) missing from Vorlank's" % (place, lsusb_name, name))
            continue
        compare_field(place, lsusb_name, text, matching[occurrence], problems)


def compare_device(key, lsusb_blocks, vorlank_descriptors, problems):
    ours = flatten_vorlank(vorlank_descriptors, [])
    counts = {}
    for block in flatten_lsusb(lsusb_blocks, []):
        if not block.fields or block.heading == "Warning":
            continue  # a heading alone ("Report Descriptors: ** UNAVAILABLE **")
        if block.misread:
            continue  # lsusb's own reading of it is wrong: nothing to compare with
        block_type = vorlank_type(block)
        place = "Bus %03d Device %03d: %s" % (key[0], key[1], block.heading)
        if block_type is None:
            problems.append("%s: no Vorlank type for this lsusb block (bDescriptorSubtype %r)" %
                            (place, field_value(block, "bDescriptorSubtype")))
            continue
        occurrence = counts.get(block_type, 0)
        counts[block_type] = occurrence + 1
        candidates = [(fields, notes) for kind, fields, notes in ours if kind == block_type]
        place += " #%d" % (occurrence + 1)
        if occurrence >= len(candidates):
            problems.append("%s: Vorlank has no %s block for it" % (place, block_type))
            continue
        compare_block(place, block, block_type, *candidates[occurrence], problems)


def compare(lsusb_text, decoded):
    problems = []
    lsusb_devices = parse_lsusb(lsusb_text)
    ours = {(device["bus"], device["device"]): device["descriptors"] for device in decoded}
    if not lsusb_devices:
        problems.append("no device in lsusb's text")
    for key, blocks in sorted(lsusb_devices.items()):
        if key not in ours:
            problems.append("Bus %03d Device %03d: not among Vorlank's devices" % key)
            continue
        compare_device(key, blocks, ours[key], problems)
    return problems, len(lsusb_devices)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8", errors="replace") as file:
        lsusb_text = file.read()
    with open(argv[2], encoding="ascii") as file:
        decoded = json.load(file)
    problems, devices = compare(lsusb_text, decoded)
    for problem in problems:
        print(problem)
    print("%d devices, %d fields compared, %d mismatches" % (devices, COMPARED[0], len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
