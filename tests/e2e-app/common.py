"""What the program's scenarios share: the Panel address, its page, the
environment the program runs with, the recording speech program and the
scenario's own stand-in programs."""
import json
import os

from harness import wait_until

APP = "https://app.vemra.test"
PANEL_PATH = "/app/inbox"
PANEL = APP + PANEL_PATH + "?standalone=1&sv=1.0.0.13"
OTHER = "https://other.vemra.test"

# Holds a recording `spd-say` (see its header).
FAKE_SPEECH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake-speech")

# Reports what the page sees of the program.
GLOBALS_JS = """
<title>panel</title>
<script>
report({kind: %s, href: location.href,
        panel: window.__VE_PANEL_URL, boot: window.__VE_BOOT_LANG,
        types: [typeof window.__VE_PANEL_URL, typeof window.__VE_BOOT_LANG]});
</script>"""

# Gives a page outcome(cmd, args): {ok: the answer} or {error: the message}.
OUTCOME_JS = """
<script>
async function outcome(cmd, args) {
  try { return {ok: await window.__SHELL__.invoke(cmd, args)}; }
  catch (e) { return {error: String(e)}; }
}
</script>"""

# Runs page commands one after the other and reports every outcome.
CALLS_JS = """
<title>calls</title>""" + OUTCOME_JS + """
<script>
(async function () {
  var out = {kind: %s, href: location.href};
  var calls = %s;
  for (var i = 0; i < calls.length; i++)
    out[calls[i][0]] = await outcome(calls[i][1], calls[i][2]);
  report(out);
})();
</script>"""


def globals_page(kind):
    return GLOBALS_JS % json.dumps(kind)


def calls_page(kind, calls):
    return CALLS_JS % (json.dumps(kind), json.dumps(calls))


def app_env(lang="en_US.UTF-8", **extra):
    """English (or `lang`) locale, shared sign-in off."""
    env = {"LANG": lang, "LC_ALL": "", "LC_MESSAGES": "", "VEMRA_SHARED_SIGNIN": "0"}
    env.update(extra)
    return env


def on_path(folder):
    """A PATH with `folder` first, then this process's PATH."""
    return folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")


def fake_program(h, name, text):
    """Writes the script `text` as the program `name` in the scenario's own
    folder of programs (h.home/bin, made when missing); gives that folder."""
    folder = os.path.join(h.home, "bin")
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, name)
    with open(program, "w") as f:
        f.write(text)
    os.chmod(program, 0o755)
    return folder


def speech_runs(path):
    """The argument vectors of the recorded `spd-say` runs, in order."""
    try:
        with open(path, "rb") as f:
            fields = f.read().split(b"\0")
    except FileNotFoundError:
        return []
    runs = []
    i = 0
    while i < len(fields) - 1:
        n = int(fields[i])
        runs.append([a.decode() for a in fields[i + 1:i + 1 + n]])
        i += 1 + n
    return runs


def wait_runs(path, count, timeout=10.0):
    """The recorded runs, once there are at least `count`."""
    def enough():
        runs = speech_runs(path)
        return len(runs) >= count and runs
    return wait_until(enough, timeout, what="%d runs of spd-say" % count)
