"""The shell opens a window on a remote page and the page can call it."""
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


if __name__ == "__main__":
    run()
