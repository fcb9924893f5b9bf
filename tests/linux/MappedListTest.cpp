// The ID lists mapped into memory: a list that shrinks while it is mapped
// reads as zeros past its new end rather than ending the program.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "LinuxTableSupport.h"
#include "platform/linux/MappedFile.h"

namespace {

std::size_t pageBytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// A file of three pages of "a" in the tree; its path.
std::string threePageFile(const HandMadeTree& tree) {
    tree.writeFile("usb.ids", std::string(3 * pageBytes(), 'a'));
    return tree.root + "/usb.ids";
}

TEST(MappedList, AListThatShrinksWhileMappedReadsAsZerosPastItsNewEnd) {
    const HandMadeTree tree;
    const std::string path = threePageFile(tree);
    IdFileBytes list;
    std::string reason;
    ASSERT_TRUE(mapInputFile(path, &list, &reason)) << reason;
    ASSERT_EQ(list.bytes.size(), 3 * pageBytes());

    std::filesystem::resize_file(path, pageBytes() + 10);  // copied over in place by something shorter
    const std::string_view bytes = list.bytes;
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(pageBytes()), 'a'),
              static_cast<std::ptrdiff_t>(pageBytes()));
    EXPECT_EQ(std::count(bytes.begin() + 2 * static_cast<std::ptrdiff_t>(pageBytes()), bytes.end(), '\0'),
              static_cast<std::ptrdiff_t>(pageBytes()));

    // Once the list is let go, its pages are no longer guarded (nor mapped).
    list = IdFileBytes{};
    IdFileBytes again;
    EXPECT_TRUE(mapInputFile(path, &again, &reason));
    EXPECT_EQ(again.bytes.size(), pageBytes() + 10);
}

// The guard is for the lists alone: any other mapping that faults still
// ends the program as it would without it.
TEST(MappedListDeathTest, OtherBusErrorsStillEndTheProgram) {
    const HandMadeTree tree;
    const std::string path = threePageFile(tree);
    IdFileBytes list;
    std::string reason;
    ASSERT_TRUE(mapInputFile(path, &list, &reason));  // the guard is in place
    EXPECT_DEATH(
        {
            std::FILE* file = std::fopen(path.c_str(), "r");
            void* other = mmap(nullptr, 3 * pageBytes(), PROT_READ, MAP_PRIVATE, fileno(file), 0);
            std::filesystem::resize_file(path, 0);
            std::printf("%d\n", static_cast<const volatile char*>(other)[2 * pageBytes()]);
        },
        "");
}

TEST(MappedList, OnlyRegularFilesWithinTheBoundAreMapped) {
    const HandMadeTree tree;
    tree.writeFile("empty", "");
    std::filesystem::create_directory(tree.root + "/folder");
    IdFileBytes list;
    std::string reason;
    EXPECT_TRUE(mapInputFile(tree.root + "/empty", &list, &reason));
    EXPECT_TRUE(list.bytes.empty());
    EXPECT_FALSE(mapInputFile(tree.root + "/folder", &list, &reason));
    EXPECT_EQ(reason, "it is a directory");
    EXPECT_FALSE(mapInputFile(tree.root + "/absent", &list, &reason));
    EXPECT_EQ(reason, "no such file");
    FileReadStep step = FileReadStep::none;
    tree.writeFile("list", "0123456789");
    EXPECT_EQ(mapBoundedFile(tree.root + "/list", 9, &list, &step), EFBIG);
}

}  // namespace
