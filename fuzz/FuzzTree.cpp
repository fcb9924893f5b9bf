#include "FuzzTree.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/common/OwnedFile.h"
#include "platform/linux/LinuxPlatform.h"

namespace fs = std::filesystem;

namespace {

FuzzTree tree;

struct Change {
    std::string entry;
    bool setAside;  // else rewritten
    std::string original;  // rewritten: the bytes before; set aside: where it waits
};
std::vector<Change> changes;
int changesMade = 0;  // names the entries set aside

OwnedFile outsideWatch;
std::map<int, std::string> outsideFolders;  // by watch

// The harness's own file operations must work; a failure is its fault, not the scan's.
[[noreturn]] void harnessFails(const char* what, const std::string& path) {
    std::fprintf(stderr, "fuzz tree: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::abort();
}

std::string fileBytes(const std::string& path) {
    const OwnedFile file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen()) harnessFails("cannot read", path);
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(file.fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    const OwnedFile file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.isOpen()) harnessFails("cannot write", path);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(file.fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) harnessFails("cannot write", path);
        done += static_cast<std::size_t>(wrote);
    }
}

std::string pathOf(const std::string& entry) { return tree.root + "/" + entry; }

// The folders below `folder` (itself included) that are folders, not links to one.
std::vector<std::string> foldersBelow(const std::string& folder) {
    std::vector<std::string> folders{folder};
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_directory() && !item.is_symlink()) folders.push_back(item.path().string());
    return folders;
}

// inotify events as "folder/name" (the folder alone for the folder itself).
std::vector<std::string> eventPaths(int watch, const std::map<int, std::string>& folders) {
    std::vector<std::string> paths;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const auto folder = folders.find(event->wd);
            if (folder != folders.end())
                paths.push_back(event->len > 0 ? folder->second + "/" + event->name : folder->second);
            at += sizeof(inotify_event) + event->len;
        }
    }
    return paths;
}

OwnedFile watchFolders(const std::vector<std::string>& folders, std::uint32_t events,
                       std::map<int, std::string>* byWatch) {
    OwnedFile watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch.isOpen()) harnessFails("cannot watch", tree.base);
    for (const std::string& folder : folders) {
        const int added = inotify_add_watch(watch.fd, folder.c_str(), events);
        if (added < 0) harnessFails("cannot watch", folder);
        (*byWatch)[added] = folder;
    }
    return watch;
}

void copyCapture() {
    const fs::path capture = fs::path(VORLANK_SOURCE_DIR) / "tests/linux/data/a_small";
    for (const char* part : {"sys", "dev"})
        fs::copy(capture / part, fs::path(tree.root) / part,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(tree.root + "/usr/share/misc");
    writeBytes(tree.root + "/usr/share/misc/pci.ids", "1b36  PCI test vendor\n\t000d  XHCI test controller\n");
    writeBytes(tree.root + "/usr/share/misc/usb.ids", "0627  USB test vendor\n\t0001  Test tablet\n");
    // A network interface below the keyboard's interface, as the kernel shows one.
    const std::string interface = tree.root + "/sys/devices/pci0000:00/0000:00:01.0/usb1/1-1/1-1:1.0";
    fs::create_directories(interface + "/net/usb0");
    writeBytes(interface + "/net/usb0/uevent", "INTERFACE=usb0\nIFINDEX=3\n");

    // Outside the tree, its twin: whatever a link out of the tree leads a scan
    // to is there to be read, and seen read.
    fs::copy(tree.root, tree.outside, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// What the scan opens of the unchanged tree, relative to the root.
std::set<std::string> entriesOpenedBy(void (*scan)()) {
    std::map<int, std::string> folders;
    const OwnedFile watch = watchFolders(foldersBelow(tree.root), IN_OPEN, &folders);
    scan();
    std::set<std::string> opened;
    for (const std::string& path : eventPaths(watch.fd, folders)) {
        // The folders on the way are likely too: a link in place of one leads every read below it.
        for (std::string entry = path; entry.size() > tree.root.size(); entry.resize(entry.rfind('/')))
            opened.insert(entry.substr(tree.root.size() + 1));
    }
    return opened;
}

void listEntries(const std::set<std::string>& opened) {
    std::vector<std::string> likely;
    std::vector<std::string> others;
    for (const auto& item : fs::recursive_directory_iterator(tree.root)) {
        const std::string entry = item.path().string().substr(tree.root.size() + 1);
        (opened.count(entry) != 0 || item.is_symlink() ? likely : others).push_back(entry);
    }
    std::sort(likely.begin(), likely.end());
    std::sort(others.begin(), others.end());
    tree.entries = likely;
    tree.entries.insert(tree.entries.end(), others.begin(), others.end());
    tree.likelyEntries = likely.size();
    for (std::size_t i = 0; i < tree.entries.size(); ++i) {
        if (!fs::is_regular_file(fs::symlink_status(pathOf(tree.entries[i])))) continue;
        tree.files.push_back(tree.entries[i]);
        if (i < tree.likelyEntries) tree.likelyFiles = tree.files.size();
    }
}

const std::string& pickFrom(const std::vector<std::string>& list, std::size_t likely, std::uint16_t pick) {
    const std::size_t from = (pick & 3) != 0 && likely > 0 ? likely : list.size();
    return list[(pick >> 2) % from];
}

void removeTree() {
    std::error_code error;
    fs::remove_all(tree.base, error);
}

const std::string basePrefix = "vorlank-fuzz-";

// A process that crashed (or was stopped at a timeout) never removed its
// tree: the trees of processes that are gone are removed before a new one
// is made, so a long run with many findings does not fill the memory.
void removeTreesOfEndedProcesses(const fs::path& folder) {
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (name.rfind(basePrefix, 0) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + basePrefix.size(), &end, 10);
        if (pid <= 0 || *end != '-' || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        fs::remove_all(item.path(), error);
    }
}

// Inside (or at) an entry this input replaced: writing there would go
// through the replacement, perhaps out of the tree.
bool insideReplaced(const std::string& entry) {
    for (const Change& change : changes) {
        if (!change.setAside) continue;
        if (entry == change.entry || entry.rfind(change.entry + "/", 0) == 0) return true;
    }
    return false;
}

}  // namespace

const FuzzTree& fuzzTree = tree;

void makeFuzzTree(void (*scan)()) {
    const fs::path temporary = fs::temp_directory_path();
    removeTreesOfEndedProcesses(temporary);
    std::string pattern = (temporary / (basePrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) harnessFails("cannot make", pattern);
    tree.base = pattern;
    tree.root = tree.base + "/tree";
    tree.outside = tree.base + "/outside";
    std::atexit(removeTree);
    fs::create_directories(tree.base + "/aside");
    fs::create_directories(tree.root);
    copyCapture();
    listEntries(entriesOpenedBy(scan));
    outsideWatch = watchFolders(foldersBelow(tree.outside), IN_OPEN | IN_ACCESS, &outsideFolders);
}

bool useLinuxTableOverFuzzTree(std::string* message) {
    if (!prepareLinuxPlatform(tree.root, message)) return false;
    usePlatform(&linuxPlatform);
    useHostedPlatform(&linuxHostedPlatform);
    return true;
}

const std::string& pickTreeEntry(std::uint16_t pick) { return pickFrom(tree.entries, tree.likelyEntries, pick); }

const std::string& pickTreeFile(std::uint16_t pick) { return pickFrom(tree.files, tree.likelyFiles, pick); }

bool rewriteTreeFile(const std::string& entry, const std::string& bytes) {
    const std::string path = pathOf(entry);
    struct stat status {};
    if (insideReplaced(entry) || lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::string original = fileBytes(path);
    if (original == bytes) return true;
    writeBytes(path, bytes);
    changes.push_back(Change{entry, false, std::move(original)});
    return true;
}

bool replaceTreeEntry(const std::string& entry, Replacement replacement, const std::string& linkTarget) {
    if (insideReplaced(entry)) return false;
    const std::string path = pathOf(entry);
    const std::string aside = tree.base + "/aside/" + std::to_string(++changesMade);
    if (rename(path.c_str(), aside.c_str()) != 0) harnessFails("cannot set aside", path);
    changes.push_back(Change{entry, true, aside});
    bool made = true;
    switch (replacement) {
        case Replacement::nothing: break;
        case Replacement::link: made = symlink(linkTarget.c_str(), path.c_str()) == 0; break;
        case Replacement::fifo: made = mkfifo(path.c_str(), 0644) == 0; break;
        case Replacement::folder: made = mkdir(path.c_str(), 0755) == 0; break;
    }
    if (!made) harnessFails("cannot replace", path);
    return true;
}

void undoTreeChanges() {
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        const std::string path = pathOf(change->entry);
        if (!change->setAside) {
            writeBytes(path, change->original);
            continue;
        }
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0 &&
            (S_ISDIR(status.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) != 0)
            harnessFails("cannot remove", path);
        if (rename(change->original.c_str(), path.c_str()) != 0) harnessFails("cannot put back", path);
    }
    changes.clear();
}

bool outsideWasRead(std::string* what) {
    const std::vector<std::string> paths = eventPaths(outsideWatch.fd, outsideFolders);
    for (const std::string& path : paths) *what += (what->empty() ? "" : ", ") + path;
    return !paths.empty();
}
