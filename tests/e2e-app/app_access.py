"""Who may call the program's commands: the shell lets a call through only
from the granted windows on local pages and on https pages of the panel's
host, the sibling product's host and the hosts under the platform's domain.
The calling document's own origin counts, not its top page's."""
import json
from urllib.parse import urlsplit

from harness import check, run, scenario

from common import APP, PANEL_PATH, app_env

DEEP = "https://deep.sub.vemra.test"
SIBLING = "https://yelk.vemra.test"
EVIL = "https://evilvemra.test"
BARE = "https://vemra.test"
PLAIN = "http://app.vemra.test"
APP_8443 = "https://app.vemra.test:8443"

# Runs the calls one after the other, reports every outcome, then (when a
# next address is given) sends the window on to it.
STEP_JS = """
<title>%(kind)s</title>
<script>
async function outcome(cmd, args) {
  if (!window.__SHELL__) return {missing: typeof window.__SHELL__};
  try { return {ok: await window.__SHELL__.invoke(cmd, args)}; }
  catch (e) { return {error: String(e)}; }
}
(async function () {
  var out = {kind: %(kind_js)s, href: location.href, origin: self.origin,
             top: window.top === window};
  var calls = %(calls)s;
  for (var i = 0; i < calls.length; i++)
    out[calls[i][0]] = await outcome(calls[i][1], calls[i][2]);
  await report(out);
  var next = %(next)s;
  if (next) location.href = next;
})();
</script>"""

CALLS = [
    ["available", "tts_available", {}],
    ["ready", "vemra_app_ready", {}],
]


def step_page(kind, calls=CALLS, next_url=None):
    return STEP_JS % {"kind": kind, "kind_js": json.dumps(kind), "calls": json.dumps(calls),
                      "next": json.dumps(next_url)}


def refused(command):
    return {"error": "Command %s not allowed by ACL" % command}


def answered_bool(outcome):
    return outcome in ({"ok": True}, {"ok": False})


def walk(h, stops):
    """Serves a chain of pages at `stops` ([kind, origin + path]), the panel
    first sending the main window to the first; gives their reports by kind."""
    for i, (kind, url) in enumerate(stops):
        parts = urlsplit(url)
        next_url = stops[i + 1][1] if i + 1 < len(stops) else None
        h.mock.page(parts.path, step_page(kind, next_url=next_url), host=parts.hostname)
    h.mock.page(PANEL_PATH, "<script>location.href = %s;</script>" % json.dumps(stops[0][1]))
    h.start(env=app_env())
    reports = {}
    for kind, url in stops:
        r = h.mock.wait_report(kind=kind, timeout=20)
        check(r["href"] == url, "the window is not where it was sent:", url, r)
        reports[kind] = r
    return reports


@scenario
def granted_commands_on_the_panel(h):
    h.mock.page(PANEL_PATH, step_page("panel", CALLS + [["yelk", "yelk_set_options", {}]]))
    h.start(env=app_env())
    r = h.mock.wait_report(kind="panel", timeout=20)
    check(r["origin"] == APP, r)
    check(answered_bool(r["available"]), r)
    check(r["ready"] == {"ok": None}, r)
    # Granted, so it reaches the program, which has no such command of its own.
    check(r["yelk"] == {"error": "Command yelk_set_options not found"}, r)


@scenario
def refused_on_hosts_outside_the_grant(h):
    # A look-alike host, the bare platform domain, and the panel's own host
    # over plain http: none of them matches a granted origin.
    reports = walk(h, [
        ["evil", EVIL + "/acl/evil"],
        ["bare", BARE + "/acl/bare"],
        ["plain", PLAIN + "/acl/plain"],
    ])
    for kind, r in reports.items():
        check(r["available"] == refused("tts_available"), kind, r)
        check(r["ready"] == refused("vemra_app_ready"), kind, r)


@scenario
def granted_on_the_platform_hosts(h):
    # Two levels below the platform's domain, the sibling product's host and
    # the panel's host on another port all pass the check: the speech command
    # answers, and the own-page command answers with its own verdict.
    reports = walk(h, [
        ["deep", DEEP + "/acl/deep"],
        ["sibling", SIBLING + "/acl/sibling"],
        ["port", APP_8443 + "/acl/port"],
    ])
    for kind in ("deep", "sibling"):
        r = reports[kind]
        check(answered_bool(r["available"]), kind, r)
        check(r["ready"] == {"error": "ready: not the application's own page"}, kind, r)
    r = reports["port"]
    check(r["origin"] == APP_8443, r)
    check(answered_bool(r["available"]), r)
    # The panel's host over https is the own page, whatever the port.
    check(r["ready"] == {"ok": None}, r)


@scenario
def frames_are_judged_by_their_own_origin(h):
    h.mock.page(PANEL_PATH, step_page("panel") + """
<iframe src="https://evilvemra.test/frame"></iframe>
<iframe src="https://app.vemra.test/acl/frame"></iframe>
<iframe src="https://deep.sub.vemra.test/frame"></iframe>""")
    h.mock.page("/frame", step_page("evil-frame"), host="evilvemra.test")
    h.mock.page("/acl/frame", step_page("same-frame"), host="app.vemra.test")
    h.mock.page("/frame", step_page("deep-frame"), host="deep.sub.vemra.test")
    h.start(env=app_env())
    reports = {k: h.mock.wait_report(kind=k, timeout=20)
               for k in ("panel", "evil-frame", "same-frame", "deep-frame")}

    panel = reports["panel"]
    check(panel["top"] is True and answered_bool(panel["available"]), panel)

    # A foreign frame inside the granted panel page is refused.
    evil = reports["evil-frame"]
    check(evil["top"] is False and evil["origin"] == EVIL, evil)
    check(evil["available"] == refused("tts_available"), evil)
    check(evil["ready"] == refused("vemra_app_ready"), evil)

    # Frames on the panel's host and under the platform's domain pass; the
    # own-page check looks at the window's top document, the panel.
    for kind, origin in (("same-frame", APP), ("deep-frame", DEEP)):
        r = reports[kind]
        check(r["top"] is False and r["origin"] == origin, kind, r)
        check(answered_bool(r["available"]), kind, r)
        check(r["ready"] == {"ok": None}, kind, r)


if __name__ == "__main__":
    run()
