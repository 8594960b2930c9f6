"""Installer streaming against the engine's raw transfer of the same strings.

Runs inside the test sandbox (X display, mock platform). The installer side
is the real program: its page sends COUNT base64 chunks of 1 MiB each to
vemra_update_chunk (after a vemra_update_begin), with a progress listener,
as the platform's page does. The raw side is a bare WebKitGTK page posting the
same strings to a script message handler that only answers their length.
The two sides take turns (raw, installer, raw, ...), each a program run of
ROUNDS rounds, so that a change in the machine's load falls on both. Prints
each side's median rate and their ratio.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import results
from bench_common import PANEL_PATH, harness, program_env

APP_PAGE = """<title>bench</title>
<script>%(js)s
(async function () {
  try {
    await window.__SHELL__.listen("vemra://update-progress", function () {});
    var chunks = benchChunks(%(count)d);
    var rates = await benchMeasure(
      function (c) { return window.__SHELL__.invoke("vemra_update_chunk", {data: c}); },
      function () {
        return window.__SHELL__.invoke("vemra_update_begin",
                                       {filename: "bench.deb", total: chunks.length << 20});
      },
      chunks, %(rounds)d);
    report({kind: "bench", rates: rates});
  } catch (e) {
    report({kind: "bench", failed: String(e)});
  }
})();
</script>"""


def installer_rates(options, js, tmp, turn):
    h = harness(options, "bench", "installer-%d" % turn)
    try:
        h.mock.page(PANEL_PATH, APP_PAGE % {"js": js, "count": options.count,
                                            "rounds": options.rounds})
        h.start(env=program_env(TMPDIR=tmp))
        r = h.mock.wait_report(kind="bench", timeout=600)
    finally:
        h.close()
    if "failed" in r:
        sys.exit("installer page failed: %s" % r["failed"])
    return r["rates"]


def raw_rates(options):
    env = dict(os.environ, WEBKIT_DISABLE_DMABUF_RENDERER="1", WEBKIT_DISABLE_COMPOSITING_MODE="1")
    done = subprocess.run([options.raw, options.chunks_js, str(options.count), str(options.rounds)],
                          env=env, stdout=subprocess.PIPE, timeout=600, check=True)
    r = json.loads(done.stdout.decode().strip().splitlines()[-1])
    if "failed" in r:
        sys.exit("raw page failed: %s" % r["failed"])
    return r["rates"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--raw", required=True)
    parser.add_argument("--chunks-js", required=True)
    parser.add_argument("--count", type=int, default=64, help="chunks of 1 MiB per round")
    parser.add_argument("--rounds", type=int, default=3, help="rounds per program run")
    parser.add_argument("--turns", type=int, default=5, help="program runs of each side")
    parser.add_argument("--results", help="file the result rows are appended to")
    options = parser.parse_args()
    with open(options.chunks_js) as f:
        js = f.read()

    installer, raw = [], []
    tmp = tempfile.mkdtemp(prefix="vemra-bench-")
    try:
        for turn in range(options.turns):
            raw += raw_rates(options)
            installer += installer_rates(options, js, tmp, turn)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    def line(name, rates):
        print("%-24s median %7.1f MiB/s  (rounds: %s)"
              % (name, statistics.median(rates), ", ".join("%.1f" % r for r in rates)))
    line("installer chunks", installer)
    line("raw engine transfer", raw)
    ratio = statistics.median(installer) / statistics.median(raw)
    print("ratio installer/raw: %.2f (goal: at least 0.80)" % ratio)
    results.append(options.results, "installer stream, 1 MiB chunks", statistics.median(installer),
                   statistics.median(raw), "MiB/s", "raw engine", ratio, ">= 0.80", ratio >= 0.8)


if __name__ == "__main__":
    main()
