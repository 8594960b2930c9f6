"""Soak: many mixed calls and many child windows, then what is left behind.

Runs inside the test sandbox (X display, mock platform); bench/run --soak:

    bash tests/support/sandbox.sh env PYTHONPATH=tests/e2e:bench \\
      python3 bench/soak.py --build-dir BUILD --program BUILD/bin/vemra-inbox

One program on the panel page. After a warm-up (a thousand calls over some
seconds, one child window opened and closed), the page makes 100,000 mixed calls over about a
minute, a few at a time: answers, refusals, unknown commands, bad
arguments, event listens and unlistens, and small installer chunks. Every
call must be answered exactly once and with its own answer: a refusal names
the call's own command, and the chunks' answers (the bytes received so far)
are each multiple of the chunk size once. Then 50 child windows are opened
(vemra_open_window) and each closes itself (vemra_window_ctl "close"); the
next one opens once the window and its web process are gone. Compares the
PSS and the open file descriptors of the program's process (and of all its
processes) after all that with the same figures after the warm-up.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

from bench_common import APP, PANEL_PATH, harness, program_env
from compare import descendants, rollup, settled_pss
from harness import wait_until

CHILD_PATH = PANEL_PATH + "/soak-child"

PAGE = """<title>soak</title>
<script>
var api = window.__SHELL__;
var CHUNK = "AAAA";  // three bytes
function expectError(promise, check) {
  return promise.then(function (v) { return "answered " + JSON.stringify(v); },
                      function (e) { return check(String(e)) ? null : "wrong error " + e; });
}
function expectOk(promise, check) {
  return promise.then(function (v) { return check(v) ? null : "wrong answer " + JSON.stringify(v); },
                      function (e) { return "refused " + e; });
}
var received = [];
// The i-th call: its promise settles with null when the answer is the right
// one, else with a text.
function mixed(i) {
  switch (i %% 10) {
    case 0: case 1: case 2:
      return expectOk(api.invoke("tts_available", {}), function (v) { return typeof v === "boolean"; });
    case 3: {
      var name = "soak_missing_" + i;
      return expectError(api.invoke(name, {}), function (e) { return e.indexOf(" " + name + " ") >= 0; });
    }
    case 4:
      return expectError(api.invoke("vemra_window_ctl", {op: "nope" + i}),
                         function (e) { return e === "vemra_window_ctl: unknown op"; });
    case 5:
      return expectError(api.invoke("vemra_update_chunk", {data: i}),
                         function (e) { return e.indexOf("invalid args `data`") === 0; });
    case 6:
      return expectOk(api.invoke("vemra_app_ready", {}), function (v) { return v === null; });
    case 7:
      return api.listen("soak-" + i, function () {}).then(function (unlisten) {
        return unlisten().then(function () { return null; }, function (e) { return "unlisten " + e; });
      }, function (e) { return "listen " + e; });
    default:
      return expectOk(api.invoke("vemra_update_chunk", {data: CHUNK}), function (v) {
        received.push(v);
        return typeof v === "number";
      });
  }
}
// Runs calls `from` .. `to` - 1, `inFlight` at a time, paced to `perSecond`;
// gives the number of calls answered and the first wrong answers.
async function calls(from, to, inFlight, perSecond) {
  var answers = new Uint8Array(to - from);
  var wrong = [];
  var next = from;
  var start = performance.now();
  async function worker() {
    while (next < to) {
      var i = next++;
      var due = start + (i - from) * 1000 / perSecond;
      var now = performance.now();
      if (due > now + 20) await new Promise(function (d) { setTimeout(d, due - now); });
      var outcome = await mixed(i);
      answers[i - from]++;
      if (outcome !== null && wrong.length < 20) wrong.push(i + ": " + outcome);
    }
  }
  var workers = [];
  for (var w = 0; w < inFlight; w++) workers.push(worker());
  await Promise.all(workers);
  var once = 0, twice = 0;
  for (var k = 0; k < answers.length; k++) {
    if (answers[k] === 1) once++;
    else if (answers[k] > 1) twice++;
  }
  return {once: once, more: twice, wrong: wrong, seconds: (performance.now() - start) / 1000};
}
function chunksAnsweredOnce() {
  // Each chunk adds three bytes: the answers are 3, 6, ... each once.
  var seen = received.slice().sort(function (a, b) { return a - b; });
  for (var k = 0; k < seen.length; k++)
    if (seen[k] !== 3 * (k + 1)) return false;
  return true;
}
async function openChild(n) {
  try {
    await api.invoke("vemra_open_window", {url: "%(child)s?n=" + n, label: "private-soak" + n});
    return null;
  } catch (e) {
    return String(e);
  }
}
(async function () {
  try {
    var begun = await api.invoke("vemra_update_begin", {filename: "soak.deb", total: 0});
    report({kind: "ready", path: begun});
    var warm = await calls(0, 1000, 4, 150);
    var child = await openChild(-1);
    report({kind: "warm", calls: warm, child: child});
    await gate("calls");
    var main = await calls(1000, 1000 + %(count)d, %(in_flight)d, %(per_second)d);
    report({kind: "calls", calls: main, chunks_once: chunksAnsweredOnce(), chunks: received.length});
    for (var n = 0; n < %(windows)d; n++) {
      await gate("open-" + n);
      report({kind: "opened", n: n, error: await openChild(n)});
    }
  } catch (e) {
    report({kind: "failed", error: String(e)});
  }
})();
</script>"""

CHILD = """<title>soak child</title>
<script>
var n = Number(new URLSearchParams(location.search).get("n"));
report({kind: "child", n: n}).then(function () {
  window.__SHELL__.invoke("vemra_window_ctl", {op: "close"});
});
</script>"""


def fd_count(pid):
    try:
        return len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return 0


def snapshot(pid, what):
    pss_all = settled_pss(pid)
    procs = descendants(pid)
    sizes = rollup(pid)
    own, anon = sizes.get("Pss", 0), sizes.get("Pss_Anon", 0)
    fd_list = fd_targets(pid)
    fds = len(fd_list)
    fds_all = sum(fd_count(p) for p in procs)
    print("%-18s program PSS %6.1f MiB (anonymous %6.1f MiB), all %d processes %6.1f MiB; "
          "descriptors %d (all %d)"
          % (what, own / 1024.0, anon / 1024.0, len(procs), pss_all / 1024.0, fds, fds_all),
          flush=True)
    return {"pss": own, "anon": anon, "pss_all": pss_all, "procs": len(procs), "fds": fds, "fds_all": fds_all,
            "fd_list": fd_list}


def fd_targets(pid):
    out = []
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                out.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
            except OSError:
                pass
    except OSError:
        pass
    return sorted(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--count", type=int, default=100000, help="mixed calls")
    parser.add_argument("--seconds", type=float, default=60.0, help="over about this long")
    parser.add_argument("--in-flight", type=int, default=4, help="calls on the way at once")
    parser.add_argument("--windows", type=int, default=50, help="child windows")
    options = parser.parse_args()

    tmp = tempfile.mkdtemp(prefix="vemra-soak-")
    h = harness(options, "bench-soak", "soak")
    failures = []
    try:
        h.mock.page(PANEL_PATH, PAGE % {"child": APP + CHILD_PATH, "count": options.count,
                                        "in_flight": options.in_flight,
                                        "per_second": int(options.count / options.seconds),
                                        "windows": options.windows})
        h.mock.page(CHILD_PATH, CHILD)
        app = h.start(env=program_env(TMPDIR=tmp))
        h.mock.wait_report(kind="ready", timeout=60)
        main_window = app.wait_window()
        snapshot(app.pid, "at start")
        warm = h.mock.wait_report(kind="warm", timeout=120)
        if warm["child"] is not None or warm["calls"]["once"] != 1000 or warm["calls"]["wrong"]:
            failures.append("warm-up: %s" % warm)
        h.mock.wait_report(kind="child", n=-1, timeout=60)
        base_procs = wait_for_children_gone(app, main_window, None)
        before = snapshot(app.pid, "after the warm-up")

        h.mock.open_gate("calls")
        started = time.monotonic()
        r = h.mock.wait_report(kind="calls", timeout=max(600, options.seconds * 10))
        c = r["calls"]
        print("%d calls in %.1f s (page's clock %.1f s): %d answered once, %d more than once, "
              "%d not answered; wrong answers: %s; chunk answers each once: %s (%d chunks)"
              % (options.count, time.monotonic() - started, c["seconds"], c["once"], c["more"],
                 options.count - c["once"] - c["more"], c["wrong"] or "none", r["chunks_once"],
                 r["chunks"]), flush=True)
        if c["once"] != options.count or c["wrong"] or not r["chunks_once"]:
            failures.append("calls: %s" % r)
        snapshot(app.pid, "after the calls")

        started = time.monotonic()
        for n in range(options.windows):
            h.mock.open_gate("open-%d" % n)
            opened = h.mock.wait_report(kind="opened", n=n, timeout=60)
            if opened["error"] is not None:
                failures.append("child %d: %s" % (n, opened["error"]))
                continue
            h.mock.wait_report(kind="child", n=n, timeout=60)
            wait_for_children_gone(app, main_window, base_procs)
        print("%d child windows opened and closed in %.1f s"
              % (options.windows, time.monotonic() - started), flush=True)
        after = snapshot(app.pid, "after the windows")

        print("program PSS %+.1f MiB (%+.1f %%; anonymous %+.1f MiB), all processes %+.1f MiB; "
              "descriptors %+d (all processes %+d)"
              % ((after["pss"] - before["pss"]) / 1024.0,
                 100.0 * (after["pss"] - before["pss"]) / before["pss"],
                 (after["anon"] - before["anon"]) / 1024.0,
                 (after["pss_all"] - before["pss_all"]) / 1024.0, after["fds"] - before["fds"],
                 after["fds_all"] - before["fds_all"]))
        # The file-backed part of PSS moves with what else maps the same
        # libraries; the program's own memory is its anonymous part.
        if after["anon"] > before["anon"] * 1.05 + 1024:
            failures.append("the program's anonymous memory grew from %.1f to %.1f MiB"
                            % (before["anon"] / 1024.0, after["anon"] / 1024.0))
        if after["fds"] > before["fds"]:
            left = list(after["fd_list"])
            for t in before["fd_list"]:
                if t in left:
                    left.remove(t)
            failures.append("descriptors left behind: %s" % left)
        if after["procs"] != before["procs"]:
            failures.append("processes: %d before, %d after" % (before["procs"], after["procs"]))
    finally:
        h.close()
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("SOAK FAILED:\n  " + "\n  ".join(failures))
        sys.exit(1)
    print("soak passed")


def wait_for_children_gone(app, main_window, procs):
    """Waits until only the main window is shown (and, when `procs` is given,
    the program has that many processes again); gives the process count."""
    wait_until(lambda: app.windows() == [main_window], timeout=30, what="the child window closed")
    if procs is not None:
        wait_until(lambda: len(descendants(app.pid)) <= procs, timeout=30,
                   what="the child's web process gone")
    return len(descendants(app.pid))


if __name__ == "__main__":
    main()
