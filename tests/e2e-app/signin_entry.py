"""The shared sign-in's credential entry, read and written with secret-tool
as the maker's other apps see it. The service name comes from --service (the
build's credential service)."""
import argparse
import re
import subprocess

_parser = argparse.ArgumentParser(add_help=False)
_parser.add_argument("--service", default="io.vemra.test.signin")
SERVICE = _parser.parse_known_args()[0].service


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
