#pragma once
// The page scripts the program puts into its windows, and the texts it
// writes into them.

#include <string>
#include <string_view>

namespace vemra::pages {

// The Page script: the desktop bridge followed by the scope guard, with the
// platform's domain filled in. Embedded at build time.
std::string_view page_script();

// `text` as a double-quoted JavaScript string literal: `\"`, `\\`, `\n`,
// `\r`, `\t`, `\0`; other control, format, separator (but the plain space),
// unassigned, private-use and combining-mark code points as `\u{hex}`;
// everything else unchanged. Invalid UTF-8 comes out as `\u{fffd}`.
std::string quoted_literal(std::string_view text);

// The bilingual offline page shown when the main window cannot load a page.
// `title` and the error code go in HTML-escaped; `retry_address` goes into
// the retry script as a literal that no character can end early.
std::string offline_page_html(std::string_view title, long long error_code,
                              std::string_view retry_address);

// The Offline page's error-code text: "کدِ خطا · error " and the signed
// decimal code.
std::string error_code_text(long long error_code);

// `text` with "&", "<", ">" and the double quote replaced by their HTML
// character references, in that order.
std::string html_escape(std::string_view text);

// `text` as a quoted_literal that can also stand inside an HTML script
// element: "<" is written as `\u{3c}` as well.
std::string script_literal(std::string_view text);

}  // namespace vemra::pages
