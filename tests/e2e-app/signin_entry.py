"""What the sign-in scenarios share: the shared sign-in's credential entry,
read and written with secret-tool as the maker's other apps see it (the
service name comes from --service, the build's credential service), the
scenario's own Sign-in folder, and the program's sign-in lines."""
import argparse
import os
import re
import subprocess

from harness import check
from common import APP, app_env

_parser = argparse.ArgumentParser(add_help=False)
_parser.add_argument("--service", default="io.vemra.test.signin")
SERVICE = _parser.parse_known_args()[0].service

# A deep link of the panel's, the Start address of most sign-in scenarios.
DEEP_PATH = "/app/inbox/thread/42"
START = APP + DEEP_PATH + "?tab=all"

# What the program writes when the sign-out check resets a window.
RESET_LINE = ("[vemra-signin] signed out elsewhere: clearing this app's cookies and "
              "showing the sign-in wall")


def entry_store(text, env=None):
    """Stores `text` as the entry's secret; `env` is secret-tool's environment
    (default: this process's, the sandbox's session)."""
    subprocess.run(["secret-tool", "store", "--label=vemra shared sign-in",
                    "service", SERVICE, "account", "shared"],
                   input=text.encode(), check=True, timeout=10, env=env)


def entry_lookup(env=None):
    """The entry's secret text, or None when there is none."""
    done = subprocess.run(["secret-tool", "lookup", "service", SERVICE, "account", "shared"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10, env=env)
    return done.stdout.decode() if done.returncode == 0 else None


def entry_clear():
    subprocess.run(["secret-tool", "clear", "service", SERVICE, "account", "shared"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)


def wait_line(app, line, timeout=30.0):
    """Waits until the program has written `line` to its standard error."""
    app.wait_output("^%s$" % re.escape(line), timeout, stream="stderr")


def signin_dir(h):
    """The scenario's own Sign-in folder (VEMRA_SIGNIN_DIR)."""
    return os.path.join(h.home, "signin")


def lock_path(h):
    return os.path.join(signin_dir(h), "device.lock")


def marker_path(h):
    return os.path.join(signin_dir(h), "signed-out-at")


def marker(h):
    """The sign-out marker's value; None when there is none."""
    try:
        with open(marker_path(h)) as f:
            return int(f.read().strip())
    except FileNotFoundError:
        return None


def signin_env(h, on=True, **extra):
    """The program's environment with the shared sign-in on (or off) and the
    scenario's own Sign-in folder; `extra` on top."""
    env = app_env(VEMRA_SHARED_SIGNIN="1" if on else "0", VEMRA_SIGNIN_DIR=signin_dir(h))
    env.update(extra)
    return env


def signin_lines(app):
    """The program's sign-in lines on standard error so far."""
    return [line for line in app.stderr() if line.startswith("[vemra-signin] ")]


def no_secret_in_output(app, secrets):
    """None of `secrets` reached the program's standard output or error."""
    text = "\n".join(app.stdout() + app.stderr())
    for secret in secrets:
        check(secret not in text, "a secret reached the output:", secret)
