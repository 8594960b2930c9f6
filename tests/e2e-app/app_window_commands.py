"""The window commands in the real window, as the window manager sees it:
vemra_window_ctl on the calling window and vemra_open_window for further
windows on the panel's host."""
import json
import subprocess

from harness import active_window, check, run, scenario, wait_until, workarea

from common import APP, PANEL, PANEL_PATH, app_env

# A page that runs the test's steps (its kind, or the query's `kind`): it
# reports what it sees once, then for
# step 0, 1, ... fetches the step's calls from /__step/<kind>/<n> (waiting
# until the test serves them), runs them (one after the other, or all at
# once when the step says so) and reports every outcome.
DRIVER_JS = """
<title>%(kind)s</title>
<script>
var KIND = new URLSearchParams(location.search).get('kind') || %(kind_js)s;
function outcome(cmd, args) {
  try {
    return window.__SHELL__.invoke(cmd, args).then(
      function (v) { return {ok: v}; }, function (e) { return {error: String(e)}; });
  } catch (e) { return Promise.resolve({thrown: String(e)}); }
}
function pause(ms) { return new Promise(function (d) { setTimeout(d, ms); }); }
(async function () {
  await report({kind: KIND, step: -1, href: location.href, panel: window.__VE_PANEL_URL,
                boot: typeof window.__VE_BOOT_LANG, shell: typeof window.__SHELL__});
  for (var i = 0; ; i++) {
    var step = null;
    while (!step) {
      try {
        var r = await fetch('/__step/' + KIND + '/' + i, {cache: 'no-store'});
        if (r.status === 200) step = await r.json();
      } catch (e) {}
      if (!step) await pause(50);
    }
    var out = {kind: KIND, step: i};
    if (step.parallel) {
      var all = await Promise.all(step.calls.map(function (c) { return outcome(c[1], c[2]); }));
      step.calls.forEach(function (c, n) { out[c[0]] = all[n]; });
    } else {
      for (var n = 0; n < step.calls.length; n++)
        out[step.calls[n][0]] = await outcome(step.calls[n][1], step.calls[n][2]);
    }
    await report(out);
  }
})();
</script>"""


def driver_page(kind):
    return DRIVER_JS % {"kind": kind, "kind_js": json.dumps(kind)}


def serve_driver(h, path, kind):
    h.mock.page(path, driver_page(kind))


def serve_step(h, kind, n, calls, parallel=False):
    """Lets the page `kind` run `calls` ([name, command, args]) as its step `n`."""
    h.mock.route("/__step/%s/%d" % (kind, n), body=json.dumps({"calls": calls, "parallel": parallel}),
                 content_type="application/json")


def step(h, kind, n, calls, parallel=False, timeout=15):
    """Runs the step (see serve_step); gives the report of its outcomes."""
    serve_step(h, kind, n, calls, parallel)
    return h.mock.wait_report(kind=kind, step=n, timeout=timeout)


def ctl(op, **sizes):
    args = {"op": op}
    args.update(sizes)
    return ["r", "vemra_window_ctl", args]


OK = {"ok": None}


def refused(command):
    return {"error": "Command %s not allowed by ACL" % command}


def frame_rect(app, wid):
    """The window with its frame, in root coordinates."""
    g = app.client_rect(wid)
    f = app.frame_extents(wid) or {"left": 0, "right": 0, "top": 0, "bottom": 0}
    return {"x": g["x"] - f["left"], "y": g["y"] - f["top"],
            "width": g["width"] + f["left"] + f["right"],
            "height": g["height"] + f["top"] + f["bottom"]}


def centred(app, wid):
    """Whether the window with its frame is centred on the work area (to a pixel)."""
    r = frame_rect(app, wid)
    a = workarea()
    dx = (r["x"] + r["width"] / 2) - (a["x"] + a["width"] / 2)
    dy = (r["y"] + r["height"] / 2) - (a["y"] + a["height"] / 2)
    return abs(dx) <= 1 and abs(dy) <= 1


def filling(app, wid):
    """Whether the window with its frame fills the work area."""
    return app.maximized(wid) and frame_rect(app, wid) == workarea()


def sized(app, wid, width, height):
    g = app.geometry(wid)
    return g["width"] == width and g["height"] == height


def start_driven(h, args=(), kind="panel"):
    """The program on the Panel address (or `args`), its page the driver."""
    serve_driver(h, PANEL_PATH, kind)
    app = h.start(list(args), env=app_env())
    first = h.mock.wait_report(kind=kind, step=-1, timeout=20)
    wid = app.wait_window()
    return app, wid, first


@scenario
def window_ctl_ops_as_the_window_manager_sees_them(h):
    app, wid, _ = start_driven(h)
    wait_until(lambda: app.maximized(wid), timeout=10, what="the maximized main window")

    # From maximized: out of it, the asked inner size (fraction rounded to
    # the pixel), centred with that size.
    check(step(h, "panel", 0, [ctl("size", width=1000.4, height=700)])["r"] == OK)
    wait_until(lambda: not app.maximized(wid) and sized(app, wid, 1000, 700), timeout=10,
               what="a 1000x700 window that is not maximized")
    wait_until(lambda: centred(app, wid), timeout=5, what="the window centred")
    check(not app.maximized(wid), app.wm_state(wid))

    # Fullscreen, then "size" with its defaults brings it out of fullscreen.
    check(step(h, "panel", 1, [ctl("fullscreen")])["r"] == OK)
    wait_until(lambda: app.fullscreen(wid), timeout=10, what="fullscreen")
    check(step(h, "panel", 2, [ctl("size")])["r"] == OK)
    wait_until(lambda: not app.fullscreen(wid) and sized(app, wid, 1280, 800), timeout=10,
               what="a 1280x800 window out of fullscreen")
    wait_until(lambda: centred(app, wid), timeout=5, what="the window centred")

    # Limits: the smallest size "size" allows is 320 by 240, below the main
    # window's own minimum of 480 by 360, which the window keeps.
    check(step(h, "panel", 3, [ctl("size", width=100, height=100)])["r"] == OK)
    wait_until(lambda: sized(app, wid, 480, 360), timeout=10, what="the main window's minimum")

    check(step(h, "panel", 4, [ctl("maximize")])["r"] == OK)
    wait_until(lambda: filling(app, wid), timeout=10, what="maximized")

    # The frame: off and on again, as the window manager draws it.
    framed = app.frame_extents(wid)
    check(framed and framed["top"] > 0, framed)
    check(step(h, "panel", 5, [ctl("frameless")])["r"] == OK)
    wait_until(lambda: app.frame_extents(wid) == {"left": 0, "right": 0, "top": 0, "bottom": 0},
               timeout=10, what="no frame")
    check(step(h, "panel", 6, [ctl("framed")])["r"] == OK)
    wait_until(lambda: (app.frame_extents(wid) or {}).get("top", 0) > 0, timeout=10,
               what="the frame back")

    # Front: a minimized window comes back and takes the focus.
    subprocess.run(["xdotool", "windowminimize", "--sync", wid], timeout=10)
    wait_until(lambda: "HIDDEN" in app.wm_state(wid), timeout=10, what="minimized")
    check(step(h, "panel", 7, [ctl("front")])["r"] == OK)
    wait_until(lambda: "HIDDEN" not in app.wm_state(wid) and active_window() == wid, timeout=10,
               what="the window shown and focused")
    # Still maximized, filling the work area again once shown.
    wait_until(lambda: filling(app, wid), timeout=10, what="the window filling the work area")

    # Unknown ops and bad numbers change nothing.
    before = (app.client_rect(wid), app.wm_state(wid), app.frame_extents(wid))
    r = step(h, "panel", 8, [
        ["upper", "vemra_window_ctl", {"op": "Size"}],
        ["empty", "vemra_window_ctl", {"op": ""}],
        ["text_width", "vemra_window_ctl", {"op": "size", "width": "800", "height": 600}],
        ["text_height", "vemra_window_ctl", {"op": "maximize", "height": "600"}],
        ["no_op", "vemra_window_ctl", {"width": 800}],
    ])
    check(r["upper"] == {"error": "vemra_window_ctl: unknown op"}, r)
    check(r["empty"] == {"error": "vemra_window_ctl: unknown op"}, r)
    check(r["text_width"]["error"].startswith(
        "invalid args `width` for command `vemra_window_ctl`: "), r)
    check(r["text_height"]["error"].startswith(
        "invalid args `height` for command `vemra_window_ctl`: "), r)
    check(r["no_op"] == {"error": "invalid args `op` for command `vemra_window_ctl`: "
                                  "command vemra_window_ctl missing required key op"}, r)
    check((app.client_rect(wid), app.wm_state(wid), app.frame_extents(wid)) == before, before)

    # Close: the last window closes and the program ends.
    serve_step(h, "panel", 9, [ctl("close")])
    check(app.wait_exit(timeout=20) == 0)


DEEP_PATH = PANEL_PATH + "/thread/7"
DEEP = APP + DEEP_PATH + "?tab=all"


def new_window(app, known, timeout=15):
    """The id of a visible window of the program that is not in `known`."""
    def find():
        fresh = [w for w in app.windows() if w not in known]
        return fresh[0] if fresh else None
    return wait_until(find, timeout, what="a new window of the program")


def open_call(name="r", **args):
    return [name, "vemra_open_window", args]


@scenario
def child_window_with_a_granted_label(h):
    # The main window starts on a deep link; the child gets the Panel address.
    serve_driver(h, DEEP_PATH, "main")
    serve_driver(h, PANEL_PATH + "/child", "child")
    app = h.start([DEEP], env=app_env())
    first = h.mock.wait_report(kind="main", step=-1, timeout=20)
    check(first["panel"] == DEEP and first["boot"] == "string", first)
    main = app.wait_window()

    r = step(h, "main", 0, [open_call(url=APP + PANEL_PATH + "/child?x=1", label="private-x",
                                      width=640.6, height=200, title="Child")])
    check(r["r"] == OK, r)
    child = new_window(app, [main])
    seen = h.mock.wait_report(kind="child", step=-1, timeout=20)
    check(seen["href"] == APP + PANEL_PATH + "/child?x=1", seen)
    check(seen["panel"] == PANEL, seen)
    check(seen["boot"] == "undefined", seen)
    check(app.title(child) == "Child", app.title(child))
    # The clamped size (the fraction rounded to the pixel), focused, not maximized.
    wait_until(lambda: sized(app, child, 641, 360), timeout=10, what="a 641x360 child")
    wait_until(lambda: active_window() == child, timeout=10, what="the child focused")
    check(not app.maximized(child), app.wm_state(child))

    # "private-*" windows get the main window's commands.
    r = step(h, "child", 0, [["available", "tts_available", {}],
                             ctl("size", width=700, height=500)])
    check(r["available"] in ({"ok": True}, {"ok": False}), r)
    check(r["r"] == OK, r)
    wait_until(lambda: sized(app, child, 700, 500) and centred(app, child), timeout=10,
               what="the child 700x500 and centred")

    # Another call with the label brings the child forward as it is.
    subprocess.run(["xdotool", "windowactivate", "--sync", main], timeout=10)
    wait_until(lambda: active_window() == main, timeout=10, what="the main window focused")
    r = step(h, "main", 1, [open_call(url=APP + PANEL_PATH + "/other", label="private-x",
                                      width=1000, height=900, title="New")])
    check(r["r"] == OK, r)
    wait_until(lambda: active_window() == child, timeout=10, what="the child focused again")
    check(app.title(child) == "Child", app.title(child))
    check(sized(app, child, 700, 500), app.client_rect(child))
    check(sorted(app.windows()) == sorted([main, child]), app.windows())
    paths = [q.get("path") for q in h.mock.requests()]
    check(PANEL_PATH + "/other" not in paths, paths)
    check(len([x for x in h.mock.reports() if x.get("kind") == "child" and x["step"] == -1]) == 1,
          h.mock.reports())

    # Label "main" is the main window: forward, nothing opens, nothing moves.
    r = step(h, "main", 2, [open_call(url=APP + PANEL_PATH + "/third", label="main")])
    check(r["r"] == OK, r)
    wait_until(lambda: active_window() == main, timeout=10, what="the main window focused")
    check(sorted(app.windows()) == sorted([main, child]), app.windows())
    loads = [x for x in h.mock.reports() if x.get("kind") == "main" and x["step"] == -1]
    check(loads == [first], loads)
    paths = [q.get("path") for q in h.mock.requests()]
    check(PANEL_PATH + "/third" not in paths, paths)


@scenario
def child_window_without_a_label_has_no_commands(h):
    app, main, _ = start_driven(h)
    serve_driver(h, PANEL_PATH + "/game", "game")
    r = step(h, "panel", 0, [open_call(url=APP + PANEL_PATH + "/game")])
    check(r["r"] == OK, r)
    game = new_window(app, [main])
    seen = h.mock.wait_report(kind="game", step=-1, timeout=20)
    check(seen["panel"] == PANEL, seen)
    check(app.title(game) == "ومرا", app.title(game))
    wait_until(lambda: sized(app, game, 1280, 800), timeout=10, what="a 1280x800 window")

    # "vemra-game" matches no window of the grant: every call is refused.
    r = step(h, "game", 0, [["available", "tts_available", {}], ctl("size"),
                            open_call("open", url=PANEL, label="private-y")])
    check(r["available"] == refused("tts_available"), r)
    check(r["r"] == refused("vemra_window_ctl"), r)
    check(r["open"] == refused("vemra_open_window"), r)
    check(sorted(app.windows()) == sorted([main, game]), app.windows())

    # An empty title stays empty.
    r = step(h, "panel", 1, [open_call(url=PANEL, label="private-e", title="")])
    check(r["r"] == OK, r)
    empty = new_window(app, [main, game])
    check(app.title(empty) == "", app.title(empty))

    # Any other label outside the grant is refused too; "vemra-battle-*" is granted.
    for n, (label, granted) in enumerate((("other-1", False), ("vemra-battle-1", True))):
        kind = "label-%d" % n
        r = step(h, "panel", 2 + n, [open_call(url=APP + PANEL_PATH + "/game?kind=" + kind,
                                               label=label)])
        check(r["r"] == OK, label, r)
        h.mock.wait_report(kind=kind, step=-1, timeout=20)
        r = step(h, kind, 0, [["available", "tts_available", {}]])
        if granted:
            check(r["available"] in ({"ok": True}, {"ok": False}), label, r)
        else:
            check(r["available"] == refused("tts_available"), label, r)


@scenario
def child_scope_guard_returns_to_the_panel_address(h):
    # The main window is on a deep link; a child that lands on the launcher
    # entry goes back to the Panel address, not to the main window's address.
    serve_driver(h, DEEP_PATH, "main")
    h.mock.page("/", "<title>launcher</title>")
    h.mock.page(PANEL_PATH, """<title>panel</title><script>
report({kind: 'panel', href: location.href, panel: window.__VE_PANEL_URL,
        referrer: document.referrer});</script>""")
    app = h.start([DEEP], env=app_env())
    h.mock.wait_report(kind="main", step=-1, timeout=20)
    main = app.wait_window()
    r = step(h, "main", 0, [open_call(url=APP + "/", label="private-g", title="Guarded")])
    check(r["r"] == OK, r)
    landed = h.mock.wait_report(kind="panel", timeout=20)
    check(landed["href"] == PANEL and landed["panel"] == PANEL, landed)
    paths = [q.get("path") for q in h.mock.requests()]
    check("/" in paths, paths)
    new_window(app, [main])


@scenario
def refused_addresses_and_bad_arguments_open_nothing(h):
    app, main, _ = start_driven(h)
    r = step(h, "panel", 0, [
        open_call("http", url="http://app.vemra.test" + PANEL_PATH, label="private-1"),
        open_call("foreign", url="https://other.vemra.test" + PANEL_PATH, label="private-2"),
        open_call("sub", url="https://sub.app.vemra.test" + PANEL_PATH, label="private-3"),
        open_call("relative", url=PANEL_PATH, label="private-4"),
        open_call("port", url="https://app.vemra.test:8443" + PANEL_PATH + "/port",
                  label="private-5"),
        ["no_url", "vemra_open_window", {"label": "private-6"}],
        open_call("text_width", url=PANEL, width="800", label="private-7"),
        open_call("number_label", url=PANEL, label=7),
        open_call("bool_title", url=PANEL, label="private-8", title=True),
    ])
    refused_host = {"error": "vemra_open_window: foreign host refused"}
    check(r["http"] == refused_host and r["foreign"] == refused_host and r["sub"] == refused_host,
          r)
    check(r["relative"] == {"error": "vemra_open_window: bad address"}, r)
    # Another port of the panel's host is the panel's host.
    check(r["port"] == OK, r)
    check(r["no_url"] == {"error": "invalid args `url` for command `vemra_open_window`: "
                                   "command vemra_open_window missing required key url"}, r)
    for name, key in (("text_width", "width"), ("number_label", "label"),
                      ("bool_title", "title")):
        check(r[name]["error"].startswith(
            "invalid args `%s` for command `vemra_open_window`: " % key), name, r)
    new_window(app, [main])
    check(len(app.windows()) == 2, app.windows())


@scenario
def overlapping_calls_with_one_label(h):
    # Both calls can look the label up before either builds its window (the
    # lookup and the build are not one step); the shell then refuses the
    # second build and its text is that call's answer. Whether a round
    # overlaps so is up to the threads, so rounds go on until one has.
    app, main, _ = start_driven(h)
    serve_driver(h, PANEL_PATH + "/dup", "dup")
    refusals = 0
    for n in range(20):
        label = "private-d%d" % n
        r = step(h, "panel", n, [
            open_call("a", url=APP + PANEL_PATH + "/dup?kind=%s-a" % label, label=label),
            open_call("b", url=APP + PANEL_PATH + "/dup?kind=%s-b" % label, label=label),
        ], parallel=True)
        refusal = {"error": "a window labelled `%s` already exists" % label}
        check(r["a"] in (OK, refusal) and r["b"] in (OK, refusal) and OK in (r["a"], r["b"]), r)
        # One window of the label, on the address of the call that built it.
        child = new_window(app, [main])
        check(sorted(app.windows()) == sorted([main, child]), app.windows())
        built = "%s-a" % label if r["b"] == refusal else "%s-b" % label if r["a"] == refusal \
            else None
        if built:
            h.mock.wait_report(kind=built, step=-1, timeout=20)
            refusals += 1
            break
        # Both answered null: one of them found the other's window. Close it.
        kind = h.mock.wait_report(match=lambda x: str(x.get("kind", "")).startswith(label),
                                  step=-1, timeout=20)["kind"]
        serve_step(h, kind, 0, [ctl("close")])
        wait_until(lambda: app.windows() == [main], timeout=10, what="the child closed")
    check(refusals == 1, "no round overlapped in 20")
    # The program goes on answering.
    check(step(h, "panel", n + 1, [["ready", "vemra_app_ready", {}]])["ready"] == OK)

if __name__ == "__main__":
    run()
