#include "platform/linux/DeviceDescriptorBlocks.h"

#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbTopology.h"
#include "platform/linux/UsbfsDescriptorBlocks.h"

namespace {

// HID allows report descriptors of 4 KiB; the bound leaves room past that.
constexpr std::size_t reportDescriptorBytes = 1 << 16;

std::string activeConfiguration(const UsbDevice& device, const std::string& descriptors) {
    return configurationWithValue(descriptors, activeConfigurationValue(device));
}

// The first source of an index that has a file gives its text, as for the
// scan's string requests.
void addSysfsStrings(const UsbDevice& device, DescriptorBlocks* blocks) {
    const std::string& descriptors = blocks->descriptors;
    for (const SysfsString& source : sysfsStringsOf(device, descriptors, activeConfiguration(device, descriptors))) {
        std::string text;
        if (source.index == 0 || blocks->strings.count(source.index) != 0 ||
            readAttributeText(source.folder, source.attribute, &text) != 0)
            continue;
        blocks->strings[source.index] = text;
    }
}

// A HID driver puts its device (0003:VVVV:PPPP.NNNN) right below the
// interface, with the report descriptor the kernel read at binding.
void addHidReports(const UsbDevice& device, DescriptorBlocks* blocks) {
    const CurrentSettings settings = currentSettingsOf(device, activeConfiguration(device, blocks->descriptors));
    for (const InterfaceSetting& interface : settings.interfaces) {
        for (const std::string& name : plainSubfolders(interface.folder)) {
            std::string report;
            if (readFileBytes(interface.folder + "/" + name + "/report_descriptor", reportDescriptorBytes, &report) !=
                0)
                continue;
            blocks->hidReportDescriptors[interface.number] = report;
            break;
        }
    }
}

}  // namespace

bool readDescriptorBlocks(const std::string& deviceName, DescriptorBlocks* blocks) {
    *blocks = DescriptorBlocks{};
    UsbDevice device;
    if (findUsbDevice(deviceName, &device) != 0 || readDeviceDescriptors(device, &blocks->descriptors) != 0)
        return false;
    blocks->speed = speedText(device);
    // Without a whole device descriptor nothing says what else to read.
    if (blocks->descriptors.size() < deviceDescriptorBytes) return true;
    addSysfsStrings(device, blocks);
    addHidReports(device, blocks);
    addUsbfsBlocks(device, blocks);
    return true;
}

bool readDeviceStrings(const std::string& deviceName, const std::vector<std::uint8_t>& indices,
                       std::map<std::uint8_t, std::string>* strings) {
    UsbDevice device;
    return findUsbDevice(deviceName, &device) == 0 && readUsbfsStrings(device, indices, strings);
}
