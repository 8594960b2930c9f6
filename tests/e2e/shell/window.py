"""Windows: builder settings, window requests from another thread as the
window manager sees them, a second window, the exit code, and a screenshot."""
import subprocess

from harness import active_window, check, run, scenario, wait_until

APP = "https://app.vemra.test"

# How long a wait for the window manager, the page or the program may take
# on a busy machine before the scenario fails.
WAIT = 30

STEPS_JS = """
<style>html,body{margin:0;height:100%%;background:#2f8f5b}</style>
<h1 style="color:#fff">window</h1>
<script>
function call(cmd, args) { return window.__SHELL__.invoke(cmd, args || {}); }
function op(name, extra) { return call('probe_window', Object.assign({op: name}, extra || {})); }
// Asks until the answer is `want` (for at most 5 s); gives the last answer.
async function until(cmd, want) {
  for (var i = 0; i < 100; i++) {
    var got = await call(cmd);
    if (got === want) return got;
    await new Promise(function (r) { setTimeout(r, 50); });
  }
  return await call(cmd);
}
(async function () {
  var out = {kind: 'steps'};
  try {
%s
  } catch (e) { out.error = String(e); }
  report(out);
})();
</script>"""


def steps_page(body):
    return STEPS_JS % body


def pixel(path, x, y):
    done = subprocess.run(["convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.stdout.decode().strip()


@scenario
def starts_maximized(h):
    h.mock.page("/max", steps_page("""
    await gate('checked');
    out.maximized = await call('plugin:window|is_maximized');
    out.size = await call('plugin:window|inner_size');
    await op('unmaximize');
    await gate('restored');
    out.restored = await call('plugin:window|inner_size');
"""))
    app = h.start_probe(APP + "/max", "--maximized", "--size", "800x600", "--min-size", "480x360",
                        "--title", "Max Probe")
    app.wait_window()
    wait_until(app.maximized, WAIT, what="a maximized window")
    h.mock.open_gate("checked")
    # Un-maximized, the window has the inner size it was built with.
    wait_until(lambda: not app.maximized() and app.geometry()["width"] == 800, WAIT,
               what="the restored window")
    check(app.geometry()["height"] == 600, app.geometry())
    h.mock.open_gate("restored")
    r = h.mock.wait_report(kind="steps")
    check(r.get("maximized") is True, r)
    check(r["size"]["width"] > 800 and r["size"]["height"] > 600, r)
    check(r["restored"] == {"width": 800, "height": 600}, r)
    # It cannot be made smaller than its minimum inner size.
    subprocess.run(["xdotool", "windowsize", app.wid, "100", "100"])
    g = wait_until(lambda: (lambda g: g if g["width"] < 800 else None)(app.geometry()), WAIT,
                   what="the window to shrink")
    check(g["width"] >= 480 and g["height"] >= 360, g)


@scenario
def window_requests_from_a_worker(h):
    h.mock.page("/ops", steps_page("""
    out.title = await op('title');
    out.url = await op('url');
    await op('maximize'); await gate('maximized');
    out.maximized = await call('plugin:window|is_maximized');
    await op('unmaximize'); await gate('unmaximized');
    await op('fullscreen', {on: true}); await gate('fullscreen');
    out.fullscreen = await call('plugin:window|is_fullscreen');
    await op('fullscreen', {on: false}); await gate('windowed');
    await op('size', {width: 640, height: 480}); await gate('sized');
    out.size = await call('plugin:window|inner_size');
    await op('center'); await gate('centred');
    await op('decorations', {on: false});
    out.visible = await op('is_visible');
    out.decorated = await call('plugin:window|is_decorated');
    await gate('undecorated');
    await op('decorations', {on: true});
    out.redecorated = await call('plugin:window|is_decorated');
    await gate('active');
    out.focused = await until('plugin:window|is_focused', true);
    await report({kind: 'focused'});
    await gate('inactive');
    out.unfocused = await until('plugin:window|is_focused', false);
    out.cleared = await op('clear_data');
"""))
    app = h.start_probe(APP + "/ops?x=1", "--size", "900x700", "--title", "Ops Probe")
    app.wait_window()
    geometry = wait_until(lambda: app.geometry() if app.geometry().get("width") == 900 else None,
                          5, what="a 900 px wide window")
    check(geometry["height"] == 700, geometry)
    wait_until(app.maximized, WAIT, what="maximized")
    h.mock.open_gate("maximized")
    wait_until(lambda: not app.maximized(), WAIT, what="unmaximized")
    h.mock.open_gate("unmaximized")
    wait_until(app.fullscreen, WAIT, what="fullscreen")
    h.mock.open_gate("fullscreen")
    wait_until(lambda: not app.fullscreen(), WAIT, what="windowed")
    h.mock.open_gate("windowed")
    wait_until(lambda: app.geometry().get("width") == 640 and app.geometry().get("height") == 480,
               5, what="a 640x480 window")
    h.mock.open_gate("sized")
    # Centred on the 1920x1080 screen (the frame's decorations aside).
    def centred():
        g = app.geometry()
        return abs(g["x"] + 320 - 960) < 40 and abs(g["y"] + 240 - 540) < 60
    wait_until(centred, WAIT, what="a centred window")
    h.mock.open_gate("centred")
    # The window manager's frame goes and comes back.
    wait_until(lambda: app.frame_extents() == {"left": 0, "right": 0, "top": 0, "bottom": 0},
               WAIT, what="no frame")
    h.mock.open_gate("undecorated")
    wait_until(lambda: (app.frame_extents() or {}).get("top", 0) > 0, WAIT,
               what="a frame with a title bar")
    # The focus: taken by another program's window, given back, and taken
    # again; each time the window manager has moved it and the window has
    # been told (its focus event) before the page asks.
    def focus_events(word):
        return app.stdout().count("window-event main focus " + word)

    def give_focus(wid, event, count):
        subprocess.run(["xdotool", "windowactivate", "--sync", wid], check=True)
        wait_until(lambda: active_window() == wid, WAIT, what="the focus on %s" % wid)
        wait_until(lambda: focus_events(event) >= count, WAIT, what="focus %s #%d" % (event, count))

    lost, gained = focus_events("lost"), focus_events("gained")
    holder = h.start(["-title", "focus holder", "holds the focus"], program="xmessage")
    holder_id = holder.wait_window(name="focus holder")
    give_focus(holder_id, "lost", lost + 1)
    give_focus(app.wid, "gained", gained + 1)
    h.mock.open_gate("active")
    h.mock.wait_report(kind="focused")
    give_focus(holder_id, "lost", lost + 2)
    h.mock.open_gate("inactive")
    r = h.mock.wait_report(kind="steps")
    check("error" not in r, r)
    check(r["title"] == "Ops Probe", r)
    check(r["url"] == APP + "/ops?x=1", r)
    check(r["maximized"] is True and r["fullscreen"] is True, r)
    check(r["size"] == {"width": 640, "height": 480}, r)
    check(r["visible"] is True, r)
    check(r["decorated"] is False and r["redecorated"] is True, r)
    check(r["focused"] is True and r["unfocused"] is False, r)
    check(r["cleared"] == "ok", r)
    out = "\n".join(app.stdout())
    check("window-event main focus gained" in out and "window-event main resized" in out, out)


@scenario
def second_window_and_last_window_closing(h):
    h.mock.page("/first", steps_page("""
    await op('build', {label: 'private-2', url: 'https://app.vemra.test/second'});
    await gate('second-seen');
    await op('close');
"""))
    h.mock.page("/second", "<title>second</title>" + steps_page("""
    out.who = await call('probe_whoami');
    out.kind = 'second';
"""))
    app = h.start_probe(APP + "/first", "--title", "First Probe")
    r = h.mock.wait_report(kind="second")
    check(r["who"]["window"] == "private-2", r)
    app.wait_window(name="private-2")
    h.mock.open_gate("second-seen")
    # The first window closes; the program lives on with the second one.
    app.wait_output(r"^window-event main destroyed$")
    check(app.proc.poll() is None, "exited with a window still open")
    wid = app.wait_window(name="private-2")
    # Closed as a user closes it: the window manager asks the window to close.
    app.close_window(wid)
    app.wait_output(r"^window-event private-2 close-requested$")
    app.wait_output(r"^window-event private-2 destroyed$")
    check(app.wait_exit(WAIT) == 0, "exit code", app.proc.returncode)


@scenario
def hidden_window_shows_on_request(h):
    h.mock.page("/hidden", steps_page("""
    out.visible = await call('plugin:window|is_visible');
    await op('show');
    out.shown = await call('plugin:window|is_visible');
"""))
    app = h.start_probe(APP + "/hidden", "--hidden", "--title", "Hidden Probe")
    r = h.mock.wait_report(kind="steps")
    check(r["visible"] is False and r["shown"] is True, r)
    app.wait_window(name="Hidden Probe")


# Each step: how the window is left before the request, and the request.
SHOW_STEPS = [
    ("hidden", "show"),
    ("behind another window", "show"),
    ("minimized", "show"),
    ("minimized", "focus"),
]


@scenario
def show_leaves_the_focus_where_it_is(h):
    # Another program's window holds the focus; showing the probe's window
    # makes it visible and restores it without taking the focus, and only
    # the focus request moves it.
    h.mock.page("/show", steps_page("""
    var ops = %s;
    for (var i = 0; i < ops.length; i++) {
      await gate('go' + i);
      await op(ops[i]);
      // Reaches the window manager after whatever the request asked of it.
      await op('maximize');
      await gate('seen' + i);
      await op('unmaximize');
    }
""" % [op for _, op in SHOW_STEPS]))
    holder = h.start(["-title", "focus holder", "holds the focus"], program="xmessage")
    holder_id = holder.wait_window(name="focus holder")
    app = h.start_probe(APP + "/show", "--hidden", "--title", "Show Probe")
    main = None
    for i, (state, op) in enumerate(SHOW_STEPS):
        if state == "minimized":
            subprocess.run(["xdotool", "windowminimize", "--sync", main], check=True)
            wait_until(lambda: "HIDDEN" in app.wm_state(main), WAIT, what=state)
        subprocess.run(["xdotool", "windowactivate", "--sync", holder_id], check=True)
        wait_until(lambda: active_window() == holder_id, WAIT, what="the holder to have the focus")
        h.mock.open_gate("go%d" % i)
        if main is None:
            main = app.wait_window(name="Show Probe")
        wait_until(lambda: app.maximized(main), WAIT, what="the maximize after " + op)
        # A round trip through the window manager: it has also handled the
        # focus changes that the request caused.
        subprocess.run(["xdotool", "windowmove", "--sync", holder_id, "20", str(20 + 10 * i)],
                       check=True)
        what = "%s on a window %s" % (op, state)
        check("HIDDEN" not in app.wm_state(main), what, "left it minimized")
        check(app.wait_window(name="Show Probe") == main, what)
        active = active_window()
        if op == "show":
            check(active == holder_id, what, "moved the focus to", active)
        else:
            check(active == main, what, "left the focus on", active)
        h.mock.open_gate("seen%d" % i)
        wait_until(lambda: not app.maximized(main), WAIT, what="the unmaximize")


@scenario
def handle_of_a_closed_window_fails(h):
    h.mock.page("/first", steps_page("""
    await op('build', {label: 'private-3', url: 'https://app.vemra.test/other'});
    out.after = await op('close_then_ask', {label: 'private-3'});
"""))
    h.mock.page("/other", "<p>other</p>")
    app = h.start_probe(APP + "/first")
    r = h.mock.wait_report(kind="steps")
    gone = "the window is gone"
    check(r.get("after") == {"url_error": gone, "show_error": gone, "title_error": gone,
                             "clear_queued": gone, "clear_after": "not sent: " + gone}, r)
    # The clear that was delivered ended once, on the event loop; the refused one never did.
    ends = [line for line in app.stdout() if line.startswith("clear-done")]
    check(ends == ["clear-done " + gone + " loop-thread"], ends)
    app.wait_output(r"^window-event private-3 destroyed$")
    check(app.proc.poll() is None, "the program ended")


@scenario
def data_persists_and_clears(h):
    # First run: store a cookie and a local-storage item.
    h.mock.page("/store", steps_page("""
    out.before = {cookie: document.cookie, stored: localStorage.getItem('k')};
    document.cookie = 'k=v; max-age=3600; secure';
    localStorage.setItem('k', 'v');
"""))
    first = h.start_probe(APP + "/store")
    r = h.mock.wait_report(kind="steps")
    check(r["before"] == {"cookie": "", "stored": None}, r)
    # Ended as a user ends it: the web engine writes what it keeps on its way out.
    first.close_window()
    check(first.wait_exit(WAIT) == 0, first.proc.returncode)
    # Second run: both are still there; clearing the browsing data removes them.
    h.mock.reset()
    h.mock.page("/again", steps_page("""
    await report({kind: 'kept', cookie: document.cookie, stored: localStorage.getItem('k')});
    await op('clear_data', {then: 'https://app.vemra.test/after'});
"""))
    h.mock.page("/after", steps_page("""
    out.after = {cookie: document.cookie, stored: localStorage.getItem('k')};
"""))
    second = h.start_probe(APP + "/again")
    r = h.mock.wait_report(kind="kept")
    check(r["cookie"] == "k=v" and r["stored"] == "v", "not kept across runs", r)
    r = h.mock.wait_report(kind="steps")
    check(r["after"] == {"cookie": "", "stored": None}, "not cleared", r)
    # The load started from the clear's end sent no cookie.
    sent = [q["headers"].get("cookie") for q in h.mock.requests() if q["path"] == "/after"]
    check(sent == [None], "cookie sent after the clear", sent)
    ends = [line for line in second.stdout() if line.startswith("clear-done")]
    check(ends == ["clear-done ok loop-thread"], ends)
    second.stop()


@scenario
def exit_request_ends_with_its_code(h):
    h.mock.page("/exit", steps_page("""
    await gate('go');
    await call('probe_exit', {code: 7});
"""))
    app = h.start_probe(APP + "/exit")
    app.wait_window()
    h.mock.open_gate("go")
    check(app.wait_exit(WAIT) == 7, "exit code", app.proc.returncode)
    check("window-event main destroyed" in app.stdout(), app.stdout())


@scenario
def window_closes_and_app_exits_with_calls_pending(h):
    # The user closes a second window while its calls are still being worked
    # on; their late answers do no harm. Then the program exits while the
    # main window's own calls are pending, with the code it asked for.
    h.mock.page("/first", steps_page("""
    await op('build', {label: 'private-4', url: 'https://app.vemra.test/busy'});
    await gate('closed');
    await report({kind: 'echo', echo: await call('probe_echo', {still: 'here'})});
    for (var i = 0; i < 100; i++) call('probe_slow', {ms: 200});
    await call('probe_exit', {code: 5});
"""))
    h.mock.page("/busy", steps_page("""
    for (var i = 0; i < 20; i++) call('probe_slow', {ms: 100});
    out.kind = 'busy';
"""))
    app = h.start_probe(APP + "/first")
    h.mock.wait_report(kind="busy")
    app.close_window(app.wait_window(name="private-4"))
    app.wait_output(r"^window-event private-4 destroyed$")
    h.mock.open_gate("closed")
    r = h.mock.wait_report(kind="echo")
    check(r.get("echo") == {"still": "here"}, r)
    check(app.wait_exit(WAIT) == 5, "exit code", app.proc.returncode)
    check(not any("CRITICAL" in line for line in app.stderr()), app.stderr())


@scenario
def screenshot_shows_the_page(h):
    h.mock.page("/shot", steps_page("out.ok = true;"))
    app = h.start_probe(APP + "/shot", "--size", "500x400", "--title", "Shot Probe")
    app.wait_window()
    h.mock.wait_report(kind="steps")
    path = wait_until(lambda: (lambda p: p if "47,143,91" in pixel(p, 250, 300) else None)(
        app.screenshot("page")), WAIT, what="the page's colour in the screenshot")
    check(path.endswith("screenshot_shows_the_page-page.png"), path)


if __name__ == "__main__":
    run()
