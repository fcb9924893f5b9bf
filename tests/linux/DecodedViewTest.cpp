// The decoded view from the Linux table's raw blocks, over a hand-made tree
// read as a copied one (only read, as an ordinary user reads the live tree):
// the kernel's descriptors, its strings by their indices in the active
// configuration, the report descriptors below HID interfaces, and one note
// on what control requests would have added.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "DetailsRun.h"
#include "LinuxTableSupport.h"
#include "shell/CaptureCommands.h"
#include "shell/ScanCommands.h"
#include "shell/details/DetailFields.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

using nlohmann::json;

std::map<std::string, std::string> deviceAttributes(const std::string& devnum, const std::string& configuration) {
    return {{"busnum", "1"},
            {"devnum", devnum},
            {"speed", "12"},
            {"bConfigurationValue", configuration},
            {"maxchild", "0"}};
}

// A keyboard with manufacturer, product and no serial file for its
// string 3; a device whose second configuration is active, with a serial
// number; a hub.
class DecodedTree : public testing::Test {
protected:
    HandMadeTree tree;
    json nodes;

    void SetUp() override {
        const std::string usb1 = tree.addRootHub(1, 3, "480");
        const std::string hid = bytesOf({9, 0x21, 0x11, 0x01, 0, 1, 0x22, 7, 0});
        auto keyboard = deviceAttributes("2", "1");
        keyboard["manufacturer"] = "Maker";
        keyboard["product"] = "Keys";
        keyboard["configuration"] = "Typing";
        const std::string keys = tree.addDevice(
            usb1, "1-1",
            deviceDescriptor(0, 0x1234, 0x5678, 1, 2, 3, 1) +
                configurationDescriptor(1, 4, 1,
                                        interfaceDescriptor(0, 0, 1, 3, 5) + hid + endpointDescriptor(0x81, 3, 8, 10)),
            keyboard);
        const std::string interface = tree.addInterface(keys, "1-1:1.0", 0);
        tree.writeFile(interface + "/interface", "Key matrix\n");
        tree.writeFile(interface + "/0003:1234:5678.0001/report_descriptor",
                       bytesOf({0x05, 0x01, 0x09, 0x06, 0xa1, 0x01, 0xc0}));

        auto second = deviceAttributes("3", "2");
        second["configuration"] = "Second";
        second["serial"] = "Grüße 1";
        tree.addDevice(usb1, "1-2",
                       deviceDescriptor(0, 0x1234, 0x0001, 0, 0, 3, 2) +
                           configurationDescriptor(1, 6, 1, interfaceDescriptor(0, 0, 0, 0xff, 0)) +
                           configurationDescriptor(2, 7, 1, interfaceDescriptor(0, 0, 0, 0xff, 0)),
                       second);

        auto hub = deviceAttributes("4", "1");
        hub["maxchild"] = "2";
        tree.addDevice(usb1, "1-3",
                       deviceDescriptor(9, 0x1234, 0x0002, 0, 0, 0, 1) +
                           configurationDescriptor(
                               1, 0, 1, interfaceDescriptor(0, 0, 1, 9, 0) + endpointDescriptor(0x81, 3, 1, 12)),
                       hub);
        nodes = detailsDump(tree.root);
    }
};

std::vector<json> blocksOfType(const json& descriptors, const std::string& type) {
    std::vector<json> found;
    for (const json& block : descriptors) {
        if (block["type"] == type) found.push_back(block);
        for (const json& inner : blocksOfType(block["descriptors"], type)) found.push_back(inner);
    }
    return found;
}

json fieldOf(const json& block, const std::string& name) {
    for (const json& field : block["fields"])
        if (field["name"] == name) return field;
    return json();
}

std::string notRead(const json& descriptors) {
    const std::vector<json> found = blocksOfType(descriptors, "Not Read");
    return found.size() == 1 ? found[0]["note"].get<std::string>() : "(" + std::to_string(found.size()) + " notes)";
}

TEST_F(DecodedTree, StringsAreTheKernelsCopiesByTheirIndices) {
    const json keyboard = detailsAt(nodes, "device", "1-1")["descriptors"];
    const json device = blocksOfType(keyboard, "Device").at(0);
    EXPECT_EQ(fieldOf(device, "iManufacturer")["text"], "Maker");
    EXPECT_EQ(fieldOf(device, "iProduct")["text"], "Keys");
    EXPECT_FALSE(fieldOf(device, "iSerialNumber").contains("text"));
    EXPECT_EQ(fieldOf(blocksOfType(keyboard, "Configuration").at(0), "iConfiguration")["text"], "Typing");
    EXPECT_EQ(fieldOf(blocksOfType(keyboard, "Interface").at(0), "iInterface")["text"], "Key matrix");

    // sysfs's configuration text is the active configuration's: the second here.
    const std::vector<json> configurations =
        blocksOfType(detailsAt(nodes, "device", "1-2")["descriptors"], "Configuration");
    ASSERT_EQ(configurations.size(), 2u);
    EXPECT_FALSE(fieldOf(configurations[0], "iConfiguration").contains("text"));
    EXPECT_EQ(fieldOf(configurations[1], "iConfiguration")["text"], "Second");
}

// --mask-serials masks the capture it replays: the decoded serial number
// shows one "X" a character there, and its text is nowhere in the file.
TEST_F(DecodedTree, SerialNumbersAreMaskedInTheCapture) {
    const auto serialOf = [](const json& dump) {
        return fieldOf(blocksOfType(detailsAt(dump, "device", "1-2")["descriptors"], "Device").at(0), "iSerialNumber");
    };
    EXPECT_EQ(serialOf(nodes)["text"], "Grüße 1");
    const std::filesystem::path previous = std::filesystem::current_path();
    HandMadeTree emptyFolder;
    std::filesystem::current_path(emptyFolder.root);
    resetRunState();
    useLinuxTable(tree.root);
    startCapturing();
    runFirstScan(readDetailsOfNodes);
    const Capture capture = captureOfScan(true, true);
    std::filesystem::current_path(previous);
    for (const char* serial : {"Grüße", "Gr\\u00fc"}) EXPECT_EQ(capture.machineJson.find(serial), std::string::npos);
    std::string message;
    ASSERT_TRUE(replayMachine(capture.machineJson, "the masked capture", &message, readDetailsOfNodes)) << message;
    const json masked = json::parse(formatDumpJson(detailsJsonOfNode))["nodes"];
    EXPECT_EQ(serialOf(masked)["text"], "XXXXXXX");
    EXPECT_EQ(serialOf(masked)["value"], 3);
    resetRunState();
}

TEST_F(DecodedTree, HidReportsComeFromBelowTheirInterface) {
    const std::vector<json> hid = blocksOfType(detailsAt(nodes, "device", "1-1")["descriptors"], "HID");
    ASSERT_EQ(hid.size(), 1u);
    const std::vector<json> report = blocksOfType(hid[0]["descriptors"], "HID Report");
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0]["fields"].size(), 4u);  // usage page, usage, collection, its end
}

// A copied tree sends no request: what only the device could say is named
// once per device, with the strings sysfs did not hold.
TEST_F(DecodedTree, WhatNeedsWriteAccessIsNamedOnce) {
    EXPECT_EQ(notRead(detailsAt(nodes, "device", "1-1")["descriptors"]),
              "Device Qualifier, Other Speed Configuration, Device Status, Debug, OTG and String Descriptors need "
              "write access to usbfs (/dev/bus/usb)");
    EXPECT_EQ(notRead(detailsAt(nodes, "hub", "1-3")["descriptors"]),
              "Device Qualifier, Other Speed Configuration, Device Status, Debug, OTG, Hub Descriptor and Hub Port "
              "Status need write access to usbfs (/dev/bus/usb)");
    // A controller's are its root hub's.
    const json rootHub = detailsAt(nodes, "controller", 1)["descriptors"];
    EXPECT_EQ(fieldOf(blocksOfType(rootHub, "Device").at(0), "idVendor")["value"], 0x1d6b);
    EXPECT_NE(notRead(rootHub).find("Hub Port Status"), std::string::npos);
    EXPECT_FALSE(detailsAt(nodes, "port", "1-1").contains("descriptors"));
}

// The details' own fields stay as they were, the descriptors after them; in
// the text, below the kernel's facts of the node.
TEST_F(DecodedTree, DescriptorsFollowTheDetailsInBothForms) {
    int withDescriptors = 0;
    for (const json& node : nodes) {
        const auto number = node["node"].get<std::intptr_t>();
        const std::string fields = detailsJsonObject(detailsOfNode(number));
        const std::string object = detailsJsonOfNode(number);
        if (object == fields) continue;
        ++withDescriptors;
        EXPECT_EQ(object.substr(0, fields.size() - 1), fields.substr(0, fields.size() - 1));
        EXPECT_EQ(object.substr(fields.size() - 1, 18), ", \"descriptors\": [");
    }
    EXPECT_EQ(withDescriptors, 4);  // the controller's root hub, two devices, the hub
    const std::string text = formatDumpText(false, TerminalBytes::asTheyAre, detailsReportOfNode);
    const std::size_t facts = text.find("      Details from the kernel\n        Kind         controller\n");
    ASSERT_NE(facts, std::string::npos) << text;
    const std::size_t decoded = text.find("\n        Decoded descriptors\n          Device:\n", facts);
    EXPECT_NE(decoded, std::string::npos) << text;
    EXPECT_LT(text.find("Sysfs path", facts), decoded);
}

}  // namespace
