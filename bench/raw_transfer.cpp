// The engine's own transfer rate, for comparison with the installer download:
// a bare WebKitGTK page posts the benchmark's base64 strings to a script
// message handler that only answers their length, and prints each round's
// rate in MiB per second as one JSON line.
//
// raw_transfer CHUNKS_JS COUNT ROUNDS

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

gboolean on_chunk(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                  gpointer) {
    char* text = jsc_value_to_string(value);
    JSCValue* length =
        jsc_value_new_number(jsc_value_get_context(value), static_cast<double>(std::strlen(text)));
    g_free(text);
    webkit_script_message_reply_return_value(reply, length);
    g_object_unref(length);
    return TRUE;
}

void on_done(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::printf("%s\n", text);
    std::fflush(stdout);
    g_free(text);
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: raw_transfer CHUNKS_JS COUNT ROUNDS\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream js;
    js << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "raw_transfer: cannot read %s\n", argv[1]);
        return 2;
    }
    gtk_init(&argc, &argv);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "chunk",
                                                                           nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "done");
    g_signal_connect(content, "script-message-with-reply-received::chunk", G_CALLBACK(on_chunk),
                     nullptr);
    g_signal_connect(content, "script-message-received::done", G_CALLBACK(on_done), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    const std::string page = "<!doctype html><title>raw</title><script>" + js.str() +
                             "\n(async function () {\n"
                             "  var handlers = window.webkit.messageHandlers;\n"
                             "  try {\n"
                             "    var chunks = benchChunks(" +
                             std::to_string(std::atoi(argv[2])) +
                             ");\n"
                             "    var rates = await benchMeasure(function (c) { return "
                             "handlers.chunk.postMessage(c); },\n"
                             "                                   async function () {}, chunks, " +
                             std::to_string(std::atoi(argv[3])) +
                             ");\n"
                             "    handlers.done.postMessage(JSON.stringify({rates: rates}));\n"
                             "  } catch (e) {\n"
                             "    handlers.done.postMessage(JSON.stringify({failed: String(e)}));\n"
                             "  }\n"
                             "})();\n</script>";
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "https://bench.invalid/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
