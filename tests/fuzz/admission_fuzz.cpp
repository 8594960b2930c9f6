// Fuzz target: call admission with the program's own access table, then the
// argument readers on what it admitted.
//
// Input: one flags byte, then the command, the document's address, the
// engine's origin and the window's label, each ended by a zero byte, then
// the body. Flags bit 0: a raw byte body instead of JSON text; bit 1: the
// origin is the one the address carries (so that the fuzzer gets past the
// origin check), the origin field then being ignored; bit 2: JSON text that
// the call views (as the engine's message) instead of its own.
//
// - A refusal is one of the two texts a page may get.
// - An admitted call came from a document whose address parses and carries
//   the reported origin, which is not "null"; from a window the capability
//   names; from a local page or an https page of the web origin, the sibling
//   origin or the platform's domain; for a command the program or the shell
//   has.
// - An admitted JSON body is the value of the general reader (the quick path
//   gives the same values), and it reads back from its serialisation.
// - Every reader agrees with the value's type, and its refusals are worded as
//   the page expects.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../main/fakes.hpp"
#include "fuzz_check.hpp"
#include "json_quick.hpp"
#include "shell/assets.hpp"
#include "shell/page_call.hpp"
#include "vemra/build_settings.hpp"
#include "vemra/config/app_context.hpp"
#include "vemra/config/permissions.hpp"

namespace {

using fuzz_check::require;
using shell::Json;

const shell::AccessTable& program_table() {
    static const shell::AccessTable table = vemra::config::access_table();
    return table;
}

// The next field up to a zero byte (the rest when there is none).
std::string take_field(std::string_view& rest) {
    const std::size_t end = rest.find('\0');
    std::string field(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return field;
}

bool host_of_platform(const weburl::Url& url) {
    const std::string host = url.host_text();
    const std::string domain(vemra::build::kPlatformDomain);
    auto origin_host = [](std::string_view origin) {
        auto parsed = weburl::parse(origin);
        return parsed ? parsed->host_text() : std::string();
    };
    return host == origin_host(vemra::build::kWebOrigin) ||
           host == origin_host(vemra::build::kSiblingOrigin) ||
           (host.size() > domain.size() && host.ends_with("." + domain));
}

bool known_command(std::string_view command) {
    if (command.starts_with("plugin:"))
        return true;
    for (std::string_view name : vemra::config::kCommandNames)
        if (name == command)
            return true;
    return false;
}

// The readers on key `key` of an admitted call, against the value there.
void check_readers(const shell::Invocation& inv, const std::string& key) {
    const std::string prefix = "invalid args `" + key + "` for command `" + inv.command + "`: ";
    auto worded = [&](const std::string& error) {
        require(error.starts_with(prefix), "a reader's refusal is not worded for the page",
                {inv.command, key, error});
    };
    const auto text = shell::args::text(inv, key);
    const auto optional_text = shell::args::optional_text(inv, key);
    const auto f64 = shell::args::optional_f64(inv, key);
    const auto f32 = shell::args::optional_f32(inv, key);
    const auto u64 = shell::args::optional_u64(inv, key);
    for (const std::string* error :
         {text ? nullptr : &text.error(), optional_text ? nullptr : &optional_text.error(),
          f64 ? nullptr : &f64.error(), f32 ? nullptr : &f32.error(), u64 ? nullptr : &u64.error()})
        if (error)
            worded(*error);

    const Json* body = std::get_if<Json>(&inv.body);
    if (!body) {
        require(!text && !optional_text && !f64 && !f32 && !u64,
                "a reader took a value from a raw byte body", {inv.command, key});
        return;
    }
    const Json* value = nullptr;
    if (body->is_object()) {
        auto it = body->find(key);
        if (it != body->end() && !it->is_null())
            value = &*it;
    }
    if (!value) {
        require(!text && optional_text && !*optional_text && f64 && !*f64 && f32 && !*f32 && u64 &&
                    !*u64,
                "an absent or null value was not read as absent", {inv.command, key});
        return;
    }
    const std::string shown = value->dump();
    require(
        text.has_value() == value->is_string() && optional_text.has_value() == value->is_string(),
        "the string readers disagree with the value", {key, shown});
    if (text)
        require(*text == value->get<std::string>() && **optional_text == *text,
                "a string was read as another", {key, shown});
    require(f64.has_value() == value->is_number() && f32.has_value() == value->is_number(),
            "the number readers disagree with the value", {key, shown});
    if (f64)
        require(**f64 == value->get<double>(), "a number was read as another", {key, shown});
    if (f32 && value->is_number_float()) {
        const double d = value->get<double>();
        const float f = **f32;
        if (std::fabs(d) <= std::numeric_limits<float>::max())
            require(f == static_cast<float>(d), "f32 is not the nearest float", {key, shown});
        else
            require(std::isinf(f) || std::fabs(f) == std::numeric_limits<float>::max(),
                    "f32 beyond the float range is neither the largest float nor infinite",
                    {key, shown});
    }
    const bool natural = value->is_number_unsigned() ||
                         (value->is_number_integer() && value->get<std::int64_t>() >= 0);
    require(u64.has_value() == natural, "u64 disagrees with the value", {key, shown});
    if (u64)
        require(**u64 == value->get<std::uint64_t>(), "u64 read another integer", {key, shown});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    shell::RawCall call;
    call.command = take_field(rest);
    call.frame_url = take_field(rest);
    call.origin = take_field(rest);
    const std::string label = take_field(rest);
    if (flags & 2) {
        auto url = weburl::parse(call.frame_url);
        call.origin = url ? shell::address_origin(*url) : "null";
    }
    const std::string body_text(rest);
    if (flags & 1)
        call.body = std::vector<std::uint8_t>(rest.begin(), rest.end());
    else if (flags & 4)
        call.body = shell::JsonView{body_text};
    else
        call.body = body_text;

    auto admitted = shell::admit_call(program_table(), label, label, call);
    if (!admitted) {
        const std::string& error = admitted.error();
        require(error == "Command " + call.command + " not allowed by ACL" ||
                    (!(flags & 1) &&
                     error == "the arguments of command " + call.command + " are not JSON"),
                "a refusal that is not one of the page's two texts", {call.command, error});
        return 0;
    }

    auto url = weburl::parse(call.frame_url);
    require(url.has_value(), "admitted from an address that does not parse", {call.frame_url});
    const std::string carried = shell::address_origin(*url);
    require(carried != "null" && carried == call.origin,
            "admitted with an origin the address does not carry",
            {call.frame_url, call.origin, carried});
    require(label == "main" || label.starts_with("vemra-battle-") || label.starts_with("private-"),
            "admitted from a window the capability does not name", {label});
    const bool local = carried == shell::kAssetOrigin;
    require(local || (url->scheme == "https" && host_of_platform(*url)),
            "admitted from a page the capability does not name", {call.frame_url});
    require(known_command(call.command), "admitted a command nobody has", {call.command});

    if (!(flags & 1)) {
        const std::string* text = &body_text;
        const Json* body = std::get_if<Json>(&admitted->body);
        require(body != nullptr, "a JSON body was admitted as bytes", {*text});
        const Json general = Json::parse(shell::mend_lone_surrogates(*text), nullptr, false);
        require(!general.is_discarded() && general == *body,
                "the admitted value is not the general reader's", {*text, body->dump()});
        if (auto quick = shell::read_json_quickly(*text))
            require(*quick == general, "the quick path reads another value",
                    {*text, quick->dump(), general.dump()});
        const std::string written = shell::dump_json(*body);
        auto again = shell::parse_json(written);
        require(again.has_value() && *again == *body,
                "the admitted value does not read back from its serialisation", {*text, written});
    } else {
        require(std::holds_alternative<std::vector<std::uint8_t>>(admitted->body),
                "a raw byte body was admitted as JSON");
    }

    static const auto app = std::make_shared<fakes::App>();
    shell::Invocation inv = fakes::call(
        call.command, std::move(admitted->body), nullptr, [](bool, std::string) {}, app);
    std::vector<std::string> keys = {"text", "rate", "id", ""};
    if (const Json* body = std::get_if<Json>(&inv.body); body && body->is_object())
        for (auto it = body->begin(); it != body->end() && keys.size() < 12; ++it)
            keys.push_back(it.key());
    for (const std::string& key : keys)
        check_readers(inv, key);
    return 0;
}
