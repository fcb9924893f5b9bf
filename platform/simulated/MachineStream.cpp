// The streamed reading of a machine file: one pass of JSON events
// (JsonEvents.h), without the document of the whole file. The containers
// that grow with the machine (the devices, each device's ports, each port's
// descriptors) are followed event by event, and a descriptor given as a
// text is read at once. Every other value (a port's connection answers, a
// device's other members, every section beside "devices") is gathered into
// a small document of its own and read by the whole document's readers, so
// both readings judge every value alike.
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
enum class Container { document, devices, device, ports, port, descriptors };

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
    bool string(std::string& value) {
        if (!gatherer && !open.empty() && open.back() == Container::descriptors) return readDescriptorOfText(value);
        return gather([&value](ValueGatherer& g) { return g.string(value); });
    }

    bool start_object(std::size_t length) {
        if (gatherer) return gatherNested([length](ValueGatherer& g) { return g.start_object(length); });
        const std::optional<Container> inner = followedObject();
        if (!inner)
            return startGathering() && gatherNested([length](ValueGatherer& g) { return g.start_object(length); });
        open.push_back(*inner);
        if (*inner == Container::device) startDevice();
        if (*inner == Container::port) startPort();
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
        switch (closed) {
            case Container::document: return endDocument();
            case Container::device: return endDevice();
            case Container::port: return endPort();
            case Container::devices:
            case Container::ports:
            case Container::descriptors: break;
        }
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
    // No value but an object has a place in "devices", "ports" or as a
    // device or port.
    std::optional<Container> followedObject() {
        if (open.empty()) return Container::document;
        switch (open.back()) {
            case Container::document: return followedMember(Container::devices);
            case Container::devices: devicePath = memberName; return Container::device;
            case Container::device: return followedMember(Container::ports);
            case Container::ports: portKey = memberName; return Container::port;
            case Container::port: return followedMember(Container::descriptors);
            case Container::descriptors: return std::nullopt;
        }
        return std::nullopt;
    }

    // A member that is followed, once in its object; the same member twice
    // is declined, as only the whole document knows which one counts.
    std::optional<Container> followedMember(Container inner) {
        if (memberName != memberFollowedIn(open.back())) return std::nullopt;
        if (followedTwice(inner)) {
            refused = true;
            return std::nullopt;
        }
        return inner;
    }

    bool followedTwice(Container inner) {
        bool& seen = inner == Container::devices ? devicesSeen
                     : inner == Container::ports ? portsSeen
                                                 : descriptorsSeen;
        const bool twice = seen;
        seen = true;
        return twice;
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

    void startPort() {
        port = SimulatedPort{};
        portMembers = Json::object();
        descriptorsSeen = false;
    }

    // As a device: the members beside "descriptors" read as a port of their
    // own; two keys for one port number ("1" and "01") are declined.
    bool endPort() {
        MachineReading reading;
        std::uint32_t number = 0;
        return readDecimalKey(reading, portKey, std::string(), &number) &&
               readPort(reading, portMembers, std::string(), &port) &&
               device.ports.emplace(number, std::move(port)).second;
    }

    // Two keys for one descriptor ("0a00:0000" and "0A00:0000") are declined.
    bool keepDescriptor(DriverAnswer answer) {
        MachineReading reading;
        std::uint32_t key = 0;
        return readDescriptorKey(reading, memberName, std::string(), &key) &&
               port.descriptors.emplace(key, std::move(answer)).second;
    }

    bool readDescriptorOfText(const std::string& hexText) {
        MachineReading reading;
        DriverAnswer answer;
        return readDescriptorText(reading, hexText, std::string(), &answer) && keepDescriptor(std::move(answer));
    }

    bool endDocument() {
        MachineReading reading;
        finished = readMachineDocument(reading, rest, machine);
        return finished;
    }

    /* --- Values gathered into documents of their own --- */

    // A value where a followed container holds it: "devices" and "ports"
    // hold only objects, and a followed member is never gathered.
    bool startGathering() {
        if (refused || open.empty() || open.back() == Container::devices || open.back() == Container::ports)
            return false;
        const Json* members = gatheredMembers();
        if (members != nullptr && members->contains(memberName)) return false;  // only the document knows which counts
        const char* const followed = memberFollowedIn(open.back());
        if (followed != nullptr && memberName == followed) return false;  // not an object: a fault
        gathered = Json();
        gatherer.emplace(gathered, false);
        depth = 0;
        return true;
    }

    // The members kept for an object's reading at its end, if it has them.
    Json* gatheredMembers() {
        switch (open.back()) {
            case Container::document: return &rest;
            case Container::device: return &deviceMembers;
            case Container::port: return &portMembers;
            default: return nullptr;
        }
    }

    static const char* memberFollowedIn(Container container) {
        switch (container) {
            case Container::document: return "devices";
            case Container::device: return "ports";
            case Container::port: return "descriptors";
            default: return nullptr;
        }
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

    // A whole value gathered: kept for its object's reading, or read at
    // once as a descriptor.
    bool endGathering() {
        gatherer.reset();
        if (Json* members = gatheredMembers()) {
            (*members)[memberName] = std::move(gathered);
            return true;
        }
        MachineReading reading;
        DriverAnswer answer;
        return readDescriptorAnswer(reading, gathered, std::string(), &answer) && keepDescriptor(std::move(answer));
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

    std::string portKey;
    SimulatedPort port;
    Json portMembers;  // the port's members but "descriptors"
    bool descriptorsSeen = false;

    std::optional<ValueGatherer> gatherer;
    Json gathered;
    int depth = 0;  // objects and arrays open in the gathered value
};

}  // namespace

bool streamMachineText(const std::string& text, SimulatedMachine* machine) {
    MachineStream stream(machine);
    return parseJsonEvents(text, stream) && stream.read();
}
