#pragma once
// What main prepares before the window shell runs.

#include <cstdint>
#include <span>
#include <string>

#include "shell/context.hpp"

namespace vemra::app {

// The Start address: the argument right after the program path, as it stood
// on the command line, when it parses as an absolute https address on the
// Panel address's host (port and the rest not compared); else the Panel
// address. Later arguments are never looked at.
std::string start_address(std::span<const std::string> args);

// WEBKIT_DISABLE_DMABUF_RENDERER, then WEBKIT_DISABLE_COMPOSITING_MODE: set to
// "1" where absent; a present value, empty included, is kept. Called before
// the program starts any thread.
void set_webkit_switches();

// Large buffers (up to a few megabytes) are kept by the allocator for the next
// use instead of being given back at once. Called before the program starts
// any thread.
void keep_large_buffers();

// The window title in the user's interface language: "صندوقِ ورودی" for
// Persian, else "Inbox".
std::string window_title();

// The title for a locale name such as "fa_IR.UTF-8": Persian when its
// language part (before "_", "." or "@") is "fa".
std::string title_for_locale(std::string_view locale);

// The title for a Windows language identifier: Persian when its primary
// language (the low 10 bits) is 0x29.
std::string title_for_language_id(std::uint16_t language_id);

// The stack of the Context thread.
inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// Builds the ApplicationContext from the embedded assets on a thread with an
// 8 MiB stack and waits for it. A thread that cannot be started is a fatal
// stop.
shell::ApplicationContext build_context_on_own_thread(shell::Assets assets);

}  // namespace vemra::app
