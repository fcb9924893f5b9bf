// The tree the Linux targets scan: a private copy of the QEMU capture
// (tests/linux/data/a_small, its sys and dev folders, links kept as links)
// with a PCI and a USB ID list, below the temporary folder (TMPDIR, which
// run-fuzz.sh points at memory), removed at exit. An input changes some of
// its entries; the changes are undone after the input, so every input starts
// from the same tree.
//
//   BASE/tree     the copy, the root the Linux table is given
//   BASE/outside  the tree's twin outside it, watched: nothing may read it
//   BASE/aside    where entries an input replaced wait to be put back
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzTree {
    std::string base;
    std::string root;
    std::string outside;
    // Every entry of the copy (file, folder or link), relative to root; first
    // those that a scan of the unchanged tree opens, and the links, which a
    // scan resolves without opening them.
    std::vector<std::string> entries;
    std::size_t likelyEntries = 0;
    std::vector<std::string> files;  // the regular files among them, in the same order
    std::size_t likelyFiles = 0;
};

extern const FuzzTree& fuzzTree;

// Makes the tree; `scan` runs once over it to learn what a scan opens.
void makeFuzzTree(void (*scan)());

// The Linux table and its hosted table over the tree; false, with the
// table's message, when it refuses the tree as it stands.
bool useLinuxTableOverFuzzTree(std::string* message);

// An entry (a file) for an input's two bytes: three times in four one of the
// likely ones, else any.
const std::string& pickTreeEntry(std::uint16_t pick);
const std::string& pickTreeFile(std::uint16_t pick);

// What an entry of the tree may become for one input. Each returns false,
// changing nothing, where the entry is not what it needs (rewriting a folder)
// or lies inside an entry already replaced.
bool rewriteTreeFile(const std::string& entry, const std::string& bytes);
enum class Replacement { nothing, link, fifo, folder };
bool replaceTreeEntry(const std::string& entry, Replacement replacement, const std::string& linkTarget = {});

// Every change of the input undone, the last first.
void undoTreeChanges();

// Whether anything below BASE/outside was opened or read since the last
// call; its names in *what.
bool outsideWasRead(std::string* what);
