"""The page's world in the main window: the desktop bridge's speech messages
answered by the speech program found on PATH, and the scope guard that sends
the window back from the launcher entry page."""
import os
import shutil

from harness import check, run, scenario

from common import (APP, FAKE_SPEECH, OTHER, OUTCOME_JS, PANEL, PANEL_PATH, app_env, on_path,
                    speech_runs, wait_runs)

SPEAK_JS = """
<title>speech</title>""" + OUTCOME_JS + """
<script>
var pongs = 0;
window.addEventListener("message", function (e) {
  if (e.data && e.data.type === "vemra.tts.pong") {
    pongs++;
    report({kind: "pong", n: pongs, origin: e.origin, own: e.source === window});
  }
});
function post(msg) { window.postMessage(msg, "*"); }
(async function () {
  report({kind: "pinged", desktop: window.__VEMRA_DESKTOP__});
  post({type: "vemra.tts.ping"});
  %s
})();
</script>"""

# The panel's own protocol: ping, then speak and stop once the test lets it.
WITH_SPEECH_STEPS = """
  await gate("speak");
  post({type: "vemra.tts.speak", text: "-hello world", lang: "en-US", rate: 1.5});
  await gate("stop");
  // Added after the bridge's listener, so it runs once the bridge has handled
  // the message; the page's own stop is answered after the bridge's.
  window.addEventListener("message", function (e) {
    if (e.data && e.data.type === "vemra.tts.stop")
      outcome("tts_stop", {}).then(function (o) { report({kind: "stopped", stop: o, pongs: pongs}); });
  });
  post({type: "vemra.tts.stop"});
"""

# The same with no speech program, then once the test has installed one.
WITHOUT_SPEECH_STEPS = """
  await gate("speak");
  post({type: "vemra.tts.speak", text: "-hello world", lang: "en-US", rate: 1.5});
  post({type: "vemra.tts.stop"});
  report({kind: "direct", available: await outcome("tts_available", {}),
          speak: await outcome("tts_speak", {text: "hello"}),
          stop: await outcome("tts_stop", {}), pongs: pongs});
  await gate("installed");
  post({type: "vemra.tts.ping"});
  post({type: "vemra.tts.speak", text: "through the bridge", lang: "en-US"});
  report({kind: "installed", available: await outcome("tts_available", {}),
          speak: await outcome("tts_speak", {text: "spoken", lang: "de"})});
  // Answered once its spd-say -C has ended: after whatever the messages above caused.
  report({kind: "done", stop: await outcome("tts_stop", {}), pongs: pongs});
"""


def path_without_speech(h):
    """A PATH whose first folder belongs to the scenario (empty for now), then
    the system's folders; when the system has a speech program, a folder of
    links to the tools the program needs stands in for them."""
    own = os.path.join(h.home, "bin")
    os.makedirs(own)
    system = os.environ.get("PATH", "/usr/bin:/bin")
    if shutil.which("spd-say", path=system) is None:
        return own, own + os.pathsep + system
    tools = os.path.join(h.home, "tools")
    os.makedirs(tools)
    os.symlink(shutil.which("which", path=system), os.path.join(tools, "which"))
    return own, own + os.pathsep + tools


@scenario
def speech_through_the_bridge(h):
    record = os.path.join(h.home, "spd-say.record")
    h.mock.page(PANEL_PATH, SPEAK_JS % WITH_SPEECH_STEPS)
    h.start(env=app_env(PATH=on_path(FAKE_SPEECH), SPD_SAY_RECORD=record))
    r = h.mock.wait_report(kind="pinged", timeout=20)
    check(r["desktop"] is True, r)
    pong = h.mock.wait_report(kind="pong", timeout=10)
    check(pong == {"kind": "pong", "n": 1, "origin": APP, "own": True}, pong)
    # The probe runs only `which`.
    check(speech_runs(record) == [], speech_runs(record))

    h.mock.open_gate("speak")
    runs = wait_runs(record, 2)
    check(runs == [["-C"], ["-r", "50", "-l", "en", "--", "-hello world"]], runs)

    h.mock.open_gate("stop")
    stopped = h.mock.wait_report(kind="stopped", timeout=10)
    check(stopped["stop"] == {"ok": None}, stopped)
    # The bridge's stop ran -C once; the page's own stop, the last -C.
    runs = speech_runs(record)
    check(runs[2:] == [["-C"], ["-C"]], runs)
    # The bridge answers its own window once and ignores its own pong.
    check(stopped["pongs"] == 1, stopped)
    check([r for r in h.mock.reports() if r.get("kind") == "pong"] == [pong], h.mock.reports())


@scenario
def no_speech_program_no_pong(h):
    record = os.path.join(h.home, "spd-say.record")
    own, path = path_without_speech(h)
    check(shutil.which("spd-say", path=path) is None, "spd-say found on", path)
    h.mock.page(PANEL_PATH, SPEAK_JS % WITHOUT_SPEECH_STEPS)
    h.start(env=app_env(PATH=path, SPD_SAY_RECORD=record))
    h.mock.wait_report(kind="pinged", timeout=20)

    h.mock.open_gate("speak")
    # Sent after the bridge has handled the ping, the speak and the stop.
    r = h.mock.wait_report(kind="direct", timeout=10)
    check(r["available"] == {"ok": False}, r)
    check(r["speak"] == {"error": "no tts backend"}, r)
    check(r["stop"] == {"ok": None}, r)
    check(r["pongs"] == 0, r)
    check(not any(r.get("kind") == "pong" for r in h.mock.reports()), h.mock.reports())
    check(not os.path.exists(record), speech_runs(record))

    # A speech program installed during the run: the commands that look for it
    # every time find it; the availability stays as first answered, and the
    # bridge of this document keeps its own answer.
    target = os.path.join(own, "spd-say")
    shutil.copy(os.path.join(FAKE_SPEECH, "spd-say"), target)
    h.mock.open_gate("installed")
    r = h.mock.wait_report(kind="installed", timeout=10)
    check(r["available"] == {"ok": False}, r)
    check(r["speak"] == {"ok": None}, r)
    done = h.mock.wait_report(kind="done", timeout=10)
    check(done["stop"] == {"ok": None}, done)
    # The page's speak silenced first and spoke; its last stop silenced again
    # (the detached speaking run may be recorded after that); the bridge ran nothing.
    runs = wait_runs(record, 3)
    check(runs[0] == ["-C"] and runs.count(["-C"]) == 2, runs)
    check([r for r in runs if r != ["-C"]] == [["-r", "0", "-l", "de", "--", "spoken"]], runs)
    check(done["pongs"] == 0, done)
    check(not any(r.get("kind") == "pong" for r in h.mock.reports()), h.mock.reports())


# Counts its loads in the tab's session storage, reports each with the guard's
# bounce record, then goes on to the address that NEXT gives for the load.
PANEL_JS = """
<title>panel</title>
<script>
var loads = Number(sessionStorage.getItem("test.loads") || 0) + 1;
sessionStorage.setItem("test.loads", String(loads));
var NEXT = %s;
report({kind: "panel", load: loads, href: location.href,
        record: JSON.parse(sessionStorage.getItem("vemra.scope.bounce"))})
  .then(function () { var next = NEXT(loads); if (next) location.href = next; });
</script>"""

# The platform's launcher entry page: reports each arrival with the panel's
# load count before it and the guard's bounce record (the guard has run before
# this script, so a bounce it decided on is in the record). Once the test has
# seen the arrival that must stay, it lets that page leave for a page on
# another host: that page arrives only if no bounce took the window first,
# and every earlier navigation of the window has ended by then.
LAUNCHER_JS = """
<title>launcher</title>
<script>
var after = Number(sessionStorage.getItem("test.loads") || 0);
report({kind: "launcher", after: after, href: location.href,
        record: JSON.parse(sessionStorage.getItem("vemra.scope.bounce"))});
gate("leave-" + after).then(function () {
  location.href = "https://other.vemra.test/left?after=" + after;
});
</script>"""

LEFT_JS = "<script>report({kind: 'left', href: location.href});</script>"


def stays_on_the_launcher(h, after, timeout):
    """The launcher's report after panel load `after`, once that page has left
    on its own."""
    stayed = h.mock.wait_report(kind="launcher", after=after, timeout=timeout)
    h.mock.open_gate("leave-%d" % after)
    left = h.mock.wait_report(kind="left", timeout=10)
    check(left["href"] == OTHER + "/left?after=%d" % after, left)
    arrivals = [r["after"] for r in h.mock.reports() if r.get("kind") == "launcher"]
    check(max(arrivals) == after and arrivals.count(after) == 1, arrivals)
    return stayed


def requests_of(h, path):
    return [r for r in h.mock.requests()
            if r["host"] == "app.vemra.test" and r["path"] == path and r["method"] == "GET"]


@scenario
def launcher_entry_goes_back_to_the_start_address(h):
    # The first load leaves for the launcher; the second, for the sign-in page
    # at the root, which is left alone.
    h.mock.page(PANEL_PATH, PANEL_JS % "function (n) { return n == 1 ? '/' : "
                "n == 2 ? '/?auth=1' : ''; }")
    h.mock.page("/", LAUNCHER_JS)
    h.mock.page("/left", LEFT_JS, host="other.vemra.test")
    h.start(env=app_env())
    first = h.mock.wait_report(kind="panel", load=1, timeout=20)
    check(first["href"] == PANEL and first["record"] is None, first)
    second = h.mock.wait_report(kind="panel", load=2, timeout=10)
    check(second["href"] == PANEL, second)
    check(second["record"]["n"] == 1, second)
    stayed = stays_on_the_launcher(h, 2, timeout=10)
    check(stayed["href"] == APP + "/?auth=1", stayed)
    check(stayed["record"]["n"] == 1, stayed)
    check([r["load"] for r in h.mock.reports() if r.get("kind") == "panel"] == [1, 2],
          h.mock.reports())
    check([r["query"] for r in requests_of(h, "/")] == ["", "auth=1"], requests_of(h, "/"))


@scenario
def launcher_bounces_stop_after_three(h):
    # A panel that always ends on the launcher: three bounces back, then the
    # window stays on the launcher.
    h.mock.page(PANEL_PATH, PANEL_JS % "function () { return '/'; }")
    h.mock.page("/", LAUNCHER_JS)
    h.mock.page("/left", LEFT_JS, host="other.vemra.test")
    h.start(env=app_env())
    stayed = stays_on_the_launcher(h, 4, timeout=30)
    check(stayed["href"] == APP + "/", stayed)
    check(stayed["record"]["n"] == 3, stayed)
    panels = [r for r in h.mock.reports() if r.get("kind") == "panel"]
    check([r["load"] for r in panels] == [1, 2, 3, 4], panels)
    check(all(r["href"] == PANEL for r in panels), panels)
    check([r["record"] and r["record"]["n"] for r in panels] == [None, 1, 2, 3], panels)
    check(len(requests_of(h, PANEL_PATH)) == 4, requests_of(h, PANEL_PATH))
    arrivals = requests_of(h, "/")
    check(len(arrivals) == 4, arrivals)
    check(arrivals[-1]["time"] - arrivals[0]["time"] < 15.0, arrivals)


if __name__ == "__main__":
    run()
