#include "platform/linux/ScanView.h"

#include <map>
#include <optional>
#include <unordered_map>

namespace {

struct ScanView {
    std::unordered_map<std::string, FileRead> files;
    std::unordered_map<std::string, FolderLookup> deviceFolders;
    std::unordered_map<std::string, bool> plainFolders;
    std::optional<std::vector<std::string>> deviceNames;
    std::map<std::uint64_t, UsbfsNode> usbfsNodes;
};

std::optional<ScanView> view;

template <typename Map>
const typename Map::mapped_type* keptIn(const Map& map, const typename Map::key_type& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

void beginScanView() {
    endScanView();
    view.emplace();
}

void endScanView() { view.reset(); }

bool scanViewActive() { return view.has_value(); }

const FileRead* viewedFile(const std::string& path) { return view ? keptIn(view->files, path) : nullptr; }

void keepFile(const std::string& path, const FileRead& read) {
    if (view) view->files.insert_or_assign(path, read);
}

const FolderLookup* viewedDeviceFolder(const std::string& name) {
    return view ? keptIn(view->deviceFolders, name) : nullptr;
}

void keepDeviceFolder(const std::string& name, const FolderLookup& lookup) {
    if (view) view->deviceFolders.insert_or_assign(name, lookup);
}

int viewedPlainFolder(const std::string& path) {
    const bool* plain = view ? keptIn(view->plainFolders, path) : nullptr;
    return plain == nullptr ? -1 : *plain ? 1 : 0;
}

void keepPlainFolder(const std::string& path, bool plain) {
    if (view) view->plainFolders.insert_or_assign(path, plain);
}

const std::vector<std::string>* viewedDeviceNames() {
    return view && view->deviceNames ? &*view->deviceNames : nullptr;
}

void keepDeviceNames(const std::vector<std::string>& names) {
    if (view) view->deviceNames = names;
}

UsbfsNode* viewedUsbfsNode(std::uint32_t bus, std::uint32_t device) {
    if (!view) return nullptr;
    return &view->usbfsNodes[(std::uint64_t{bus} << 32) | device];
}
