#include "shell/checks/ChecksText.h"

#include <cstdio>
#include <map>
#include <vector>

#include "platform/common/DetailValues.h"
#include "platform/common/MemoryTree.h"
#include "shell/checks/Checks.h"
#include "shell/details/NodeDetails.h"

namespace {

const char* const skippedHint = "run it as root, or with write access to /dev/bus/usb (README: Installing on Linux)";
const char* const noSystemDetails =
    "speeds, drivers, power, bandwidth and descriptors: this platform gives no system details (only the "
    "connection statuses, hub depths and string requests of the scan were checked)";
const char* const noSystemDetailsHint =
    "vorlank-dump on Linux, of the live machine or of a copied tree (--root), makes every check";

std::string percentText(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100);
    return text;
}

std::string limitText(double limit) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f %%", limit * 100);
    return text;
}

std::string shareNumber(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", share);
    return text;
}

const char* frameText(LinkSpeed frame) { return frame == LinkSpeed::full ? "1 ms frame" : "125 us microframe"; }

std::string loadLine(const PeriodicLoad& load) {
    std::string line = load.name + ": " + percentText(load.share) + " of its busiest " + frameText(load.frame) + ", " +
                       std::to_string(load.endpoints) + " endpoint" + (load.endpoints == 1 ? "" : "s") +
                       " (USB allows " + limitText(load.limit) + ")";
    if (!load.unread.empty()) {
        line += "; without the devices whose descriptors were not read:";
        for (const std::string& device : load.unread) line += " " + device;
    }
    return line;
}

template <typename Entry>
std::vector<const Entry*> entriesOf(const std::vector<Entry>& entries, std::intptr_t node, std::int32_t Entry::*owner) {
    std::vector<const Entry*> found;
    for (const Entry& entry : entries)
        if (entry.*owner == node) found.push_back(&entry);
    return found;
}

std::string jsonText(const std::string& text) { return jsonUtf8String(text); }

std::string jsonList(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) json += (i > 0 ? ", " : "") + jsonText(texts[i]);
    return json + "]";
}

std::string findingJson(const Finding& finding) {
    return "{\"severity\": " + jsonText(severityName(finding.severity)) + ", \"code\": " + jsonText(finding.code) +
           ", \"finding\": " + jsonText(finding.finding) + ", \"hint\": " + jsonText(finding.hint) + "}";
}

std::string loadJson(const PeriodicLoad& load) {
    return "{\"name\": " + jsonText(load.name) + ", \"frame_us\": " + (load.frame == LinkSpeed::full ? "1000" : "125") +
           ", \"share\": " + shareNumber(load.share) + ", \"limit\": " + shareNumber(load.limit) +
           ", \"endpoints\": " + std::to_string(load.endpoints) + ", \"devices\": " + jsonList(load.devices) +
           ", \"unread\": " + jsonList(load.unread) + "}";
}

std::string skippedJson(const SkippedCheck& skipped) {
    return "{\"code\": " + jsonText(skipped.code) + ", \"reason\": " + jsonText(skipped.reason) + "}";
}

template <typename Entry>
std::string jsonArray(const std::vector<const Entry*>& entries, std::string (*entryJson)(const Entry&)) {
    std::string json = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) json += (i > 0 ? ", " : "") + entryJson(*entries[i]);
    return json + "]";
}

// The item text of every node, for the list's headings.
std::map<std::intptr_t, std::string> itemTexts() {
    std::map<std::intptr_t, std::string> texts;
    for (const MemoryTreeItem& item : memoryTree.items) texts.emplace(item.param, item.text);
    return texts;
}

// The checks not made, once per check and reason, with the places they were not made at.
std::string skippedLines() {
    const ScanChecks& checks = checksOfScan();
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> places;
    for (const SkippedCheck& skipped : checks.skipped)
        places[{skipped.code, skipped.reason}].push_back(portPathOfNode(skipped.node));
    std::string text;
    for (const auto& [what, where] : places)
        text += "    " + what.first + " at " + joinedNames(where) + ": " + what.second + "\n";
    if (!checks.systemDetails) text += std::string("    ") + noSystemDetails + "\n";
    return text.empty() ? text : "Not checked:\n" + text;
}

}  // namespace

std::string checksReportOfNode(std::intptr_t node) {
    const ScanChecks& checks = checksOfScan();
    std::string text;
    const std::vector<const Finding*> findings = findingsOfNode(node);
    if (!findings.empty()) text += "Findings\r\n";
    for (const Finding* finding : findings)
        text += std::string("  ") + severityName(finding->severity) + " (" + finding->code + "): " + finding->finding +
                "\r\n    hint: " + finding->hint + "\r\n";
    const std::vector<const PeriodicLoad*> loads = entriesOf(checks.loads, node, &PeriodicLoad::owner);
    if (!loads.empty()) text += "Periodic bandwidth\r\n";
    for (const PeriodicLoad* load : loads) text += "  " + loadLine(*load) + "\r\n";
    const std::vector<const SkippedCheck*> skipped = entriesOf(checks.skipped, node, &SkippedCheck::node);
    if (!skipped.empty()) text += "Not checked\r\n";
    for (const SkippedCheck* check : skipped) text += "  " + check->code + ": " + check->reason + "\r\n";
    return text.empty() ? text : text + "\r\n";
}

std::string checksJsonMembersOfNode(std::intptr_t node) {
    const ScanChecks& checks = checksOfScan();
    std::string json = "\"findings\": " + jsonArray(findingsOfNode(node), findingJson);
    const std::vector<const PeriodicLoad*> loads = entriesOf(checks.loads, node, &PeriodicLoad::owner);
    if (!loads.empty()) json += ", \"periodic_bandwidth\": " + jsonArray(loads, loadJson);
    const std::vector<const SkippedCheck*> skipped = entriesOf(checks.skipped, node, &SkippedCheck::node);
    if (!skipped.empty()) json += ", \"skipped\": " + jsonArray(skipped, skippedJson);
    return json;
}

std::string checksAndDetailsReportOfNode(std::intptr_t node) {
    return checksReportOfNode(node) + detailsReportOfNode(node);
}

std::string detailsAndChecksJsonOfNode(std::intptr_t node) {
    std::string json = detailsJsonOfNode(node);
    json.pop_back();
    return json + (json.size() > 1 ? ", " : "") + checksJsonMembersOfNode(node) + "}";
}

std::string problemsText(const std::function<std::string(const std::string&)>& shownName) {
    const ScanChecks& checks = checksOfScan();
    const std::string count = findingsCountText();
    std::string text = (count.empty() ? std::string("No findings") : count) + "\n";
    const std::map<std::intptr_t, std::string> names = itemTexts();
    std::int32_t shownNode = -1;
    for (const Finding& finding : checks.findings) {
        if (finding.node != shownNode) {
            shownNode = finding.node;
            const auto name = names.find(finding.node);
            text += "[" + std::to_string(finding.node) + "] " + portPathOfNode(finding.node) + "  " +
                    (name == names.end() ? std::string() : shownName(name->second)) + "\n";
        }
        text += std::string("    ") + severityName(finding.severity) + " (" + finding.code + "): " + finding.finding +
                "\n      hint: " + finding.hint + "\n";
    }
    return text + skippedLines();
}

std::string problemsJson() {
    const ScanChecks& checks = checksOfScan();
    std::vector<std::string> entries;
    auto entry = [](std::int32_t node, const char* severity, const std::string& code, const std::string& finding,
                    const std::string& hint) {
        return "{\"node\": " + std::to_string(node) + ", \"port_path\": " + jsonText(portPathOfNode(node)) +
               ", \"severity\": " + jsonText(severity) + ", \"code\": " + jsonText(code) +
               ", \"finding\": " + jsonText(finding) + ", \"hint\": " + jsonText(hint) + "}";
    };
    for (const Finding& finding : checks.findings)
        entries.push_back(
            entry(finding.node, severityName(finding.severity), finding.code, finding.finding, finding.hint));
    for (const SkippedCheck& skipped : checks.skipped)
        entries.push_back(entry(skipped.node, "skipped", skipped.code, "not checked: " + skipped.reason, skippedHint));
    if (!checks.systemDetails)
        entries.push_back(
            entry(0, "skipped", "system-details", std::string("not checked: ") + noSystemDetails, noSystemDetailsHint));
    if (entries.empty()) return "[]\n";
    std::string json = "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        json += "  " + entries[i] + (i + 1 < entries.size() ? ",\n" : "\n");
    return json + "]\n";
}
