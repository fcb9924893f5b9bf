/*
 * Gives a file's bytes as a read-only mapping with a SIGBUS handler behind it. mapInputFile checks
 * the path and puts a failure into words, mapBoundedFile opens the file and checks its kind and
 * size, and mapOpenFile maps it. A mapping that is handed out holds a slot of guardedRanges, the
 * table by which the handler tells its own faults from others. The Mapping inside IdFileBytes
 * gives back slot and memory once its last owner is gone.
 */
#include "platform/linux/MappedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/common/OwnedFile.h"

namespace {

/* --- The bus error guard --- */

struct GuardedRange {
    std::atomic<std::uintptr_t> start{0};  // 0: a free slot
    std::atomic<std::size_t> length{0};
};

// A run maps a few lists at most; past these, a list is read instead.
constexpr int guardedRangeCount = 16;
GuardedRange guardedRanges[guardedRangeCount];
struct sigaction earlierBusErrorAction;
std::uintptr_t pageBytes = 4096;

void* const mapFailed = reinterpret_cast<void*>(~std::uintptr_t{0});  // MAP_FAILED

// A fault inside a guarded mapping: its page becomes one of zeros and the
// read is made again. Any other fault goes to the action there was before.
void onBusError(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedRange& range : guardedRanges) {
        const std::uintptr_t start = range.start.load();
        // The order of the tests keeps the subtraction from wrapping. With a length of 10000,
        // offset 9999 is inside and 10000 is not.
        if (start == 0 || address < start || address - start >= range.length.load()) continue;
        // Rounds down to the page, which works because a page size is a power of two: with 4096,
        // 0x12345 becomes 0x12000. MAP_FIXED then swaps that page in place, so views into the
        // mapping keep their addresses.
        void* const page = reinterpret_cast<void*>(address & ~(pageBytes - 1));
        if (mmap(page, pageBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != mapFailed) return;
    }
    sigaction(SIGBUS, &earlierBusErrorAction, nullptr);  // the fault comes again, to it
}

// Runs its setup once: a second sigaction would save onBusError itself as the earlier action, and
// a fault outside the guarded ranges would then return to it without end. pageBytes is set first
// because the handler rounds with it.
void installBusErrorGuard() {
    static const bool installed = [] {
        pageBytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &earlierBusErrorAction) == 0;
    }();
    (void)installed;
}

GuardedRange* guardRange(const void* start, std::size_t length) {
    installBusErrorGuard();
    for (GuardedRange& range : guardedRanges) {
        std::uintptr_t free = 0;
        if (range.start.load() != 0) continue;
        range.length.store(length);
        if (range.start.compare_exchange_strong(free, reinterpret_cast<std::uintptr_t>(start))) return &range;
    }
    return nullptr;
}

// Owns one mapping: unguarded and unmapped when the last keeper goes.
struct Mapping {
    void* start = nullptr;
    std::size_t length = 0;
    GuardedRange* guard = nullptr;
    Mapping(void* mappedStart, std::size_t mappedLength, GuardedRange* range)
        : start(mappedStart), length(mappedLength), guard(range) {}
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        // The slot is freed before the memory: the other way round, a new mapping at the same
        // address could still match it. guard is not tested, as mapOpenFile makes a Mapping only
        // with a slot.
        guard->start.store(0);
        munmap(start, length);
    }
};

int notRegular(const struct stat& status) { return S_ISDIR(status.st_mode) ? EISDIR : EINVAL; }

// The open file's bytes: mapped and guarded, or read when no guard is free.
int mapOpenFile(int file, std::size_t size, IdFileBytes* mapped) {
    if (size == 0) return 0;  // nothing to map
    void* const start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    if (start == mapFailed) return errno;
    GuardedRange* const guard = guardRange(start, size);
    if (guard == nullptr) {
        const std::string copy(static_cast<const char*>(start), size);
        munmap(start, size);
        *mapped = idFileBytesOf(copy);
        return 0;
    }
    const auto mapping = std::make_shared<const Mapping>(start, size, guard);
    *mapped = IdFileBytes{std::string_view(static_cast<const char*>(start), size), mapping};
    return 0;
}

}  // namespace

int mapBoundedFile(const std::string& path, std::size_t maxBytes, IdFileBytes* file, FileReadStep* step) {
    *file = IdFileBytes{};
    *step = FileReadStep::open;
    const OwnedFile opened(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!opened.isOpen()) return errno;
    *step = FileReadStep::read;
    struct stat status {};
    // Asks the open descriptor, not the path, so the checks hold for the very file that gets
    // mapped.
    if (fstat(opened.fd, &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return notRegular(status);
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes) return EFBIG;
    const int error = mapOpenFile(opened.fd, static_cast<std::size_t>(status.st_size), file);
    if (error == 0) *step = FileReadStep::none;
    return error;
}

bool mapInputFile(const std::string& path, IdFileBytes* file, std::string* reason) {
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0) {
        *reason = inputFileFailure(path.empty() ? ENOENT : errno, FileReadStep::open);
        return false;
    }
    // Stays at open for a path that is not a regular file, which is turned down here without being
    // opened.
    FileReadStep step = FileReadStep::open;
    const int error =
        S_ISREG(status.st_mode) ? mapBoundedFile(path, largestInputFile, file, &step) : notRegular(status);
    if (error == 0) return true;
    *reason = inputFileFailure(error, step);
    return false;
}
