"""What a page sends arrives as it was sent: numbers read the same under a
locale whose decimal point is not ".", and a text cut inside an emoji still
spoken, its lone surrogate replaced by U+FFFD."""
import json
import os
import subprocess

from harness import check, run, scenario

from common import (FAKE_SPEECH, OUTCOME_JS, PANEL_PATH, app_env, calls_page, on_path,
                    wait_runs)

# Pashto (Afghanistan): its decimal point is U+066B, two bytes in UTF-8. The
# test sandbox makes the locale in a folder of its own.
LOCALE = "ps_AF.UTF-8"


def locale_env():
    folder = os.environ.get("VEMRA_TEST_LOCPATH")
    check(folder, "VEMRA_TEST_LOCPATH is not set: run inside tests/support/sandbox.sh")
    env = {"LOCPATH": folder, "LANG": LOCALE, "LC_ALL": LOCALE}
    # The locale is really there, with its own decimal point.
    shown = subprocess.run(["locale", "-k", "decimal_point"], env=dict(os.environ, **env),
                           capture_output=True, text=True)
    check(shown.stdout.strip() == 'decimal_point="\u066b"' and not shown.stderr,
          shown.stdout, shown.stderr)
    return env


def speech_env(h, **extra):
    record = os.path.join(h.home, "spd-say.record")
    return record, app_env(PATH=on_path(FAKE_SPEECH), SPD_SAY_RECORD=record, **extra)


@scenario
def numbers_read_alike_under_another_decimal_point(h):
    record, env = speech_env(h, **locale_env())
    h.mock.page(PANEL_PATH, calls_page("rates", [
        ["half_again", "tts_speak", {"text": "one", "rate": 1.5}],
        ["quarter", "tts_speak", {"text": "two", "rate": 0.25, "lang": "fa-IR"}],
    ]))
    h.start(env=env)
    r = h.mock.wait_report(kind="rates", timeout=30)
    check(r["half_again"] == {"ok": None} and r["quarter"] == {"ok": None}, r)
    runs = wait_runs(record, 4)
    check(runs == [["-C"], ["-r", "50", "--", "one"],
                   ["-C"], ["-r", "-75", "-l", "fa", "--", "two"]], runs)


# The panel's protocol through the desktop bridge, which cuts a text to 400
# UTF-16 units: here inside the emoji that follows 399 Persian characters.
BRIDGE_JS = """
<title>cut</title>""" + OUTCOME_JS + """
<script>
window.addEventListener("message", async function (e) {
  if (!e.data || e.data.type !== "vemra.tts.pong") return;
  window.postMessage({type: "vemra.tts.speak", text: %s, lang: "fa-IR"}, "*");
  report({kind: "posted",
          direct: await outcome("tts_speak", {text: "a\\udc00b", "\\ud800": 1})});
});
window.postMessage({type: "vemra.tts.ping"}, "*");
</script>"""

PERSIAN = ("سلام دنیا، این یک متن آزمایشی است " * 20)[:399]


@scenario
def text_cut_inside_an_emoji_is_spoken(h):
    check(len(PERSIAN) == 399 and not PERSIAN[-1].isspace(), PERSIAN)
    record, env = speech_env(h)
    h.mock.page(PANEL_PATH, BRIDGE_JS % json.dumps(PERSIAN + "\U0001F600"))
    h.start(env=env)
    r = h.mock.wait_report(kind="posted", timeout=30)
    check(r["direct"] == {"ok": None}, r)
    runs = wait_runs(record, 4)
    spoken = sorted(run[-1] for run in runs if run != ["-C"])
    check(spoken == sorted([PERSIAN + "\ufffd", "a\ufffdb"]), runs)


if __name__ == "__main__":
    run()
