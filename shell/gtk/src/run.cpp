// Building and running the application on the GTK event loop.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "event_loop.hpp"
#include "gtk_app.hpp"
#include "shell/shell.hpp"

namespace shell {
namespace {

// An icon with a zero side or too few bytes is skipped without an error, leaving the default
// unset. A 32x32 icon needs 32 * 32 * 4 = 4096 bytes, in rows of 128.
void set_default_icon(const Icon& icon) {
    std::size_t needed = std::size_t{icon.width} * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < needed)
        return;
    // Copies the pixels, so the pixbuf stays valid after the context that owns the icon is moved
    // away.
    g_autoptr(GBytes) pixels = g_bytes_new(icon.rgba.data(), needed);
    g_autoptr(GdkPixbuf) pixbuf =
        gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    gtk_window_set_default_icon(pixbuf);
}

}  // namespace

// Returns only with an error text, from startup or from the setup function; a normal end leaves
// through _exit.
std::string AppBuilder::run(ApplicationContext context) && {
    if (!gtk_init_check(nullptr, nullptr))
        return "cannot initialise GTK: no display";
    gtk::claim_loop_thread();
    set_default_icon(context.default_window_icon);

    auto app = std::make_shared<gtk::GtkApp>(std::move(context), std::move(handler_));
    if (auto started = app->start(); !started)
        return started.error();

    gtk::set_loop_alive(true);
    std::optional<std::string> setup_error;
    SetupFn setup = std::move(setup_);
    // Setup runs inside gtk_main, so gtk_main_quit has a loop to end. The captured locals outlive
    // it because gtk_main blocks this frame.
    gtk::post_later([app, &setup, &setup_error] {
        if (!setup)
            return;
        AppHandle handle(app);
        if (auto done = setup(handle); !done) {
            setup_error = done.error();
            gtk_main_quit();
        }
    });
    gtk_main();
    gtk::set_loop_alive(false);
    if (setup_error)
        return *setup_error;

    app->cleanup_before_exit();
    // _exit does not flush stdio buffers, so pending output would be lost without these calls.
    std::fflush(stdout);
    std::fflush(stderr);
    // Other threads (the runtime's workers) may still be busy: end the
    // process without running static destructors that would wait for them.
    _exit(app->exit_code());
}

}  // namespace shell
