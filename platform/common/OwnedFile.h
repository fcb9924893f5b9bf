// A file descriptor that is closed when its owner goes, on every path out.
#pragma once

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <utility>

struct OwnedFile {
    int fd = -1;

    OwnedFile() = default;
    explicit OwnedFile(int file) : fd(file) {}
    OwnedFile(OwnedFile&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept {
        if (this != &other) {
            closeFile();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile() { closeFile(); }

    bool isOpen() const { return fd >= 0; }
    // The descriptor is the caller's from now on.
    int release() { return std::exchange(fd, -1); }

private:
    void closeFile() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};
