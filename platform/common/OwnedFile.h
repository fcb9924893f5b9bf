// A file descriptor that is closed when its owner goes, on every path out.
#pragma once

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <utility>

// A descriptor handed to closeIt when its owner goes (-1: none).
template <void (*closeIt)(int)>
struct OwnedDescriptor {
    int fd = -1;

    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int file) : fd(file) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        if (this != &other) {
            closeFile();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor() { closeFile(); }

    bool isOpen() const { return fd >= 0; }
    // The descriptor is the caller's from now on.
    int release() { return std::exchange(fd, -1); }

private:
    void closeFile() {
        if (fd >= 0) closeIt(fd);
        fd = -1;
    }
};

inline void closeDescriptor(int fd) { close(fd); }

using OwnedFile = OwnedDescriptor<closeDescriptor>;
