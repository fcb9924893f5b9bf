#include "platform/linux/ErrorTexts.h"

#include <cerrno>
#include <cstring>

namespace {

struct ErrnoMapping {
    int errnoValue;
    std::uint32_t windowsError;
};

const ErrnoMapping errnoMappings[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EIO, ERROR_GEN_FAILURE},
    {EPIPE, ERROR_GEN_FAILURE},  // a stalled request
    {EPROTO, ERROR_GEN_FAILURE},
    {EILSEQ, ERROR_GEN_FAILURE},
    {EBADMSG, ERROR_GEN_FAILURE},  // an attribute that is not what the kernel writes
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ETIMEDOUT, ERROR_SEM_TIMEOUT},
    {EBUSY, ERROR_BUSY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
    {ENXIO, ERROR_DEVICE_NOT_CONNECTED},
    {ESHUTDOWN, ERROR_DEVICE_NOT_CONNECTED},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},  // a link loop in the tree
};

struct SystemMessage {
    std::uint32_t code;
    const char* text;
};

// Windows' own English texts for exactly the numbers this table produces.
const SystemMessage systemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_SEM_TIMEOUT, "The semaphore timeout period has expired.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_BUSY, "The requested resource is in use.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected.\r\n"},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system.\r\n"},
};

}  // namespace

std::uint32_t windowsErrorOfErrno(int errnoValue) {
    for (const ErrnoMapping& mapping : errnoMappings)
        if (mapping.errnoValue == errnoValue) return mapping.windowsError;
    return ERROR_GEN_FAILURE;
}

void formatLinuxSystemMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    for (const SystemMessage& message : systemMessages) {
        if (message.code != code) continue;
        const std::size_t length = std::strlen(message.text);
        if (buffer != nullptr && length < size) std::memcpy(buffer, message.text, length + 1);
        return;
    }
}
