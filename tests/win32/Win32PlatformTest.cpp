// The Win32 table against the system's real implementation (Wine here).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "lookup/RegistryValue.h"
#include "lookup/SystemErrorText.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "platform/win32/Win32DriverRequests.h"
#include "platform/win32/Win32Platform.h"

namespace {

class Win32PlatformTest : public testing::Test {
protected:
    void SetUp() override { usePlatform(&win32Platform); }
    // ctest runs the tests side by side: each names its system objects after itself.
    static std::string ownName(const char* prefix) {
        return prefix + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    }
};

/* --- Registry, through readRegistryValue --- */

struct RegistryCase {
    const char* valueName;
    DWORD type;
    std::string data;  // stored with exactly this many bytes
    std::string expectedText;
};

class RegistryValueTest : public Win32PlatformTest {
protected:
    void SetUp() override {
        Win32PlatformTest::SetUp();
        testKeyPath = ownName("Software\\Vorlank");
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, testKeyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key);
        RegDeleteTreeA(HKEY_CURRENT_USER, testKeyPath.c_str());
    }
    // The byte after the data is not a NUL, so the registry cannot take it
    // for part of the value.
    void store(const RegistryCase& value) {
        std::string buffer = value.data + "X";
        ASSERT_EQ(RegSetValueExA(key, value.valueName, 0, value.type,
                                 reinterpret_cast<const BYTE*>(buffer.data()),
                                 static_cast<DWORD>(value.data.size())),
                  ERROR_SUCCESS);
    }
    std::string testKeyPath;
    HKEY key = nullptr;
};

using namespace std::string_literals;

TEST_F(RegistryValueTest, EveryTypeReadsAsItsText) {
    const RegistryCase cases[] = {
        {"Sz", REG_SZ, "abc\0"s, "abc"},
        {"SzOnlyNuls", REG_SZ, "\0\0"s, ""},
        {"SzEmpty", REG_SZ, "", ""},
        {"ExpandSz", REG_EXPAND_SZ, "%SystemRoot%\\x\0"s, "%SystemRoot%\\x"},
        {"MultiSz", REG_MULTI_SZ, "a\0b\0\0"s, "a\0b"s},
        {"DwordOne", REG_DWORD, "\x01\0\0\0"s, "1"},
        {"DwordMax", REG_DWORD, "\xFF\xFF\xFF\xFF"s, "4294967295"},
        {"QwordMinusOne", REG_QWORD, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s, "-1"},
        {"QwordLarge", REG_QWORD, "\x15\x81\xE9\x7D\xF4\x10\x22\x11"s, "1.23456789012346E+18"},
        {"Binary", REG_BINARY, "\x00\x01\x00\xFF"s, "\x00\x01\x00\xFF"s},
        {"None", REG_NONE, "", ""},
    };
    for (const RegistryCase& value : cases) store(value);
    for (const RegistryCase& value : cases) {
        SCOPED_TRACE(value.valueName);
        std::string text = "stale";
        std::uint32_t type = 99;
        EXPECT_EQ(readRegistryValue(hkeyCurrentUser, testKeyPath, value.valueName, text, type), 0);
        EXPECT_EQ(text, value.expectedText);
        EXPECT_EQ(type, value.type);
    }
}

TEST_F(RegistryValueTest, MissingKeyOrValueGivesItsStatusAndNothingElse) {
    std::string text = "stale";
    std::uint32_t type = 99;
    EXPECT_EQ(readRegistryValue(hkeyCurrentUser, testKeyPath, "Absent", text, type), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, "");
    EXPECT_EQ(type, REG_NONE);
    text = "stale";
    EXPECT_EQ(readRegistryValue(hkeyCurrentUser, "Software\\VorlankNoSuchKey", "Sz", text, type),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text, "");
}

/* --- Message table, locale names, text conversion --- */

TEST_F(Win32PlatformTest, SystemErrorTextHasTheFormWithoutTheLineEnd) {
    for (const std::uint32_t code : {0u, 2u, 5u, 121u}) {
        const std::string head = "Error " + std::to_string(code) + " : ";
        const std::string text = describeSystemError(code);
        SCOPED_TRACE(text);
        ASSERT_GT(text.size(), head.size());
        EXPECT_EQ(text.substr(0, head.size()), head);
        EXPECT_NE(text.back(), '\n');
        EXPECT_NE(text.back(), '\r');
        EXPECT_EQ(text.find("Unknown"), std::string::npos);
    }
    EXPECT_EQ(describeSystemError(4294967295u), "Error 4294967295 : Unknown");
}

std::string localeText(std::uint16_t langId, std::uint32_t lcType) {
    char buffer[260];
    std::memset(buffer, '#', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    win32Platform.localeInfo(langId, lcType, buffer, sizeof buffer);
    return buffer;
}

TEST_F(Win32PlatformTest, LocaleNamesOfUsEnglishAndNoneForAnUnknownId) {
    EXPECT_EQ(localeText(0x0409, localeEnglishLanguage), "English");
    EXPECT_EQ(localeText(0x0409, localeEnglishCountry), "United States");
    EXPECT_EQ(localeText(0x0409, localeLanguage), "English (United States)");
    EXPECT_EQ(localeText(0x1234, localeEnglishLanguage), std::string(259, '#'));
}

TEST_F(Win32PlatformTest, WideToAnsiConvertsNonAsciiInTheAnsiCodePage) {
    if (GetACP() != 1252) GTEST_SKIP() << "expects the Western code page 1252, this system has " << GetACP();
    // é, €, Cyrillic Zhe (not in 1252), NUL, 'A'; one byte in front so that
    // the units are not 2-byte aligned.
    const unsigned char bytes[] = {0xEE, 0xE9, 0x00, 0xAC, 0x20, 0x16, 0x04, 0x00, 0x00, 0x41, 0x00};
    EXPECT_EQ(win32Platform.wideToAnsi(bytes + 1, 5), "\xE9\x80?\0A"s);
    EXPECT_EQ(win32Platform.wideToAnsi(bytes + 1, 0), "");
}

/* --- Host controller and hub access --- */

TEST_F(Win32PlatformTest, AbsentControllerAndInvalidHandleFailCleanly) {
    std::uint32_t lastError = 0;
    EXPECT_EQ(win32Platform.openDevice("\\\\.\\HCD0", &lastError), invalidHandleValue);
    EXPECT_EQ(lastError, ERROR_FILE_NOT_FOUND);

    unsigned char record[80] = {};
    EXPECT_FALSE(win32Platform.ioControl(invalidHandleValue, 0x220408, record, sizeof record, &lastError));
    EXPECT_EQ(lastError, ERROR_INVALID_HANDLE);
    win32Platform.closeDevice(invalidHandleValue);
}

// A named pipe stands in for a driver: waiting for a client (FSCTL_PIPE_LISTEN)
// is a request that stays pending until someone connects.
constexpr DWORD pipeListenCode = 0x110008;  // CTL_CODE(FILE_DEVICE_NAMED_PIPE, 2, METHOD_BUFFERED, 0)

class PendingRequestTest : public Win32PlatformTest {
protected:
    void SetUp() override {
        Win32PlatformTest::SetUp();
        pipeName = ownName("\\\\.\\pipe\\Vorlank");
        pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 64, 64,
                                0, nullptr);
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { CloseHandle(pipe); }

    bool listen(std::uint32_t* lastError) {
        unsigned char record[16] = {};
        return win32Platform.ioControl(reinterpret_cast<DeviceHandle>(pipe), pipeListenCode, record,
                                       sizeof record, lastError);
    }
    std::string pipeName;
    HANDLE pipe = INVALID_HANDLE_VALUE;
};

TEST_F(PendingRequestTest, AnsweredInTimeSucceeds) {
    DeviceHandle clientEnd = invalidHandleValue;
    std::thread client([this, &clientEnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::uint32_t openError = 0;
        clientEnd = win32Platform.openDevice(pipeName.c_str(), &openError);
    });
    std::uint32_t lastError = 99;
    EXPECT_TRUE(listen(&lastError));
    EXPECT_EQ(lastError, 0u);
    client.join();
    EXPECT_NE(clientEnd, invalidHandleValue);
    win32Platform.closeDevice(clientEnd);
}

TEST_F(PendingRequestTest, UnansweredIsCancelledAfterFiveSeconds) {
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t lastError = 0;
    EXPECT_FALSE(listen(&lastError));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(lastError, ERROR_SEM_TIMEOUT);
    EXPECT_GE(waited, std::chrono::milliseconds(ioControlTimeoutMs - 100));
    EXPECT_LT(waited, std::chrono::milliseconds(ioControlTimeoutMs + 3000));
}

/* --- A driver that keeps a request after the cancel --- */

// A named pipe cannot stand in here: its requests are held by the pipe
// driver, which always honours a cancel, whatever the program at the other
// end does. So the test takes the driver's part through the table's two
// driver calls: every request stays pending until the test ends it, and a
// cancel does what the case says. Waiting, the events and the results are
// the system's own.
enum class OnCancel { ignore, cancel, answer };

constexpr ULONG_PTR statusSuccess = 0, statusPending = 0x103, statusCancelled = 0xC0000120;
constexpr unsigned char answerByte = 0xA5, callerByte = 0x3C;

struct HeldRequest {
    OVERLAPPED* overlapped = nullptr;
    unsigned char* buffer = nullptr;
    DWORD size = 0;
    int cancels = 0;
};
HeldRequest held;
OnCancel onCancel = OnCancel::ignore;

void endHeldRequest(ULONG_PTR status) {
    if (status == statusSuccess) std::memset(held.buffer, answerByte, held.size);
    held.overlapped->InternalHigh = status == statusSuccess ? held.size : 0;
    held.overlapped->Internal = status;
    SetEvent(held.overlapped->hEvent);
}

BOOL WINAPI holdRequest(HANDLE, DWORD, LPVOID, DWORD, LPVOID out, DWORD outSize, LPDWORD, LPOVERLAPPED overlapped) {
    held = HeldRequest{overlapped, static_cast<unsigned char*>(out), outSize, 0};
    ResetEvent(overlapped->hEvent);
    overlapped->Internal = statusPending;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI cancelAsTheCaseSays(HANDLE, LPOVERLAPPED) {
    ++held.cancels;
    if (onCancel == OnCancel::cancel) endHeldRequest(statusCancelled);
    if (onCancel == OnCancel::answer) endHeldRequest(statusSuccess);
    return TRUE;
}

const DriverCalls holdingDriver = {holdRequest, cancelAsTheCaseSays};

struct CancelCase {
    const char* name;
    OnCancel onCancel;
    bool answered;
    std::size_t parked;
};

void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

class CancelTest : public Win32PlatformTest, public testing::WithParamInterface<CancelCase> {
protected:
    void SetUp() override {
        Win32PlatformTest::SetUp();
        ASSERT_EQ(parkedRequestCount(), 0u);
        onCancel = GetParam().onCancel;
        useDriverCalls(&holdingDriver);
    }
    void TearDown() override { useDriverCalls(nullptr); }
};

TEST_P(CancelTest, TimedOutRequestEndsWithinTheGraceOrIsParked) {
    const CancelCase& c = GetParam();
    unsigned char record[48];
    std::memset(record, callerByte, sizeof record);
    std::uint32_t lastError = 99;
    const auto start = std::chrono::steady_clock::now();
    const bool answered = win32Platform.ioControl(reinterpret_cast<DeviceHandle>(GetCurrentProcess()), 0x220408, record,
                                                  sizeof record, &lastError);
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(lastError, c.answered ? 0u : ERROR_SEM_TIMEOUT);
    EXPECT_EQ(held.cancels, 1);
    const DWORD limit = ioControlTimeoutMs + (c.parked > 0 ? cancelGraceMs : 0);
    EXPECT_GE(waited, std::chrono::milliseconds(limit - 100));
    EXPECT_LT(waited, std::chrono::milliseconds(limit + 3000));
    // The driver was given a buffer of the table's, never the caller's record.
    const auto address = [](const unsigned char* byte) { return reinterpret_cast<std::uintptr_t>(byte); };
    EXPECT_TRUE(address(held.buffer + held.size) <= address(record) ||
                address(held.buffer) >= address(record + sizeof record));
    const unsigned char expected = c.answered ? answerByte : callerByte;
    EXPECT_EQ(std::count(record, record + sizeof record, expected), std::ptrdiff_t{sizeof record});
    EXPECT_EQ(parkedRequestCount(), c.parked);

    if (c.parked == 0) return;
    // The driver ends the parked request at last, writing its answer into
    // the buffer it was given: the buffer and the event are still there, the
    // caller's record is not touched, and the request is let go.
    endHeldRequest(statusSuccess);
    EXPECT_EQ(std::count(record, record + sizeof record, callerByte), std::ptrdiff_t{sizeof record});
    EXPECT_EQ(parkedRequestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DriverOnCancel, CancelTest,
                         testing::Values(CancelCase{"Ignores", OnCancel::ignore, false, 1},
                                         CancelCase{"Cancels", OnCancel::cancel, false, 0},
                                         CancelCase{"AnswersJustBefore", OnCancel::answer, true, 0}),
                         [](const testing::TestParamInfo<CancelCase>& tested) { return tested.param.name; });

/* --- The ID list file --- */

// Works in a folder of its own, made the current directory for the test.
class IdFileTest : public Win32PlatformTest {
protected:
    void SetUp() override {
        Win32PlatformTest::SetUp();
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = temp + ownName("Vorlank");
        CreateDirectoryA(folder.c_str(), nullptr);
        GetCurrentDirectoryA(MAX_PATH, previousDirectory);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    }
    void TearDown() override {
        SetCurrentDirectoryA(previousDirectory);
        for (const char* name : {"Plain.txt", "Hidden.txt", "System.txt"}) {
            const std::string path = folder + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
        RemoveDirectoryA((folder + "\\Folder.txt").c_str());
        RemoveDirectoryA(folder.c_str());
    }
    static void write(const char* name, const std::string& bytes, DWORD attributes) {
        const HANDLE file =
            CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        SetFileAttributesA(name, attributes);
    }
    std::string folder;
    char previousDirectory[MAX_PATH] = {};
};

TEST_F(IdFileTest, OnlyAVisibleOrdinaryFileCountsAndItReadsByteForByte) {
    const std::string bytes = "1234  Maker\r\n\t5678  Thing\r\x1A\0tail"s;
    write("Plain.txt", bytes, FILE_ATTRIBUTE_NORMAL);
    write("Hidden.txt", bytes, FILE_ATTRIBUTE_HIDDEN);
    write("System.txt", bytes, FILE_ATTRIBUTE_SYSTEM);
    CreateDirectoryA("Folder.txt", nullptr);

    const struct {
        const char* name;
        bool present;
    } cases[] = {{"Plain.txt", true}, {"Hidden.txt", false}, {"System.txt", false},
                 {"Folder.txt", false}, {"Absent.txt", false}};
    // A simulated machine without an ID list of its own finds the real
    // file as the Win32 table does.
    std::string message;
    ASSERT_TRUE(loadSimulatedMachineText("{}", "no-ids.json", &message)) << message;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(win32Platform.idFilePresent(entry.name), entry.present);
        EXPECT_EQ(simulatedPlatform.idFilePresent(entry.name), entry.present);
    }

    IdFileBytes read;
    EXPECT_TRUE(win32Platform.readIdFile("Plain.txt", &read));
    EXPECT_EQ(read.bytes, bytes);
    EXPECT_FALSE(win32Platform.readIdFile("Absent.txt", &read));
}

}  // namespace
