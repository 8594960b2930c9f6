// The thread's locale through uselocale.

#include <locale.h>

#include "classic_locale.hpp"

namespace shell {
namespace {

// Switches the calling thread to the "C" locale on construction and back on destruction. The
// locale object is created once and shared by all scopes.
locale_t classic() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

}  // namespace

struct ClassicLocaleScope::Saved {
    locale_t previous;
};

ClassicLocaleScope::ClassicLocaleScope() : saved_(new Saved{uselocale(classic())}) {}

ClassicLocaleScope::~ClassicLocaleScope() {
    uselocale(saved_->previous);
}

}  // namespace shell
