// How the Win32 table's ioControl hands a request to a driver and gives up
// on one that is not answered: the two calls that reach the driver, so that
// a test can stand in for a driver that ignores a cancel, and the requests
// given up on that a driver still holds.
#pragma once

#include <windows.h>

#include <cstddef>

// After a cancel, how long the request may take to end before it is parked:
// left with the driver, its OVERLAPPED record, event and data buffer kept
// until the driver ends it (or the program exits), and reported as timed out.
inline constexpr DWORD cancelGraceMs = 300;

struct DriverCalls {
    BOOL(WINAPI* deviceIoControl)
    (HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD bytesReturned,
     LPOVERLAPPED overlapped);
    BOOL(WINAPI* cancelIoEx)(HANDLE device, LPOVERLAPPED overlapped);
};

// The system's DeviceIoControl and CancelIoEx unless a test gave others;
// null gives the system's back.
void useDriverCalls(const DriverCalls* calls);

// The parked requests that their drivers have not ended yet. Those that
// have ended are let go at the start of the next request.
std::size_t parkedRequestCount();
