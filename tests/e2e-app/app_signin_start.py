"""The shared sign-in at start-up and on the command line, with the real
program, the mock platform and the sandbox's Secret Service (read and written
with secret-tool, as the maker's other apps do)."""
import argparse
import json
import os
import subprocess
import threading
import time

from harness import check, run, scenario
from common import PANEL, PANEL_PATH, globals_page
from own_keyring import private_bus
from signin_entry import (DEEP_PATH, RESET_LINE, START, entry_clear, entry_lookup, entry_store,
                          lock_path, marker, marker_path, no_secret_in_output, signin_dir,
                          signin_env, wait_line)

_parser = argparse.ArgumentParser()
_parser.add_argument("--silent-secrets", help="the Secret Service that never answers")
_options = _parser.parse_known_args()[0]
SILENT_SECRETS = _options.silent_secrets

START_NEXT = "%2Fapp%2Finbox%2Fthread%2F42%3Ftab%3Dall"
USER = "user-7"
OLD_TOKEN = "old-refresh/token+0123456789="
NEW_TOKEN = "new-refresh.token_0123456789~"
ACCESS = "access.token-0123456789"
TICKET = "Ticket-0123456789abc"
RECORD = json.dumps({"v": 1, "user_id": USER, "refresh_token": OLD_TOKEN,
                     "updated_at": 1700000000000}, separators=(",", ":"))
SECRETS = (OLD_TOKEN, NEW_TOKEN, ACCESS, TICKET, RECORD)
STATE = "--vemra-signin-state"
SIGNOUT = "--vemra-signout"


# --- the program -------------------------------------------------------------
def no_bus_env(h):
    """No session bus at all: every credential-store call fails."""
    run_dir = os.path.join(h.home, "no-bus-run")
    os.makedirs(run_dir, mode=0o700, exist_ok=True)
    return {"DBUS_SESSION_BUS_ADDRESS": "", "XDG_RUNTIME_DIR": run_dir}


class SilentStore:
    """A D-Bus session of its own whose Secret Service never answers; the bus
    itself answers as usual."""

    def __init__(self):
        self.bus, self.address = private_bus()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.service = subprocess.Popen([SILENT_SECRETS], env=env, stdout=subprocess.PIPE,
                                        start_new_session=True)
        ready = self.service.stdout.readline().decode().strip()
        check(ready == "ready", "the silent Secret Service did not start:", ready)

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        for proc in (self.service, self.bus):
            proc.kill()
            proc.wait()


def hold_lock(h, seconds):
    """Another app holds the device lock for `seconds`."""
    os.makedirs(signin_dir(h), mode=0o700, exist_ok=True)
    with open(lock_path(h), "w") as f:
        f.write("4242\n")
    timer = threading.Timer(seconds, lambda: os.path.exists(lock_path(h)) and os.remove(lock_path(h)))
    timer.start()
    return timer


def api_requests(h):
    return [r for r in h.mock.requests() if r["path"].startswith("/api/")]


def refresh_route(h, status=200, token=NEW_TOKEN, **extra):
    h.mock.route("/api/auth/refresh", method="POST", status=status,
                 json={"token": ACCESS, "refreshToken": token}, times=1, **extra)


def ticket_route(h, status=200):
    h.mock.route("/api/sso/ticket", method="POST", status=status, json={"ticket": TICKET},
                 times=1)


# --- the start-up sign-in -----------------------------------------------------
@scenario
def stored_record_opens_the_window_through_the_hand_off(h):
    entry_clear()
    entry_store(RECORD)  # as another app of the maker stores it
    refresh_route(h)
    ticket_route(h)
    h.mock.route("/api/sso/session", method="GET", status=302, body="",
                 headers={"Location": START,
                          "Set-Cookie": "vemra_session=s-4711; Path=/; Secure"})
    h.mock.page(DEEP_PATH, globals_page("start"))
    app = h.start([START], env=signin_env(h))

    report = h.mock.wait_report(kind="start", timeout=20)
    check(report["href"] == START, report)
    check(report["panel"] == START, "the page global keeps the Start address", report)
    wait_line(app, "[vemra-signin] start: shared session \u2192 ticket hand-off", timeout=20)
    check(not os.path.exists(lock_path(h)), "the lock is released")

    calls = api_requests(h)
    check([r["path"] for r in calls] == ["/api/auth/refresh", "/api/sso/ticket",
                                         "/api/sso/session"], calls)
    check(json.loads(calls[0]["body"]) == {"refreshToken": OLD_TOKEN}, calls[0])
    check(calls[1]["headers"].get("authorization") == "Bearer " + ACCESS, calls[1]["headers"])
    check(calls[2]["query"] == "ticket=" + TICKET + "&next=" + START_NEXT, calls[2]["query"])
    pages = [r for r in h.mock.requests() if r["path"] == DEEP_PATH]
    check(pages and "vemra_session=s-4711" in pages[0]["headers"].get("cookie", ""),
          "the page starts with the session cookie", pages)

    # The renewed record, read the way the maker's other apps read it.
    stored = json.loads(entry_lookup())
    check(stored["v"] == 1 and stored["user_id"] == USER and stored["refresh_token"] == NEW_TOKEN,
          stored)
    check(list(stored) == ["v", "user_id", "refresh_token", "updated_at"], stored)
    check(stored["updated_at"] > 1700000000000, stored)
    no_secret_in_output(app, SECRETS)
    entry_clear()


# Reports what the page sees, its cookies included.
COOKIE_GLOBALS_PAGE = """
<title>panel</title>
<script>
report({kind: %s, href: location.href, panel: window.__VE_PANEL_URL, cookie: document.cookie});
</script>"""


@scenario
def a_sign_out_after_the_hand_off_loads_the_start_address(h):
    """The window opened on the Hand-off URL; a sign-out in another process
    resets it to the Start address (the deep link), without the session
    cookie and without a second hand-off."""
    entry_clear()
    entry_store(RECORD)
    refresh_route(h)
    ticket_route(h)
    h.mock.route("/api/sso/session", method="GET", status=302, body="",
                 headers={"Location": START,
                          "Set-Cookie": "vemra_session=s-4711; Path=/; Secure"})
    h.mock.route("/api/auth/logout", method="POST", json={})
    h.mock.page(DEEP_PATH, COOKIE_GLOBALS_PAGE % json.dumps("first"), times=1)
    h.mock.page(DEEP_PATH, COOKIE_GLOBALS_PAGE % json.dumps("after"))
    app = h.start([START], env=signin_env(h))
    first = h.mock.wait_report(kind="first", timeout=20)
    check(first["href"] == START and "vemra_session=s-4711" in first["cookie"], first)

    done = subprocess.run([h.program, SIGNOUT], env=h.env(signin_env(h)),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
    check(done.returncode == 0, done.returncode, done.stderr)
    wait_line(app, RESET_LINE, timeout=5)
    after = h.mock.wait_report(kind="after", timeout=10)
    check(after["href"] == START and after["panel"] == START, after)
    check(after["cookie"] == "", "the session cookie is gone", after)
    sessions = [r for r in h.mock.requests() if r["path"] == "/api/sso/session"]
    check(len(sessions) == 1, "one hand-off only", sessions)
    loads = [r for r in h.mock.requests() if r["path"] == DEEP_PATH]
    check(len(loads) == 2 and "cookie" not in loads[1]["headers"], loads)
    check(entry_lookup() is None, "the other process removed the record")
    no_secret_in_output(app, SECRETS)


# name, the entry before, the routes, the lock held, the word, the entry after,
# the platform calls
FAILURES = [
    ("no_record", None, [], False, "no-record", "absent", []),
    ("lock_held_4_s", RECORD, [], True, "busy", "unchanged", []),
    ("refresh_401", RECORD, [("refresh", {"status": 401})], False, "refused", "absent",
     ["/api/auth/refresh"]),
    ("refresh_500", RECORD, [("refresh", {"status": 500})], False, "offline", "unchanged",
     ["/api/auth/refresh"]),
    ("platform_gone", RECORD, [("refresh", {"drop": True})], False, "offline", "unchanged",
     ["/api/auth/refresh"]),
    ("refresh_token_of_15", RECORD, [("refresh", {"token": "abcdefghij01234"})], False,
     "no-vault", "unchanged", ["/api/auth/refresh"]),
    ("ticket_403", RECORD, [("refresh", {}), ("ticket", {"status": 403})], False, "refused",
     "absent", ["/api/auth/refresh", "/api/sso/ticket"]),
    ("ticket_503", RECORD, [("refresh", {}), ("ticket", {"status": 503})], False, "offline",
     "renewed", ["/api/auth/refresh", "/api/sso/ticket"]),
]


def failure_scenario(name, before, routes, locked, word, after, paths):
    def fn(h):
        entry_clear()
        if before is not None:
            entry_store(before)
        for which, fields in routes:
            (refresh_route if which == "refresh" else ticket_route)(h, **fields)
        h.mock.page(DEEP_PATH, globals_page("start"))
        timer = hold_lock(h, 4.0) if locked else None
        try:
            app = h.start([START], env=signin_env(h))
            wait_line(app, "[vemra-signin] start: own sign-in (%s)" % word, timeout=20)
            if not locked:
                check(not os.path.exists(lock_path(h)), "the lock is released")
            report = h.mock.wait_report(kind="start", timeout=20)
            check(report["href"] == START and report["panel"] == START, report)
        finally:
            if timer:
                timer.cancel()
        check([r["path"] for r in api_requests(h)] == paths, api_requests(h))
        stored = entry_lookup()
        if after == "absent":
            check(stored is None, "the entry is deleted", stored)
        elif after == "unchanged":
            check(stored == before, "the entry is unchanged", stored)
        else:
            record = json.loads(stored)
            check(record["user_id"] == USER and record["refresh_token"] == NEW_TOKEN, record)
        lines = [line for line in app.stderr() if line.startswith("[vemra-signin] start:")]
        check(len(lines) == 1, "one line", lines)
        no_secret_in_output(app, SECRETS)
        entry_clear()
    fn.__name__ = "start_fails_" + name
    return scenario(fn)


for _row in FAILURES:
    failure_scenario(*_row)


@scenario
def store_that_does_not_answer_delays_the_window_by_its_bound_only(h):
    """Each store call ends within 5 s: the window opens on the Start address,
    and the state switch answers "signed out"."""
    store = SilentStore()
    try:
        h.mock.page(DEEP_PATH, globals_page("start"))
        env = signin_env(h, **store.env())
        started = time.monotonic()
        app = h.start([START], env=env)
        wait_line(app, "[vemra-signin] start: own sign-in (no-vault)", timeout=20)
        report = h.mock.wait_report(kind="start", timeout=20)
        took = time.monotonic() - started
        check(report["href"] == START, report)
        check(4 < took < 12, "the window opens once the store's bound has passed", took)
        check(api_requests(h) == [], api_requests(h))
        app.stop()

        started = time.monotonic()
        state = h.start([STATE], env=env)
        check(state.wait_exit(15) == 0, "exit code")
        check(state.stdout() == ["shared sign-in: signed out"], state.stdout())
        check(time.monotonic() - started < 10, "the state switch waits only the bound")
    finally:
        store.close()


# --- the command-line switches ------------------------------------------------

# name, arguments, the entry before, lock held, no bus, shared sign-in off,
# exit code, stdout, stderr, the entry after, logout sent
SWITCHES = [
    ("state_signed_in", [STATE], RECORD, False, False, False,
     0, ["shared sign-in: signed in"], [], "unchanged", False),
    ("state_no_record", [STATE], None, False, False, False,
     0, ["shared sign-in: signed out"], [], "absent", False),
    ("state_damaged_record", [STATE], '{"v":2}', False, False, False,
     0, ["shared sign-in: signed out"], [], "unchanged", False),
    ("state_store_fails", [STATE], RECORD, False, True, False,
     0, ["shared sign-in: signed out"], [], "unchanged", False),
    ("state_lock_held_switch_off_not_first", ["https://app.vemra.test/x", STATE], RECORD, True,
     False, True, 0, ["shared sign-in: signed in"], [], "unchanged", False),
    ("sign_out_record", [SIGNOUT], RECORD, False, False, False,
     0, ["shared sign-in: signed out (record removed)"], [], "absent", True),
    ("sign_out_switch_off", [SIGNOUT], RECORD, False, False, True,
     0, ["shared sign-in: signed out (record removed)"], [], "absent", True),
    ("sign_out_no_record", [SIGNOUT], None, False, False, False,
     0, ["shared sign-in: signed out (no record)"], [], "absent", False),
    ("sign_out_lock_held", [SIGNOUT], RECORD, True, False, False,
     2, [], ["shared sign-in: sign-out failed (busy)"], "unchanged", False),
    ("sign_out_store_fails", [SIGNOUT], RECORD, False, True, False,
     2, [], ["shared sign-in: sign-out failed (no-vault)"], "unchanged", False),
    ("both_state_first", [STATE, SIGNOUT], RECORD, False, False, False,
     0, ["shared sign-in: signed in"], [], "unchanged", False),
    ("both_sign_out_first", [SIGNOUT, STATE], RECORD, False, False, False,
     0, ["shared sign-in: signed in"], [], "unchanged", False),
]


@scenario
def switches_print_their_line_and_exit(h):
    for (name, args, before, locked, no_bus, off, code, out, err, after,
         logout) in SWITCHES:
        h.mock.reset()
        h.mock.route("/api/auth/logout", method="POST", json={})
        entry_clear()
        if before is not None:
            entry_store(before)
        env = signin_env(h, on=not off)
        if no_bus:
            env.update(no_bus_env(h))
        timer = hold_lock(h, 8.0) if locked else None
        # The rows share the Sign-in folder: a sign-out advances the marker.
        old_marker = marker(h)
        try:
            started = time.monotonic()
            app = h.start(args, env=env)
            rc = app.wait_exit(15)
            took = time.monotonic() - started
        finally:
            if timer:
                timer.cancel()
                os.path.exists(lock_path(h)) and os.remove(lock_path(h))
        check(rc == code, name, "exit code", rc)
        check(app.stdout() == out, name, app.stdout())
        check(app.stderr() == err, name, app.stderr())
        if locked and args[-1] == STATE:
            check(took < 2.5, name, "the state is read without waiting for the lock", took)
        stored = entry_lookup()
        if after == "absent":
            check(stored is None, name, "the entry is deleted", stored)
        else:
            check(stored == before, name, "the entry is unchanged", stored)
        sent = [r["path"] for r in api_requests(h)]
        check(sent == (["/api/auth/logout"] if logout else []), name, sent)
        if logout:
            check(json.loads(h.mock.requests()[0]["body"]) ==
                  {"everywhere": True, "refreshToken": OLD_TOKEN}, name)
            check((marker(h) or 0) > (old_marker or 0), name, "the sign-out marker is advanced",
                  old_marker, marker(h))
    entry_clear()


@scenario
def sign_out_switch_signs_out_when_the_logout_fails_or_stalls(h):
    """The platform drops the logout, or never sends its headers: the record is
    removed all the same and the marker advanced, within the client's
    time-outs, and the next sign-out gets the lock at once."""
    # name, the logout's route, at least, below (seconds)
    for name, fields, at_least, below in [("dropped", {"drop": True}, 0.0, 6.0),
                                          ("stalled", {"stall": True}, 7.5, 12.0)]:
        h.mock.reset()
        h.mock.route("/api/auth/logout", method="POST", json={}, **fields)
        entry_clear()
        entry_store(RECORD)
        os.makedirs(signin_dir(h), mode=0o700, exist_ok=True)
        with open(marker_path(h), "w") as f:
            f.write("77\n")
        started = time.monotonic()
        app = h.start([SIGNOUT], env=signin_env(h))
        rc = app.wait_exit(20)
        took = time.monotonic() - started
        check(rc == 0, name, "exit code", rc, app.stderr())
        check(app.stdout() == ["shared sign-in: signed out (record removed)"], name, app.stdout())
        check(app.stderr() == [], name, app.stderr())
        check(at_least <= took < below, name, "within the client's time-outs", took)
        check([r["path"] for r in api_requests(h)] == ["/api/auth/logout"], name, api_requests(h))
        check(entry_lookup() is None, name, "the entry is deleted")
        check((marker(h) or 0) > 77, name, "the marker is advanced", marker(h))
        check(not os.path.exists(lock_path(h)), name, "the lock is released")

        started = time.monotonic()
        again = h.start([SIGNOUT], env=signin_env(h))
        check(again.wait_exit(10) == 0, name, "the next sign-out")
        check(again.stdout() == ["shared sign-in: signed out (no record)"], name, again.stdout())
        check(time.monotonic() - started < 2.5, name,
              "the next sign-out does not wait for the lock")
    entry_clear()


@scenario
def almost_switches_open_the_window_on_the_panel(h):
    h.mock.page(PANEL_PATH, globals_page("panel"))
    for arg in ["--vemra-signout=1", "--VEMRA-SIGNIN-STATE", "-vemra-signout",
                "--vemra-signin-state "]:
        entry_clear()
        entry_store(RECORD)
        h.mock.reset()
        h.mock.page(PANEL_PATH, globals_page("panel"))
        app = h.start([arg], env=signin_env(h, on=False))
        report = h.mock.wait_report(kind="panel", timeout=20)
        check(report["href"] == PANEL and report["panel"] == PANEL, arg, report)
        check(entry_lookup() == RECORD, arg, "nothing is signed out")
        check(app.proc.poll() is None, arg, "the program runs on")
        app.stop()
    entry_clear()


if __name__ == "__main__":
    run()
