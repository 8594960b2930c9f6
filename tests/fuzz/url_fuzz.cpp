// Fuzz target: the URL parser.
//
// - A failure has a reason.
// - The serialisation is printable ASCII, parses, gives the same parts and
//   serialises to itself; without the fragment it is the serialisation up to
//   the '#'.
// - A tab or line feed anywhere, and C0 controls or spaces around the input,
//   change nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "weburl/url.hpp"

namespace {

using fuzz_check::require;

bool same_parts(const weburl::Url& a, const weburl::Url& b) {
    return a.scheme == b.scheme && a.username == b.username && a.password == b.password &&
           a.host == b.host && a.port == b.port && a.path == b.path && a.query == b.query &&
           a.fragment == b.fragment;
}

// The same outcome: both fail with the same reason, or both give the same URL.
bool same_outcome(const std::expected<weburl::Url, std::string>& a,
                  const std::expected<weburl::Url, std::string>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return a ? same_parts(*a, *b) : a.error() == b.error();
}

std::string describe(const std::expected<weburl::Url, std::string>& r) {
    return r ? "parsed: " + r->serialize() : "failed: " + r.error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto url = weburl::parse(input);

    std::string noisy(input);
    noisy.insert(size / 2, size % 2 ? "\t" : "\n");
    noisy = "\x01 " + noisy + " \x1f";
    const auto again_noisy = weburl::parse(noisy);
    require(same_outcome(url, again_noisy), "tabs, line feeds or outer controls change the outcome",
            {input, describe(url), describe(again_noisy)});

    if (!url) {
        require(!url.error().empty(), "a failure without a reason", {input});
        return 0;
    }
    const std::string href = url->serialize();
    for (unsigned char c : href)
        require(c >= 0x20 && c < 0x7f, "the serialisation is not printable ASCII", {input, href});

    const auto reparsed = weburl::parse(href);
    require(reparsed.has_value(), "the serialisation does not parse",
            {input, href, describe(reparsed)});
    require(reparsed->serialize() == href, "the serialisation does not serialise to itself",
            {input, href, reparsed->serialize()});
    require(same_parts(*url, *reparsed), "the serialisation parses to other parts", {input, href});

    const std::string without = url->serialize(true);
    require(href == (url->fragment ? without + "#" + *url->fragment : without),
            "the serialisation without the fragment is not the part before it",
            {input, href, without});
    return 0;
}
