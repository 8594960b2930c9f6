#pragma once
// The embedded files a shell application serves under its own address scheme.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// The shell's own address scheme for embedded assets: "shell://localhost/<path>".
inline constexpr std::string_view kAssetScheme = "shell";
inline constexpr std::string_view kAssetOrigin = "shell://localhost";

class Assets {
public:
    Assets() = default;
    // `brotli_files` maps a path ("/index.html") to its Brotli-compressed bytes,
    // which must outlive the table (constant data).
    explicit Assets(std::map<std::string, std::span<const unsigned char>, std::less<>> brotli_files)
        : files_(std::move(brotli_files)) {}

    // The decompressed contents of `path`; none for an unknown path or a
    // damaged stream.
    std::optional<std::string> get(std::string_view path) const;
    bool contains(std::string_view path) const { return files_.find(path) != files_.end(); }
    std::size_t size() const { return files_.size(); }

private:
    std::map<std::string, std::span<const unsigned char>, std::less<>> files_;
};

// A MIME type for a path, from its extension ("text/html" for ".html").
std::string_view mime_type_for(std::string_view path);

}  // namespace shell
