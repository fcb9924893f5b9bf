#include <cstring>

#include "platform/win32/Win32Operations.h"
#include "platform/win32/Win32Platform.h"

namespace {

HANDLE toHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

// Waits for a pending request for at most ioControlTimeoutMs. Past that the
// request is cancelled, and the record is handed back only once the driver
// has finished with it, so nothing writes into it after we return.
bool awaitPendingRequest(HANDLE device, OVERLAPPED* overlapped, std::uint32_t* lastError) {
    DWORD bytesReturned = 0;
    if (WaitForSingleObject(overlapped->hEvent, ioControlTimeoutMs) != WAIT_OBJECT_0) {
        CancelIoEx(device, overlapped);
        // A request that completed just before the cancel keeps its answer.
        const bool completed = GetOverlappedResult(device, overlapped, &bytesReturned, TRUE);
        *lastError = completed ? 0 : ERROR_SEM_TIMEOUT;
        return completed;
    }
    const bool completed = GetOverlappedResult(device, overlapped, &bytesReturned, FALSE);
    *lastError = completed ? 0 : GetLastError();
    return completed;
}

}  // namespace

// The handle is opened for overlapped I/O so that a request can be given up
// on; everything else is as the drivers expect a plain read-only open.
DeviceHandle win32OpenDevice(const char* path, std::uint32_t* lastError) {
    SECURITY_ATTRIBUTES attributes;
    std::memset(&attributes, 0, sizeof attributes);  // padding too: Wine reads the whole record
    attributes.nLength = sizeof attributes;
    const HANDLE device = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, &attributes, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    *lastError = GetLastError();
    return reinterpret_cast<DeviceHandle>(device);
}

// One overlapped request on the window's thread, waited for at once; a
// request that is not answered in time fails with ERROR_SEM_TIMEOUT.
// *lastError is 0 on success.
bool win32IoControl(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                    std::uint32_t* lastError) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        *lastError = GetLastError();
        return false;
    }
    DWORD bytesReturned = 0;
    bool done = DeviceIoControl(toHandle(device), code, record, size, record, size, &bytesReturned,
                                &overlapped);
    *lastError = done ? 0 : GetLastError();
    if (!done && *lastError == ERROR_IO_PENDING)
        done = awaitPendingRequest(toHandle(device), &overlapped, lastError);
    CloseHandle(overlapped.hEvent);
    return done;
}

void win32CloseDevice(DeviceHandle device) {
    if (toHandle(device) != INVALID_HANDLE_VALUE) CloseHandle(toHandle(device));
}
