// One device's blocks decoded in the order a reader looks for them: the
// device and its configurations, then what only control requests return.
#include "descriptors/decoding/BosDecoding.h"
#include "descriptors/decoding/DecodedDescriptors.h"
#include "descriptors/decoding/DescriptorSetWalk.h"
#include "descriptors/decoding/HidReport.h"
#include "descriptors/decoding/HubDecoding.h"
#include "descriptors/decoding/StandardDescriptors.h"

namespace {

void appendStandard(std::uint8_t type, const std::optional<std::string>& block, const DecodeState& state,
                    std::vector<DecodedDescriptor>& decoded) {
    if (!block) return;
    DecodedDescriptor descriptor;
    decodeStandardDescriptor(type, *block, state, &descriptor);
    decoded.push_back(std::move(descriptor));
}

// Report descriptors whose interface had no HID descriptor to sit below.
void appendUnplacedReports(const HidReports& reports, std::vector<DecodedDescriptor>& decoded) {
    for (const auto& [interfaceNumber, bytes] : *reports.byInterface) {
        if (reports.placed.count(interfaceNumber) != 0) continue;
        DecodedDescriptor report = decodeHidReport(bytes);
        DecodedField field;
        field.name = "bInterfaceNumber";
        field.isNumber = true;
        field.number = interfaceNumber;
        field.shown = std::to_string(interfaceNumber);
        report.fields.insert(report.fields.begin(), std::move(field));
        report.note = "no HID descriptor of interface " + std::to_string(interfaceNumber) + " in the configurations" +
                      (report.note.empty() ? "" : "; " + report.note);
        decoded.push_back(std::move(report));
    }
}

}  // namespace

std::string joinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

std::vector<DecodedDescriptor> decodeDeviceDescriptors(const DeviceDescriptorBytes& bytes) {
    DecodeState state;
    state.strings = &bytes.strings;
    state.speed = busSpeedOf(bytes.speed, bytes.descriptors);
    HidReports reports;
    reports.byInterface = &bytes.hidReportDescriptors;

    std::vector<DecodedDescriptor> decoded;
    walkDescriptorSet(bytes.descriptors, state, reports, decoded);
    appendUnplacedReports(reports, decoded);
    appendStandard(deviceQualifierType, bytes.deviceQualifier, state, decoded);
    DecodeState otherSpeed = state;
    otherSpeed.speed = otherSpeedOf(state.speed);
    HidReports noReports;
    const std::map<std::uint8_t, std::string> none;
    noReports.byInterface = &none;
    for (const std::string& configuration : bytes.otherSpeedConfigurations)
        walkDescriptorSet(configuration, otherSpeed, noReports, decoded);
    if (bytes.bos) decoded.push_back(decodeBos(*bytes.bos, state));
    if (bytes.hubDescriptor) decoded.push_back(decodeHubDescriptor(*bytes.hubDescriptor, bytes.superSpeedHub, state));
    if (!bytes.hubPortStatus.empty()) decoded.push_back(decodeHubPortStatus(bytes.hubPortStatus, bytes.superSpeedHub));
    appendStandard(debugType, bytes.debug, state, decoded);
    appendStandard(otgType, bytes.otg, state, decoded);
    if (bytes.deviceStatus) decoded.push_back(decodeDeviceStatus(*bytes.deviceStatus, state));
    if (!bytes.needsAccess.empty()) {
        DecodedDescriptor notRead;
        notRead.type = "Not Read";
        // Every name is of one block but "String Descriptors".
        const bool many = bytes.needsAccess.size() > 1 || bytes.needsAccess.front().ends_with("Descriptors");
        notRead.note = joinedNames(bytes.needsAccess) + (many ? " need" : " needs") + " write access to usbfs (/dev/bus/usb)";
        decoded.push_back(std::move(notRead));
    }
    return decoded;
}
