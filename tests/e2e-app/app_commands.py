"""Page commands of the program, from the panel and from another host."""
import json
import os
import subprocess

from harness import check, run, scenario, wait_until

from common import (APP, FAKE_SPEECH, OTHER, PANEL_PATH, app_env, calls_page, fake_program,
                    globals_page, on_path)

CHECKS = [
    ["ready", "vemra_app_ready", {}],
    ["gate_open", "vemra_gate_open", {}],
    ["gate_show", "vemra_gate_show", {}],
    ["yelk", "yelk_set_options", {}],
    ["speak_no_text", "tts_speak", {}],
    ["available", "tts_available", {}],
    ["bad_address", "vemra_open_app_window", {"url": "/app/inbox?x=1"}],
    ["foreign", "vemra_open_app_window", {"url": "https://other.vemra.test/app/inbox"}],
]


@scenario
def commands_on_the_panel(h):
    h.mock.page(PANEL_PATH, calls_page("panel", CHECKS))
    # A speech program on PATH (app_page_world.py has the run without one).
    h.start(env=app_env(PATH=on_path(FAKE_SPEECH)))
    r = h.mock.wait_report(kind="panel", timeout=20)
    check(r["ready"] == {"ok": None}, r)
    check(r["gate_open"] == {"ok": None}, r)
    check(r["gate_show"] == {"ok": None}, r)
    check(r["yelk"] == {"error": "Command yelk_set_options not found"}, r)
    check(r["speak_no_text"] == {"error": "invalid args `text` for command `tts_speak`: "
                                          "command tts_speak missing required key text"}, r)
    check(r["available"] == {"ok": True}, r)
    check(r["bad_address"] == {"error": "bad address"}, r)
    check(r["foreign"] == {"error": "foreign host refused"}, r)


@scenario
def own_page_commands_refused_on_another_host(h):
    # The panel sends the main window to another granted host.
    h.mock.page(PANEL_PATH, "<script>location.href = %r;</script>" % (OTHER + "/elsewhere"))
    h.mock.page("/elsewhere", calls_page("other", CHECKS[:3]), host="other.vemra.test")
    h.start(env=app_env())
    r = h.mock.wait_report(kind="other", timeout=20)
    check(r["href"] == OTHER + "/elsewhere", r)
    check(r["ready"] == {"error": "ready: not the application's own page"}, r)
    check(r["gate_open"] == {"error": "gate: not the application's own page"}, r)
    check(r["gate_show"] == {"error": "gate: not the application's own page"}, r)


def children(pid):
    out = subprocess.run(["pgrep", "-P", str(pid)], stdout=subprocess.PIPE).stdout.decode()
    return [int(p) for p in out.split()]


def cmdline(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as f:
        return [a.decode() for a in f.read().split(b"\0") if a]


@scenario
def open_app_window_starts_a_second_instance(h):
    h.mock.page(PANEL_PATH, calls_page("first", [
        ["open", "vemra_open_app_window", {"url": "HTTPS://APP.VEMRA.TEST/app/inbox/second?x=1"}],
    ]))
    h.mock.page("/app/inbox/second", globals_page("second"))
    first = h.start(env=app_env())
    r = h.mock.wait_report(kind="first", timeout=20)
    check(r["open"] == {"ok": None}, r)

    second = h.mock.wait_report(kind="second", timeout=30)
    check(second["href"] == APP + "/app/inbox/second?x=1", second)
    check(second["panel"] == APP + "/app/inbox/second?x=1", second)

    # The new instance is a process of the same program with the normalised
    # address as its only argument.
    def instance():
        for pid in children(first.pid):
            try:
                argv = cmdline(pid)
            except OSError:
                continue
            if len(argv) == 2 and argv[1] == APP + "/app/inbox/second?x=1":
                return pid
        return None
    pid = wait_until(instance, timeout=10, what="the second instance")
    check(cmdline(pid)[0] == cmdline(first.pid)[0], cmdline(pid))

    def two_windows():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Inbox$"],
                             stdout=subprocess.PIPE).stdout.decode().split()
        return len(out) >= 2
    wait_until(two_windows, timeout=15, what="two Inbox windows")

    subprocess.run(["kill", str(pid)])
    wait_until(lambda: pid not in children(first.pid), timeout=10, what="the second instance to end")


# A speech program that writes down the descriptors it was started with,
# beyond its standard streams.
FD_REPORTING_SPEECH = """#!/usr/bin/env python3
import json, os, sys
fds = {}
for name in os.listdir("/proc/self/fd"):
    try:
        fds[name] = os.readlink("/proc/self/fd/" + name)
    except OSError:
        pass  # the listing's own descriptor, closed by now
with open(os.environ["FD_RECORD"], "a") as out:
    out.write(json.dumps({"args": sys.argv[1:],
                          "fds": {k: v for k, v in fds.items() if int(k) > 2}}) + "\\n")
"""


@scenario
def started_programs_get_only_the_standard_streams(h):
    folder = fake_program(h, "spd-say", FD_REPORTING_SPEECH)
    record = os.path.join(h.home, "fds.record")
    h.mock.page(PANEL_PATH, calls_page("speech", [["speak", "tts_speak", {"text": "hello"}]]))
    h.start(env=app_env(PATH=on_path(folder), FD_RECORD=record))
    r = h.mock.wait_report(kind="speech", timeout=20)
    check(r["speak"] == {"ok": None}, r)

    def runs():
        try:
            with open(record) as f:
                lines = [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return None
        return len(lines) >= 2 and lines
    got = wait_until(runs, timeout=10, what="the -C run and the speaking run")
    check([run["args"] for run in got] == [["-C"], ["-r", "0", "--", "hello"]], got)
    for run in got:
        check(run["fds"] == {}, run)


if __name__ == "__main__":
    run()
