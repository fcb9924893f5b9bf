// The decoded view of a node as the details show it, over a hosted table of
// the test's own: which strings are asked of the device, whose texts win,
// what is named as needing access, and that the blocks are read only for
// the details' text and JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake/FakePlatform.h"
#include "lookup/UsbIdDatabase.h"
#include "model/NodeTable.h"
#include "platform/HostedPlatform.h"
#include "shell/details/NodeDetails.h"

namespace {

using nlohmann::json;

// A CDC Ethernet adapter: strings 1, 2 and 3 in its device descriptor, its
// MAC address string 5 in a class descriptor only the decoder knows.
const std::string adapterDescriptors =
    std::string("\x12\x01\x00\x02\x02\x00\x00\x40\x25\x05\xa2\xa4\x00\x01\x01\x02\x03\x01", 18) +
    std::string("\x09\x02\x24\x00\x01\x01\x00\x80\x32", 9) + std::string("\x09\x04\x00\x00\x00\x02\x06\x00\x00", 9) +
    std::string("\x05\x24\x00\x10\x01", 5) + std::string("\x0d\x24\x0f\x05\x00\x00\x00\x00\xea\x05\x00\x00\x00", 13);

struct FakeHosted {
    DescriptorBlocks blocks;
    bool stringsAllowed = true;
    std::map<std::uint8_t, std::string> deviceStrings;
    int blockReads = 0;
    std::vector<std::uint8_t> askedIndices;
};
FakeHosted hosted;

bool fakeDetails(const NodePlace&, NodeDetails* details) {
    *details = {DetailField{"speed_mbps", "Speed", "480", "480 Mb/s", {}}};
    return true;
}

bool fakeBlocks(const NodePlace& place, DescriptorBlocks* blocks) {
    ++hosted.blockReads;
    if (place.kind != NodeKind::device) return false;
    *blocks = hosted.blocks;
    return true;
}

bool fakeStrings(const NodePlace&, const std::vector<std::uint8_t>& indices,
                 std::map<std::uint8_t, std::string>* strings) {
    hosted.askedIndices = indices;
    if (!hosted.stringsAllowed) return false;
    for (const std::uint8_t index : indices)
        if (hosted.deviceStrings.count(index) != 0) (*strings)[index] = hosted.deviceStrings[index];
    return true;
}

std::string sameText(const std::string& utf8) { return utf8; }

const HostedPlatformOps fakeHostedTable{
    .name = "fake",
    .scanBegins = nullptr,
    .scanEnds = nullptr,
    .nodeDetails = fakeDetails,
    .descriptorBlocks = fakeBlocks,
    .deviceStrings = fakeStrings,
    .reportText = sameText,
    .openDeviceEvents = nullptr,
    .readDeviceEvents = nullptr,
    .closeDeviceEvents = nullptr,
    .accessNote = nullptr,
    .missingIdListNote = nullptr,
};

constexpr std::int32_t deviceNode = 1;

class NodeDescriptors : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshFakePlatform();
        forgetUsbIdDatabase();
        createNodeTable();
        nodePlace(deviceNode).kind = NodeKind::device;
        hosted = FakeHosted{};
        hosted.blocks.descriptors = adapterDescriptors;
        hosted.blocks.strings = {{2, "Adapter (the system's copy)"}};
        useHostedPlatform(&fakeHostedTable);
        forgetDetailsOfNodes();
    }
    void TearDown() override {
        forgetDetailsOfNodes();
        useHostedPlatform(nullptr);
    }

    static json details() { return json::parse(detailsJsonOfNode(deviceNode)); }
};

// The field of that name in the first block of that type, depth first.
json fieldOf(const json& descriptors, const std::string& type, const std::string& name) {
    for (const json& block : descriptors) {
        if (block["type"] == type)
            for (const json& field : block["fields"])
                if (field["name"] == name) return field;
        const json inside = fieldOf(block["descriptors"], type, name);
        if (!inside.is_null()) return inside;
    }
    return json();
}

std::string notReadNote(const json& descriptors) {
    for (const json& block : descriptors)
        if (block["type"] == "Not Read") return block["note"];
    return std::string();
}

TEST_F(NodeDescriptors, EveryStringTheFieldsNameIsAskedOfTheDeviceWhoseTextsWin) {
    hosted.deviceStrings = {{1, "Maker"}, {2, "Adapter"}, {5, "0a1b2c3d4e5f"}};
    const json descriptors = details()["descriptors"];
    EXPECT_EQ(hosted.askedIndices, (std::vector<std::uint8_t>{1, 2, 3, 5}));
    EXPECT_EQ(fieldOf(descriptors, "Device", "iManufacturer")["text"], "Maker");
    EXPECT_EQ(fieldOf(descriptors, "Device", "iProduct")["text"], "Adapter");
    EXPECT_EQ(fieldOf(descriptors, "CDC Ethernet Networking", "iMACAddress")["text"], "0a1b2c3d4e5f");
    // A string the device did not give has no text, and needs no access.
    EXPECT_FALSE(fieldOf(descriptors, "Device", "iSerialNumber").contains("text"));
    EXPECT_EQ(notReadNote(descriptors), "");
}

TEST_F(NodeDescriptors, RefusedStringsKeepTheSystemsTextsAndAreNamedOnce) {
    hosted.stringsAllowed = false;
    hosted.blocks.needsAccess = {"Device Status"};
    const json descriptors = details()["descriptors"];
    EXPECT_EQ(fieldOf(descriptors, "Device", "iProduct")["text"], "Adapter (the system's copy)");
    EXPECT_EQ(notReadNote(descriptors),
              "Device Status and String Descriptors need write access to usbfs (/dev/bus/usb)");

    // When the system holds every string named, nothing is missing.
    forgetDetailsOfNodes();
    hosted.blocks.strings = {{1, "M"}, {2, "P"}, {3, "S"}, {5, "0a1b2c3d4e5f"}};
    EXPECT_EQ(notReadNote(details()["descriptors"]), "Device Status needs write access to usbfs (/dev/bus/usb)");
}

// A tree that shows the speed reads no blocks; the text and the JSON read
// them once, below and after the details' own fields.
TEST_F(NodeDescriptors, BlocksAreReadOnlyForTheTextAndTheJsonAndOnce) {
    EXPECT_EQ(detailTextOfNode(deviceNode, "speed_mbps"), "480 Mb/s");
    EXPECT_EQ(hosted.blockReads, 0);
    const std::string text = detailsReportOfNode(deviceNode);
    EXPECT_EQ(hosted.blockReads, 1);
    EXPECT_EQ(text.rfind("Kind\tdevice\r\nSpeed\t480 Mb/s\r\n\r\nDecoded descriptors\r\n  Device:\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n    bLength                       18\r\n"), std::string::npos) << text;

    const std::string object = detailsJsonOfNode(deviceNode);
    EXPECT_EQ(hosted.blockReads, 1);
    EXPECT_EQ(object.rfind("{\"kind\": \"device\", \"speed_mbps\": 480, \"descriptors\": [{\"type\": \"Device\", ", 0),
              0u)
        << object;
    EXPECT_EQ(object.find('\n'), std::string::npos);  // the dump has one node a line

    // A place the platform has no blocks for shows none, and no key.
    nodePlace(2).kind = NodeKind::port;
    EXPECT_FALSE(json::parse(detailsJsonOfNode(2)).contains("descriptors"));
    EXPECT_EQ(detailsReportOfNode(2).find("Decoded descriptors"), std::string::npos);
}

}  // namespace
