"""The sign-in commands and the sign-out check of the real program, with the
mock platform and the sandbox's Secret Service."""
import json
import os
import subprocess
import time

from harness import REPORT_URL, check, run, scenario, wait_until

from common import APP, OTHER, OUTCOME_JS, PANEL, PANEL_PATH, calls_page
from signin_entry import (RESET_LINE, entry_clear, entry_lookup, entry_store, lock_path, marker,
                          marker_path, no_secret_in_output, signin_env as signin_env_keep,
                          signin_lines, wait_line)

ACCESS = "access-SECRET-0123456789"
TICKET = "ticket-SECRET-0123456789"
USER = "user_42"
REFRESH = "refresh/SECRET+0123456789="
SESSION_TOKEN = "session-SECRET-token"
SECRETS = (ACCESS, TICKET, REFRESH, SESSION_TOKEN, "SECRET")
DEEP = APP + "/app/inbox/thread/7?x=1"
HERE_LINE = "[vemra-signin] forget: this app clears its cookies now"

# Sets a cookie and reports what the page sees (its cookie included).
COOKIE_PAGE = """
<title>panel</title>
<script>
var before = document.cookie;
document.cookie = "sid=1; path=/; max-age=3600; secure";
report({kind: %s, href: location.href, cookie: before});
</script>"""


def cookie_page(kind):
    return COOKIE_PAGE % json.dumps(kind)


def beacon_calls_page(kind, calls):
    """calls_page for calls after which the window may be reset at any moment:
    the report goes out as a beacon, which a page load does not cancel."""
    page = calls_page(kind, calls)
    check("report(out);" in page, "calls_page reports otherwise now")
    return page.replace("report(out);", "navigator.sendBeacon(%s, JSON.stringify(out));"
                        % json.dumps(REPORT_URL))


def signin_env(h, **extra):
    """The shared sign-in on, with this scenario's own Sign-in directory and
    no credential entry (signin_env_keep leaves the entry as it is)."""
    entry_clear()
    return signin_env_keep(h, **extra)


def route_signin(h, ticket=None, session=None):
    h.mock.route("/api/sso/ticket", method="POST",
                 **(ticket or {"json": {"ticket": TICKET}}))
    h.mock.route("/api/sso/client-session", method="POST",
                 **(session or {"json": {"user": {"id": USER}, "token": SESSION_TOKEN,
                                         "refreshToken": REFRESH}}))


def wait_reset(app, count, timeout=30.0):
    """When the `count`th reset line arrived (time.monotonic()), once it has."""
    def arrived():
        times = [t for t, line in app.stderr_timed() if line == RESET_LINE]
        return times[count - 1] if len(times) >= count else None
    return wait_until(arrived, timeout, what="%d x %r" % (count, RESET_LINE))


def sign_out_in_another_process(h):
    done = subprocess.run([h.program, "--vemra-signout"], env=h.env(signin_env_keep(h)),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
    check(done.returncode == 0, done.returncode, done.stderr)
    return done


@scenario
def commands_from_the_panel(h):
    route_signin(h)
    h.mock.page(PANEL_PATH, calls_page("panel", [
        ["state0", "vemra_signin_state", {}],
        ["mint_blank", "vemra_signin_mint", {"access": ""}],
        ["mint_spaces", "vemra_signin_mint", {"access": " \t\n"}],
        ["mint", "vemra_signin_mint", {"access": "  " + ACCESS + " "}],
        ["state1", "vemra_signin_state", {}],
        ["share_blank", "vemra_signin_share", {"ticket": "\u3000"}],
        ["share", "vemra_signin_share", {"ticket": " " + TICKET}],
        ["mint_missing", "vemra_signin_mint", {}],
        ["share_number", "vemra_signin_share", {"ticket": 5}],
    ]))
    app = h.start(env=signin_env(h))
    r = h.mock.wait_report(kind="panel", timeout=30)
    check(r["state0"] == {"ok": {"signed_in": False}}, r)
    check(r["mint_blank"] == {"error": "bad-token"}, r)
    check(r["mint_spaces"] == {"error": "bad-token"}, r)
    check(r["mint"] == {"ok": True}, r)
    check(r["state1"] == {"ok": {"signed_in": True}}, r)
    check(r["share_blank"] == {"error": "bad-ticket"}, r)
    check(r["share"] == {"ok": True}, r)
    check(r["mint_missing"] == {"error": "invalid args `access` for command `vemra_signin_mint`: "
                                         "command vemra_signin_mint missing required key access"}, r)
    check(r["share_number"]["error"].startswith(
        "invalid args `ticket` for command `vemra_signin_share`: "), r)

    # The token went out untrimmed; the ticket too.
    tickets = [q for q in h.mock.requests() if q["path"] == "/api/sso/ticket"]
    check(len(tickets) == 1, tickets)
    check(tickets[0]["headers"]["authorization"].startswith("Bearer   " + ACCESS), tickets)
    sessions = [q for q in h.mock.requests() if q["path"] == "/api/sso/client-session"]
    check([json.loads(q["body"]) for q in sessions] == [{"ticket": TICKET}, {"ticket": " " + TICKET}],
          sessions)
    check(json.loads(entry_lookup())["user_id"] == USER)
    entry_clear()
    check(signin_lines(app) == [
        "[vemra-signin] start: own sign-in (no-record)",
        "[vemra-signin] mint: bad-token",
        "[vemra-signin] mint: bad-token",
        "[vemra-signin] mint: shared record written",
        "[vemra-signin] adopt: bad-ticket",
        "[vemra-signin] adopt: shared record written",
    ], signin_lines(app))
    no_secret_in_output(app, SECRETS)


@scenario
def the_record_mint_stores_is_the_sessions(h):
    route_signin(h)
    h.mock.page(PANEL_PATH, calls_page("panel", [["mint", "vemra_signin_mint", {"access": ACCESS}]]))
    app = h.start(env=signin_env(h))
    r = h.mock.wait_report(kind="panel", timeout=30)
    check(r["mint"] == {"ok": True}, r)
    record = json.loads(entry_lookup())
    check(list(record) == ["v", "user_id", "refresh_token", "updated_at"], record)
    check(record["v"] == 1 and record["user_id"] == USER and record["refresh_token"] == REFRESH,
          record)
    check(abs(record["updated_at"] / 1000.0 - time.time()) < 60, record)
    # The switch of another process sees it too.
    done = subprocess.run([h.program, "--vemra-signin-state"], env=h.env(signin_env_keep(h)),
                          stdout=subprocess.PIPE, timeout=20)
    check(done.stdout.decode() == "shared sign-in: signed in\n", done.stdout)
    entry_clear()
    no_secret_in_output(app, SECRETS)


FAILURES = [
    # (name, ticket route, session route, word)
    ("ticket 401", {"status": 401}, None, "refused"),
    ("ticket 403", {"status": 403}, None, "refused"),
    ("ticket 500", {"status": 500}, None, "unavailable"),
    ("ticket html", {"body": "<html></html>"}, None, "bad-reply"),
    ("ticket short", {"json": {"ticket": "short"}}, None, "bad-reply"),
    ("session 401", None, {"status": 401}, "refused"),
    ("session 502", None, {"status": 502}, "unavailable"),
    ("session no user", None, {"json": {"token": "", "refreshToken": REFRESH}}, "bad-reply"),
    ("session bad user", None, {"json": {"user": {"id": "a@b"}, "token": "",
                                         "refreshToken": REFRESH}}, "no-vault"),
]


@scenario
def every_network_failure_has_its_word(h):
    for _, ticket, session, _ in FAILURES:
        h.mock.route("/api/sso/ticket", method="POST", times=1,
                     **(ticket or {"json": {"ticket": TICKET}}))
        if ticket is None:
            h.mock.route("/api/sso/client-session", method="POST", times=1, **session)
    # The share calls reach only the client-session call.
    h.mock.route("/api/sso/client-session", method="POST", times=1, status=403)
    h.mock.route("/api/sso/client-session", method="POST", times=1, body="not json")
    calls = [[name, "vemra_signin_mint", {"access": ACCESS}] for name, _, _, _ in FAILURES]
    calls += [["share 403", "vemra_signin_share", {"ticket": TICKET}],
              ["share bad", "vemra_signin_share", {"ticket": TICKET}]]
    h.mock.page(PANEL_PATH, calls_page("panel", calls))
    app = h.start(env=signin_env(h))
    r = h.mock.wait_report(kind="panel", timeout=60)
    for name, _, _, word in FAILURES:
        check(r[name] == {"error": word}, name, r)
    check(r["share 403"] == {"error": "refused"}, r)
    check(r["share bad"] == {"error": "bad-reply"}, r)
    check(entry_lookup() is None, "nothing stored")
    words = ["[vemra-signin] mint: " + word for _, _, _, word in FAILURES]
    words += ["[vemra-signin] adopt: refused", "[vemra-signin] adopt: bad-reply"]
    check(signin_lines(app)[1:] == words, signin_lines(app))
    check(not os.path.exists(lock_path(h)), "lock left behind")
    no_secret_in_output(app, SECRETS)


OWN_PAGE_CALLS = [
    ["mint", "vemra_signin_mint", {"access": ACCESS}],
    ["share", "vemra_signin_share", {"ticket": TICKET}],
    ["here", "vemra_signin_forget_here", {}],
    ["state", "vemra_signin_state", {}],
    ["forget", "vemra_signin_forget", {}],
]


@scenario
def another_page_gets_no_but_may_forget(h):
    route_signin(h)
    h.mock.page(PANEL_PATH, "<script>location.href = %r;</script>" % (OTHER + "/elsewhere"),
                times=1)
    h.mock.page(PANEL_PATH, cookie_page("panel again"))
    h.mock.page("/elsewhere", beacon_calls_page("other", OWN_PAGE_CALLS), host="other.vemra.test")
    app = h.start(env=signin_env(h))
    r = h.mock.wait_report(kind="other", timeout=30)
    for name in ("mint", "share", "here", "state"):
        check(r[name] == {"error": "no"}, name, r)
    check(r["forget"] == {"ok": False}, r)
    check(not any(q["path"].startswith("/api/sso/") for q in h.mock.requests()), "a sign-in call")
    wait_line(app, "[vemra-signin] forget: no record")
    check(HERE_LINE not in signin_lines(app), signin_lines(app))
    # The forget's marker resets the main window at the next check.
    check(h.mock.wait_report(kind="panel again", timeout=30)["href"] == PANEL)


def store_record():
    entry_store(json.dumps({"v": 1, "user_id": USER, "refresh_token": REFRESH, "updated_at": 5},
                           separators=(",", ":")))


@scenario
def a_granted_child_window_gets_no_but_may_forget(h):
    route_signin(h)
    h.mock.route("/api/auth/logout", method="POST", json={})
    h.mock.page("/app/inbox/thread/7", beacon_calls_page("main", [
        ["open", "vemra_open_window", {"url": APP + "/child", "label": "private-1"}],
    ]), times=1)
    h.mock.page("/app/inbox/thread/7", cookie_page("main again"))
    h.mock.page("/child", calls_page("child", OWN_PAGE_CALLS + [
        ["forget_again", "vemra_signin_forget", {}],
    ]))
    env = signin_env(h)
    store_record()
    app = h.start([DEEP], env=env)
    check(h.mock.wait_report(kind="main", timeout=30)["open"] == {"ok": None})
    r = h.mock.wait_report(kind="child", timeout=30)
    for name in ("mint", "share", "here", "state"):
        check(r[name] == {"error": "no"}, name, r)
    check(r["forget"] == {"ok": True} and r["forget_again"] == {"ok": False}, r)
    check(entry_lookup() is None, "the entry is gone")
    logouts = [q for q in h.mock.requests() if q["path"] == "/api/auth/logout"]
    check(len(logouts) == 1, logouts)
    check(not any(q["path"].startswith("/api/sso/") for q in h.mock.requests()), "a sign-in call")
    # A plain forget leaves the reset to the sign-out check: the main window
    # gets its Start address at the next check.
    again = h.mock.wait_report(kind="main again", timeout=30)
    check(again["href"] == DEEP, again)
    # Each forget writes a marker, so the check may reset the main window
    # between the two (its line then comes between theirs).
    forgets = [line for line in signin_lines(app)[1:] if line != RESET_LINE]
    check(forgets[:2] == ["[vemra-signin] forget: record removed",
                          "[vemra-signin] forget: no record"], signin_lines(app))
    wait_line(app, RESET_LINE)
    check(HERE_LINE not in signin_lines(app))
    no_secret_in_output(app, SECRETS)


@scenario
def switched_off_the_commands_do_no_work(h):
    route_signin(h)
    h.mock.page(PANEL_PATH, beacon_calls_page("panel", OWN_PAGE_CALLS), times=1)
    h.mock.page(PANEL_PATH, cookie_page("panel again"))
    env = signin_env(h, VEMRA_SHARED_SIGNIN=" 0\n")
    app = h.start(env=env)
    r = h.mock.wait_report(kind="panel", timeout=30)
    check(r["mint"] == {"ok": False} and r["share"] == {"ok": False}, r)
    check(r["here"] == {"ok": False} and r["forget"] == {"ok": False}, r)
    check(r["state"] == {"ok": {"signed_in": False}}, r)
    # Forget-here still resets its window: the Panel address, not the deep link.
    again = h.mock.wait_report(kind="panel again", timeout=30)
    check(again["href"] == PANEL, again)
    check(signin_lines(app) == ["[vemra-signin] start: off", HERE_LINE], signin_lines(app))
    check(not any(q["path"].startswith("/api/") for q in h.mock.requests()), "a sign-in call")
    # Set up long before the page ran: switched off, no watcher was started.
    check(watcher_threads(app.pid) == 0, "a watcher thread while switched off")


@scenario
def another_process_holding_the_lock_makes_them_busy(h):
    route_signin(h)
    h.mock.page(PANEL_PATH, OUTCOME_JS + """<title>panel</title><script>
(async function () {
  await gate("held");
  var t0 = Date.now();
  var busy = await Promise.all([outcome("vemra_signin_mint", {access: %s}),
                                outcome("vemra_signin_share", {ticket: %s}),
                                outcome("vemra_signin_forget", {})]);
  var waited = Date.now() - t0;
  await gate("free");
  report({kind: "panel", busy: busy, waited: waited,
          after: await outcome("vemra_signin_mint", {access: %s})});
})();
</script>""" % (json.dumps(ACCESS), json.dumps(TICKET), json.dumps(ACCESS)))
    app = h.start(env=signin_env(h))
    wait_line(app, "[vemra-signin] start: own sign-in (no-record)", timeout=30)
    # Another process takes the lock and keeps it until all three have
    # given up (it lets go when told, or when the test ends).
    os.makedirs(os.path.dirname(lock_path(h)), exist_ok=True)
    holder = subprocess.Popen(["python3", "-c", """
import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
os.write(fd, b"%d\\n" % os.getpid()); os.close(fd)
print("held", flush=True)
sys.stdin.readline()
os.unlink(sys.argv[1])
""", lock_path(h)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    check(holder.stdout.readline().strip() == b"held")
    h.mock.open_gate("held")
    for word in ("mint", "adopt", "forget"):
        wait_line(app, "[vemra-signin] %s: busy" % word)
    holder.communicate(b"go\n", timeout=10)
    check(holder.returncode == 0 and not os.path.exists(lock_path(h)), holder.returncode)
    h.mock.open_gate("free")
    r = h.mock.wait_report(kind="panel", timeout=30)
    check(r["busy"] == [{"error": "busy"}] * 3, r)
    check(r["waited"] >= 3000, r)
    check(r["after"] == {"ok": True}, r)
    requests = [q["path"] for q in h.mock.requests() if q["path"].startswith("/api/")]
    check(requests == ["/api/sso/ticket", "/api/sso/client-session"], requests)
    check(sorted(signin_lines(app)[1:4]) == ["[vemra-signin] adopt: busy",
                                             "[vemra-signin] forget: busy",
                                             "[vemra-signin] mint: busy"], signin_lines(app))
    entry_clear()


@scenario
def two_mints_at_once_take_turns(h):
    route_signin(h, ticket={"json": {"ticket": TICKET}, "delay_ms": 700})
    h.mock.page(PANEL_PATH, """<title>panel</title><script>
function mint() {
  return window.__SHELL__.invoke("vemra_signin_mint", {access: %s}).then(
    function (v) { return {ok: v}; }, function (e) { return {error: String(e)}; });
}
Promise.all([mint(), mint()]).then(function (both) { report({kind: "panel", both: both}); });
</script>""" % json.dumps(ACCESS))
    app = h.start(env=signin_env(h))
    r = h.mock.wait_report(kind="panel", timeout=30)
    check(r["both"] == [{"ok": True}, {"ok": True}], r)
    order = [q["path"] for q in h.mock.requests() if q["path"].startswith("/api/")]
    check(order == ["/api/sso/ticket", "/api/sso/client-session"] * 2, order)
    check(signin_lines(app).count("[vemra-signin] mint: shared record written") == 2)
    entry_clear()


def cookies_of(request):
    return request["headers"].get("cookie", "")


@scenario
def a_sign_out_elsewhere_resets_the_window_to_its_deep_link(h):
    h.mock.page("/app/inbox/thread/7", cookie_page("first"), times=1)
    h.mock.page("/app/inbox/thread/7", cookie_page("after"))
    app = h.start([DEEP], env=signin_env(h))
    first = h.mock.wait_report(kind="first", timeout=30)
    check(first["href"] == DEEP, first)
    app.wait_window()

    # The marker is written before the other process ends; the watcher finds
    # it at its next check, at most one pause (and a check) later.
    sign_out_in_another_process(h)
    signed_out_at = time.monotonic()
    reacted = wait_reset(app, 1) - signed_out_at
    after = h.mock.wait_report(kind="after", timeout=30)
    check(after["href"] == DEEP, after)
    check(after["cookie"] == "", after)
    loads = [q for q in h.mock.requests() if q["path"] == "/app/inbox/thread/7"]
    check(len(loads) == 2, loads)
    check(cookies_of(loads[-1]) == "", loads[-1])
    check(reacted < 1.5 + 1.0, "reacted after %.2f s" % reacted)
    check(not any(q["path"].startswith("/api/sso/session") for q in h.mock.requests()))


def write_marker(h, value):
    path = marker_path(h)
    with open(path + ".new", "w") as f:
        f.write("%d\n" % value)
    os.replace(path + ".new", path)


def refocus(app):
    """Takes the focus from the window and gives it back."""
    wid = app.wait_window()
    subprocess.run(["xdotool", "windowminimize", "--sync", wid], timeout=10)
    subprocess.run(["xdotool", "windowactivate", "--sync", wid], timeout=10)


# Reports every focus the page gets.
FOCUS_REPORTS = """<script>
window.addEventListener("focus", function () { report({kind: "focus"}); });
</script>"""


def focus_reports(h):
    return sum(1 for r in h.mock.reports() if r.get("kind") == "focus")


def refocus_seen(h, app):
    """Refocuses the window until its page reports a new focus. The window's
    own focus hook has run by then: the page gets the focus after it."""
    seen = focus_reports(h)

    def focused():
        refocus(app)
        return focus_reports(h) > seen
    wait_until(focused, timeout=30, interval=0.2, what="a focus the page sees")


@scenario
def a_focus_gain_checks_at_once(h):
    h.mock.page(PANEL_PATH, cookie_page("panel") + FOCUS_REPORTS)
    app = h.start(env=signin_env(h))
    h.mock.wait_report(kind="panel", timeout=30)
    app.wait_window()
    # A sign-out elsewhere, found by the watcher: its line marks the moment of
    # a watcher check, and the next one is at least 1.5 s later. A second one,
    # with the focus raised at once, found well before that, was found by the
    # focus hook. A round that a busy machine made too slow for that shows
    # nothing, and another one follows.
    write_marker(h, int(time.time() * 1000))
    for _ in range(5):
        watched = wait_reset(app, signin_lines(app).count(RESET_LINE) + 1)
        resets = signin_lines(app).count(RESET_LINE)
        write_marker(h, marker(h) + 1000)
        refocus_seen(h, app)
        found = wait_reset(app, resets + 1) - watched
        if found < 1.2:
            break
        write_marker(h, marker(h) + 1000)
    check(found < 1.2, "found %.2f s after the watcher's check" % found)
    # A focus gain with nothing new does nothing.
    resets = signin_lines(app).count(RESET_LINE)
    refocus_seen(h, app)
    check(signin_lines(app).count(RESET_LINE) == resets, signin_lines(app))


@scenario
def after_forget_here_the_check_does_not_react(h):
    route_signin(h)
    h.mock.page("/app/inbox/thread/7", beacon_calls_page("deep", [
        ["mint", "vemra_signin_mint", {"access": ACCESS}],
        ["here", "vemra_signin_forget_here", {}],
    ]))
    h.mock.page(PANEL_PATH, cookie_page("panel") + FOCUS_REPORTS)
    app = h.start([DEEP], env=signin_env(h))
    r = h.mock.wait_report(kind="deep", timeout=30)
    check(r["mint"] == {"ok": True} and r["here"] == {"ok": True}, r)
    # Forget-here loads the Panel address, not the Start address.
    panel = h.mock.wait_report(kind="panel", timeout=10)
    check(panel["href"] == PANEL and panel["cookie"] == "", panel)
    check(entry_lookup() is None)
    wait_line(app, HERE_LINE)
    check(signin_lines(app).index("[vemra-signin] forget: record removed")
          < signin_lines(app).index(HERE_LINE), signin_lines(app))
    # A focus gain checks before the page sees the focus: that check finds
    # nothing new, since forget-here took its marker over. A newer marker
    # then makes one reset, the only one.
    refocus_seen(h, app)
    write_marker(h, marker(h) + 1000)
    refocus_seen(h, app)
    wait_line(app, RESET_LINE)
    check(signin_lines(app).count(RESET_LINE) == 1, signin_lines(app))


def watcher_threads(pid):
    names = []
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names.count("vemra-watch")


@scenario
def closing_the_main_window_ends_the_watcher(h):
    h.mock.page(PANEL_PATH, calls_page("panel", [
        ["open", "vemra_open_window", {"url": APP + "/child", "label": "private-1",
                                       "title": "child"}],
    ]))
    h.mock.page("/child", "<title>child</title>")
    app = h.start(env=signin_env(h))
    check(h.mock.wait_report(kind="panel", timeout=30)["open"] == {"ok": None})
    wait_until(lambda: watcher_threads(app.pid) == 1, timeout=10, what="the watcher thread")
    main = app.wait_window("Inbox")
    app.close_window(main)
    # The child keeps the program running; the watcher ends after its next check.
    wait_until(lambda: watcher_threads(app.pid) == 0, timeout=30, what="the watcher to end")
    check(app.proc.poll() is None, "the program ended with its child window open")


@scenario
def the_watcher_never_holds_the_program_up(h):
    h.mock.page(PANEL_PATH, cookie_page("panel"))
    app = h.start(env=signin_env(h))
    h.mock.wait_report(kind="panel", timeout=30)
    wait_until(lambda: watcher_threads(app.pid) == 1, timeout=10, what="the watcher thread")
    app.close_window()
    check(app.wait_exit(timeout=10) == 0)


if __name__ == "__main__":
    run()
