"""What the benchmarks share: the panel's address, the environment the program
runs with, and a Harness (tests/e2e/harness.py) for one run."""
import types

from harness import Harness

APP = "https://app.vemra.test"
PANEL_PATH = "/app/inbox"


def program_env(**extra):
    """English locale, shared sign-in off, and `extra`."""
    env = {"VEMRA_SHARED_SIGNIN": "0", "LANG": "en_US.UTF-8"}
    env.update(extra)
    return env


def harness(options, name, scenario):
    """A Harness for the program of --program, its files under --build-dir's
    e2e folders by `name` and `scenario`."""
    return Harness(types.SimpleNamespace(build_dir=options.build_dir, name=name,
                                         program=options.program), scenario)
