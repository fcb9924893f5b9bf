// The Linux table over a copied tree (the QEMU capture in tests/linux/data)
// whose attribute files come from the input: each record of the input names
// one of the tree's files (and its PCI and USB ID lists) and gives its new
// bytes. The whole scan runs over it, then every file is put back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "platform/linux/LinuxPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/checks/ChecksText.h"
#include "shell/checks/Findings.h"
#include "shell/details/NodeDetails.h"
#include "support/SimulatedRun.h"

namespace fs = std::filesystem;

namespace {

std::string treeRoot;
std::vector<std::string> treeFiles;      // every regular file of the copy, in name order
std::vector<std::string> originalBytes;  // their bytes, to put back

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A private copy of the capture's sys and dev folders, links kept as links.
void copyTree() {
    char folder[] = "/tmp/vorlank-fuzz-tree-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    treeRoot = folder;
    const fs::path capture = fs::path(VORLANK_SOURCE_DIR) / "tests/linux/data/a_small";
    for (const char* part : {"sys", "dev"})
        fs::copy(capture / part, fs::path(treeRoot) / part, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directories(fs::path(treeRoot) / "usr/share/misc");
    writeFile(treeRoot + "/usr/share/misc/pci.ids", "1b36  PCI test vendor\n\t000d  XHCI test controller\n");
    writeFile(treeRoot + "/usr/share/misc/usb.ids", "0627  USB test vendor\n\t0001  Test tablet\n");
    for (const auto& entry : fs::recursive_directory_iterator(treeRoot))
        if (entry.is_regular_file() && !entry.is_symlink()) treeFiles.push_back(entry.path().string());
    std::sort(treeFiles.begin(), treeFiles.end());
    for (const std::string& path : treeFiles) originalBytes.push_back(fileBytes(path));
}

void removeTree() { fs::remove_all(treeRoot); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    copyTree();
    std::atexit(removeTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    std::vector<std::size_t> changed;
    for (int record = 0; record < 4 && in.at < in.size; ++record) {
        const std::size_t file = in.word() % treeFiles.size();
        writeFile(treeFiles[file], in.bytes(in.word() % 1024));
        changed.push_back(file);
    }
    resetRunState();
    std::string message;
    if (prepareLinuxPlatform(treeRoot, &message)) {
        usePlatform(&linuxPlatform);
        useHostedPlatform(&linuxHostedPlatform);
        // The checks read every node's details and descriptors from the same bytes.
        runFirstScan([] {
            forgetDetailsOfNodes();
            checkNodesOfScan();
        });
        problemsJson();  // the dump's other formatting has targets of its own
    }
    for (const std::size_t file : changed) writeFile(treeFiles[file], originalBytes[file]);
    return 0;
}
