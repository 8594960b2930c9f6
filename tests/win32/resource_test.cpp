// The program file's resources (compiled with windres into this test's own
// file): the icon group 32512, the version information and the manifest.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "child.hpp"

namespace {

using win32_test::own_path;
using win32_test::utf8;

// The icon group's header and entries as the resource holds them.
#pragma pack(push, 2)
struct GroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
// Packed to two bytes, an entry takes 14 bytes and the header 6. With the default alignment the
// DWORD would pad an entry to 16, and every entry after the first would be read from the wrong
// place.
struct GroupEntry {
    BYTE width;
    BYTE height;
    BYTE colors;
    BYTE reserved;
    WORD planes;
    WORD bit_count;
    // The size of the image, which lies in an RT_ICON resource of its own, named by the id below.
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Looks in the running program's own file. The view points into the loaded module, so nothing is
// freed and it stays valid as long as the module is loaded. A missing resource gives an empty
// view.
std::string_view resource(const wchar_t* type, const wchar_t* name, WORD language) {
    HRSRC found = FindResourceExW(nullptr, type, name, language);
    if (found == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    return std::string_view(static_cast<const char*>(LockResource(loaded)),
                            SizeofResource(nullptr, found));
}

}  // namespace

TEST(Resources, IconGroup32512WithSevenImages) {
    // Primary language 9 and sublanguage 1 make (1 << 10) | 9 = 1033.
    const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    ASSERT_EQ(english, 1033);
    const std::string_view group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(32512), english);
    ASSERT_GE(group.size(), sizeof(GroupHeader));
    GroupHeader header;
    std::memcpy(&header, group.data(), sizeof header);
    EXPECT_EQ(header.type, 1);
    ASSERT_EQ(header.count, 7);
    // 6 + 7 * 14 = 104 bytes, with nothing after the last entry.
    ASSERT_EQ(group.size(), sizeof(GroupHeader) + 7 * sizeof(GroupEntry));
    std::vector<int> sizes;
    for (int i = 0; i < 7; ++i) {
        GroupEntry entry;
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        // The width is one byte, so 256 doesn't fit and is stored as 0.
        sizes.push_back(entry.width == 0 ? 256 : entry.width);
        EXPECT_EQ(entry.bit_count, 32);
        const std::string_view image = resource(RT_ICON, MAKEINTRESOURCEW(entry.id), english);
        ASSERT_EQ(image.size(), entry.bytes);
        // The length 8 is given so that the whole PNG signature is compared. Only the 256-pixel
        // image may be a PNG; the smaller ones must not be.
        const bool png = image.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
        EXPECT_EQ(png, sizes.back() == 256) << sizes.back();
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    // What a window asks for.
    EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512), IMAGE_ICON, 32, 32, 0),
              nullptr);
}

TEST(Resources, VersionInformation) {
    const std::wstring path = own_path();
    DWORD ignored = 0;
    // A size of 0 means that the file has no version information.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

    // VerQueryValueW hands out pointers into the data buffer, so they are not freed and must not
    // outlive it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major and the low word the minor number: 0x00010000 is 1.0, and with
    // the zero below it the version is 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Four bytes are one pair of words, the language and the code page, so there is a single
    // translation.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0);
    EXPECT_EQ(translation[1], 1200);

    // The table's key is that pair in hexadecimal: language 0 is 0000 and code page 1200 is 04b0.
    // A missing string gives "(none)", which the comparisons then show.
    auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT units = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
        if (!VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&text), &units))
            return std::string("(none)");
        return utf8(text);
    };
    EXPECT_EQ(value(L"CompanyName"), VEMRA_COMPANY_NAME);
    EXPECT_EQ(value(L"FileDescription"), "Vemra-inbox");
    EXPECT_EQ(value(L"FileVersion"), "1.0.0");
    EXPECT_EQ(value(L"ProductName"), "Vemra-inbox");
    EXPECT_EQ(value(L"ProductVersion"), "1.0.0");
    // Both the Latin and the Persian spelling must survive the resource compiler; a wrong code
    // page there would garble the second.
    const std::string copyright = value(L"LegalCopyright");
    EXPECT_NE(copyright.find("Vemra"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("ومرا"), std::string::npos) << copyright;
}

TEST(Resources, ManifestDependsOnCommonControls6) {
    // Id 1 is the one under which Windows looks for a program's manifest when it starts the
    // process.
    const std::string_view manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1), 1033);
    ASSERT_FALSE(manifest.empty());
    // Searched one by one, so the order of the attributes and the space between them don't matter.
    for (const char* part :
         {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"", "type=\"win32\"",
          "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""}) {
        EXPECT_NE(manifest.find(part), std::string_view::npos) << part;
    }
}
