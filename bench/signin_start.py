"""Start-up with the shared sign-in: what it adds beyond its two platform calls.

Runs inside the test sandbox (X display, mock platform, Secret Service). Each
turn starts the real program twice, with the same stored record: once with
the shared sign-in off and once on. A start's time runs from just before the
program is started to the arrival of its set-up step's sign-in line ("start:
off", or the hand-off's line) on its standard error, which the set-up step
writes before it builds the window
either way, so the web engine's own start does not blur the figure. The two
platform calls' own time (refresh and ticket, each on a new connection, as
the program makes them) is measured with curl, which uses the same libcurl,
against the same mock. Prints the medians and

    added = start(on) - start(off) - calls

per turn (the three measured one after the other, so that a change in the
machine's load falls on all of them), and the median of those, with its goal:
at most 20 ms. Run by bench/run.
"""
import argparse
import json
import statistics
import subprocess
import time

import results
from bench_common import APP, PANEL_PATH, harness, program_env

SERVICE = "io.vemra.test.signin"
RECORD = json.dumps({"v": 1, "user_id": "bench-user", "refresh_token": "bench-refresh-0123456789",
                     "updated_at": 1700000000000}, separators=(",", ":"))
REPLY = {"token": "bench-access-0123456789", "refreshToken": "bench-refresh-0123456789"}
TICKET = {"ticket": "bench-ticket-0123456789"}


def store_record():
    subprocess.run(["secret-tool", "store", "--label=bench", "service", SERVICE,
                    "account", "shared"], input=RECORD.encode(), check=True, timeout=10)


def clear_record():
    subprocess.run(["secret-tool", "clear", "service", SERVICE, "account", "shared"],
                   stderr=subprocess.DEVNULL, timeout=10)


def line_arrived(app, line, timeout=30.0):
    """When (time.monotonic()) the line first arrived on the program's
    standard error."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for arrived, text in app.stderr_timed():
            if text == line:
                return arrived
        time.sleep(0.01)
    raise SystemExit("no line %r within %.0f s; stderr: %s" % (line, timeout, app.stderr()))


def start_time(options, turn, on):
    h = harness(options, "bench-signin", "%s-%d" % ("on" if on else "off", turn))
    try:
        store_record()
        h.mock.page(PANEL_PATH, "<title>bench</title>")
        h.mock.route("/api/auth/refresh", method="POST", json=REPLY, times=1)
        h.mock.route("/api/sso/ticket", method="POST", json=TICKET, times=1)
        h.mock.route("/api/sso/session", method="GET", status=302, body="",
                     headers={"Location": APP + PANEL_PATH})
        env = program_env(VEMRA_SHARED_SIGNIN="1" if on else "0",
                          VEMRA_SIGNIN_DIR=h.home + "/signin")
        line = ("[vemra-signin] start: shared session \u2192 ticket hand-off" if on
                else "[vemra-signin] start: off")
        started = time.monotonic()
        app = h.start(env=env)
        return (line_arrived(app, line) - started) * 1000.0
    finally:
        h.close()
        clear_record()


def calls_time(options):
    """Refresh and ticket, each on a new connection, in milliseconds."""
    h = harness(options, "bench-signin", "calls")
    try:
        h.mock.route("/api/auth/refresh", method="POST", json=REPLY)
        h.mock.route("/api/sso/ticket", method="POST", json=TICKET)
        total = 0.0
        for path, body, extra in (("/api/auth/refresh", '{"refreshToken":"x"}', []),
                                  ("/api/sso/ticket", '{"panel":"yelk-desktop"}',
                                   ["-H", "Authorization: Bearer " + REPLY["token"]])):
            done = subprocess.run(
                ["curl", "-s", "-o", "/dev/null", "-w", "%{time_total}", "-X", "POST",
                 "-H", "Content-Type: application/json", "-A", "VemraDesktop-Signin/0.1.0",
                 "--data", body] + extra + [APP + path],
                stdout=subprocess.PIPE, check=True, timeout=30)
            total += float(done.stdout.decode()) * 1000.0
        return total
    finally:
        h.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--turns", type=int, default=11, help="program starts of each kind")
    parser.add_argument("--results", help="file the result rows are appended to")
    options = parser.parse_args()

    off, on, calls = [], [], []
    start_time(options, -1, False)  # a first start fills the caches of both kinds
    for turn in range(options.turns):
        off.append(start_time(options, turn, False))
        on.append(start_time(options, turn, True))
        calls.append(calls_time(options))

    def line(name, values):
        print("%-28s median %7.1f ms  (%s)"
              % (name, statistics.median(values), ", ".join("%.1f" % v for v in values)))
    line("start, shared sign-in off", off)
    line("start, stored record", on)
    line("refresh + ticket (curl)", calls)
    added = [o - f - c for o, f, c in zip(on, off, calls)]
    line("added, per turn", added)
    print("sign-in beyond its two calls: %.1f ms (goal: at most 20 ms)" % statistics.median(added))
    results.append(options.results, "start-up sign-in beyond its calls", statistics.median(added),
                   None, "ms", None, None, "<= 20 ms", statistics.median(added) <= 20)


if __name__ == "__main__":
    main()
