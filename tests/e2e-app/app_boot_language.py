"""The Boot language: a recording `reg` on PATH prints what the registry
holds, and the page sees the language as window.__VE_BOOT_LANG."""
import os

from harness import check, run, scenario

from common import PANEL_PATH, app_env, fake_program, globals_page, on_path

# `reg query` output for a string value holding `data`.
REG_OUTPUT = ("\r\nHKEY_CURRENT_USER\\Software\\vemra\\Vemra-inbox\r\n"
              "    Installer Language    REG_SZ    %s\r\n\r\n")

REG = """#!/bin/sh
printf '%%s\\n' "$@" >> %(record)s
cat %(output)s
echo 'ERROR: 1033' >&2
exit 1
"""


@scenario
def the_page_sees_the_installers_language(h):
    record = os.path.join(h.home, "reg.args")
    output = os.path.join(h.home, "reg.out")
    path = on_path(fake_program(h, "reg", REG % {"record": record, "output": output}))

    cases = [("1065", "fa"), ("1033", "en"), ("1025", "ar"), ("1036", ""), ("0x429", "")]
    for n, (data, lang) in enumerate(cases):
        with open(output, "w", newline="") as f:
            f.write(REG_OUTPUT % data)
        if os.path.exists(record):
            os.remove(record)
        kind = "boot-%d" % n
        h.mock.reset()
        h.mock.page(PANEL_PATH, globals_page(kind))
        app = h.start(env=app_env(PATH=path))
        r = h.mock.wait_report(kind=kind, timeout=20)
        check(r["boot"] == lang, data, r)
        with open(record) as f:
            check(f.read() == "query\nHKCU\\Software\\vemra\\Vemra-inbox\n/v\nInstaller Language\n",
                  "reg's arguments")
        app.stop()


if __name__ == "__main__":
    run()
