// vorlank.exe carries its manifest and version information.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string manifestOf(const char* program) {
    const HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return std::string();
    std::string text;
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    if (found != nullptr) {
        const HGLOBAL loaded = LoadResource(module, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        if (bytes != nullptr) text.assign(bytes, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

std::string versionString(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
        return std::string();
    return std::string(value);
}

TEST(Resources, ManifestAsksForVisualStylesDpiAwarenessAndNamesTheWindowsVersions) {
    const std::string manifest = manifestOf(VORLANK_EXE);
    ASSERT_FALSE(manifest.empty()) << VORLANK_EXE << " has no manifest";
    for (const char* wanted :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", ">true/pm</dpiAware>",
          ">PerMonitorV2, PerMonitor</dpiAwareness>", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
          "level=\"asInvoker\""})
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
}

TEST(Resources, VersionInformationNamesTheProduct) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(VORLANK_EXE, &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(VORLANK_EXE, 0, size, info.data()));
    EXPECT_EQ(versionString(info, "ProductName"), "Vorlank");
    EXPECT_EQ(versionString(info, "OriginalFilename"), "vorlank.exe");
    EXPECT_FALSE(versionString(info, "ProductVersion").empty());
    EXPECT_FALSE(versionString(info, "FileDescription").empty());
}

}  // namespace
