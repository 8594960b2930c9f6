"""This program against a bare WebKitGTK window (bench/bare) on the same page.

Runs inside the test sandbox (X display, mock platform):

    bash tests/support/sandbox.sh env PYTHONPATH=tests/e2e:bench \\
      python3 bench/compare.py --build-dir BUILD --program BUILD/bin/vemra-inbox \\
        --bare BUILD/bench/bare

Both load the same panel page from the mock, which works with either: it
calls through `window.__SHELL__.invoke` where the program gave it that, else
through the bare window's script message handler. Each run starts one of the
two (they take turns, after one untimed start of each) and measures:
  - start to first paint: from the moment the process is started to the
    page's second animation frame (the first one is painted by then), on the
    same wall clock;
  - PSS at idle: the sum over the process and every process under it (the
    engine's), once the page has painted and the sum has settled;
  - the command round trip: batches of 200 sequential calls (the program's
    `tts_available`, the bare window's handler), the median batch.
Prints each side's medians and their ratios; --results appends the rows for
bench/table.py.
"""
import argparse
import statistics
import time

import results
from bench_common import APP, PANEL_PATH, harness, program_env
from harness import live_processes

BATCH = 200

PAGE = """<title>bench</title>
<script>
var shellApi = window.__SHELL__;
var call = shellApi
  ? function () { return shellApi.invoke("tts_available", {}); }
  : function () { return window.webkit.messageHandlers.call.postMessage({}); };
requestAnimationFrame(function () {
  requestAnimationFrame(function () {
    report({kind: "paint", at: performance.timeOrigin + performance.now()});
  });
});
(async function () {
  try {
    await gate("calls");
    var batches = [];
    for (var b = 0; b < %(batches)d + 1; b++) {
      var start = performance.now();
      for (var i = 0; i < %(batch)d; i++) await call();
      if (b > 0) batches.push(performance.now() - start);
    }
    report({kind: "calls", batches: batches});
  } catch (e) {
    report({kind: "calls", failed: String(e)});
  }
})();
</script>"""


def descendants(pid):
    """`pid` and every live process under it."""
    children = {}
    for child, parent, _ in live_processes():
        children.setdefault(parent, []).append(child)
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo += children.get(p, [])
    return found


def rollup(pid):
    """The sizes of /proc/PID/smaps_rollup by field ("Pss", "Pss_Anon", ...),
    in KiB, read in one pass."""
    sizes = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            field, _, value = line.partition(":")
            words = value.split()
            if len(words) == 2 and words[1] == "kB":
                sizes[field] = int(words[0])
    return sizes


def pss_kib(pid):
    """The summed PSS of `pid` and the processes under it, in KiB."""
    total = 0
    for p in descendants(pid):
        try:
            total += rollup(p).get("Pss", 0)
        except OSError:
            pass
    return total


def settled_pss(pid, timeout=15.0):
    """The PSS sum once two samples half a second apart differ by less than
    0.5 % (or the last one after `timeout`)."""
    deadline = time.monotonic() + timeout
    last = pss_kib(pid)
    while True:
        time.sleep(0.5)
        now = pss_kib(pid)
        if abs(now - last) < 0.005 * max(last, 1) or time.monotonic() > deadline:
            return now
        last = now


def one_run(options, side, tag):
    h = harness(options, "bench-compare", "%s-%s" % (side, tag))
    try:
        h.mock.page(PANEL_PATH, PAGE % {"batches": options.batches, "batch": BATCH})
        env = program_env()
        started = time.time()
        if side == "program":
            app = h.start(env=env)
        else:
            app = h.start([APP + PANEL_PATH], env=env, program=options.bare)
        paint = h.mock.wait_report(kind="paint", timeout=60)
        start_ms = paint["at"] - started * 1000.0
        pss = settled_pss(app.pid)
        h.mock.open_gate("calls")
        calls = h.mock.wait_report(kind="calls", timeout=300)
        if "failed" in calls:
            raise SystemExit("%s: the page's calls failed: %s" % (side, calls["failed"]))
        return start_ms, pss / 1024.0, statistics.median(calls["batches"])
    finally:
        h.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--runs", type=int, default=7, help="runs of each side")
    parser.add_argument("--batches", type=int, default=10, help="batches of 200 calls per run")
    parser.add_argument("--results", help="file the result rows are appended to")
    options = parser.parse_args()

    measured = {"program": [], "bare": []}
    for side in measured:
        one_run(options, side, "warm")  # fills the caches of both
    for run in range(options.runs):
        for side in measured:
            measured[side].append(one_run(options, side, str(run)))
            start_ms, pss, batch = measured[side][-1]
            print("run %d %-7s start %6.1f ms  PSS %6.1f MiB  %d calls %6.1f ms"
                  % (run + 1, side, start_ms, pss, BATCH, batch), flush=True)

    rows = [("start to first paint", "ms", 0, 1.0),
            ("PSS at idle, all processes", "MiB", 1, 1.05),
            ("round trip, 200 calls", "ms", 2, 1.1)]
    for name, unit, i, goal in rows:
        program = statistics.median(m[i] for m in measured["program"])
        bare = statistics.median(m[i] for m in measured["bare"])
        print("%-28s program %8.1f %-3s bare %8.1f %-3s ratio %.2f (goal: at most %.2f)"
              % (name, program, unit, bare, unit, program / bare, goal))
        results.append(options.results, name, program, bare, unit, "bare window",
                       program / bare, "<= %.2f" % goal, program / bare <= goal)


if __name__ == "__main__":
    main()
