#pragma once
// What one fuzz input decided for the fakes.
namespace fuzz_state {
inline bool speech_found = false;
}
