"""The shell opens a window on a remote page and the page can call it."""
import subprocess

from harness import check, run, scenario

APP = "https://app.vemra.test"


@scenario
def window_opens_and_page_calls(h):
    h.mock.page("/smoke", """
<title>smoke page</title>
<script>
window.__SHELL__.invoke('probe_echo', {hello: 'world', n: 3}).then(
  v => report({kind: 'echo', value: v}),
  e => report({kind: 'echo', error: String(e)}));
</script>""")
    app = h.start_probe(APP + "/smoke", "--title", "Smoke Probe")
    r = h.mock.wait_report(kind="echo")
    check(r.get("value") == {"hello": "world", "n": 3}, r)
    app.wait_window()
    check(app.title() == "Smoke Probe", app.title())
    check(any("duplicate-label a window labelled `main` already exists" in l
              for l in app.stdout()), app.stdout())
    app.screenshot("window")
    # The default window icon from the context.
    icon = subprocess.run(["xprop", "-id", app.wait_window(), "_NET_WM_ICON"],
                          stdout=subprocess.PIPE).stdout.decode()
    check("16 x 16" in icon, icon[:200])


@scenario
def no_display_is_an_error(h):
    app = h.start_probe(APP + "/smoke", env={"DISPLAY": ""})
    check(app.wait_exit(20) == 1, app.proc.returncode)
    check("probe: cannot initialise GTK: no display" in app.stderr(), app.stderr())


@scenario
def setup_error_ends_the_run(h):
    app = h.start_probe(APP + "/smoke", "--setup-error")
    check(app.wait_exit(20) == 1, app.proc.returncode)
    check("probe: probe setup failed on purpose" in app.stderr(), app.stderr())
    check("probe: setup" in app.stdout(), app.stdout())


if __name__ == "__main__":
    run()
