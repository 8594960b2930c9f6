// Carrying work to the GTK event loop from any thread.

#include "event_loop.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

namespace shell::gtk {
namespace {

// Hands functions to the GTK loop from any thread. post runs one at once on the claimed loop
// thread and otherwise queues it through post_later; both return false, without running it, while
// the loop is not marked alive.
std::atomic<bool> alive{false};
std::thread::id loop_thread;
std::atomic<bool> claimed{false};

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy_fn(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void claim_loop_thread() {
    // The id is stored before the flag, so a thread that sees the flag set reads a complete id.
    loop_thread = std::this_thread::get_id();
    claimed = true;
}

bool on_loop_thread() {
    return claimed && std::this_thread::get_id() == loop_thread;
}

void set_loop_alive(bool value) {
    alive = value;
}

bool loop_alive() {
    return alive;
}

bool post_later(std::function<void()> fn) {
    if (!alive)
        return false;
    g_autoptr(GSource) source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // GLib owns the heap copy and frees it through destroy_fn.
    g_source_set_callback(source, run_once, new std::function<void()>(std::move(fn)), destroy_fn);
    g_source_attach(source, nullptr);
    return true;
}

bool post(std::function<void()> fn) {
    if (on_loop_thread()) {
        if (!alive)
            return false;
        fn();
        return true;
    }
    return post_later(std::move(fn));
}

}  // namespace shell::gtk
