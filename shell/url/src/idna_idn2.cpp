// One label through UTS #46 ToASCII with libidn2.

#include <idn2.h>

#include <cstdlib>
#include <memory>

#include "internal.hpp"

namespace weburl::detail {

// One label through UTS #46 ToASCII (non-transitional, no STD3 rules). The
// label holds no NUL byte, so the C interface sees all of it.
std::expected<std::string, std::string> label_to_ascii(const std::string& label) {
    char* out = nullptr;
    const int rc =
        idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()),
                       reinterpret_cast<uint8_t**>(&out), IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    std::unique_ptr<char, decltype(&idn2_free)> owned(out, &idn2_free);
    if (rc != IDN2_OK || out == nullptr) {
        return std::unexpected("invalid international domain name");
    }
    return std::string(out);
}

}  // namespace weburl::detail
