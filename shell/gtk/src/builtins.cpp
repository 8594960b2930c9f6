// The shell's own page commands: application information, events, windows.

#include "gtk_app.hpp"
#include "gtk_window.hpp"

namespace shell::gtk {
namespace {

// Runs the shell's own page commands. handle_builtin compares the command name with a chain of
// known ones, reads arguments from the JSON body, acts on the application or the window and
// settles the reply. This helper turns a result into that reply: a value resolves it, an error
// rejects it.
template <class T>
void answer(Invocation& inv, const Result<T>& value) {
    if (value)
        inv.reply.resolve(*value);
    else
        inv.reply.reject(value.error());
}

// Only an unsigned JSON integer counts: -1, 1.5 and "7" all give none, as do a missing key and a
// body of raw bytes.
std::optional<std::uint64_t> read_u64(const Invocation& inv, const char* key) {
    const Json* body = std::get_if<Json>(&inv.body);
    if (!body || !body->is_object())
        return std::nullopt;
    auto it = body->find(key);
    if (it == body->end() || !it->is_number_unsigned())
        return std::nullopt;
    return it->get<std::uint64_t>();
}

// The payload is optional. A missing one, or a body that is no object, reads as null, so listeners
// cannot tell it from an explicit null.
Json read_payload(const Invocation& inv) {
    const Json* body = std::get_if<Json>(&inv.body);
    if (!body || !body->is_object())
        return nullptr;
    auto it = body->find("payload");
    return it == body->end() ? Json(nullptr) : *it;
}

// The configured name wins; the package's name is used only when that is empty.
std::string product_name(const ApplicationContext& c) {
    return c.config.product_name.empty() ? c.package.name : c.config.product_name;
}

// A configured version is returned as written, without going through the version parser.
std::string version_text(const ApplicationContext& c) {
    return c.config.version.empty() ? c.package.version.to_string() : c.config.version;
}

}  // namespace

// A matching branch answers the reply and returns at once, so no command is answered twice.
// Arguments are read before anything is changed: a bad one is rejected with no listener added and
// no event sent.
void handle_builtin(GtkApp& app, GtkWindowBackend& window, const PageCaller& caller,
                    Invocation& inv) {
    const std::string& name = inv.command;
    const ApplicationContext& c = app.context();

    if (name == "plugin:app|name")
        return inv.reply.resolve(product_name(c));
    if (name == "plugin:app|version")
        return inv.reply.resolve(version_text(c));
    if (name == "plugin:app|identifier")
        return inv.reply.resolve(c.config.identifier);

    if (name == "plugin:event|listen") {
        auto event = args::text(inv, "event");
        if (!event)
            return inv.reply.reject(event.error());
        auto handler = read_u64(inv, "handler");
        if (!handler)
            return inv.reply.reject("invalid args `handler` for command `" + name +
                                    "`: expected a non-negative integer");
        PageListener listener;
        // The label and the document come from the caller and not from the arguments, so a page
        // registers listeners only under its own identity.
        listener.label = caller.label;
        listener.document = caller.document;
        listener.handler = *handler;
        listener.event = *event;
        return inv.reply.resolve(app.add_page_listener(std::move(listener)));
    }
    if (name == "plugin:event|unlisten") {
        auto id = read_u64(inv, "eventId");
        if (!id)
            return inv.reply.reject("invalid args `eventId` for command `" + name +
                                    "`: expected a non-negative integer");
        // Removal is keyed by the caller's label and document as well as the id. The page gets
        // null whether or not a listener was found.
        app.remove_page_listener(caller.label, caller.document, *id);
        return inv.reply.resolve(nullptr);
    }
    // Both commands share this path. A plain emit leaves the target empty, while emit_to is
    // rejected without one.
    if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
        std::optional<std::string> target;
        if (name == "plugin:event|emit_to") {
            auto t = args::text(inv, "target");
            if (!t)
                return inv.reply.reject(t.error());
            target = *t;
        }
        auto event = args::text(inv, "event");
        if (!event)
            return inv.reply.reject(event.error());
        auto sent = app.emit(*event, read_payload(inv), target);
        if (!sent)
            return inv.reply.reject(sent.error());
        return inv.reply.resolve(nullptr);
    }

    if (name == "plugin:window|title")
        return answer(inv, window.title());
    if (name == "plugin:window|inner_size") {
        auto size = window.inner_size();
        if (!size)
            return inv.reply.reject(size.error());
        // The page gets an object such as {"width": 800, "height": 600}.
        return inv.reply.resolve(Json{{"width", size->width}, {"height", size->height}});
    }
    if (name == "plugin:window|is_maximized")
        return answer(inv, window.is_maximized());
    if (name == "plugin:window|is_fullscreen")
        return answer(inv, window.is_fullscreen());
    if (name == "plugin:window|is_visible")
        return answer(inv, window.is_visible());
    if (name == "plugin:window|is_focused")
        return answer(inv, window.is_focused());
    if (name == "plugin:window|is_decorated")
        return answer(inv, window.is_decorated());
    if (name == "plugin:window|toggle_maximize") {
        window.toggle_maximize();
        return inv.reply.resolve(nullptr);
    }
    if (name == "plugin:window|close") {
        // The reply waits for the outcome, so a failed close reaches the page as an error.
        auto closed = window.close();
        if (!closed)
            return inv.reply.reject(closed.error());
        return inv.reply.resolve(nullptr);
    }
    // Reached only when no name above matched.
    inv.reply.reject("Command " + name + " not found");
}

}  // namespace shell::gtk
