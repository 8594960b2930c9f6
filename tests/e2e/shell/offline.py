"""The offline hook: with the engine's own error page off, a failed
main-frame navigation reaches the program with the engine's code, and the
program shows a page of its own from a string (address about:blank); a
navigation that is replaced reports itself as cancelled."""
from harness import check, run, scenario

APP = "https://app.vemra.test"


@scenario
def closed_port_shows_the_programs_page(h):
    app = h.start_probe("https://app.vemra.test:8999/", "--offline")
    r = h.mock.wait_report(kind="offline")
    check(r["uri"] == "https://app.vemra.test:8999/", r)
    check(r["href"] == "about:blank", r)
    check(isinstance(r["code"], int) and r["code"] != 0, r)
    # The page from a string has the page API, but its calls are refused.
    check(r["shell"] == "object", r)
    check(r["call"] == {"error": "Command probe_echo not allowed by ACL"}, r)
    line = app.wait_output(r"^load-failed ")
    check("cancelled=0" in line and "uri=https://app.vemra.test:8999/" in line, line)
    check(app.title() == "shell probe", app.title())
    app.screenshot("offline")


@scenario
def replaced_navigation_is_cancelled(h):
    h.mock.route("/stall", stall=True)
    h.mock.page("/go", """
<script>
location.href = '/stall';
setTimeout(function () { location.href = '/after'; }, 600);
</script>""")
    # Then a failure that is not cancelled: its page is the first shown.
    h.mock.page("/after", "<script>report({kind: 'after', href: location.href}).then("
                "function () { location.href = 'https://app.vemra.test:8999/'; });</script>")
    app = h.start_probe(APP + "/go", "--offline")
    h.mock.wait_report(kind="after")
    line = app.wait_output(r"^load-failed .*uri=https://app.vemra.test/stall")
    check("cancelled=1" in line, line)
    shown = h.mock.wait_report(kind="offline")
    check(shown["uri"] == "https://app.vemra.test:8999/", shown)
    check([r["uri"] for r in h.mock.reports() if r.get("kind") == "offline"] == [shown["uri"]],
          h.mock.reports())


if __name__ == "__main__":
    run()
