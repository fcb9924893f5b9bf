#include "shell/SaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// A name beside path that no file has yet.
std::string freeSiblingName(const std::string& path) {
    std::error_code error;
    for (int n = 0;; ++n) {
        const std::string candidate = path + ".part" + (n == 0 ? std::string() : std::to_string(n));
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) return candidate;
    }
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string* reason) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *reason = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    *reason = std::strerror(written ? errno : writeErrno);
    return false;
}

}  // namespace

bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool saveFile(const std::string& path, const std::string& bytes, std::string* reason) {
    const std::string part = freeSiblingName(path);
    std::error_code error;
    if (!writeWhole(part, bytes, reason)) {
        std::filesystem::remove(part, error);
        return false;
    }
    std::filesystem::rename(part, path, error);
    if (!error) return true;
    *reason = error.message();
    std::filesystem::remove(part, error);
    return false;
}
