// The argument readers: values, and the exact texts a page receives.

#include <gtest/gtest.h>

#include <limits>

#include "invocation.hpp"
#include "shell/invoke.hpp"

namespace {

using shell::Invocation;
using shell::Json;

// Selects the reader function that read() calls for a table row.
enum class Reader { Text, OptText, F32, F64, U64 };

// Exactly one of value and error is set, and a non-null error marks a row that must fail. The text
// "null" in value differs from a null pointer: it means that the reader succeeds and finds no
// value.
struct Case {
    const char* body;  // JSON text, or nullptr for a raw byte body
    Reader reader;
    const char* key;
    // Either the value (JSON text, "null" for none) or the error text.
    const char* value;
    const char* error;
};

// The argument's type selects the kind of body: parsed JSON or raw bytes. What the three bytes are
// doesn't matter, since the rows that use them expect an error about the payload kind. The command
// isn't set here; the expected texts rely on the helper using tts_speak.
Invocation make_invocation(const char* body) {
    if (body)
        return shell_test::invocation(Json::parse(body));
    return shell_test::invocation(std::vector<std::uint8_t>{1, 2, 3});
}

// Folds the three outcomes of an optional reader into one form that the table can compare: an
// error stays an error, an empty optional becomes JSON null, and a value becomes JSON. A float is
// widened to double on the way, which is why the row for 0.1 expects 0.10000000149011612.
template <class T>
shell::Result<Json> as_json(const shell::Result<std::optional<T>>& r) {
    // The order matters: the result has to be checked before the optional inside it, and both
    // before the value is taken.
    if (!r)
        return shell::fail(r.error());
    if (!*r)
        return Json(nullptr);
    return Json(**r);
}

// The required text reader returns a plain string and not an optional, so it can't go through
// as_json.
shell::Result<Json> read(const Invocation& inv, Reader reader, const char* key) {
    switch (reader) {
        case Reader::Text: {
            auto r = shell::args::text(inv, key);
            if (!r)
                return shell::fail(r.error());
            return Json(*r);
        }
        case Reader::OptText:
            return as_json(shell::args::optional_text(inv, key));
        case Reader::F32:
            return as_json(shell::args::optional_f32(inv, key));
        case Reader::F64:
            return as_json(shell::args::optional_f64(inv, key));
        case Reader::U64:
            return as_json(shell::args::optional_u64(inv, key));
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return shell::fail("unreachable");
}

constexpr const char* kBytes = nullptr;

// For required text, an absent key and a JSON null give the same error; the optional readers take
// both as no value. The float readers accept whole numbers such as 2, but the unsigned reader
// refuses 3.0 because its JSON form is a float. A negative integer is reported as an invalid
// value, and a wrong kind of JSON as an invalid type. The largest total, 18446744073709551615, is
// 2 to the power 64, minus 1.
const Case kCases[] = {
    // Required text.
    {R"({"text":"hello"})", Reader::Text, "text", R"("hello")", nullptr},
    {R"({"text":""})", Reader::Text, "text", R"("")", nullptr},
    {R"({})", Reader::Text, "text", nullptr,
     "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
    {R"({"text":null})", Reader::Text, "text", nullptr,
     "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
    {R"({"text":5})", Reader::Text, "text", nullptr,
     "invalid args `text` for command `tts_speak`: invalid type: integer `5`, expected a string"},
    {R"({"text":["a"]})", Reader::Text, "text", nullptr,
     "invalid args `text` for command `tts_speak`: invalid type: sequence, expected a string"},
    {kBytes, Reader::Text, "text", nullptr,
     "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key "
     "text but the IPC call used a bytes payload"},
    // A body that is not an object: every key is absent.
    {R"([1,2])", Reader::Text, "text", nullptr,
     "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
    {R"("text")", Reader::OptText, "lang", "null", nullptr},
    // Optional text.
    {R"({"lang":"de-DE"})", Reader::OptText, "lang", R"("de-DE")", nullptr},
    {R"({"lang":null})", Reader::OptText, "lang", "null", nullptr},
    {R"({})", Reader::OptText, "lang", "null", nullptr},
    {R"({"lang":true})", Reader::OptText, "lang", nullptr,
     "invalid args `lang` for command `tts_speak`: invalid type: boolean `true`, expected a "
     "string"},
    {kBytes, Reader::OptText, "lang", nullptr,
     "invalid args `lang` for command `tts_speak`: command tts_speak expected a value for key "
     "lang but the IPC call used a bytes payload"},
    // 32-bit float: any number, converted to the nearest float.
    {R"({"rate":1.5})", Reader::F32, "rate", "1.5", nullptr},
    {R"({"rate":2})", Reader::F32, "rate", "2.0", nullptr},
    {R"({"rate":-3})", Reader::F32, "rate", "-3.0", nullptr},
    {R"({"rate":0.1})", Reader::F32, "rate", "0.10000000149011612", nullptr},
    {R"({"rate":null})", Reader::F32, "rate", "null", nullptr},
    {R"({})", Reader::F32, "rate", "null", nullptr},
    {R"({"rate":"fast"})", Reader::F32, "rate", nullptr,
     "invalid args `rate` for command `tts_speak`: invalid type: string \"fast\", expected f32"},
    {R"({"rate":"1.0"})", Reader::F32, "rate", nullptr,
     "invalid args `rate` for command `tts_speak`: invalid type: string \"1.0\", expected f32"},
    // 64-bit float.
    {R"({"width":1280.5})", Reader::F64, "width", "1280.5", nullptr},
    {R"({"width":800})", Reader::F64, "width", "800.0", nullptr},
    {R"({"width":{}})", Reader::F64, "width", nullptr,
     "invalid args `width` for command `tts_speak`: invalid type: map, expected f64"},
    // Unsigned 64-bit integer: non-negative integers only.
    {R"({"total":0})", Reader::U64, "total", "0", nullptr},
    {R"({"total":18446744073709551615})", Reader::U64, "total", "18446744073709551615", nullptr},
    {R"({"total":null})", Reader::U64, "total", "null", nullptr},
    {R"({})", Reader::U64, "total", "null", nullptr},
    {R"({"total":-1})", Reader::U64, "total", nullptr,
     "invalid args `total` for command `tts_speak`: invalid value: integer `-1`, expected u64"},
    {R"({"total":2.5})", Reader::U64, "total", nullptr,
     "invalid args `total` for command `tts_speak`: invalid type: floating point `2.5`, expected "
     "u64"},
    {R"({"total":3.0})", Reader::U64, "total", nullptr,
     "invalid args `total` for command `tts_speak`: invalid type: floating point `3.0`, expected "
     "u64"},
    {R"({"total":"7"})", Reader::U64, "total", nullptr,
     "invalid args `total` for command `tts_speak`: invalid type: string \"7\", expected u64"},
    {kBytes, Reader::U64, "total", nullptr,
     "invalid args `total` for command `tts_speak`: command tts_speak expected a value for key "
     "total but the IPC call used a bytes payload"},
};

TEST(ArgumentReaders, ValuesAndErrorTexts) {
    for (const Case& c : kCases) {
        // Building a std::string from a null pointer is undefined, so a raw byte body gets a
        // substitute text.
        SCOPED_TRACE(std::string(c.body ? c.body : "<bytes>") + " key " + c.key);
        Invocation inv = make_invocation(c.body);
        auto got = read(inv, c.reader, c.key);
        if (c.error) {
            ASSERT_FALSE(got.has_value()) << got->dump();
            EXPECT_EQ(got.error(), c.error);
        } else {
            ASSERT_TRUE(got.has_value()) << got.error();
            Json want = Json::parse(c.value);
            // Numbers are compared as doubles, so it doesn't matter whether the JSON holds 2 or
            // 2.0. Strings and null must be equal as JSON values.
            if (want.is_number())
                EXPECT_DOUBLE_EQ(got->get<double>(), want.get<double>());
            else
                EXPECT_EQ(*got, want);
        }
    }
}

// 16777217 is 2 to the power 24, plus 1, the first whole number a float can't hold. It lies
// halfway between 16777216 and 16777218, and the tie goes to the neighbour with the even
// significand, 16777216.
TEST(ArgumentReaders, F32RoundsToNearestFloat) {
    Invocation inv = make_invocation(R"({"rate":16777217})");
    auto r = shell::args::optional_f32(inv, "rate");
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(**r, 16777216.0f);
}

// Numbers outside the float range are not errors: large ones become infinity with their sign, and
// tiny ones become zero. The two middle rows sit on either side of the limit. The halfway point
// between the largest float and the next step, 2 to the power 128, is about 3.40282357e38;
// 3.4028235e38 is below it and rounds down to the maximum.
TEST(ArgumentReaders, F32BeyondTheFloatRange) {
    struct Case {
        const char* body;
        float want;
    };
    // Infinity equals itself, so the exact comparison below works for these rows too.
    const float inf = std::numeric_limits<float>::infinity();
    const float max = std::numeric_limits<float>::max();
    const Case cases[] = {
        {R"({"rate":1e300})", inf},
        {R"({"rate":-1e300})", -inf},
        {R"({"rate":3.4028235e38})", max},           // past max, within half a unit
        {R"({"rate":3.4028235677973366e38})", inf},  // halfway: ties to even
        {R"({"rate":1e-300})", 0.0f},
    };
    for (const auto& c : cases) {
        auto r = shell::args::optional_f32(make_invocation(c.body), "rate");
        ASSERT_TRUE(r && *r) << c.body;
        EXPECT_EQ(**r, c.want) << c.body;
    }
}

// The helper's invocation carries no window, so the reader has to return an error instead of an
// empty window.
TEST(ArgumentReaders, CallingWindowWithoutWindow) {
    Invocation inv = make_invocation("{}");
    auto w = shell::args::calling_window(inv);
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error(), "current webview is not a WebviewWindow");
}

// State is found by its type, here a local struct that no other code can have registered. The name
// "slot" appears just in the error text; manage() takes no name, and the second lookup still
// succeeds.
TEST(ArgumentReaders, StateNotManaged) {
    struct Missing {};
    // The smallest backend an AppHandle can hold. The state matters here and the other overrides
    // return neutral answers. state() hands out a reference to the one member, so what manage()
    // stores is there for the next lookup.
    class Backend : public shell::AppBackend {
      public:
        const shell::ApplicationContext& context() const override { return ctx_; }
        shell::ManagedState& state() override { return state_; }
        std::optional<shell::Window> get_window(std::string_view) override { return {}; }
        shell::Result<shell::Window> build_window(shell::WindowBuilder) override {
            return shell::fail("no");
        }
        shell::Status emit(std::string_view, const Json&,
                           std::optional<std::string_view>) override {
            return {};
        }
        shell::Status request_exit(int) override { return {}; }
        void cleanup_before_exit() override {}
        void listen(std::string, std::function<void(const Json&)>) override {}

      private:
        shell::ApplicationContext ctx_;
        shell::ManagedState state_;
    };
    Invocation inv = make_invocation("{}");
    inv.app = shell::AppHandle(std::make_shared<Backend>());
    // Set because the error text quotes the command.
    inv.command = "vemra_update_begin";
    auto s = shell::args::state<Missing>(inv, "slot");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(),
              "state not managed for field `slot` on command `vemra_update_begin`. You must call "
              "`.manage()` before using this command");
    // The same invocation is used again, which shows that the state is looked up on each call and
    // not fixed when the invocation is made.
    inv.app.manage(std::make_shared<Missing>());
    EXPECT_TRUE(shell::args::state<Missing>(inv, "slot"));
}

}  // namespace
