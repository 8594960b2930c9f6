// The thread's locale on Windows: the thread is switched to a locale of its
// own for the scope, set to "C", then given back its previous locale and
// mode.

#include <locale.h>

#include <string>

#include "classic_locale.hpp"

namespace shell {

struct ClassicLocaleScope::Saved {
    int mode;
    std::string previous;
};

ClassicLocaleScope::ClassicLocaleScope()
    : saved_(new Saved{_configthreadlocale(_ENABLE_PER_THREAD_LOCALE), {}}) {
    if (const char* name = setlocale(LC_ALL, nullptr))
        saved_->previous = name;
    setlocale(LC_ALL, "C");
}

ClassicLocaleScope::~ClassicLocaleScope() {
    if (!saved_->previous.empty())
        setlocale(LC_ALL, saved_->previous.c_str());
    _configthreadlocale(saved_->mode);
}

}  // namespace shell
