// vorlank-decode-tree: the decoded descriptors of every device in a copied
// Linux tree (ROOT/sys as sysfs lays it out), with what root's control
// requests answered there when a capture of them is given (usbfs-devices.txt
// of the captures: hub descriptors, port status, BOS, qualifier, strings).
//   vorlank-decode-tree ROOT [--usbfs FILE] [--usb-ids FILE] [--text]
// Prints a JSON array of {"bus", "device", "path", "descriptors"} (or the
// text view of each device); the names come from the ID list given (the
// system's usb.ids unless told).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "descriptors/decoding/DecodedDescriptors.h"
#include "descriptors/decoding/FieldTable.h"
#include "fake/FakePlatform.h"

namespace fs = std::filesystem;

namespace {

std::string fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string firstLine(const fs::path& path) {
    std::string text = fileBytes(path);
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string bytesOfHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// One device's answers in the usbfs capture: the last successful answer of
// each request, and the strings.
struct UsbfsAnswers {
    std::map<std::string, std::string> requests;
    std::map<std::uint8_t, std::string> strings;
};

std::map<std::string, UsbfsAnswers> readUsbfsCapture(const std::string& path) {
    std::map<std::string, UsbfsAnswers> devices;
    std::istringstream lines(fileBytes(path));
    std::string line;
    UsbfsAnswers* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind("device ", 0) == 0) {
            current = &devices[line.substr(7)];
        } else if (current != nullptr && line.rfind("req ", 0) == 0) {
            const std::size_t hex = line.find(" ok n=");
            const std::size_t data = line.find("hex=");
            if (hex == std::string::npos || data == std::string::npos) continue;
            const std::string name = line.substr(4, line.find(' ', 4) - 4);
            current->requests[name] = bytesOfHex(line.substr(data + 4));
        } else if (current != nullptr && line.rfind("string ", 0) == 0) {
            const std::size_t text = line.find("utf8=\"");
            if (text == std::string::npos) continue;
            const int index = std::stoi(line.substr(7));
            const std::size_t end = line.rfind('"');
            if (index > 0 && index < 256 && end > text + 6)
                current->strings[static_cast<std::uint8_t>(index)] = line.substr(text + 6, end - text - 6);
        }
    }
    return devices;
}

std::optional<std::string> answer(const UsbfsAnswers& answers, const std::string& name) {
    const auto found = answers.requests.find(name);
    if (found == answers.requests.end()) return std::nullopt;
    return found->second;
}

void fillFromUsbfs(const UsbfsAnswers& answers, DeviceDescriptorBytes& bytes) {
    bytes.deviceQualifier = answer(answers, "get_device_qualifier");
    bytes.deviceStatus = answer(answers, "get_device_status");
    bytes.bos = answer(answers, "get_bos_descriptor");
    if (auto other = answer(answers, "get_other_speed_config_0")) bytes.otherSpeedConfigurations.push_back(*other);
    bytes.hubDescriptor = answer(answers, "get_hub_descriptor");
    if (auto superSpeed = answer(answers, "get_ss_hub_descriptor")) {
        bytes.hubDescriptor = superSpeed;
        bytes.superSpeedHub = true;
    }
    for (int port = 1; port < 256; ++port) {
        const auto status = answer(answers, "get_port_status_" + std::to_string(port));
        if (!status || status->size() < 4) break;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>((*status)[static_cast<std::size_t>(i)]);
        bytes.hubPortStatus.push_back(value);
    }
    for (const auto& [index, text] : answers.strings) bytes.strings[index] = text;
}

// Without the capture only sysfs' own texts are known, by the device
// descriptor's indices.
void fillFromSysfs(const fs::path& device, DeviceDescriptorBytes& bytes) {
    static const std::pair<const char*, std::size_t> texts[] = {{"manufacturer", 14}, {"product", 15}, {"serial", 16}};
    for (const auto& [file, offset] : texts) {
        if (bytes.descriptors.size() <= offset || !fs::exists(device / file)) continue;
        const auto index = static_cast<std::uint8_t>(bytes.descriptors[offset]);
        if (index != 0 && bytes.strings.count(index) == 0) bytes.strings[index] = firstLine(device / file);
    }
    bytes.needsAccess = {"Device Qualifier", "Other Speed Configuration", "BOS", "Device Status"};
    if (fs::exists(device / "maxchild") && firstLine(device / "maxchild") != "0") {
        bytes.needsAccess.push_back("Hub Descriptor");
        bytes.needsAccess.push_back("Hub Port Status");
    }
}

// Report descriptors of the device's HID interfaces, by interface number.
void fillHidReports(const fs::path& device, DeviceDescriptorBytes& bytes) {
    for (const auto& entry : fs::directory_iterator(device)) {
        const std::string name = entry.path().filename().string();
        if (name.find(':') == std::string::npos || !fs::exists(entry.path() / "bInterfaceNumber")) continue;
        const auto number =
            static_cast<std::uint8_t>(std::stoi(firstLine(entry.path() / "bInterfaceNumber"), nullptr, 16));
        for (const auto& inner : fs::directory_iterator(entry.path())) {
            if (fs::exists(inner.path() / "report_descriptor"))
                bytes.hidReportDescriptors[number] = fileBytes(inner.path() / "report_descriptor");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string usbfsPath;
    std::string usbIdsPath = "/usr/share/misc/usb.ids";
    bool text = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--usbfs" && i + 1 < argc)
            usbfsPath = argv[++i];
        else if (arg == "--usb-ids" && i + 1 < argc)
            usbIdsPath = argv[++i];
        else if (arg == "--text")
            text = true;
        else
            root = arg;
    }
    if (root.empty()) {
        std::fprintf(stderr, "usage: vorlank-decode-tree ROOT [--usbfs FILE] [--usb-ids FILE] [--text]\n");
        return 2;
    }
    useFreshFakePlatform();
    fakeWorld.idFilePresent = fs::exists(usbIdsPath);
    fakeWorld.idFileBytes = fakeWorld.idFilePresent ? fileBytes(usbIdsPath) : std::string();
    const auto usbfs = usbfsPath.empty() ? std::map<std::string, UsbfsAnswers>() : readUsbfsCapture(usbfsPath);

    std::vector<fs::path> devices;
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "sys/bus/usb/devices")) {
        if (entry.path().filename().string().find(':') == std::string::npos) devices.push_back(entry.path());
    }
    std::sort(devices.begin(), devices.end());
    std::string out = text ? "" : "[\n";
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const fs::path device = fs::canonical(devices[i]);
        DeviceDescriptorBytes bytes;
        bytes.descriptors = fileBytes(device / "descriptors");
        bytes.speed = firstLine(device / "speed");
        const int bus = std::stoi(firstLine(device / "busnum"));
        const int number = std::stoi(firstLine(device / "devnum"));
        char key[16];
        std::snprintf(key, sizeof key, "%03d/%03d", bus, number);
        const auto answers = usbfs.find(key);
        if (answers != usbfs.end())
            fillFromUsbfs(answers->second, bytes);
        else
            fillFromSysfs(device, bytes);
        fillHidReports(device, bytes);
        const auto decoded = decodeDeviceDescriptors(bytes);
        const std::string name = devices[i].filename().string();
        if (text) {
            out += "Bus " + std::to_string(bus) + " Device " + std::to_string(number) + " (" + name + ")\r\n" +
                   decodedDescriptorsText(decoded) + "\r\n";
        } else {
            out += "{\"bus\": " + std::to_string(bus) + ", \"device\": " + std::to_string(number) + ", \"path\": \"" +
                   name + "\", \"descriptors\": " + decodedDescriptorsJson(decoded) + "}" +
                   (i + 1 < devices.size() ? ",\n" : "\n");
        }
    }
    if (!text) out += "]\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
