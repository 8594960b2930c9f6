// The shell's own page commands: application information, events, and the
// calling window's state.

#include "shell/page_call.hpp"

namespace shell {
namespace {

// Answers the built-in commands by comparing inv.command with fixed names and settling inv.reply.
// answer_builtin handles the application and window commands and hands the four event commands to
// answer_event, which works through the host for listeners and through the application for
// emitting. The answer overloads turn a Result or a Status into a resolve or a reject. Each path
// settles the reply once, so a new branch has to return right after answering.
template <class T>
void answer(Invocation& inv, const Result<T>& value) {
    if (value)
        inv.reply.resolve(*value);
    else
        inv.reply.reject(value.error());
}

// Success has no value to report here, so the page gets null.
void answer(Invocation& inv, const Status& done) {
    if (done)
        inv.reply.resolve(nullptr);
    else
        inv.reply.reject(done.error());
}

// Gives nullopt for a bytes body, a body that is not an object, an absent key and a number not
// stored as unsigned: -1, 2.0 and "7" are all refused. Callers report these cases with one
// message.
std::optional<std::uint64_t> read_u64(const Invocation& inv, const char* key) {
    const Json* body = std::get_if<Json>(&inv.body);
    if (!body || !body->is_object())
        return std::nullopt;
    auto it = body->find(key);
    if (it == body->end() || !it->is_number_unsigned())
        return std::nullopt;
    return it->get<std::uint64_t>();
}

// The payload is optional: where it cannot be found the event is still sent, with null.
Json read_payload(const Invocation& inv) {
    const Json* body = std::get_if<Json>(&inv.body);
    if (!body || !body->is_object())
        return nullptr;
    auto it = body->find("payload");
    return it == body->end() ? Json(nullptr) : *it;
}

// For "handler" the page reads: invalid args `handler` for command `plugin:event|listen`: expected
// a non-negative integer.
std::string not_a_count(const Invocation& inv, std::string_view key) {
    return args::invalid(inv, key, "expected a non-negative integer");
}

std::string product_name(const ApplicationContext& c) {
    return c.config.product_name.empty() ? c.package.name : c.config.product_name;
}

std::string version_text(const ApplicationContext& c) {
    return c.config.version.empty() ? c.package.version.to_string() : c.config.version;
}

// Relies on answer_builtin having matched the name already: whatever is neither listen nor
// unlisten is treated as an emit.
void answer_event(BuiltinHost& host, const PageCaller& caller, Invocation& inv) {
    const std::string& name = inv.command;
    if (name == "plugin:event|listen") {
        auto event = args::text(inv, "event");
        if (!event)
            return inv.reply.reject(event.error());
        auto handler = read_u64(inv, "handler");
        if (!handler)
            return inv.reply.reject(not_a_count(inv, "handler"));
        // The label and document come from the caller, not from the page's arguments, so the
        // arguments cannot register a listener under another label.
        PageListener listener;
        listener.label = caller.label;
        listener.document = caller.document;
        listener.handler = *handler;
        listener.event = *event;
        return inv.reply.resolve(host.add_page_listener(std::move(listener)));
    }
    if (name == "plugin:event|unlisten") {
        auto id = read_u64(inv, "eventId");
        if (!id)
            return inv.reply.reject(not_a_count(inv, "eventId"));
        // The caller's label and document go along with the id, and the page gets null whatever
        // the id was.
        host.remove_page_listener(caller.label, caller.document, *id);
        return inv.reply.resolve(nullptr);
    }
    // emit and emit_to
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
    Json payload = read_payload(inv);
    // Whether a target is present makes the choice, not its content: an empty string given to
    // emit_to still goes to emit_to.
    answer(inv, target ? inv.app.emit_to(*target, *event, payload) : inv.app.emit(*event, payload));
}

}  // namespace

void answer_builtin(BuiltinHost& host, WindowBackend& window, const PageCaller& caller,
                    Invocation& inv) {
    const std::string& name = inv.command;
    const ApplicationContext& c = inv.app.context();

    if (name == "plugin:app|name")
        return inv.reply.resolve(product_name(c));
    if (name == "plugin:app|version")
        return inv.reply.resolve(version_text(c));
    if (name == "plugin:app|identifier")
        return inv.reply.resolve(c.config.identifier);

    if (name == "plugin:event|listen" || name == "plugin:event|unlisten" ||
        name == "plugin:event|emit" || name == "plugin:event|emit_to")
        return answer_event(host, caller, inv);

    if (name == "plugin:window|title")
        return answer(inv, window.title());
    if (name == "plugin:window|inner_size") {
        // Not passed through answer, because the page is given an object with two named fields
        // rather than the value itself.
        auto size = window.inner_size();
        if (!size)
            return inv.reply.reject(size.error());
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
    // This one goes through the host by window label, while the other window commands ask the
    // backend directly.
    if (name == "plugin:window|toggle_maximize")
        return answer(inv, host.toggle_maximize(window.label()));
    if (name == "plugin:window|close")
        return answer(inv, window.close());
    inv.reply.reject("Command " + name + " not found");
}

}  // namespace shell
