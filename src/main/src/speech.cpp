#include "vemra/app/speech.hpp"

#include <algorithm>
#include <cmath>

#include "utf8/utf8.hpp"
#include "vemra/app/process.hpp"

namespace vemra::app::speech {
namespace {

constexpr std::string_view kSpeechProgram = "spd-say";

// Silences whatever is still being spoken; how it ends does not matter.
void silence() {
    (void)proc::run_and_wait({std::string(kSpeechProgram), "-C"}, proc::Output::Inherit);
}

}  // namespace

std::optional<std::string> find_speech_backend() {
    auto code = proc::run_and_wait({"which", std::string(kSpeechProgram)}, proc::Output::Discard);
    if (code && *code == 0)
        return std::string(kSpeechProgram);
    return std::nullopt;
}

int speed_value(float rate) {
    // JSON carries no NaN; should one come, it counts as the default rate.
    float r = std::isnan(rate) ? 1.0f : std::clamp(rate, 0.1f, 2.0f);
    float x = (r - 1.0f) * 100.0f;
    float n = std::clamp(std::round(x), -100.0f, 100.0f);
    return static_cast<int>(n);
}

std::string_view language_part(std::string_view lang) {
    return lang.substr(0, std::min(lang.find_first_of("-_"), lang.size()));
}

std::vector<std::string> speaking_command(std::string_view text,
                                          const std::optional<std::string>& lang, float rate) {
    std::vector<std::string> argv{std::string(kSpeechProgram), "-r",
                                  std::to_string(speed_value(rate))};
    if (lang) {
        argv.emplace_back("-l");
        argv.emplace_back(language_part(*lang));
    }
    argv.emplace_back("--");
    argv.emplace_back(text);
    return argv;
}

shell::Result<shell::Json> tts_available(AvailabilityCache& cache) {
    if (!cache.probed) {
        cache.available = find_speech_backend().has_value();
        cache.probed = true;
    }
    return shell::Json(cache.available);
}

shell::Result<shell::Json> tts_available() {
    static AvailabilityCache cache;
    return tts_available(cache);
}

shell::Result<shell::Json> tts_stop() {
    if (find_speech_backend())
        silence();
    return shell::Json(nullptr);
}

shell::Result<shell::Json> tts_speak(std::string text, std::optional<std::string> lang,
                                     std::optional<float> rate) {
    if (!find_speech_backend())
        return shell::fail("no tts backend");
    std::string_view cut = utf8::first_scalars(text, kTextLimit);
    if (utf8::trim_white_space(cut).empty())
        return shell::Json(nullptr);
    silence();
    auto started = proc::start_detached(speaking_command(cut, lang, rate.value_or(1.0f)),
                                        proc::Output::Discard);
    if (!started)
        return shell::fail(started.error());
    return shell::Json(nullptr);
}

}  // namespace vemra::app::speech
