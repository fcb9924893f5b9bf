#include "platform/linux/KernelDetailFields.h"

#include <cstdio>
#include <cstdlib>

#include "platform/common/DetailValues.h"

namespace {

std::string hexDigits(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

void addText(NodeDetails& fields, const char* key, const char* label, const OptionalText& text) {
    if (text) fields.push_back(textField(key, label, *text));
}

void addNumber(NodeDetails& fields, const char* key, const char* label, const OptionalNumber& number) {
    if (number) fields.push_back(numberField(key, label, *number));
}

// A class, subclass or protocol byte: a number in JSON, two hex digits as text.
void addCode(NodeDetails& fields, const char* key, const char* label, const OptionalNumber& code) {
    if (code) fields.push_back(numberField(key, label, *code, hexDigits(*code, 2)));
}

// sysfs writes speeds as "1.5", "12", "480", "5000": a JSON number as it stands.
bool isDecimalNumber(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && text.find_first_not_of("0123456789.") == std::string::npos &&
           text[0] != '.' && text.back() != '.';
}

void addSpeed(NodeDetails& fields, const OptionalText& speed) {
    if (!speed) return;
    if (isDecimalNumber(*speed))
        fields.push_back({"speed_mbps", "Speed", *speed, *speed + " Mb/s", {}});
    else
        fields.push_back(textField("speed_mbps", "Speed", *speed));
}

std::string jsonList(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) json += (i > 0 ? ", " : "") + jsonUtf8String(texts[i]);
    return json + "]";
}

std::string joined(const std::vector<std::string>& texts) {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) text += (i > 0 ? ", " : "") + texts[i];
    return text;
}

NodeDetails interfaceFields(const InterfaceDetails& details) {
    NodeDetails fields{textField("name", "Name", details.name)};
    addNumber(fields, "number", "Number", details.number);
    addNumber(fields, "alternate_setting", "Alternate setting", details.alternateSetting);
    addCode(fields, "class", "Class", details.interfaceClass);
    addCode(fields, "subclass", "Subclass", details.interfaceSubClass);
    addCode(fields, "protocol", "Protocol", details.interfaceProtocol);
    if (details.driver)
        fields.push_back(textField("driver", "Driver", *details.driver));
    else
        fields.push_back({"driver", "Driver", "null", "(none)", {}});
    fields.push_back({"device_nodes", "Device nodes", jsonList(details.deviceNodes), joined(details.deviceNodes), {}});
    return fields;
}

// When the report shows another configuration than the active one, the
// reader must know that the report's interfaces are not the ones in use.
void addConfiguration(NodeDetails& fields, const DeviceDetails& details) {
    addNumber(fields, "configuration", "Configuration", details.activeConfiguration);
    if (!details.activeConfiguration || !details.reportedConfiguration ||
        *details.activeConfiguration == *details.reportedConfiguration)
        return;
    fields.push_back(textField("configuration_note", "Configuration note",
                               "configuration " + std::to_string(*details.activeConfiguration) +
                                   " is active; the report shows configuration " +
                                   std::to_string(*details.reportedConfiguration) + ", the first one"));
}

}  // namespace

NodeDetails controllerFields(const ControllerDetails& details) {
    NodeDetails fields{numberField("bus", "Bus", details.bus)};
    addText(fields, "usb_version", "USB version", details.usbVersion);
    addText(fields, "pci_address", "PCI address", details.pciAddress);
    if (details.pciVendor) fields.push_back(numberField("pci_vendor", "PCI vendor", *details.pciVendor, hexDigits(*details.pciVendor, 4)));
    if (details.pciDevice) fields.push_back(numberField("pci_device", "PCI device", *details.pciDevice, hexDigits(*details.pciDevice, 4)));
    if (!details.pciVendorName.empty())
        fields.push_back(textField("pci_vendor_name", "PCI vendor name", details.pciVendorName));
    if (!details.pciDeviceName.empty())
        fields.push_back(textField("pci_device_name", "PCI device name", details.pciDeviceName));
    addText(fields, "host_device", "Host device", details.hostDevice);
    addText(fields, "driver", "Driver", details.driver);
    fields.push_back(textField("sysfs_path", "Sysfs path", details.sysfsPath));
    return fields;
}

NodeDetails portFields(const PortDetails& details) {
    NodeDetails fields{textField("port_path", "Port path", details.portPath)};
    addText(fields, "connect_type", "Connect type", details.connectType);
    addNumber(fields, "over_current_count", "Over-current count", details.overCurrentCount);
    if (!details.sysfsPath.empty()) fields.push_back(textField("sysfs_path", "Sysfs path", details.sysfsPath));
    return fields;
}

NodeDetails deviceFields(const DeviceDetails& details) {
    NodeDetails fields;
    addNumber(fields, "bus", "Bus", details.bus);
    addNumber(fields, "device_number", "Device number", details.deviceNumber);
    fields.push_back(textField("port_path", "Port path", details.portPath));
    addSpeed(fields, details.speed);
    addNumber(fields, "rx_lanes", "Receive lanes", details.rxLanes);
    addNumber(fields, "tx_lanes", "Transmit lanes", details.txLanes);
    addText(fields, "usb_version", "USB version", details.usbVersion);
    addConfiguration(fields, details);
    DetailField interfaces{"interfaces", "Interface", "", "", {}};
    for (const InterfaceDetails& interface : details.interfaces) interfaces.records.push_back(interfaceFields(interface));
    if (!interfaces.records.empty()) fields.push_back(interfaces);
    addText(fields, "usbfs_node", "Device node", details.usbfsNode);
    addText(fields, "runtime_status", "Runtime status", details.runtimeStatus);
    addText(fields, "power_control", "Runtime control", details.powerControl);
    if (details.authorized)
        fields.push_back({"authorized", "Authorized", *details.authorized != 0 ? "true" : "false",
                          *details.authorized != 0 ? "yes" : "no", {}});
    addText(fields, "removable", "Removable", details.removable);
    fields.push_back(textField("sysfs_path", "Sysfs path", details.sysfsPath));
    return fields;
}

