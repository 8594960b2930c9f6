#pragma once
// The "C" locale for the calling thread while a ClassicLocaleScope lives: the
// JSON reader takes its decimal point from localeconv() and reads numbers
// with strtod, both of which follow the thread's locale, and GTK sets the
// process's locale from the user's environment (where the decimal point may
// be "," or a two-byte character). The rest of the program keeps the user's
// locale. One form per operating system.

#include <memory>

namespace shell {

class ClassicLocaleScope {
  public:
    ClassicLocaleScope();
    ~ClassicLocaleScope();
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

}  // namespace shell
