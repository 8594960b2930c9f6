"""The shared sign-in of the real program with a real gnome-keyring of the
scenario's own whose login collection is locked, or whose daemon has stopped
answering: a stored record is a store failure, never "no record". The window
opens on the Start address within the store's bound, every state answer says
signed out, no sign-out removes the record or advances the marker, and no new
record replaces it."""
import json
import os
import time

from harness import check, run, scenario, wait_until
from common import OUTCOME_JS
from own_keyring import OwnKeyring
from signin_entry import (DEEP_PATH, START, lock_path, marker, marker_path, no_secret_in_output,
                          signin_dir, signin_env, signin_lines)

REFRESH = "refresh/SECRET+0123456789="
NEW_REFRESH = "new-refresh/SECRET+0123456789="
RECORD = json.dumps({"v": 1, "user_id": "user-7", "refresh_token": REFRESH,
                     "updated_at": 1700000000000}, separators=(",", ":"))
OLD_MARKER = 77

# Reports its address, then asks for the state, for both sign-outs and for a
# new record from a ticket.
PAGE = """
<title>start</title>""" + OUTCOME_JS + """
<script>
(async function () {
  await report({kind: "start", href: location.href, panel: window.__VE_PANEL_URL});
  var out = {kind: "calls"};
  out.state = await outcome("vemra_signin_state", {});
  out.forget = await outcome("vemra_signin_forget", {});
  out.here = await outcome("vemra_signin_forget_here", {});
  out.share = await outcome("vemra_signin_share", {ticket: "ticket-0123456789"});
  report(out);
})();
</script>"""


def logouts(h):
    return [r for r in h.mock.requests() if r["path"] == "/api/auth/logout"]


def nothing_signed_out(h, what):
    check(logouts(h) == [], what, "no logout is sent", logouts(h))
    check(marker(h) == OLD_MARKER, what, "the marker is not advanced", marker(h))
    check(not os.path.exists(lock_path(h)), what, "the lock is released")


def keyring_fault(name, stopped):
    """The fault is the locked collection, or (stopped) the daemon stopped."""
    # Locked, the store answers at once; stopped, each call ends at its 5 s.
    bound = 15.0 if stopped else 10.0

    def fn(h):
        keyring = OwnKeyring()
        try:
            faulty(h, keyring)
        finally:
            keyring.close()

    def faulty(h, keyring):
        try:
            keyring.store(RECORD)
            os.makedirs(signin_dir(h), mode=0o700)
            with open(marker_path(h), "w") as f:
                f.write("%d\n" % OLD_MARKER)
            h.mock.route("/api/auth/logout", method="POST", json={})
            h.mock.route("/api/sso/client-session", method="POST",
                         json={"user": {"id": "user-9"}, "token": "session-SECRET",
                               "refreshToken": NEW_REFRESH})
            h.mock.page(DEEP_PATH, PAGE)
            env = signin_env(h, **keyring.env())
            if stopped:
                keyring.stop()
            else:
                keyring.lock()

            started = time.monotonic()
            app = h.start([START], env=env)
            first = h.mock.wait_report(kind="start", timeout=30)
            took = time.monotonic() - started
            check(first["href"] == START and first["panel"] == START, first)
            check(took < bound, "the window opens within the store's bound", took)
            if stopped:
                check(took > 4.5, "the start-up waited for the store's bound", took)
            check(signin_lines(app)[:1] == ["[vemra-signin] start: own sign-in (no-vault)"],
                  signin_lines(app))

            calls = h.mock.wait_report(kind="calls", timeout=45)
            check(calls["state"] == {"ok": {"signed_in": False}}, calls)
            check(calls["forget"] == {"error": "no-vault"}, calls)
            check(calls["here"] == {"error": "no-vault"}, calls)
            check(calls["share"] == {"error": "no-vault"}, "a record that cannot be stored", calls)
            wait_until(lambda: signin_lines(app).count("[vemra-signin] forget: no-vault") == 2,
                       10, what="the two sign-outs' lines")
            check("[vemra-signin] adopt: no-vault" in signin_lines(app), signin_lines(app))
            check(len(h.mock.reports()) == 2, "the window is not reset", h.mock.reports())
            check(app.proc.poll() is None, "the program runs on")
            nothing_signed_out(h, "the page's sign-outs:")
            app.stop()

            started = time.monotonic()
            state = h.start(["--vemra-signin-state"], env=env)
            check(state.wait_exit(20) == 0, "the state switch's exit code")
            check(state.stdout() == ["shared sign-in: signed out"], state.stdout())
            check(time.monotonic() - started < bound, "the state switch ends within the bound")

            started = time.monotonic()
            out = h.start(["--vemra-signout"], env=env)
            check(out.wait_exit(20) == 2, "the sign-out switch's exit code")
            check(out.stdout() == [], out.stdout())
            check(out.stderr() == ["shared sign-in: sign-out failed (no-vault)"], out.stderr())
            check(time.monotonic() - started < bound, "the sign-out switch ends within the bound")
            nothing_signed_out(h, "the sign-out switch:")
            for each in h.apps:
                no_secret_in_output(each, (REFRESH, NEW_REFRESH, "SECRET"))
        finally:
            keyring.cont()
        # The record is still stored.
        if stopped:
            check(keyring.lookup() == RECORD, "the record is kept")
        else:
            check(keyring.items() == (0, 1), "the record is kept, locked", keyring.items())
    fn.__name__ = name
    return scenario(fn)


keyring_fault("locked_collection_signs_nobody_in_and_nobody_out", stopped=False)
keyring_fault("stopped_keyring_signs_nobody_in_and_nobody_out", stopped=True)


if __name__ == "__main__":
    run()
