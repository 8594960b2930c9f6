"""End-to-end test harness: real programs, real windows, the mock platform.

Runs inside the test sandbox (tests/support/sandbox.sh): DISPLAY is an Xvfb
with a window manager, and the test host names reach the mock platform
(tests/support/mock_platform.py). Standard library only.

A scenario file looks like this:

    from harness import scenario, run, check

    @scenario
    def page_sees_its_global(h):
        h.mock.page("/one", "<script>report({seen: typeof window.x})</script>")
        app = h.start_probe("https://app.vemra.test/one")
        r = h.mock.wait_report(kind=None)          # the first report
        check(r["seen"] == "undefined", r)
        app.screenshot("one")

    if __name__ == "__main__":
        run()

and is registered in tests/e2e/CMakeLists.txt with
`add_e2e_test(<name> <file> --program $<TARGET_FILE:program>)`.

Each @scenario function gets a fresh `Harness` (`h`): the mock is reset,
and every program started through it is stopped when the scenario ends.
Pages report with `report({...})` when they include `REPORT_JS` (the mock
pages made by `h.mock.page` get it automatically), which POSTs JSON to
https://app.vemra.test/__mock/report; a page waits for the test with
`await gate("name")`, which the test opens with `h.mock.open_gate("name")`
once it has checked the window (xprop, geometry, a screenshot).

Screenshots go to <build dir>/e2e-screenshots/<test name>/<scenario>-<name>.png;
each program's output is kept beside them as <scenario>-<n>.out / .err.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback
import urllib.request

MOCK_CONTROL = "http://app.vemra.test/__mock"
REPORT_URL = "https://app.vemra.test/__mock/report"

GATE_URL = "https://app.vemra.test/__gate/"

# Included in every page made by Mock.page:
#   report(obj)  posts obj to the mock (h.mock.wait_report finds it);
#   gate(name)   a promise that settles once the test calls h.mock.open_gate(name).
REPORT_JS = (
    "<script>window.report = function (o) { return fetch('" + REPORT_URL + "', "
    "{method: 'POST', body: JSON.stringify(o)}); };"
    "window.gate = function (name) { return new Promise(function (done) {"
    " (function poll() { fetch('" + GATE_URL + "' + name, {cache: 'no-store'}).then("
    " function (r) { if (r.status === 200) done(); else setTimeout(poll, 50); },"
    " function () { setTimeout(poll, 50); }); })(); }); };</script>"
)


class Failure(AssertionError):
    pass


def check(condition, *what):
    """Fails the scenario when `condition` is false; `what` is shown."""
    if not condition:
        raise Failure(" ".join(str(w) for w in what) or "check failed")


def wait_until(fn, timeout=10.0, interval=0.05, what="condition"):
    """Calls fn until it returns a true value, which is given back."""
    deadline = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def _matches(report, match, fields):
    if match is not None and not match(report):
        return False
    for key, value in fields.items():
        if not isinstance(report, dict) or report.get(key) != value:
            return False
    return True


class Mock:
    """The mock platform's control API."""

    def _call(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(MOCK_CONTROL + path, data=data,
                                     method="POST" if data is not None or path == "/reset" else "GET")
        with urllib.request.urlopen(req, timeout=10) as resp:
            return json.loads(resp.read() or b"null")

    def reset(self):
        self._call("/reset", {})

    def route(self, path, **route):
        """Answers requests of `path` (see the mock's docstring for the fields)."""
        route["path"] = path
        self._call("/route", route)

    def page(self, path, html, host=None, report_js=True, **route):
        """Serves an HTML page (with REPORT_JS in front when report_js)."""
        body = (REPORT_JS + html) if report_js else html
        if host:
            route["host"] = host
        self.route(path, body=body, content_type="text/html; charset=utf-8", **route)

    def open_gate(self, name):
        """Lets pages waiting on gate(name) go on."""
        self.route("/__gate/" + name, body="open", content_type="text/plain",
                   headers={"Access-Control-Allow-Origin": "*"})

    def reports(self):
        return self._call("/reports")

    def requests(self):
        return self._call("/requests")

    def wait_report(self, match=None, timeout=30.0, **fields):
        """The first report that `match` accepts and whose fields equal `fields`."""
        def find():
            for r in self.reports():
                if _matches(r, match, fields):
                    return [r]
            return None
        return wait_until(find, timeout, what="a report %s" % (fields or ""))[0]

    def wait_reports(self, count, match=None, timeout=30.0, **fields):
        def find():
            found = [r for r in self.reports() if _matches(r, match, fields)]
            return found if len(found) >= count else None
        return wait_until(find, timeout, what="%d reports %s" % (count, fields or ""))

    def no_report(self, seconds=1.0, match=None, **fields):
        """True when no such report arrives within `seconds`."""
        time.sleep(seconds)
        return not any(_matches(r, match, fields) for r in self.reports())


class App:
    """A program started by the harness."""

    def __init__(self, harness, argv, env, tag):
        self.h = harness
        self.argv = argv
        self.tag = tag
        self.out_lines = []
        self.err_lines = []
        self.err_times = []  # when each line of err_lines arrived (time.monotonic())
        self._lock = threading.Lock()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
        self._readers = [
            threading.Thread(target=self._read, args=(self.proc.stdout, self.out_lines), daemon=True),
            threading.Thread(target=self._read, args=(self.proc.stderr, self.err_lines,
                                                      self.err_times), daemon=True),
        ]
        for t in self._readers:
            t.start()
        self.wid = None

    def _read(self, stream, lines, times=None):
        for raw in iter(stream.readline, b""):
            arrived = time.monotonic()
            with self._lock:
                lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                if times is not None:
                    times.append(arrived)

    @property
    def pid(self):
        return self.proc.pid

    def stdout(self):
        with self._lock:
            return list(self.out_lines)

    def stderr(self):
        with self._lock:
            return list(self.err_lines)

    def stderr_timed(self):
        """(arrival time, line) of each line of standard error so far; the
        times are time.monotonic()'s, taken as the line was read."""
        with self._lock:
            return list(zip(self.err_times, self.err_lines))

    def wait_output(self, pattern, timeout=30.0, stream="stdout"):
        """The first line of standard output (or of `stream` "stderr") that
        matches the regular expression."""
        rx = re.compile(pattern)
        lines = {"stdout": self.stdout, "stderr": self.stderr}[stream]

        def first():
            for line in lines():
                if rx.search(line):
                    return line
            return None

        def find():
            line = first()
            if line is None and self.proc.poll() is not None:
                # What it wrote just before it ended may not have been read yet.
                self._drain()
                line = first()
                if line is None:
                    raise Failure("program ended (%s) before printing %r to %s; stderr:\n%s"
                                  % (self.proc.returncode, pattern, stream,
                                     "\n".join(self.stderr()[-20:])))
            return line
        return wait_until(find, timeout, what="output %r" % pattern)

    def _drain(self, timeout=5.0):
        """Once the program has ended: waits until its output has been read to
        the end (helper processes that share the pipes may keep them open a
        while; they are not waited for longer than `timeout`)."""
        deadline = time.monotonic() + timeout
        for t in self._readers:
            t.join(max(0.0, deadline - time.monotonic()))

    # --- the X window -------------------------------------------------------
    def wait_window(self, name=None, timeout=30.0):
        """The X window id of the program's (visible) window, by pid or by title."""
        def find():
            if self.proc.poll() is not None:
                raise Failure("program ended (%s) before showing a window; stderr:\n%s"
                              % (self.proc.returncode, "\n".join(self.stderr()[-20:])))
            cmd = ["xdotool", "search", "--onlyvisible"]
            cmd += ["--name", "^%s$" % re.escape(name)] if name else ["--pid", str(self.pid)]
            ids = _run(cmd).split()
            return ids[-1] if ids else None
        wid = wait_until(find, timeout, interval=0.1, what="the program's window")
        if name is None:
            self.wid = wid
        return wid

    def _window(self, wid):
        wid = wid or self.wid or self.wait_window()
        return wid

    def title(self, wid=None):
        return _run(["xdotool", "getwindowname", self._window(wid)]).strip()

    def wm_state(self, wid=None):
        """The window manager states: a set like {"MAXIMIZED_VERT", "FULLSCREEN"}."""
        text = _run(["xprop", "-id", self._window(wid), "_NET_WM_STATE"])
        return set(s.replace("_NET_WM_STATE_", "") for s in re.findall(r"_NET_WM_STATE_\w+", text))

    def maximized(self, wid=None):
        return {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= self.wm_state(wid)

    def fullscreen(self, wid=None):
        return "FULLSCREEN" in self.wm_state(wid)

    def geometry(self, wid=None):
        """{"x", "y", "width", "height"} of the window (its client area)."""
        text = _run(["xdotool", "getwindowgeometry", "--shell", self._window(wid)])
        out = {}
        for line in text.splitlines():
            key, _, value = line.partition("=")
            if key.lower() in ("x", "y", "width", "height"):
                out[key.lower()] = int(value)
        return out

    def frame_extents(self, wid=None):
        """The window manager's frame around the window, _NET_FRAME_EXTENTS:
        {"left", "right", "top", "bottom"}; None when it sets none."""
        text = _run(["xprop", "-id", self._window(wid), "_NET_FRAME_EXTENTS"])
        numbers = re.findall(r"\d+", text.partition("=")[2])
        if len(numbers) != 4:
            return None
        return dict(zip(("left", "right", "top", "bottom"), map(int, numbers)))

    def client_rect(self, wid=None):
        """{"x", "y", "width", "height"} of the window's client area, x and y
        in root coordinates (xwininfo's absolute position; the one xdotool
        gives counts the frame's offset twice)."""
        text = _run(["xwininfo", "-id", self._window(wid)])
        out = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            found = re.search(r"^\s*%s:\s*(-?\d+)" % label, text, re.M)
            if found:
                out[key] = int(found.group(1))
        return out

    def windows(self):
        """The ids of the program's visible X windows (by pid)."""
        return _run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)]).split()

    def screenshot(self, name, wid=None):
        """Saves a PNG of the window; gives its path."""
        path = os.path.join(self.h.artifacts, "%s-%s.png" % (self.h.scenario, name))
        _run(["import", "-window", self._window(wid), path])
        check(os.path.getsize(path) > 0, "empty screenshot", path)
        return path

    def close_window(self, wid=None):
        """Closes the window as a user does (Alt+F4: the window manager asks it to close)."""
        wid = self._window(wid)
        _run(["xdotool", "windowactivate", "--sync", wid])
        _run(["xdotool", "key", "--clearmodifiers", "alt+F4"])

    # --- ending -------------------------------------------------------------
    def wait_exit(self, timeout=10.0):
        """The exit code, once the program and the helper processes it started
        (the web engine's) have ended; helpers still there after `timeout`
        are killed."""
        started = time.monotonic()
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("program did not exit within %.1f s" % timeout)
        left = max(1.0, timeout - (time.monotonic() - started))
        if not _wait_group_gone(self.proc.pid, left):
            _kill_group(self.proc.pid)
        self._finish()
        return rc

    def stop(self, timeout=5.0):
        """Ends the program (TERM, then KILL); gives (exit code, stdout lines, stderr lines)."""
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self._finish()
        return self.proc.returncode, self.stdout(), self.stderr()

    def _finish(self):
        self._drain()
        base = os.path.join(self.h.artifacts, "%s-%s" % (self.h.scenario, self.tag))
        with open(base + ".out", "w") as f:
            f.write("\n".join(self.stdout()) + "\n")
        with open(base + ".err", "w") as f:
            f.write("\n".join(self.stderr()) + "\n")


def active_window():
    """The id of the window that has the focus, as the window manager says
    (_NET_ACTIVE_WINDOW), in the decimal form xdotool gives; None for none."""
    text = _run(["xprop", "-root", "_NET_ACTIVE_WINDOW"])
    found = re.search(r"0x[0-9a-fA-F]+", text)
    value = int(found.group(0), 16) if found else 0
    return str(value) if value else None


def workarea():
    """{"x", "y", "width", "height"} of the desktop's work area (_NET_WORKAREA)."""
    text = _run(["xprop", "-root", "_NET_WORKAREA"])
    numbers = [int(n) for n in re.findall(r"\d+", text.partition("=")[2])[:4]]
    return dict(zip(("x", "y", "width", "height"), numbers))


def live_processes():
    """(pid, parent pid, process group) of every live process (zombies left
    out), as /proc lists them now."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z":
            found.append((int(entry), int(fields[1]), int(fields[2])))
    return found


def _group_members(pgid):
    """Live processes (not zombies) of the process group `pgid`."""
    return [pid for pid, _, group in live_processes() if group == pgid]


def _wait_group_gone(pgid, timeout):
    deadline = time.monotonic() + timeout
    while _group_members(pgid):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def _kill_group(pgid):
    try:
        os.killpg(pgid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _run(cmd, timeout=10):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return done.stdout.decode("utf-8", "replace")


class Harness:
    """What one scenario works with."""

    def __init__(self, options, scenario_name):
        self.build_dir = os.path.abspath(options.build_dir)
        self.name = options.name
        self.program = options.program
        self.scenario = scenario_name
        self.artifacts = os.path.join(self.build_dir, "e2e-screenshots", self.name)
        os.makedirs(self.artifacts, exist_ok=True)
        self.home = os.path.join(self.build_dir, "e2e-home", self.name, scenario_name)
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.home)
        self.mock = Mock()
        self.mock.reset()
        self.apps = []

    def env(self, extra=None):
        """The environment of a started program: the sandbox's, with its own
        data and cache folders, and software rendering for Xvfb."""
        env = dict(os.environ)
        env.setdefault("WEBKIT_DISABLE_DMABUF_RENDERER", "1")
        env.setdefault("WEBKIT_DISABLE_COMPOSITING_MODE", "1")
        env["XDG_DATA_HOME"] = os.path.join(self.home, "data")
        env["XDG_CACHE_HOME"] = os.path.join(self.home, "cache")
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        env.update(extra or {})
        return env

    def start(self, args=(), env=None, program=None):
        """Starts `program` (default: --program) with `args` and extra `env`."""
        exe = program or self.program
        check(exe, "no program given (--program)")
        app = App(self, [exe] + list(args), self.env(env), str(len(self.apps) + 1))
        self.apps.append(app)
        return app

    def start_probe(self, url, *args, env=None):
        """shell_probe on `url` (with its own arguments, see probe/main.cpp)."""
        return self.start(["--url", url] + list(args), env=env)

    def close(self):
        for app in self.apps:
            app.stop()


_SCENARIOS = []


def scenario(fn):
    """Registers a scenario function (run in the order of definition)."""
    _SCENARIOS.append(fn)
    return fn


def run(argv=None):
    """Runs the file's scenarios; exit status 1 when one failed."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--name", default=os.path.splitext(os.path.basename(sys.argv[0]))[0])
    parser.add_argument("--program")
    parser.add_argument("-k", dest="only", help="run only scenarios whose name contains this")
    options, _ = parser.parse_known_args(argv)
    if not os.environ.get("DISPLAY"):
        print("e2e: no DISPLAY; run inside tests/support/sandbox.sh")
        sys.exit(1)
    passed = failed = 0
    for fn in _SCENARIOS:
        if options.only and options.only not in fn.__name__:
            continue
        started = time.monotonic()
        h = Harness(options, fn.__name__)
        try:
            fn(h)
            passed += 1
            print("PASS %s (%.1f s)" % (fn.__name__, time.monotonic() - started), flush=True)
        except Exception:  # noqa: BLE001 - a scenario's failure of any kind
            failed += 1
            print("FAIL %s (%.1f s)" % (fn.__name__, time.monotonic() - started), flush=True)
            traceback.print_exc()
            for app in h.apps:
                print("--- stdout of %s" % " ".join(app.argv))
                print("\n".join(app.stdout()[-30:]))
                print("--- stderr")
                print("\n".join(app.stderr()[-30:]))
        finally:
            h.close()
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed or not passed else 0)
