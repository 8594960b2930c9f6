"""The Debian package: built with cpack from this build folder, its files,
desktop entry, metainfo and dependencies checked, and the program started
from the unpacked package (never from the build folder) on the Panel address.
"""
import atexit
import configparser
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from harness import _group_members, check, run, scenario, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e-app"))
from common import PANEL, PANEL_PATH, app_env  # noqa: E402

APP_ID = "io.vemra.desktop.inbox"
PROGRAM = "usr/bin/vemra-inbox"
# Where a size's icon belongs, and its pixel size.
ICONS = {
    "usr/share/icons/hicolor/32x32/apps/%s.png" % APP_ID: 32,
    "usr/share/icons/hicolor/128x128/apps/%s.png" % APP_ID: 128,
    "usr/share/icons/hicolor/128x128@2/apps/%s.png" % APP_ID: 256,
    "usr/share/icons/hicolor/512x512/apps/%s.png" % APP_ID: 512,
}
FILES = {
    PROGRAM,
    "usr/share/applications/%s.desktop" % APP_ID,
    "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
} | set(ICONS)
# The extension's folder is the library folder of the build's configuration.
EXTENSION = re.compile(r"^usr/lib/(?:[a-z0-9_]+-linux-gnu[a-z0-9_]*/)?vemra-inbox/shell-webext/"
                       r"libshell-webext\.so$")

_built = {}


def cpack_command():
    """The cpack of the CMake that configured the build (--cpack), else PATH's."""
    if "--cpack" in sys.argv[:-1]:
        return sys.argv[sys.argv.index("--cpack") + 1]
    return "cpack"


def sh(*cmd, **kw):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=180, **kw)
    out = done.stdout.decode("utf-8", "replace")
    check(done.returncode == 0, " ".join(cmd), "failed:", out)
    return out


def package(h):
    """The .deb made by cpack from this build, and the tree it unpacks to."""
    if not _built:
        work = tempfile.mkdtemp(prefix="vemra-package-")
        atexit.register(shutil.rmtree, work, ignore_errors=True)
        sh(cpack_command(), "-G", "DEB", "--config", os.path.join(h.build_dir, "CPackConfig.cmake"),
           "-B", os.path.join(work, "out"))
        debs = glob.glob(os.path.join(work, "out", "*.deb"))
        check(len(debs) == 1, "one .deb from cpack:", debs)
        root = os.path.join(work, "root")
        sh("dpkg-deb", "-x", debs[0], root)
        _built.update(deb=debs[0], root=root)
    return _built["deb"], _built["root"]


def control(deb):
    """The control fields of the package, by name."""
    fields = {}
    for line in sh("dpkg-deb", "-f", deb).splitlines():
        if line and not line[0].isspace():
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", path, "is not a PNG")
    return struct.unpack(">II", head[16:24])


def desktop_entry(root):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(root, "usr/share/applications/%s.desktop" % APP_ID), encoding="utf-8")
    return entry["Desktop Entry"]


@scenario
def holds_the_program_its_extension_the_entry_the_icons_and_the_metainfo(h):
    deb, root = package(h)
    files = set()
    for line in sh("dpkg-deb", "-c", deb).splitlines():
        mode, path = line.split()[0], line.split()[-1]
        if mode.startswith("-"):
            files.add(path[2:] if path.startswith("./") else path)
    extensions = {f for f in files if EXTENSION.match(f)}
    check(len(extensions) == 1, "one web-process extension:", sorted(files))
    check(files - extensions == FILES, "files beside the extension:", sorted(files - extensions))
    check(os.access(os.path.join(root, PROGRAM), os.X_OK), "the program is not executable")
    for path, pixels in ICONS.items():
        check(png_size(os.path.join(root, path)) == (pixels, pixels), path, png_size(
            os.path.join(root, path)))


@scenario
def desktop_entry_and_metainfo_validate_and_name_the_program(h):
    _, root = package(h)
    desktop = os.path.join(root, "usr/share/applications/%s.desktop" % APP_ID)
    metainfo = os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % APP_ID)
    out = sh("desktop-file-validate", desktop)
    check(out.strip() == "", "desktop-file-validate:", out)
    sh("appstreamcli", "validate", "--no-net", metainfo)

    entry = desktop_entry(root)
    check(entry["Type"] == "Application", dict(entry))
    check(entry["Name"] == "Vemra-inbox", dict(entry))
    check(entry["Comment"] == "Vemra desktop standalone \u2014 inbox", dict(entry))
    program = entry["Exec"].split()[0]
    check(os.path.isfile(os.path.join(root, "usr/bin", program)), "Exec names", program)
    check(entry["Icon"] == APP_ID, dict(entry))
    check("Network" in entry["Categories"].split(";"), dict(entry))

    component = ET.parse(metainfo).getroot()
    check(component.findtext("id") == APP_ID, ET.tostring(component))
    check(component.findtext("name") == "Vemra-inbox", ET.tostring(component))
    check(component.findtext("summary") == "Vemra desktop standalone \u2014 inbox",
          component.findtext("summary"))
    check(component.findtext("launchable") == APP_ID + ".desktop", ET.tostring(component))
    check(component.findtext("provides/binary") == program, ET.tostring(component))
    releases = [r.get("version") for r in component.iter("release")]
    check(releases == ["1.0.0"], releases)


def needed(path):
    """The shared libraries an ELF file names (DT_NEEDED)."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", sh("readelf", "-d", path))


def owner(soname, multiarch):
    """The installed package that ships the system's `soname`."""
    done = subprocess.run(["dpkg-query", "-S", "*/" + soname], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=30)
    owners = set()
    for line in done.stdout.decode().splitlines():
        packages, _, path = line.rpartition(": ")
        if os.path.dirname(path) in ("/lib/" + multiarch, "/usr/lib/" + multiarch):
            owners.update(p.strip().split(":")[0] for p in packages.split(","))
    check(len(owners) == 1, soname, "is shipped by", owners)
    return owners.pop()


@scenario
def dependencies_are_the_packages_of_the_libraries_it_loads(h):
    deb, root = package(h)
    fields = control(deb)
    check(fields.get("Package") == "vemra-inbox", fields)
    check(fields.get("Version") == "1.0.0", fields)
    check(fields.get("Architecture") == sh("dpkg", "--print-architecture").strip(), fields)
    # The package names of "name (>= version)" entries, alternatives split.
    depends = {entry.split()[0] for entry in re.split(r"[,|]", fields.get("Depends", ""))
               if entry.strip()}
    check("libwebkit2gtk-4.1-0" in depends, "no WebKitGTK in", fields.get("Depends"))

    multiarch = sh("dpkg-architecture", "-qDEB_HOST_MULTIARCH").strip()
    binaries = [os.path.join(root, PROGRAM)]
    binaries += glob.glob(os.path.join(root, "usr/lib/**/libshell-webext.so"), recursive=True)
    check(len(binaries) == 2, binaries)
    for binary in binaries:
        libraries = needed(binary)
        check("libwebkit2gtk-4.1.so.0" in libraries, binary, libraries)
        for soname in libraries:
            package_name = owner(soname, multiarch)
            check(package_name in depends, binary, "loads", soname, "of", package_name,
                  "which Depends lacks:", fields.get("Depends"))


REPORT_JS = """
<title>packaged</title>
<script>
(async function () {
  var out = {kind: 'packaged', href: location.href, panel: window.__VE_PANEL_URL};
  try {
    out.name = await window.__SHELL__.invoke('plugin:app|name', {});
    out.version = await window.__SHELL__.invoke('plugin:app|version', {});
  } catch (e) { out.error = String(e); }
  report(out);
})();
</script>"""


def mapped_extensions(pid):
    """The files named libshell-webext.so mapped into a process."""
    try:
        with open("/proc/%d/maps" % pid) as f:
            return {line.split(None, 5)[5].strip() for line in f
                    if line.rstrip().endswith("/libshell-webext.so")}
    except (OSError, IndexError):
        return set()


@scenario
def unpacked_program_opens_its_window_on_the_panel(h):
    _, root = package(h)
    h.mock.page(PANEL_PATH, REPORT_JS)
    app = h.start(program=os.path.join(root, PROGRAM), env=app_env())
    r = h.mock.wait_report(kind="packaged", timeout=30)
    check(r["href"] == PANEL and r["panel"] == PANEL, r)
    # The page's calls go through the web-process extension.
    check(r.get("name") == "Vemra-inbox" and r.get("version") == "1.0.0", r)
    wid = app.wait_window()
    check(app.title() == "Inbox", app.title())
    loaded = wait_until(lambda: set().union(*(mapped_extensions(p) for p in _group_members(app.pid))),
                        timeout=10, what="a web process with the extension")
    check(all(path.startswith(root + os.sep) for path in loaded), "extension loaded from", loaded)
    check(not any("no web-process extension" in line for line in app.stderr()), app.stderr())

    wm_class = subprocess.run(["xprop", "-id", wid, "WM_CLASS"], stdout=subprocess.PIPE,
                              timeout=10).stdout.decode()
    classes = re.findall(r'"([^"]*)"', wm_class)
    check(len(classes) == 2 and classes[1] == desktop_entry(root)["StartupWMClass"],
          wm_class, dict(desktop_entry(root)))
    app.screenshot("panel")


if __name__ == "__main__":
    run()
