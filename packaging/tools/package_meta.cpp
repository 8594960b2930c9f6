// Fills a packaging template from the program's compiled configuration, so
// that the desktop entry, the AppStream metainfo and the package's version
// and summary say what the program itself reports:
//
//   vemra_package_meta desktop|xml|cmake TEMPLATE OUTPUT [key=value...]
//
// The configuration gives the keys identifier, name, version, description
// and authors; the command line may add others (never replace these).

#include <fstream>
#include <iostream>
#include <sstream>

#include "fill_template.hpp"
#include "vemra/config/app_context.hpp"

namespace {

using vemra::packaging::Syntax;

std::optional<Syntax> syntax_named(std::string_view name) {
    if (name == "desktop")
        return Syntax::desktop;
    if (name == "xml")
        return Syntax::xml;
    if (name == "cmake")
        return Syntax::cmake;
    return std::nullopt;
}

int fail(const std::string& message) {
    std::cerr << "vemra_package_meta: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return fail("usage: vemra_package_meta desktop|xml|cmake TEMPLATE OUTPUT [key=value...]");
    auto syntax = syntax_named(argv[1]);
    if (!syntax)
        return fail(std::string("unknown syntax ") + argv[1]);

    auto config = vemra::config::app_config();
    auto info = vemra::config::package_info();
    std::map<std::string, std::string, std::less<>> values = {
        {"identifier", config.identifier},
        {"name", info.name},
        {"version", info.version.to_string()},
        {"description", info.description},
        {"authors", info.authors},
    };
    for (int i = 4; i < argc; ++i) {
        std::string_view pair = argv[i];
        auto eq = pair.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return fail("not a key=value pair: " + std::string(pair));
        if (!values.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)))
                 .second)
            return fail("key given twice: " + std::string(pair.substr(0, eq)));
    }

    std::ifstream in(argv[2], std::ios::binary);
    if (!in)
        return fail(std::string("cannot read ") + argv[2]);
    std::ostringstream text;
    text << in.rdbuf();
    auto filled = vemra::packaging::fill_template(text.str(), values, *syntax);
    if (!filled)
        return fail(std::string(argv[2]) + ": " + filled.error());

    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << *filled;
    out.close();
    if (!out)
        return fail(std::string("cannot write ") + argv[3]);
    return 0;
}
