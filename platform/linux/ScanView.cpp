/*
 * Holds what one scan has looked up, from beginScanView to endScanView. All of it lives in the one
 * optional view, so ending or restarting the view drops everything at once, and pointers handed
 * out before are then dead. With no view, the look-ups return null and the keep functions do
 * nothing.
 */
#include "platform/linux/ScanView.h"

#include <map>
#include <optional>

namespace {

constexpr std::size_t keptFolderLimit = 384;

struct ScanView {
    std::size_t keptFolders = 0;
    // Node-based: an entry stays where it is while others are added.
    NameMap<ViewedFolder> folders;
    NameMap<FolderLookup> deviceFolders;
    // Unset means not listed yet, which differs from a list that was kept and is empty.
    std::optional<std::vector<std::string>> deviceNames;
    std::optional<std::vector<std::uint32_t>> busNumbers;
    std::map<std::uint64_t, UsbfsNode> usbfsNodes;
};

std::optional<ScanView> view;
// Outlives the views, so no two share a generation; it is raised before use, which leaves 0 to
// mean no view.
std::uint64_t viewsBegun = 0;

}  // namespace

void beginScanView() {
    endScanView();
    view.emplace();
    ++viewsBegun;
}

void endScanView() { view.reset(); }

bool scanViewActive() { return view.has_value(); }

std::uint64_t scanViewGeneration() { return view ? viewsBegun : 0; }

// Adds an empty entry for a new path, where keptFolder only looks.
ViewedFolder* viewedFolder(std::string_view path) {
    if (!view) return nullptr;
    const auto found = view->folders.find(path);
    return found != view->folders.end() ? &found->second : &view->folders.try_emplace(std::string(path)).first->second;
}

ViewedFolder* keptFolder(std::string_view path) {
    if (!view) return nullptr;
    const auto found = view->folders.find(path);
    return found == view->folders.end() ? nullptr : &found->second;
}

// Each true uses up one of the places until the next view, so ask once per folder.
bool mayKeepAnotherFolder() {
    if (!view || view->keptFolders == keptFolderLimit) return false;
    ++view->keptFolders;
    return true;
}

const FolderLookup* viewedDeviceFolder(const std::string& name) {
    if (!view) return nullptr;
    const auto found = view->deviceFolders.find(name);
    return found == view->deviceFolders.end() ? nullptr : &found->second;
}

void keepDeviceFolder(const std::string& name, const FolderLookup& lookup) {
    if (view) view->deviceFolders.insert_or_assign(name, lookup);
}

const std::vector<std::string>* viewedDeviceNames() {
    return view && view->deviceNames ? &*view->deviceNames : nullptr;
}

void keepDeviceNames(const std::vector<std::string>& names) {
    if (view) view->deviceNames = names;
}

const std::vector<std::uint32_t>* viewedBusNumbers() { return view && view->busNumbers ? &*view->busNumbers : nullptr; }

void keepBusNumbers(const std::vector<std::uint32_t>& buses) {
    if (view) view->busNumbers = buses;
}

UsbfsNode* viewedUsbfsNode(std::uint32_t bus, std::uint32_t device) {
    if (!view) return nullptr;
    // Bus 1, device 2 becomes 0x100000002. A new pair gets a default entry, so null only means no
    // view.
    return &view->usbfsNodes[(std::uint64_t{bus} << 32) | device];
}
