// The shell's web-process extension: the page side of page calls.
//
// Every document of every frame gets a private native function
// `window.__shellIpc` in its main world, which the page API script captures
// and removes from `window` before any page script runs. A call through it
// is sent to the UI process with the calling frame's address and origin as
// the engine knows them: the address of the frame's current document and
// `self.origin` evaluated in a private isolated world of that frame, whose
// globals no page script can reach. A function kept from an earlier document
// of the frame (the frame has a new global object since) is refused.

#include <webkit2/webkit-web-extension.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "../src/gobject_ptr.hpp"
#include "../src/ipc_protocol.hpp"

namespace {

using shell::gtk::GObjectPtr;
using shell::gtk::ref_object;

// Private, for the life of the process: reads the engine's view of a frame.
WebKitScriptWorld* origin_world = nullptr;
std::string process_nonce;
guint64 next_serial = 1;

// One document (main-world global object) of a frame.
struct Document {
    std::string key;
    guint64 frame_id = 0;
    GWeakRef frame;
    GWeakRef page;
    GObjectPtr<JSCValue> sink;  // the page API's event entry point

    Document() {
        g_weak_ref_init(&frame, nullptr);
        g_weak_ref_init(&page, nullptr);
    }
    ~Document() {
        g_weak_ref_clear(&frame);
        g_weak_ref_clear(&page);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
};

std::unordered_map<guint64, std::unique_ptr<Document>> current;  // frame id → its document
std::unordered_set<guint64> watched_frames;

Document* find_document(const std::string& key, guint64 frame_id) {
    auto it = current.find(frame_id);
    if (it == current.end() || it->second->key != key)
        return nullptr;
    return it->second.get();
}

// What the native function knows about itself: which document it belongs to.
struct Binding {
    std::string key;
    guint64 frame_id = 0;
};

void free_binding(gpointer data) {
    delete static_cast<Binding*>(data);
}

void answer(JSCValue* callback, bool ok, const char* text) {
    g_autoptr(JSCValue) result =
        jsc_value_function_call(callback, G_TYPE_BOOLEAN, ok, G_TYPE_STRING, text, G_TYPE_NONE);
    jsc_context_clear_exception(jsc_value_get_context(callback));
}

// The UTF-8 text of a JavaScript string, only when it carries the whole
// string: the conversion stops at a NUL or an unpaired surrogate, and a cut
// name must not pass for a shorter one.
std::optional<std::string> whole_text(JSCValue* value) {
    g_autofree char* text = jsc_value_to_string(value);
    if (!text)
        return std::nullopt;
    std::string out = text;
    glong units = 0;
    g_autofree gunichar2* utf16 = g_utf8_to_utf16(out.c_str(), -1, nullptr, &units, nullptr);
    g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
    bool whole = utf16 != nullptr && jsc_value_is_number(length) &&
                 jsc_value_to_double(length) == static_cast<double>(units);
    if (!whole)
        return std::nullopt;
    return out;
}

std::string frame_origin(WebKitFrame* frame) {
    std::string origin = "null";
    g_autoptr(JSCContext) ctx = webkit_frame_get_js_context_for_script_world(frame, origin_world);
    if (!ctx)
        return origin;
    g_autoptr(JSCValue) value = jsc_context_evaluate(ctx, "self.origin", -1);
    if (value && jsc_value_is_string(value)) {
        g_autofree char* text = jsc_value_to_string(value);
        origin = text;
    }
    jsc_context_clear_exception(ctx);
    return origin;
}

struct PendingCall {
    std::string key;
    guint64 frame_id = 0;
    GObjectPtr<JSCValue> callback;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(WebKitUserMessage) reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    bool ok = false;
    std::string text = "the shell did not answer the call";
    if (reply) {
        GVariant* params = webkit_user_message_get_parameters(reply);
        if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(shell::ipc::kReplyFormat))) {
            gboolean flag = FALSE;
            const char* body = nullptr;
            g_variant_get(params, "(b&s)", &flag, &body);
            ok = flag;
            text = body ? body : "";
        }
    } else if (error) {
        text = error->message;
    }
    // A document that is gone gets no answer.
    if (find_document(call->key, call->frame_id))
        answer(call->callback.get(), ok, text.c_str());
}

void send_invoke(Document& doc, const char* command, GPtrArray* args, JSCValue* callback) {
    g_autoptr(WebKitFrame) frame = WEBKIT_FRAME(g_weak_ref_get(&doc.frame));
    g_autoptr(WebKitWebPage) page = WEBKIT_WEB_PAGE(g_weak_ref_get(&doc.page));
    if (!frame || !page) {
        answer(callback, false, "the calling document is gone");
        return;
    }
    const char* uri = webkit_frame_get_uri(frame);
    std::string origin = frame_origin(frame);

    bool is_bytes = false;
    GVariant* body_bytes = nullptr;  // floating, taken by the message's parameters
    if (args->len > 2) {
        auto* body = static_cast<JSCValue*>(g_ptr_array_index(args, 2));
        if (jsc_value_is_typed_array(body) &&
            jsc_value_typed_array_get_type(body) == JSC_TYPED_ARRAY_UINT8) {
            is_bytes = true;
            gsize count = 0;
            const auto* data =
                static_cast<const guint8*>(jsc_value_typed_array_get_data(body, &count));
            body_bytes = g_variant_new_fixed_array(
                G_VARIANT_TYPE_BYTE, data ? data : (const guint8*)"", data ? count : 0, 1);
        } else if (jsc_value_is_string(body)) {
            // An installer chunk's JSON is more than a megabyte: the engine's
            // UTF-8 text becomes the message's bytes as it is, not copied.
            g_autoptr(GBytes) text = jsc_value_to_string_as_bytes(body);
            if (text)
                body_bytes = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, text, TRUE);
        }
    }
    if (!body_bytes)
        body_bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "null", 4, 1);
    GVariant* message_params =
        g_variant_new("(sb@ayssts)", command, is_bytes, body_bytes, uri ? uri : "", origin.c_str(),
                      static_cast<guint64>(doc.frame_id), doc.key.c_str());
    // Floating references: the message takes its parameters, and the sending takes the message.
    WebKitUserMessage* message = webkit_user_message_new(shell::ipc::kInvoke, message_params);
    auto* call = new PendingCall{doc.key, doc.frame_id, ref_object(callback)};
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, call);
}

// window.__shellIpc("invoke", command, body, callback(ok, text))
// window.__shellIpc("sink", handler(handlerId, eventJson))
void on_native_call(GPtrArray* args, gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    if (args->len < 2)
        return;
    auto* kind_value = static_cast<JSCValue*>(g_ptr_array_index(args, 0));
    if (!jsc_value_is_string(kind_value))
        return;
    g_autofree char* kind = jsc_value_to_string(kind_value);
    std::string what = kind ? kind : "";

    Document* doc = find_document(binding->key, binding->frame_id);
    if (what == "sink") {
        auto* fn = static_cast<JSCValue*>(g_ptr_array_index(args, 1));
        if (doc && jsc_value_is_function(fn))
            doc->sink = ref_object(fn);
        return;
    }
    if (what != "invoke" || args->len < 4)
        return;
    auto* callback = static_cast<JSCValue*>(g_ptr_array_index(args, 3));
    auto* command_value = static_cast<JSCValue*>(g_ptr_array_index(args, 1));
    if (!jsc_value_is_function(callback))
        return;
    if (!jsc_value_is_string(command_value)) {
        answer(callback, false, "the command name must be a string");
        return;
    }
    if (!doc) {
        answer(callback, false, "the calling document is gone");
        return;
    }
    auto command = whole_text(command_value);
    if (!command) {
        answer(callback, false, "the command name is not well-formed text");
        return;
    }
    send_invoke(*doc, command->c_str(), args, callback);
}

void on_frame_gone(gpointer data, GObject*) {
    auto id = static_cast<guint64>(reinterpret_cast<guintptr>(data));
    current.erase(id);
    watched_frames.erase(id);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
    if (world != webkit_script_world_get_default())
        return;
    guint64 id = webkit_frame_get_id(frame);
    if (watched_frames.insert(id).second)
        g_object_weak_ref(G_OBJECT(frame), on_frame_gone,
                          reinterpret_cast<gpointer>(static_cast<guintptr>(id)));

    auto doc = std::make_unique<Document>();
    doc->key = process_nonce + ":" + std::to_string(next_serial++);
    doc->frame_id = id;
    g_weak_ref_set(&doc->frame, frame);
    g_weak_ref_set(&doc->page, page);

    // The new document replaces the frame's earlier one before anything else:
    // functions kept from that one no longer speak for the frame.
    std::string key = doc->key;
    current[id] = std::move(doc);

    g_autoptr(JSCContext) ctx = webkit_frame_get_js_context_for_script_world(frame, world);
    if (!ctx)
        return;
    auto* binding = new Binding{key, id};
    g_autoptr(JSCValue) fn = jsc_value_new_function_variadic(
        ctx, "__shellIpc", G_CALLBACK(on_native_call), binding, free_binding, G_TYPE_NONE);
    g_autoptr(JSCValue) global = jsc_context_get_global_object(ctx);
    jsc_value_object_define_property_data(global, "__shellIpc", JSC_VALUE_PROPERTY_CONFIGURABLE,
                                          fn);
}

gboolean on_page_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), shell::ipc::kEvent) != 0)
        return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    bool delivered = false;
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(shell::ipc::kEventFormat))) {
        const char* key = nullptr;
        guint64 handler = 0;
        const char* event = nullptr;
        g_variant_get(params, "(&st&s)", &key, &handler, &event);
        std::string doc_key = key;
        GObjectPtr<JSCValue> sink;
        for (auto& [frame_id, doc] : current) {
            if (doc->key == doc_key && doc->sink) {
                sink = ref_object(doc->sink.get());
                break;
            }
        }
        // The page's handler may end its own document (remove its frame):
        // nothing of `current` is touched once it has run.
        if (sink) {
            g_autoptr(JSCValue) result =
                jsc_value_function_call(sink.get(), G_TYPE_DOUBLE, static_cast<double>(handler),
                                        G_TYPE_STRING, event, G_TYPE_NONE);
            jsc_context_clear_exception(jsc_value_get_context(sink.get()));
            delivered = true;
        }
    }
    webkit_user_message_send_reply(
        message, webkit_user_message_new(shell::ipc::kEventAck,
                                         g_variant_new(shell::ipc::kEventAckFormat, delivered)));
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    process_nonce = std::to_string(getpid()) + "-" + std::to_string(g_random_int());
    origin_world = webkit_script_world_new_with_name("shell-origin");
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
