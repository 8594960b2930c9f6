"""The window commands in the real window, as the window manager sees it:
vemra_window_ctl on the calling window and vemra_open_window for further
windows on the panel's host."""
import json
import subprocess

from harness import active_window, check, run, scenario, wait_until, workarea

from common import APP, PANEL, PANEL_PATH, app_env

# A page that runs the test's steps: it reports what it sees once, then for
# step 0, 1, ... fetches the step's calls from /__step/<kind>/<n> (waiting
# until the test serves them), runs them (one after the other, or all at
# once when the step says so) and reports every outcome.
DRIVER_JS = """
<title>%(kind)s</title>
<script>
var KIND = %(kind_js)s;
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


def step(h, kind, n, calls, parallel=False, timeout=15):
    """Runs `calls` ([name, command, args]) in the page `kind` as its step
    `n`; gives the report of their outcomes."""
    h.mock.route("/__step/%s/%d" % (kind, n), body=json.dumps({"calls": calls, "parallel": parallel}),
                 content_type="application/json")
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
    h.mock.route("/__step/panel/9", body=json.dumps({"calls": [ctl("close")], "parallel": False}),
                 content_type="application/json")
    check(app.wait_exit(timeout=20) == 0)


if __name__ == "__main__":
    run()
