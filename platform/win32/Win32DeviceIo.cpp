#include <cstring>
#include <new>

#include "platform/win32/Win32DriverRequests.h"
#include "platform/win32/Win32Operations.h"
#include "platform/win32/Win32Platform.h"

namespace {

HANDLE toHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

const DriverCalls systemDriverCalls = {DeviceIoControl, CancelIoEx};
const DriverCalls* driverCalls = &systemDriverCalls;

// One request as the driver sees it. The driver writes into the OVERLAPPED
// record and the data buffer until it ends the request, which may be long
// after the caller has been answered, so both belong to the request and
// not to the caller's record.
struct DriverRequest {
    OVERLAPPED overlapped;  // hEvent: the request's own, manual reset
    unsigned char* data;  // a copy of the caller's record, both request and answer
    DriverRequest* nextParked;
};

// Requests given up on that their drivers still held when last looked at.
DriverRequest* parkedRequests = nullptr;

void freeRequest(DriverRequest* request) {
    if (request->overlapped.hEvent != nullptr) CloseHandle(request->overlapped.hEvent);
    delete[] request->data;
    delete request;
}

// Null, with *lastError, when memory or an event cannot be had.
DriverRequest* newRequest(const void* record, std::uint32_t size, std::uint32_t* lastError) {
    auto* const request = new (std::nothrow) DriverRequest{};
    if (request == nullptr) {
        *lastError = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    request->data = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    request->overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (request->data == nullptr || request->overlapped.hEvent == nullptr) {
        *lastError = request->data == nullptr ? ERROR_NOT_ENOUGH_MEMORY : GetLastError();
        freeRequest(request);
        return nullptr;
    }
    if (size > 0) std::memcpy(request->data, record, size);
    return request;
}

bool requestEnded(const DriverRequest* request, DWORD waitMs) {
    return WaitForSingleObject(request->overlapped.hEvent, waitMs) == WAIT_OBJECT_0;
}

// The driver's handle may be closed by now: a parked request is looked at
// through its event alone.
void releaseEndedRequests() {
    DriverRequest** link = &parkedRequests;
    while (*link != nullptr) {
        DriverRequest* const request = *link;
        if (requestEnded(request, 0)) {
            *link = request->nextParked;
            freeRequest(request);
        } else {
            link = &request->nextParked;
        }
    }
}

void park(DriverRequest* request) {
    request->nextParked = parkedRequests;
    parkedRequests = request;
}

enum class Outcome { answered, failed, parked };

Outcome endedRequestOutcome(HANDLE device, DriverRequest* request, std::uint32_t* lastError) {
    DWORD bytesReturned = 0;
    const bool completed = GetOverlappedResult(device, &request->overlapped, &bytesReturned, FALSE);
    *lastError = completed ? 0 : GetLastError();
    return completed ? Outcome::answered : Outcome::failed;
}

// Waits for a pending request for at most ioControlTimeoutMs. Past that
// the request is cancelled and given cancelGraceMs to end; a driver that
// does not end it even then keeps it, parked, and the caller goes on.
Outcome awaitPendingRequest(HANDLE device, DriverRequest* request, std::uint32_t* lastError) {
    if (requestEnded(request, ioControlTimeoutMs)) return endedRequestOutcome(device, request, lastError);
    driverCalls->cancelIoEx(device, &request->overlapped);
    if (!requestEnded(request, cancelGraceMs)) {
        park(request);
        *lastError = ERROR_SEM_TIMEOUT;
        return Outcome::parked;
    }
    // A request that completed just before the cancel keeps its answer.
    const Outcome outcome = endedRequestOutcome(device, request, lastError);
    if (outcome == Outcome::failed) *lastError = ERROR_SEM_TIMEOUT;
    return outcome;
}

}  // namespace

void useDriverCalls(const DriverCalls* calls) { driverCalls = calls != nullptr ? calls : &systemDriverCalls; }

std::size_t parkedRequestCount() {
    releaseEndedRequests();
    std::size_t count = 0;
    for (const DriverRequest* request = parkedRequests; request != nullptr; request = request->nextParked) ++count;
    return count;
}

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
// The record gets whatever the driver left in the request's buffer, as if
// the driver had written into the record itself, unless the request was
// parked: then the record is as the caller left it. *lastError is 0 on
// success.
bool win32IoControl(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                    std::uint32_t* lastError) {
    releaseEndedRequests();
    DriverRequest* const request = newRequest(record, size, lastError);
    if (request == nullptr) return false;
    DWORD bytesReturned = 0;
    const bool done = driverCalls->deviceIoControl(toHandle(device), code, request->data, size, request->data, size,
                                                   &bytesReturned, &request->overlapped);
    *lastError = done ? 0 : GetLastError();
    Outcome outcome = done ? Outcome::answered : Outcome::failed;
    if (!done && *lastError == ERROR_IO_PENDING) outcome = awaitPendingRequest(toHandle(device), request, lastError);
    if (outcome == Outcome::parked) return false;
    if (size > 0) std::memcpy(record, request->data, size);
    freeRequest(request);
    return outcome == Outcome::answered;
}

void win32CloseDevice(DeviceHandle device) {
    if (toHandle(device) != INVALID_HANDLE_VALUE) CloseHandle(toHandle(device));
}
