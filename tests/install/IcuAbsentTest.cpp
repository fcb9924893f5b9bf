// The package only recommends ICU: the Linux table's language names, and a
// whole scan that names a language, without it. The test runs with ICU
// made unloadable (an empty libicuuc.so.N first on LD_LIBRARY_PATH), as on
// a machine where the package was installed without its recommends.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/LinuxPlatform.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

// The ICU the Linux table opens (the build's, as packaged).
constexpr const char* icuLibrary = VORLANK_ICU_LIBRARY;

class IcuAbsent : public testing::Test {
protected:
    void SetUp() override {
        void* const library = dlopen(icuLibrary, RTLD_LAZY | RTLD_LOCAL);
        if (library != nullptr) dlclose(library);
        ASSERT_EQ(library, nullptr) << icuLibrary << " loads: the test needs it hidden (see tests/install)";
    }
};

TEST_F(IcuAbsent, LanguagesHaveNoNamesAndTheBufferIsLeftAlone) {
    for (const std::uint32_t lcType : {localeEnglishLanguage, localeEnglishCountry, localeLanguage}) {
        char buffer[260] = "untouched";
        linuxPlatform.localeInfo(0x0409, lcType, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "untouched") << lcType;
    }
}

// The simulated machine's drivers answer, the Linux table names the
// languages: the device's language list shows each ID with empty names and
// the rest of the report is whole.
TEST_F(IcuAbsent, AScanThatNamesALanguageShowsItsIdAndGoesOn) {
    resetRunState();
    std::string message;
    ASSERT_TRUE(loadSimulatedMachine(std::string(VORLANK_SOURCE_DIR) + "/tests/scan/machines/typical.json", &message))
        << message;
    PlatformOps namedByLinux = simulatedPlatform;
    namedByLinux.localeInfo = linuxPlatform.localeInfo;
    usePlatform(&namedByLinux);
    runFirstScan();
    const std::string dump = formatDumpText(false);
    EXPECT_NE(dump.find("0x0409 (1033)  (), \n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("English"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Brightpoint\n"), std::string::npos) << dump;
    resetRunState();
}

}  // namespace
