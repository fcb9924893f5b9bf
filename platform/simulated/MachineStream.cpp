// The streamed reading of a machine file: one pass of JSON events
// (JsonEvents.h), without the document of the whole file. The containers that grow
// with the machine (the devices, each device's ports) are followed event by
// event; every port, a device's other members and every section beside
// "devices" are gathered into a small document of their own and read by the
// whole document's readers, so both readings judge every value alike.
#include <optional>
#include <utility>
#include <vector>

#include "platform/common/Windows1252.h"
#include "platform/simulated/DeviceAnswers.h"
#include "platform/simulated/JsonEvents.h"
#include "platform/simulated/MachineDocument.h"

namespace {

using ValueGatherer = nlohmann::detail::json_sax_dom_parser<Json>;

// The containers followed event by event, outermost first.
enum class Container { document, devices, device, ports };

class MachineStream {
public:
    explicit MachineStream(SimulatedMachine* into) : machine(into) {}

    bool null() {
        return gather([](ValueGatherer& g) { return g.null(); });
    }
    bool boolean(bool value) {
        return gather([value](ValueGatherer& g) { return g.boolean(value); });
    }
    bool number_integer(Json::number_integer_t value) {
        return gather([value](ValueGatherer& g) { return g.number_integer(value); });
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return gather([value](ValueGatherer& g) { return g.number_unsigned(value); });
    }
    bool number_float(Json::number_float_t value, const std::string& text) {
        return gather([value, &text](ValueGatherer& g) { return g.number_float(value, text); });
    }
    bool string(std::string& value) {
        return gather([&value](ValueGatherer& g) { return g.string(value); });
    }

    bool start_object(std::size_t length) {
        if (gatherer) return gatherNested([length](ValueGatherer& g) { return g.start_object(length); });
        const std::optional<Container> inner = followedObject();
        if (!inner)
            return startGathering() && gatherNested([length](ValueGatherer& g) { return g.start_object(length); });
        open.push_back(*inner);
        if (*inner == Container::device) startDevice();
        return true;
    }

    bool start_array(std::size_t length) {
        if (gatherer || startGathering())
            return gatherNested([length](ValueGatherer& g) { return g.start_array(length); });
        return false;
    }

    bool key(std::string& name) {
        if (gatherer) return gatherer->key(name);
        memberName = name;
        return true;
    }

    bool end_object() {
        if (gatherer) return gatherEnd([](ValueGatherer& g) { return g.end_object(); });
        const Container closed = open.back();
        open.pop_back();
        if (closed == Container::device) return endDevice();
        if (closed == Container::document) return endDocument();
        return true;
    }

    bool end_array() {
        return gatherEnd([](ValueGatherer& g) { return g.end_array(); });
    }

    // The whole document read, nothing declined.
    bool read() const { return finished && !refused; }

private:
    /* --- Containers followed --- */

    // The container an object opens here, if it is one of those followed.
    // No value but an object has a place in "devices" or as a device.
    std::optional<Container> followedObject() {
        if (open.empty()) return Container::document;
        switch (open.back()) {
            case Container::document:
                if (memberName != "devices") return std::nullopt;
                if (devicesSeen) return declined();
                devicesSeen = true;
                return Container::devices;
            case Container::devices: devicePath = memberName; return Container::device;
            case Container::device:
                if (memberName != "ports") return std::nullopt;
                if (portsSeen) return declined();
                portsSeen = true;
                return Container::ports;
            case Container::ports: return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<Container> declined() {
        refused = true;
        return std::nullopt;
    }

    void startDevice() {
        device = SimulatedDevice{};
        deviceMembers = Json::object();
        portsSeen = false;
    }

    // The members beside "ports" read as a device of their own, its ports
    // already in place; two paths that name one device are declined.
    bool endDevice() {
        MachineReading reading;
        if (!readDevice(reading, deviceMembers, std::string(), &device)) return false;
        return machine->devices.emplace(utf8ToWindows1252(devicePath), std::move(device)).second;
    }

    bool endDocument() {
        MachineReading reading;
        finished = readMachineDocument(reading, rest, machine);
        return finished;
    }

    /* --- Values gathered into documents of their own --- */

    // A value where a followed container holds it: the document, the
    // device and the ports gather theirs; "devices" holds only objects.
    bool startGathering() {
        if (refused || open.empty() || open.back() == Container::devices) return false;
        const bool twice =
            (open.back() == Container::document && (rest.contains(memberName) || memberName == "devices")) ||
            (open.back() == Container::device && (deviceMembers.contains(memberName) || memberName == "ports"));
        if (twice) return false;
        gathered = Json();
        gatherer.emplace(gathered, false);
        depth = 0;
        return true;
    }

    template <class Event>
    bool gather(Event event) {
        if (!gatherer && !startGathering()) return false;
        return event(*gatherer) && (depth > 0 || endGathering());
    }

    template <class Event>
    bool gatherNested(Event event) {
        ++depth;
        return event(*gatherer);
    }

    template <class Event>
    bool gatherEnd(Event event) {
        if (!gatherer) return false;
        --depth;
        return event(*gatherer) && (depth > 0 || endGathering());
    }

    // A whole value gathered: kept for the section's or the device's
    // reading, or read at once as a port.
    bool endGathering() {
        gatherer.reset();
        switch (open.back()) {
            case Container::document: rest[memberName] = std::move(gathered); return true;
            case Container::device: deviceMembers[memberName] = std::move(gathered); return true;
            case Container::ports: return readGatheredPort();
            case Container::devices: break;
        }
        return false;
    }

    // Two keys for one port number ("1" and "01") are declined.
    bool readGatheredPort() {
        MachineReading reading;
        std::uint32_t number = 0;
        SimulatedPort port;
        return readDecimalKey(reading, memberName, std::string(), &number) &&
               readPort(reading, gathered, std::string(), &port) &&
               device.ports.emplace(number, std::move(port)).second;
    }

    SimulatedMachine* machine;
    std::vector<Container> open;
    std::string memberName;  // the last key of a followed container
    bool refused = false;
    bool finished = false;

    Json rest = Json::object();  // the document's members but "devices"
    bool devicesSeen = false;

    std::string devicePath;
    SimulatedDevice device;
    Json deviceMembers;  // the device's members but "ports"
    bool portsSeen = false;

    std::optional<ValueGatherer> gatherer;
    Json gathered;
    int depth = 0;  // objects and arrays open in the gathered value
};

}  // namespace

bool streamMachineText(const std::string& text, SimulatedMachine* machine) {
    MachineStream stream(machine);
    return parseJsonEvents(text, stream) && stream.read();
}
