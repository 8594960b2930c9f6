"""A D-Bus session of a scenario's own with a real gnome-keyring Secret
Service, its login collection made and unlocked with a password at start. The
scenario may lock the collection through the Secret Service's Lock call, or
stop the daemon (SIGSTOP) so that it answers nothing. The entry is read and
written with secret-tool in that session, as the maker's other apps do."""
import os
import re
import signal
import shutil
import subprocess
import tempfile

from harness import check, wait_until
from signin_entry import SERVICE, entry_lookup, entry_store

SECRETS = "org.freedesktop.secrets"
SERVICE_PATH = "/org/freedesktop/secrets"
SERVICE_IFACE = "org.freedesktop.Secret.Service"


def private_bus():
    """A D-Bus session daemon of the scenario's own: (its process, its address)."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           start_new_session=True)
    address = bus.stdout.readline().decode().strip()
    check(address, "the scenario's bus did not start")
    return bus, address


class OwnKeyring:
    def __init__(self):
        # Short: the daemon's sockets are made under it.
        self.root = root = tempfile.mkdtemp(prefix="vemra-keyring-")
        run_dir = os.path.join(root, "run")
        os.makedirs(run_dir, mode=0o700, exist_ok=True)
        os.makedirs(os.path.join(root, "data"), exist_ok=True)
        self.bus, self.address = private_bus()
        self.daemon = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address, XDG_RUNTIME_DIR=run_dir,
                     XDG_DATA_HOME=os.path.join(root, "data"), HOME=root),
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.daemon.stdin.write(b"keyring-scenario")
        self.daemon.stdin.close()
        wait_until(lambda: "true" in self._call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus.NameHasOwner", SECRETS),
                   10, what="the scenario's Secret Service")

    def env(self):
        """For the programs under test."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def _full_env(self):
        """For the test's own tools in that session."""
        return dict(os.environ, **self.env())

    def _run(self, argv):
        return subprocess.run(argv, env=self._full_env(), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=10)

    def _call(self, dest, path, method, *args):
        done = self._run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                          "--method", method] + list(args))
        return done.stdout.decode() if done.returncode == 0 else ""

    def store(self, text):
        entry_store(text, env=self._full_env())

    def lookup(self):
        """The entry's secret text, or None; only while the keyring is
        unlocked (a lookup in a locked one waits for an unlock prompt)."""
        return entry_lookup(env=self._full_env())

    def items(self):
        """(unlocked, locked): how many items of the entry the Secret Service
        finds; nothing is unlocked."""
        found = self._call(SECRETS, SERVICE_PATH, SERVICE_IFACE + ".SearchItems",
                           "{'service': '%s', 'account': 'shared'}" % SERVICE)
        lists = re.match(r"^\(\[(.*?)\], \[(.*?)\]\)", found.replace("@ao ", ""))
        check(lists, "SearchItems gave", found)
        return tuple(len(re.findall(r"'[^']+'", part)) for part in lists.groups())

    def lock(self):
        """Locks the default collection through the Secret Service; no prompt
        is needed for that."""
        alias = re.search(r"'(/[^']+)'", self._call(SECRETS, SERVICE_PATH,
                                                     SERVICE_IFACE + ".ReadAlias", "default"))
        check(alias, "no default collection")
        done = self._call(SECRETS, SERVICE_PATH, SERVICE_IFACE + ".Lock",
                          "['%s']" % alias.group(1))
        check(alias.group(1) in done, "the collection was not locked:", done)

    def stop(self):
        self.daemon.send_signal(signal.SIGSTOP)

    def cont(self):
        self.daemon.send_signal(signal.SIGCONT)

    def close(self):
        for proc in (self.daemon, self.bus):
            try:
                proc.send_signal(signal.SIGCONT)
                proc.kill()
            except ProcessLookupError:
                pass
            proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)
