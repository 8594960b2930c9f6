#pragma once
// Native text-to-speech through the Speech Dispatcher client `spd-say`.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/json.hpp"
#include "shell/result.hpp"

namespace vemra::app::speech {

inline constexpr std::size_t kTextLimit = 400;  // Unicode scalar values

// "spd-say" when `which spd-say` ends with exit code 0; none when `which`
// cannot be started or ends with another code.
std::optional<std::string> find_speech_backend();

// Whether native speech exists, probed once per process. Only the event-loop
// thread touches it, so it has no lock.
struct AvailabilityCache {
    bool probed = false;
    bool available = false;
};

// The speed value for spd-say's "-r": rate clamped to 0.1..2.0, then
// (r - 1) * 100 rounded half away from zero, in 32-bit floats, within -100..100.
int speed_value(float rate);

// The language part of a tag: up to its first "-" or "_".
std::string_view language_part(std::string_view lang);

// The speaking run's arguments, program name first. The text comes last,
// after "--", so a text starting with "-" is never taken for an option.
std::vector<std::string> speaking_command(std::string_view text,
                                          const std::optional<std::string>& lang, float rate);

// The commands' bodies.
shell::Result<shell::Json> tts_available(AvailabilityCache& cache);
shell::Result<shell::Json> tts_available();  // the process-wide cache
shell::Result<shell::Json> tts_stop();
shell::Result<shell::Json> tts_speak(std::string text, std::optional<std::string> lang,
                                     std::optional<float> rate);

}  // namespace vemra::app::speech
