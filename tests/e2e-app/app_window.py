"""The main window: its address, title, size state and page globals."""
import subprocess

from harness import check, run, scenario, wait_until

from common import APP, PANEL, PANEL_PATH, app_env, globals_page


@scenario
def opens_maximized_on_the_panel_address(h):
    h.mock.page(PANEL_PATH, globals_page("panel"))
    app = h.start(env=app_env())
    r = h.mock.wait_report(kind="panel", timeout=20)
    check(r["href"] == PANEL, r)
    check(r["panel"] == PANEL, r)
    check(r["boot"] == "", r)
    check(r["types"] == ["string", "string"], r)
    app.wait_window()
    check(app.title() == "Inbox", app.title())
    wait_until(app.maximized, timeout=10, what="a maximized window")
    check("[vemra-signin] start: off" in app.stderr(), app.stderr())
    app.screenshot("panel")


@scenario
def persian_title(h):
    h.mock.page(PANEL_PATH, globals_page("panel"))
    app = h.start(env=app_env(lang="fa_IR.UTF-8"))
    h.mock.wait_report(kind="panel", timeout=20)
    app.wait_window()
    check(app.title() == "صندوقِ ورودی", app.title())


@scenario
def deep_link_becomes_the_start_address(h):
    deep = APP + "/app/inbox/thread/7?tab=all&x=%22y%22"
    h.mock.page("/app/inbox/thread/7", globals_page("deep"))
    app = h.start([deep], env=app_env())
    r = h.mock.wait_report(kind="deep", timeout=20)
    check(r["href"] == deep, r)
    check(r["panel"] == deep, r)
    app.wait_window()


@scenario
def foreign_first_argument_opens_the_panel(h):
    h.mock.page(PANEL_PATH, globals_page("panel"))
    h.mock.page("/app/inbox", globals_page("foreign"), host="other.vemra.test")
    h.start(["https://other.vemra.test/app/inbox"], env=app_env())
    r = h.mock.wait_report(kind="panel", timeout=20)
    check(r["panel"] == PANEL and r["href"] == PANEL, r)
    # The foreign address was never asked for.
    check(not any(q["host"] == "other.vemra.test" for q in h.mock.requests()), h.mock.requests())


SIZE_JS = """
<title>size</title>
<script>
(async function () {
  var invoke = function (c, a) { return window.__SHELL__.invoke(c, a); };
  try {
  await gate('maximized');
  var was = await invoke('plugin:window|is_maximized', {});
  await invoke('plugin:window|toggle_maximize', {});
  await gate('restored');
  report({kind: 'size', was: was, now: await invoke('plugin:window|is_maximized', {}),
          size: await invoke('plugin:window|inner_size', {})});
  } catch (e) { report({kind: 'size', error: String(e)}); }
})();
</script>"""


@scenario
def unmaximized_size_and_minimum(h):
    h.mock.page(PANEL_PATH, SIZE_JS)
    app = h.start(env=app_env())
    wid = app.wait_window()
    wait_until(app.maximized, 10, what="a maximized window")
    h.mock.open_gate("maximized")
    # The window manager has restored the window to the size it was built with.
    wait_until(lambda: not app.maximized() and app.geometry()["width"] == 1280, 10,
               what="the restored window")
    h.mock.open_gate("restored")
    r = h.mock.wait_report(kind="size", timeout=20)
    check(r["was"] is True and r["now"] is False, r)
    check(r["size"] == {"width": 1280, "height": 800}, r)
    # It cannot be made smaller than its minimum inner size.
    subprocess.run(["xdotool", "windowsize", wid, "100", "100"], check=True)
    g = wait_until(lambda: (lambda g: g if g["width"] < 1280 else None)(app.geometry(wid)), 10,
                   what="the window to shrink")
    check(g["width"] >= 480 and g["height"] >= 360, g)


if __name__ == "__main__":
    run()
