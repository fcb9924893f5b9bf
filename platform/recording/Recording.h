// What the recording table keeps: every answer of the scan, by the request
// it answered, in the terms of the machine file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostedPlatform.h"
#include "platform/Platform.h"

// One driver request: the caller's record before and after the call, as
// first seen. Later calls of the same request are checked against it.
// While the scan runs, both are kept without the zero bytes that end them
// (the scan's records are zero-filled, and most of each is that tail);
// captureOfRecording gives them back whole, size bytes each.
struct RecordedAnswer {
    bool seen = false;
    bool failed = false;
    std::uint32_t error = 0;
    std::string before;
    std::string after;
    bool variedBefore = false;  // a later call came with other record contents
    bool inexact = false;       // a later call was answered otherwise
    std::size_t size = 0;  // the record's whole length
};

struct RecordedPort {
    RecordedAnswer connectionInformation;
    RecordedAnswer connectionName;
    std::map<std::uint32_t, RecordedAnswer> descriptors;  // by wValue << 16 | wIndex
};

struct RecordedDevice {
    bool openFails = false;
    std::uint32_t openError = 0;  // GetLastError after the first open
    std::vector<DeviceHandle> handles;
    bool inexact = false;
    RecordedAnswer driverKeyName;
    RecordedAnswer rootHubName;
    RecordedAnswer nodeInformation;
    std::map<std::uint32_t, RecordedPort> ports;
};

struct RecordedValue {
    std::string name;  // as first asked, in the ANSI code page
    std::int32_t sizeStatus = 0;
    bool dataSeen = false;
    std::int32_t dataStatus = 0;
    std::uint32_t type = 0;
    std::string data;  // the caller's whole buffer after the data query
};

struct RecordedKey {
    std::string path;  // full path as first opened, the root spelled out
    std::int32_t status = 0;
    std::map<std::string, RecordedValue> values;  // by folded name
};

struct IdListFacts {
    std::optional<bool> present;
    std::optional<bool> readable;
};

// What the hosted table answered beside the platform table, for the
// capture's "hosted" section.
struct HostedRecording {
    bool recorded = false;  // the scan ran over a hosted table
    bool givesDetails = false;  // whose system gives details
    std::map<std::string, NodeDetails> details;  // by placeKey, the places the system knew
    std::map<std::string, std::string> reportTexts;  // a details text to its conversion, where they differ
    bool givesDescriptorBlocks = false;
    std::map<std::string, DescriptorBlocks> descriptorBlocks;  // by placeKey, the places the system knew
    // By placeKey, the strings a device gave when asked (merged over the
    // asks), for the places whose system could send the requests.
    std::map<std::string, std::map<std::uint8_t, std::string>> deviceStrings;
    std::string missingIdListNote;
    int inexactAnswers = 0;  // a place or a text answered two ways
};

struct Recording {
    std::map<std::string, RecordedDevice> devices;       // by path bytes
    std::map<std::string, RecordedKey> registry;         // by folded full path
    std::map<std::uint32_t, std::string> errorTexts;     // the message table's bytes
    std::map<std::uint16_t, std::array<std::string, 3>> localeNames;
    std::map<std::string, std::string> ansiTexts;        // only where 1252 would differ
    IdListFacts idList;
    HostedRecording hosted;
    int inexactAnswers = 0;  // outside the devices
};

// The recording the tables add to now.
Recording& activeRecording();

// Serial number strings and their texts elsewhere become "X"s.
void maskSerialNumbers(Recording& recording);
// Each device's serial number string in the hosted section, likewise.
void maskHostedSerialNumbers(HostedRecording& hosted);

// The machine file of a recording.
std::string machineJsonOf(const Recording& recording, const std::string* idLines);

// Whether the answer's bytes, laid over the record from its first byte,
// give a record that changed where the call changed it: the unchanged tail
// is left out, since the replay's record holds it already.
std::string changedHead(const std::string& before, const std::string& after);
