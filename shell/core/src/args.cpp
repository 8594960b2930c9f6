// Argument readers for page calls. Their error texts reach the page.

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "shell/invoke.hpp"

namespace shell::args {

std::string invalid(const Invocation& inv, std::string_view key, std::string_view reason) {
    std::string out = "invalid args `";
    out.append(key).append("` for command `").append(inv.command).append("`: ").append(reason);
    return out;
}

namespace {

std::string missing(const Invocation& inv, std::string_view key) {
    std::string reason = "command " + inv.command + " missing required key ";
    reason.append(key);
    return invalid(inv, key, reason);
}

std::string ticked(std::string_view text) {
    return "`" + std::string(text) + "`";
}

// Writes a float the way the reader's messages show one: shortest form, with
// a decimal point ("3.0", "2.5", "1e300").
std::string float_text(double d) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string out(buf, ec == std::errc{} ? end : buf);
    if (out.find_first_of(".eninf") == std::string::npos)
        out += ".0";
    return out;
}

// The float nearest to `d`; beyond the float range, rounding to nearest gives
// the largest float up to half a unit past it and infinity from there on.
float nearest_float(double d) {
    constexpr double max = std::numeric_limits<float>::max();
    constexpr double overflow = max + 0x1p103;  // half a unit in the last place of max
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (std::fabs(d) >= overflow)
        return d > 0 ? inf : -inf;
    if (std::fabs(d) > max)
        return d > 0 ? static_cast<float>(max) : -static_cast<float>(max);
    return static_cast<float>(d);
}

// What the value is, for "invalid type: <what>, expected <kind>".
std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean " + ticked(v.get<bool>() ? "true" : "false");
        case Json::value_t::number_integer:
            return "integer " + ticked(std::to_string(v.get<std::int64_t>()));
        case Json::value_t::number_unsigned:
            return "integer " + ticked(std::to_string(v.get<std::uint64_t>()));
        case Json::value_t::number_float:
            return "floating point " + ticked(float_text(v.get<double>()));
        case Json::value_t::string:
            return "string " + v.dump();
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

std::string wrong_type(const Json& v, std::string_view expected) {
    std::string out = "invalid type: " + describe(v) + ", expected ";
    out.append(expected);
    return out;
}

// The value under `key`: null when absent (or the body is not an object),
// an error text for a raw byte body.
Result<const Json*> lookup(const Invocation& inv, std::string_view key) {
    const Json* body = std::get_if<Json>(&inv.body);
    if (!body) {
        std::string reason = "command " + inv.command + " expected a value for key ";
        reason.append(key).append(" but the IPC call used a bytes payload");
        return fail(invalid(inv, key, reason));
    }
    if (!body->is_object())
        return nullptr;
    auto it = body->find(key);
    if (it == body->end() || it->is_null())
        return nullptr;
    return &*it;
}

// The string under `key`, which must be there.
Result<const Json*> required_string(const Invocation& inv, std::string_view key) {
    auto v = lookup(inv, key);
    if (!v)
        return fail(v.error());
    if (!*v)
        return fail(missing(inv, key));
    if (!(*v)->is_string())
        return fail(invalid(inv, key, wrong_type(**v, "a string")));
    return *v;
}

}  // namespace

Result<std::string> text(const Invocation& inv, std::string_view key) {
    auto v = required_string(inv, key);
    if (!v)
        return fail(v.error());
    return (*v)->get<std::string>();
}

Result<std::string> take_text(Invocation& inv, std::string_view key) {
    auto v = required_string(inv, key);
    if (!v)
        return fail(v.error());
    // The value is part of `inv`, which the caller may change.
    return std::move(const_cast<Json*>(*v)->get_ref<std::string&>());
}

Result<std::optional<std::string>> optional_text(const Invocation& inv, std::string_view key) {
    auto v = lookup(inv, key);
    if (!v)
        return fail(v.error());
    if (!*v)
        return std::optional<std::string>{};
    if (!(*v)->is_string())
        return fail(invalid(inv, key, wrong_type(**v, "a string")));
    return (*v)->get<std::string>();
}

Result<std::optional<double>> optional_f64(const Invocation& inv, std::string_view key) {
    auto v = lookup(inv, key);
    if (!v)
        return fail(v.error());
    if (!*v)
        return std::optional<double>{};
    if (!(*v)->is_number())
        return fail(invalid(inv, key, wrong_type(**v, "f64")));
    return (*v)->get<double>();
}

Result<std::optional<float>> optional_f32(const Invocation& inv, std::string_view key) {
    auto v = lookup(inv, key);
    if (!v)
        return fail(v.error());
    if (!*v)
        return std::optional<float>{};
    if (!(*v)->is_number())
        return fail(invalid(inv, key, wrong_type(**v, "f32")));
    // Integers are converted straight to float so that large values round to
    // the nearest float rather than through a double first.
    if ((*v)->is_number_unsigned())
        return static_cast<float>((*v)->get<std::uint64_t>());
    if ((*v)->is_number_integer())
        return static_cast<float>((*v)->get<std::int64_t>());
    return nearest_float((*v)->get<double>());
}

Result<std::optional<std::uint64_t>> optional_u64(const Invocation& inv, std::string_view key) {
    auto v = lookup(inv, key);
    if (!v)
        return fail(v.error());
    if (!*v)
        return std::optional<std::uint64_t>{};
    const Json& j = **v;
    if (j.is_number_unsigned())
        return j.get<std::uint64_t>();
    if (j.is_number_integer()) {
        auto i = j.get<std::int64_t>();
        if (i >= 0)
            return static_cast<std::uint64_t>(i);
        return fail(invalid(
            inv, key, "invalid value: integer " + ticked(std::to_string(i)) + ", expected u64"));
    }
    return fail(invalid(inv, key, wrong_type(j, "u64")));
}

Result<Window> calling_window(const Invocation& inv) {
    if (inv.window)
        return *inv.window;
    return fail("current webview is not a WebviewWindow");
}

}  // namespace shell::args
