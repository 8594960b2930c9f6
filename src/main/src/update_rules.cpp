// The installer download's pure rules: the file name, the kind, the page's
// base64, the progress figures and the installer's start command.

#include <array>
#include <cmath>

#include "vemra/app/update.hpp"

namespace vemra::app::update {
namespace {

constexpr bool is_kept_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What each byte means to the decoder: a 6-bit value, or one of these.
constexpr std::int8_t kBad = -1;
constexpr std::int8_t kSkip = -2;
constexpr std::int8_t kEnd = -3;

constexpr std::array<std::int8_t, 256> base64_table() {
    std::array<std::int8_t, 256> t{};
    t.fill(kBad);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    for (char c : {'\t', '\n', '\r', ' '})
        t[static_cast<unsigned char>(c)] = kSkip;
    t['='] = kEnd;
    return t;
}

constexpr std::array<std::int8_t, 256> kBase64 = base64_table();

// A character's value already in its place among the 24 bits of a group of
// four (`shift` 18, 12, 6 or 0); bit 31 for any character outside the
// alphabet, so that one test finds it in a whole group.
constexpr std::uint32_t kNotInAlphabet = 0x80000000u;
constexpr std::array<std::uint32_t, 256> place_table(int shift) {
    std::array<std::uint32_t, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c)
        t[c] = kBase64[c] >= 0 ? static_cast<std::uint32_t>(kBase64[c]) << shift : kNotInAlphabet;
    return t;
}
constexpr std::array<std::uint32_t, 256> kPlace0 = place_table(18);
constexpr std::array<std::uint32_t, 256> kPlace1 = place_table(12);
constexpr std::array<std::uint32_t, 256> kPlace2 = place_table(6);
constexpr std::array<std::uint32_t, 256> kPlace3 = place_table(0);

std::uint32_t group_of_four(const unsigned char* in) {
    return kPlace0[in[0]] | kPlace1[in[1]] | kPlace2[in[2]] | kPlace3[in[3]];
}

}  // namespace

std::string clean_installer_name(std::string_view filename) {
    const std::size_t cut = filename.find_last_of("/\\");
    if (cut != std::string_view::npos)
        filename.remove_prefix(cut + 1);
    std::string name;
    for (char c : filename)
        if (is_kept_name_char(c))
            name.push_back(c);
    const std::size_t first = name.find_first_not_of('.');
    if (first == std::string::npos)
        return {};
    const std::size_t last = name.find_last_not_of('.');
    return name.substr(first, last - first + 1);
}

std::optional<InstallerKind> installer_kind(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        c = ascii_lower(c);
    static constexpr std::pair<std::string_view, InstallerKind> kEndings[] = {
        {".exe", InstallerKind::Exe},
        {".msi", InstallerKind::Msi},
        {".appimage", InstallerKind::AppImage},
        {".deb", InstallerKind::Deb},
    };
    for (const auto& [ending, kind] : kEndings)
        if (std::string_view(lower).ends_with(ending))
            return kind;
    return std::nullopt;
}

std::vector<std::string> installer_command(InstallerKind kind, const std::filesystem::path& path) {
    // UTF-8 on Windows; the file name's own bytes elsewhere.
    const std::u8string u8 = path.u8string();
    const std::string text(reinterpret_cast<const char*>(u8.data()), u8.size());
    switch (kind) {
        case InstallerKind::Exe:
        case InstallerKind::Msi:
            return {"cmd", "/C", "start", "", text, "/S", "/UPDATE", "/R"};
        case InstallerKind::AppImage:
            return {text};
        case InstallerKind::Deb:
            break;
    }
    return {"xdg-open", text};
}

std::optional<std::string> decode_base64(std::string_view data) {
    std::string out(data);
    if (!decode_base64_in_place(out))
        return std::nullopt;
    return out;
}

// Each byte is written behind the characters already read (three bytes for
// four characters at most), so the text's own buffer takes the bytes.
bool decode_base64_in_place(std::string& data) {
    char* out = data.data();
    std::size_t n = 0;
    std::uint32_t bits = 0;  // only the low `count` bits are pending
    int count = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    std::size_t at = 0;
    while (at < size) {
        // The run of plain groups, two at a time: eight alphabet characters
        // at a whole-byte boundary make six bytes.
        if (count == 0) {
            while (at + 8 <= size) {
                const std::uint32_t g1 = group_of_four(in + at);
                const std::uint32_t g2 = group_of_four(in + at + 4);
                if ((g1 | g2) & kNotInAlphabet)
                    break;
                out[n] = static_cast<char>(g1 >> 16);
                out[n + 1] = static_cast<char>(g1 >> 8);
                out[n + 2] = static_cast<char>(g1);
                out[n + 3] = static_cast<char>(g2 >> 16);
                out[n + 4] = static_cast<char>(g2 >> 8);
                out[n + 5] = static_cast<char>(g2);
                n += 6;
                at += 8;
            }
            if (at == size)
                break;
        }
        // Four alphabet characters at a whole-byte boundary make three bytes.
        if (count == 0 && at + 4 <= size) {
            const std::uint32_t group = group_of_four(in + at);
            if (!(group & kNotInAlphabet)) {
                out[n++] = static_cast<char>(group >> 16);
                out[n++] = static_cast<char>(group >> 8);
                out[n++] = static_cast<char>(group);
                at += 4;
                continue;
            }
        }
        const std::int8_t v = kBase64[in[at++]];
        if (v >= 0) {
            bits = (bits << 6) | static_cast<std::uint32_t>(v);
            count += 6;
            if (count >= 8) {
                count -= 8;
                out[n++] = static_cast<char>((bits >> count) & 0xFF);
            }
        } else if (v == kEnd) {
            break;
        } else if (v == kBad) {
            return false;
        }
    }
    data.resize(n);
    return true;
}

std::int32_t progress_percent(std::uint64_t received, std::uint64_t total) {
    if (total == 0)
        return -1;
    const double percent =
        std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    return percent > 100.0 ? 100 : static_cast<std::int32_t>(percent);
}

shell::Json progress_payload(std::uint64_t received, std::uint64_t total, std::int32_t percent) {
    shell::Json payload = shell::Json::object();
    payload["received"] = received;
    payload["total"] = total;
    payload["percent"] = percent;
    return payload;
}

}  // namespace vemra::app::update
