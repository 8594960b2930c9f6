"""Time from a sign-out elsewhere to this program's reset, and from a focus
gain to the reset.

Runs inside the test sandbox (X display, mock platform, Secret Service):

    bash tests/support/sandbox.sh env PYTHONPATH=tests/e2e:bench \\
      python3 bench/signin_reset.py --build-dir BUILD --program BUILD/bin/vemra-inbox

One program runs with the shared sign-in on and a Sign-in directory of its
own, on a deep link of the panel. Each run:
  1. waits a random part of the watcher's period, so that sign-outs fall on
     every phase of it;
  2. signs out in a second process ("--vemra-signout") and takes the time the
     marker holds as the moment of the sign-out; the reset is the moment the
     mock platform sees the window's reload of its Start address. That is the
     watcher's path: its goal is 1.5 s plus one check;
  3. right after that reset, while the watcher's next check is still more
     than a second away, writes a newer marker, takes the focus from the
     window and gives it back, and times the reload from the focus request.
     That is the focus hook's path: its goal is 50 ms.
Prints the p50 and p99 of both, in milliseconds, and one JSON line.
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time

import results
from bench_common import APP, harness, program_env

DEEP_PATH = "/app/inbox/thread/7"
DEEP = APP + DEEP_PATH + "?x=1"
PAGE = "<title>bench</title><script>document.cookie = 'sid=1; path=/; secure';</script>"
WATCH_PERIOD = 1.5
GOAL_ELSEWHERE_MS = 1500 + 100  # the period plus one check (a generous check)
GOAL_FOCUS_MS = 50


def percentile(values, p):
    ordered = sorted(values)
    k = (len(ordered) - 1) * p / 100.0
    lo, hi = int(k), min(int(k) + 1, len(ordered) - 1)
    return ordered[lo] + (ordered[hi] - ordered[lo]) * (k - lo)


def reloads(h):
    return [q["time"] for q in h.mock.requests() if q["path"] == DEEP_PATH]


def wait_reload(h, count, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        times = reloads(h)
        if len(times) >= count:
            return times[count - 1]
        if time.monotonic() > deadline:
            sys.exit("no reset within %.0f s" % timeout)
        time.sleep(0.005)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--results", help="file the result rows are appended to")
    options = parser.parse_args()
    if options.runs < 20:
        sys.exit("at least 20 runs")

    h = harness(options, "bench", "signin-reset")
    signin_dir = os.path.join(h.home, "signin")
    env = program_env(VEMRA_SHARED_SIGNIN="1", VEMRA_SIGNIN_DIR=signin_dir)
    marker_path = os.path.join(signin_dir, "signed-out-at")
    elsewhere, focus = [], []
    try:
        h.mock.page(DEEP_PATH, PAGE)
        app = h.start([DEEP], env=env)
        wait_reload(h, 1, timeout=30)
        wid = app.wait_window()
        for run in range(options.runs):
            time.sleep(random.uniform(0, WATCH_PERIOD))
            count = len(reloads(h))
            done = subprocess.run([options.program, "--vemra-signout"], env=h.env(env),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=20)
            if done.returncode != 0:
                sys.exit("sign-out failed: %s" % done.stderr.decode())
            with open(marker_path) as f:
                signed_out = int(f.read().strip()) / 1000.0
            reset = wait_reload(h, count + 1)
            elsewhere.append((reset - signed_out) * 1000.0)

            # The watcher has just checked; its next check is WATCH_PERIOD away.
            subprocess.run(["xdotool", "windowminimize", "--sync", wid], stderr=subprocess.DEVNULL,
                           timeout=10)
            with open(marker_path + ".new", "w") as f:
                f.write("%d\n" % (int(time.time() * 1000) + 1))
            os.replace(marker_path + ".new", marker_path)
            asked = time.time()
            subprocess.run(["xdotool", "windowactivate", "--sync", wid], stderr=subprocess.DEVNULL,
                           timeout=10)
            reset = wait_reload(h, count + 2)
            focus.append((reset - asked) * 1000.0)
            print("run %d: elsewhere %.0f ms, focus %.1f ms" % (run + 1, elsewhere[-1], focus[-1]),
                  flush=True)
    finally:
        h.close()

    result = {
        "runs": options.runs,
        "elsewhere_ms": {"p50": percentile(elsewhere, 50), "p99": percentile(elsewhere, 99),
                         "mean": statistics.mean(elsewhere), "goal_p99": GOAL_ELSEWHERE_MS},
        "focus_ms": {"p50": percentile(focus, 50), "p99": percentile(focus, 99),
                     "mean": statistics.mean(focus), "goal": GOAL_FOCUS_MS},
    }
    print("sign-out elsewhere to reset: p50 %.0f ms, p99 %.0f ms (goal: p99 within %d ms)"
          % (result["elsewhere_ms"]["p50"], result["elsewhere_ms"]["p99"], GOAL_ELSEWHERE_MS))
    print("focus gain to reset: p50 %.1f ms, p99 %.1f ms (goal: within %d ms)"
          % (result["focus_ms"]["p50"], result["focus_ms"]["p99"], GOAL_FOCUS_MS))
    print(json.dumps(result))
    results.append(options.results, "sign-out elsewhere to reset, p99",
                   result["elsewhere_ms"]["p99"], None, "ms", None, None,
                   "<= %d ms" % GOAL_ELSEWHERE_MS, result["elsewhere_ms"]["p99"] <= GOAL_ELSEWHERE_MS)
    results.append(options.results, "focus gain to reset, p99", result["focus_ms"]["p99"], None,
                   "ms", None, None, "<= %d ms" % GOAL_FOCUS_MS,
                   result["focus_ms"]["p99"] <= GOAL_FOCUS_MS)


if __name__ == "__main__":
    main()
