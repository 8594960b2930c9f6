// shell_probe: a small program on the window shell for the end-to-end tests.
//
//   shell_probe --url URL [--label main] [--title T] [--size WxH]
//               [--min-size WxH] [--maximized] [--hidden] [--focused]
//               [--init-script JS]... [--offline] [--setup-error]
//
// Opens one window on URL. Pages may call:
//   probe_echo      answers its JSON arguments (a byte body: {"bytes": n, "sum": s})
//   probe_fail      rejects with "probe failure: <why>"
//   probe_missing   granted, but no handler takes it
//   probe_whoami    {"origin", "webview", "window", "grants"} of the call
//   probe_slow      {"ms"} answers {"slept": ms} from a worker after a while, then
//                   prints "slow-answered ms=MS"
//   probe_window    {"op": ..., "label"?: ...} window operations, run from a worker thread;
//                   "clear_data" {"then"?: url} answers how the clear ended and
//                   loads `then` from the clear's end
//   probe_emit      {"event", "payload", "target"?} emits from a worker thread
//   probe_exit      {"code"} asks the shell to exit
// Window events, load failures and application-level events are printed on
// standard output, one line each.

#include <asio/post.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/runtime.hpp"
#include "shell/shell.hpp"
#include "shell_probe_assets.hpp"

namespace {

using shell::Json;

// The command line after parsing. A size that stays empty is never passed to the window builder,
// which then keeps its own default.
struct Options {
    std::string label = "main";
    std::string url;
    std::string title = "shell probe";
    std::optional<shell::Size> size;
    std::optional<shell::Size> min_size;
    bool maximized = false;
    bool visible = true;
    bool focused = false;
    bool offline = false;
    bool setup_error = false;
    std::vector<std::string> init_scripts;
};

// "800x600" gives 800 by 600. Text without an x gives no size, as if the option had been left out,
// while a half that does not start with a number makes std::stod throw.
std::optional<shell::Size> parse_size(const std::string& text) {
    auto x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    return shell::Size{std::stod(text.substr(0, x)), std::stod(text.substr(x + 1))};
}

// Ends the process with status 2 on an unknown argument, a missing value or a missing --url, so a
// caller only gets options with a non-empty url. A repeated option overwrites the earlier one,
// except --init-script, which adds up.
Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "probe: " << a << " needs a value\n";
                std::exit(2);
            }
            // Advances the loop's own index through the reference capture, so the value is not
            // read again as an option. Whatever comes next is taken, even if it starts with two
            // dashes.
            return argv[++i];
        };
        if (a == "--label")
            o.label = value();
        else if (a == "--url")
            o.url = value();
        else if (a == "--title")
            o.title = value();
        else if (a == "--size")
            o.size = parse_size(value());
        else if (a == "--min-size")
            o.min_size = parse_size(value());
        else if (a == "--maximized")
            o.maximized = true;
        else if (a == "--hidden")
            o.visible = false;
        else if (a == "--focused")
            o.focused = true;
        else if (a == "--offline")
            o.offline = true;
        else if (a == "--setup-error")
            o.setup_error = true;
        else if (a == "--init-script")
            o.init_scripts.push_back(value());
        else {
            std::cerr << "probe: unknown argument " << a << "\n";
            std::exit(2);
        }
    }
    if (o.url.empty()) {
        std::cerr << "probe: --url is required\n";
        std::exit(2);
    }
    return o;
}

// Adds one permission for each probe command to the built-in manifests and resolves them against a
// single capability. A new command needs its name in the loop and its permission in the
// capability's list, besides a branch in handle. If the capability does not resolve, the process
// ends with status 3.
shell::AccessTable access_table() {
    auto manifests = shell::builtin_manifests();
    shell::PermissionManifest app;
    for (const char* command : {"probe_echo", "probe_fail", "probe_missing", "probe_window",
                                "probe_emit", "probe_exit", "probe_whoami", "probe_slow"}) {
        // Permission names use dashes where commands use underscores: probe_echo is allowed by
        // allow-probe-echo. The names listed in the capability below must match this spelling.
        std::string stem = command;
        for (char& c : stem)
            if (c == '_')
                c = '-';
        app.permissions.emplace("allow-" + stem,
                                shell::Permission{"allow-" + stem, std::nullopt, {command}, {}});
    }
    manifests.emplace(std::string(shell::kAppManifestKey), std::move(app));
    shell::Capability cap;
    // A window opened with another label, such as "other", is not named by this capability.
    cap.windows = {"main", "private-*"};
    cap.local = true;
    cap.remote = {"https://app.vemra.test", "https://*.vemra.test"};
    cap.permissions = {"core:default",        "allow-probe-echo",   "allow-probe-fail",
                       "allow-probe-missing", "allow-probe-window", "allow-probe-emit",
                       "allow-probe-exit",    "allow-probe-whoami", "allow-probe-slow"};
    auto table = shell::resolve_capability(std::move(manifests), cap);
    if (!table) {
        std::cerr << "probe: capability: " << table.error() << "\n";
        std::exit(3);
    }
    // The move is spelled out because *table is not a plain local name, so returning it would copy
    // the table.
    return std::move(*table);
}

shell::ApplicationContext make_context() {
    shell::ApplicationContext c;
    c.config.product_name = "Shell Probe";
    c.config.version = "0.3.1";
    c.config.identifier = "test.shell.probe";
    c.assets = shell::Assets({{"/index.html", probe::local_html}});
    c.access = access_table();
    c.global_page_scripts = {shell::page_api_script()};
    // A 16x16 icon: red, with a white top row.
    static const std::vector<std::uint8_t> icon = [] {
        std::vector<std::uint8_t> px(16 * 16 * 4);
        for (std::size_t i = 0; i < 16 * 16; ++i) {
            // Pixels are stored row by row, so the first 16 indices are the top row; pixel 16
            // starts the second row at byte 64.
            bool top = i < 16;
            px[i * 4] = 255;
            px[i * 4 + 1] = top ? 255 : 0;
            px[i * 4 + 2] = top ? 255 : 0;
            px[i * 4 + 3] = 255;
        }
        return px;
    }();
    // The buffer is static, so the pixels stay valid until the program ends, whether or not the
    // icon copies them.
    c.default_window_icon = shell::Icon{icon, 16, 16};
    return c;
}

// These words are part of the printed event lines, so changing one changes the output. With no
// default case, compilers can warn when an enumerator is added but not handled; the "?" covers
// values outside the enumeration.
const char* kind_name(shell::WindowEvent::Kind k) {
    switch (k) {
        case shell::WindowEvent::Kind::Focus:
            return "focus";
        case shell::WindowEvent::Kind::Moved:
            return "moved";
        case shell::WindowEvent::Kind::Resized:
            return "resized";
        case shell::WindowEvent::Kind::CloseRequested:
            return "close-requested";
        case shell::WindowEvent::Kind::Destroyed:
            return "destroyed";
    }
    return "?";
}

// Prints each event of the window as a line such as "window-event main focus gained". The label is
// copied into the listener, which therefore does not depend on the handle passed in.
void watch(const shell::Window& window) {
    std::string label = window.label();
    (void)window.on_window_event([label](const shell::WindowEvent& e) {
        std::cout << "window-event " << label << " " << kind_name(e.kind);
        if (e.kind == shell::WindowEvent::Kind::Focus)
            std::cout << (e.focused ? " gained" : " lost");
        // std::endl also flushes, so a process reading the output through a pipe gets the line at
        // once instead of when a buffer fills.
        std::cout << std::endl;
    });
}

// Replaces the built-in error page with one that reports on itself. After a failed load the new
// page tries a probe_echo call and posts the outcome, along with the failure's code and address,
// so the report shows whether calls work from such a page.
void install_offline_page(const shell::Window& window) {
    (void)window.with_webview([](shell::NativeWebView& view) {
        view.set_builtin_error_page(false);
        // The handler holds a reference to the view, not a copy, so it may only run while the view
        // exists.
        view.on_load_failed([&view](const shell::LoadFailure& f) {
            std::cout << "load-failed code=" << f.code << " cancelled=" << f.cancelled
                      << " uri=" << f.uri << std::endl;
            // A cancelled load is printed like the others, but no offline page is loaded for it.
            if (f.cancelled)
                return;
            // The dumped JSON is pasted into the script as an object literal, to which the page
            // adds its own address and the type of window.__SHELL__.
            Json report = {{"kind", "offline"}, {"code", f.code}, {"uri", f.uri}};
            view.load_html(
                "<!doctype html><html><head><title>offline</title></head><body>"
                "<h1>offline</h1><script>"
                "function report(o){return fetch('https://app.vemra.test/__mock/report',"
                "{method:'POST',body:JSON.stringify(o)});}"
                "var r=Object.assign(" +
                report.dump() +
                ",{href:location.href,shell:typeof window.__SHELL__});"
                "window.__SHELL__.invoke('probe_echo',{}).then("
                "function(v){r.call={ok:v};report(r);},"
                "function(e){r.call={error:String(e)};report(r);});"
                "</script></body></html>");
        });
    });
}

// Set at the very start of main, before any work is posted to other threads, and only read after
// that, so it needs no lock.
std::thread::id loop_thread;

// Clears the window's browsing data and waits for the clear's end: "ok", its
// error text, or "not sent: " and why the request failed at once. The end is
// printed ("clear-done ok loop-thread"), and `then` is loaded from it.
// `sent_hook` runs once the request has been given to the window, before the
// wait.
std::string clear_data(const shell::Window& w, std::optional<weburl::Url> then,
                       const std::function<void()>& sent_hook = {}) {
    // Shared with the callback because the wait below can give up first; a late end then still has
    // a promise to fulfil.
    auto finished = std::make_shared<std::promise<std::string>>();
    auto ended = finished->get_future();
    auto sent = w.clear_browsing_data([finished, w, then](shell::Status s) {
        std::string text = s ? "ok" : s.error();
        bool on_loop = std::this_thread::get_id() == loop_thread;
        std::cout << "clear-done " << text << (on_loop ? " loop-thread" : " other-thread")
                  << std::endl;
        // Only a successful clear loads the next page. The request is made before the promise is
        // fulfilled, so the waiting thread returns after the navigation has been asked for.
        if (s && then)
            (void)w.navigate(*then);
        finished->set_value(text);
    });
    // Runs even when the request failed: close_then_ask uses this hook to release the event loop,
    // which would otherwise stay held until its own timeout.
    if (sent_hook)
        sent_hook();
    if (!sent)
        return "not sent: " + sent.error();
    // Blocks the calling thread for up to 10 seconds, which is why it belongs on a worker: on the
    // event loop it would hold up the very work it waits for.
    if (ended.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return "no end within 10 s";
    return ended.get();
}

// probe_window, run on a worker thread: every window request crosses threads.
Json window_op(const shell::Invocation& inv, const Json& a) {
    // Without an "op" the name is empty, matches no branch and ends in the unknown-op error.
    // Without a "label" the operation applies to the window of the calling webview.
    std::string op = a.value("op", "");
    std::string label = a.value("label", inv.webview_label);
    auto w = inv.app.get_window(label);
    // Handled before the check for a missing window, since the label to build normally has no
    // window yet.
    if (op == "build") {
        auto url = weburl::parse(a.value("url", ""));
        if (!url)
            throw std::runtime_error(url.error());
        auto built = inv.app.build_window(shell::WindowBuilder(label, *url).with_title(label));
        if (!built)
            throw std::runtime_error(built.error());
        // A window built by a page prints its events just like the first one.
        watch(*built);
        return nullptr;
    }
    if (!w)
        throw std::runtime_error("no window labelled " + label);
    // Turns a failed status into an exception, which the worker code in handle catches and sends
    // back as a rejection; success answers null.
    auto check = [](const shell::Status& s) {
        if (!s)
            throw std::runtime_error(s.error());
        return Json(nullptr);
    };
    // The same for requests that return something: the error is thrown, the value becomes the JSON
    // answer.
    auto value = [](const auto& r) {
        if (!r)
            throw std::runtime_error(r.error());
        return Json(*r);
    };
    if (op == "maximize")
        return check(w->maximize());
    if (op == "unmaximize")
        return check(w->unmaximize());
    if (op == "fullscreen")
        return check(w->set_fullscreen(a.value("on", true)));
    if (op == "size")
        return check(w->set_inner_size({a.value("width", 640.0), a.value("height", 480.0)}));
    if (op == "center")
        return check(w->center());
    if (op == "decorations")
        return check(w->set_decorations(a.value("on", true)));
    if (op == "show")
        return check(w->show());
    if (op == "focus")
        return check(w->focus());
    if (op == "close")
        return check(w->close());
    if (op == "clear_data") {
        // A bad "then" address throws here, before anything is cleared. A clear that fails still
        // resolves the call, with its text as the answer, so the page has to compare that text
        // with "ok".
        std::optional<weburl::Url> then;
        if (a.contains("then")) {
            auto url = weburl::parse(a.value("then", ""));
            if (!url)
                throw std::runtime_error(url.error());
            then = *url;
        }
        return clear_data(*w, then);
    }
    if (op == "navigate") {
        auto url = weburl::parse(a.value("url", ""));
        if (!url)
            throw std::runtime_error(url.error());
        return check(w->navigate(*url));
    }
    if (op == "close_then_ask") {
        // The handle outlives its window: requests then fail, never hang.
        // The event loop is held until the clear has been sent behind the
        // close, so that the close cannot run before the clear is sent.
        auto release = std::make_shared<std::promise<void>>();
        // share() makes the captured future copyable; a plain std::future would make the whole
        // lambda move-only. The wait is bounded, so the loop goes on after 10 seconds even if
        // nothing releases it.
        check(w->with_webview([held = release->get_future().share()](shell::NativeWebView&) {
            (void)held.wait_for(std::chrono::seconds(10));
        }));
        check(w->close());
        Json out = Json::object();
        // Sent before the close has run, the clear ends in a failure.
        out["clear_queued"] = clear_data(*w, std::nullopt, [release] { release->set_value(); });
        // Asks until the window stops answering, pausing 10 ms between tries, so the pauses add up
        // to 2 seconds at most. If each try succeeds, the answer has no "url_error" at all.
        for (int i = 0; i < 200; ++i) {
            auto url = w->current_url();
            if (!url) {
                out["url_error"] = url.error();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        auto shown = w->show();
        // An empty string here, and in "title_error" below, means that the request succeeded
        // although the window should be gone.
        out["show_error"] = shown ? "" : shown.error();
        out["clear_after"] = clear_data(*w, std::nullopt);
        auto title = w->title();
        out["title_error"] = title ? "" : title.error();
        return out;
    }
    if (op == "url") {
        // Not passed to the value helper, because the address must be serialised to text before it
        // can go into JSON.
        auto url = w->current_url();
        if (!url)
            throw std::runtime_error(url.error());
        return url->serialize();
    }
    if (op == "title")
        return value(w->title());
    if (op == "is_maximized")
        return value(w->is_maximized());
    if (op == "is_fullscreen")
        return value(w->is_fullscreen());
    if (op == "is_visible")
        return value(w->is_visible());
    if (op == "inner_size") {
        auto s = w->inner_size();
        if (!s)
            throw std::runtime_error(s.error());
        return Json{{"width", s->width}, {"height", s->height}};
    }
    throw std::runtime_error("unknown op " + op);
}

// Returns true once it has taken a command, even if the answer is a rejection or comes later from
// a worker. For other names, probe_missing among them, it returns false and leaves the reply
// untouched.
bool handle(shell::Invocation& inv) {
    // Null when the body is raw bytes. The pointer looks into inv.body, so it must not be used
    // after inv has been moved from.
    const Json* args = std::get_if<Json>(&inv.body);
    if (inv.command == "probe_echo") {
        if (args) {
            inv.reply.resolve(*args);
        } else {
            // Bytes 1, 2 and 255 answer {"bytes": 3, "sum": 258}.
            const auto& bytes = std::get<std::vector<std::uint8_t>>(inv.body);
            unsigned sum = 0;
            for (auto b : bytes)
                sum += b;
            inv.reply.resolve(Json{{"bytes", bytes.size()}, {"sum", sum}});
        }
        return true;
    }
    if (inv.command == "probe_fail") {
        // A missing or non-text "why" also rejects, but with the reader's own message and without
        // the "probe failure: " prefix.
        auto why = shell::args::text(inv, "why");
        if (!why)
            inv.reply.reject(why.error());
        else
            inv.reply.reject("probe failure: " + *why);
        return true;
    }
    if (inv.command == "probe_whoami") {
        inv.reply.resolve(Json{{"origin", inv.origin},
                               {"webview", inv.webview_label},
                               {"window", inv.window ? inv.window->label() : ""},
                               {"grants", inv.grants.size()}});
        return true;
    }
    if (inv.command == "probe_slow") {
        // Read before the move below, while args still points at a live body. A byte body gets the
        // default of 500.
        int ms = args ? args->value("ms", 500) : 500;
        // The answer comes after handle has returned, so the worker needs to own the call. The
        // shared pointer also keeps the lambda copyable.
        auto call = std::make_shared<shell::Invocation>(std::move(inv));
        asio::post(shell::runtime::workers(), [call, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            // Answers first and prints second, so the printed line means that resolve has already
            // been called.
            call->reply.resolve(Json{{"slept", ms}});
            std::cout << "slow-answered ms=" << ms << std::endl;
        });
        return true;
    }
    if (inv.command == "probe_window" || inv.command == "probe_emit") {
        auto call = std::make_shared<shell::Invocation>(std::move(inv));
        asio::post(shell::runtime::workers(), [call] {
            // Looked up again in the moved call, because args refers to the old one.
            const Json* a = std::get_if<Json>(&call->body);
            // Stands in for a byte body or for JSON that is not an object, on which value() would
            // throw. It is declared outside the try block, so the pointer to it stays valid
            // throughout.
            Json empty = Json::object();
            if (!a || !a->is_object())
                a = &empty;
            // Each std::exception in here becomes a rejection: a failed window request as well as
            // an argument of the wrong type, such as a number for "op".
            try {
                if (call->command == "probe_window") {
                    call->reply.resolve(window_op(*call, *a));
                    return;
                }
                std::string event = a->value("event", "");
                Json payload = a->contains("payload") ? (*a)["payload"] : Json(nullptr);
                // With a "target" the event goes to that label alone. A target that is not a
                // string throws in get and rejects the call.
                shell::Status sent =
                    a->contains("target")
                        ? call->app.emit_to((*a)["target"].get<std::string>(), event, payload)
                        : call->app.emit(event, payload);
                if (!sent)
                    throw std::runtime_error(sent.error());
                call->reply.resolve(nullptr);
            } catch (const std::exception& e) {
                call->reply.reject(e.what());
            }
        });
        return true;
    }
    if (inv.command == "probe_exit") {
        int code = args ? args->value("code", 0) : 0;
        // Answered before the exit is requested, so that the reply does not have to compete with
        // the shutdown. A refused request can then only be printed, as the call already has its
        // answer.
        inv.reply.resolve(nullptr);
        auto s = inv.app.request_exit(code);
        if (!s)
            std::cout << "exit-request-failed " << s.error() << std::endl;
        return true;
    }
    return false;
}

}  // namespace

// Parses the command line, then hands control to the shell: setup opens the window, handle serves
// the calls, and run holds this thread. A bad address ends with status 2 before the shell starts.
int main(int argc, char** argv) {
    loop_thread = std::this_thread::get_id();  // the shell runs its event loop here
    Options options = parse_options(argc, argv);
    auto url = weburl::parse(options.url);
    if (!url) {
        std::cerr << "probe: bad url: " << url.error() << "\n";
        return 2;
    }
    shell::AppBuilder builder;
    builder.on_command(handle).setup(
        [options, target = *url](shell::AppHandle& app) -> shell::Status {
            std::cout << "probe: setup" << std::endl;
            // Returns before any listener or window exists, so the start fails with nothing on
            // screen.
            if (options.setup_error)
                return shell::fail("probe setup failed on purpose");
            app.listen("probe-app", [](const Json& payload) {
                std::cout << "app-event " << payload.dump() << std::endl;
            });
            shell::WindowBuilder b(options.label, target);
            b.with_title(options.title)
                .with_maximized(options.maximized)
                .with_visible(options.visible)
                .with_focused(options.focused);
            if (options.size)
                b.with_inner_size(options.size->width, options.size->height);
            if (options.min_size)
                b.with_min_inner_size(options.min_size->width, options.min_size->height);
            // Scripts are added in command-line order.
            for (const auto& s : options.init_scripts)
                b.with_init_script(s);
            auto window = app.build_window(std::move(b));
            if (!window)
                return shell::fail(window.error());
            watch(*window);
            if (options.offline)
                install_offline_page(*window);
            // A second window with the same label is refused.
            auto again = app.build_window(shell::WindowBuilder(options.label, target));
            // Prints the refusal's text; "built" in this line would mean that two windows share
            // one label.
            std::cout << "duplicate-label " << (again ? "built" : again.error()) << std::endl;
            return {};
        });
    // run is called on an rvalue, so the builder is used up. Whenever it returns, its text is
    // printed as an error and the process ends with status 1.
    std::string error = std::move(builder).run(make_context());
    std::cerr << "probe: " << error << std::endl;
    return 1;
}
