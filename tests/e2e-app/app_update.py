"""The installer download from the page: streaming, progress events, the
start of each installer kind, the program's end, and the download folder in
a temporary directory that other users share."""
import base64
import hashlib
import json
import os
import time

from harness import check, run, scenario, wait_until

from common import PANEL_PATH, app_env, calls_page, fake_program, on_path

MIB = 1 << 20

# Makes `size` pseudo-random bytes (xorshift32), streams them in base64
# chunks of `chunk` bytes and reports the progress events the page saw, the
# source's SHA-256 and the answers of the calls.
STREAM_JS = """
<title>stream</title>
<script>
(async function () {
  var size = %(size)d, chunk = %(chunk)d, name = %(name)s;
  var out = {kind: "stream"};
  try {
    var events = [];
    await window.__SHELL__.listen("vemra://update-progress", function (e) {
      events.push({keys: Object.keys(e.payload), payload: e.payload});
    });
    var src = new Uint8Array(size);
    var words = new Uint32Array(src.buffer);
    var x = 2463534242;
    for (var i = 0; i < words.length; i++) {
      x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
      words[i] = x >>> 0;
    }
    out.sha256 = Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", src)))
      .map(function (b) { return b.toString(16).padStart(2, "0"); }).join("");
    out.path = await window.__SHELL__.invoke("vemra_update_begin", {filename: name, total: size});
    var answers = [];
    for (var at = 0; at < size; at += chunk) {
      var part = src.subarray(at, Math.min(size, at + chunk));
      var bin = "";
      for (var j = 0; j < part.length; j += 0x8000)
        bin += String.fromCharCode.apply(null, part.subarray(j, j + 0x8000));
      answers.push(await window.__SHELL__.invoke("vemra_update_chunk", {data: btoa(bin)}));
    }
    out.answers = answers;
    var deadline = Date.now() + 20000;
    while (events.length < answers.length && Date.now() < deadline)
      await new Promise(function (done) { setTimeout(done, 20); });
    out.count = events.length;
    out.keys = events.map(function (e) { return e.keys.join(","); })
      .filter(function (k, i, all) { return all.indexOf(k) === i; });
    out.received = events.map(function (e) { return e.payload.received; });
    out.totals = events.map(function (e) { return e.payload.total; })
      .filter(function (t, i, all) { return all.indexOf(t) === i; });
    out.percents = events.map(function (e) { return e.payload.percent; });
    await report(out);
    await gate("install");
    out = {kind: "install"};
    try { out.ok = await window.__SHELL__.invoke("vemra_update_install", {}); }
    catch (e) { out.error = String(e); }
    report(out);
  } catch (e) {
    out.failed = String(e);
    report(out);
  }
})();
</script>"""


def stream_page(name, size, chunk):
    return STREAM_JS % {"size": size, "chunk": chunk, "name": json.dumps(name)}


def private_tmp(h):
    tmp = os.path.join(h.home, "tmp")
    os.makedirs(tmp)
    return tmp


def recording_xdg_open(h):
    """An xdg-open first on PATH that appends its arguments, one a line, and
    "--" to a record file; gives the record's path and the PATH."""
    record = os.path.join(h.home, "xdg-open.args")
    folder = fake_program(h, "xdg-open",
                          "#!/bin/sh\n{ printf '%%s\\n' \"$@\"; echo --; } >> %s\n" % record)
    return record, on_path(folder)


def recorded_runs(record):
    """The runs recorded so far, each a list of arguments."""
    try:
        with open(record) as f:
            text = f.read()
    except FileNotFoundError:
        return []
    runs = text.split("--\n")[:-1]
    return [r.splitlines() for r in runs]


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(MIB), b""):
            digest.update(block)
    return digest.hexdigest()


@scenario
def streams_a_large_deb_and_hands_it_to_xdg_open(h):
    tmp = private_tmp(h)
    record, path = recording_xdg_open(h)
    size = 64 * MIB
    h.mock.page(PANEL_PATH, stream_page("vemra-inbox_1.0.1_amd64.deb", size, MIB))
    app = h.start(env=app_env(TMPDIR=tmp, PATH=path))
    r = h.mock.wait_report(kind="stream", timeout=120)
    check("failed" not in r, r)
    target = os.path.join(tmp, "vemra-update", "vemra-inbox_1.0.1_amd64.deb")
    check(r["path"] == target, r["path"])
    check(r["answers"] == [MIB * (i + 1) for i in range(64)], r["answers"])
    # One event per chunk, to this page, with its members in their order.
    check(r["count"] == 64, r["count"])
    check(r["keys"] == ["received,total,percent"], r["keys"])
    check(r["received"] == r["answers"], r["received"])
    check(r["totals"] == [size], r["totals"])
    check(r["percents"][31] == 50 and r["percents"][0] == 2, r["percents"])
    check(r["percents"][-1] == 100, r["percents"])
    check(os.path.getsize(target) == size, os.path.getsize(target))
    check(sha256_of(target) == r["sha256"], "the file's bytes differ from the page's")
    check(not os.path.exists(record), "xdg-open ran before the install")

    h.mock.open_gate("install")
    r = h.mock.wait_report(kind="install", timeout=20)
    check(r == {"kind": "install", "ok": target}, r)
    check(app.wait_exit(timeout=20) == 0, "exit code")
    runs = wait_until(lambda: recorded_runs(record), timeout=10, what="xdg-open's run")
    check(runs == [[target]], runs)


# A small installer: a script that leaves a marker with its arguments.
APPIMAGE = "#!/bin/sh\necho \"started $#\" > %s\n"


@scenario
def appimage_is_started_and_the_program_ends_900_ms_later(h):
    tmp = private_tmp(h)
    marker = os.path.join(h.home, "installer-started")
    script = (APPIMAGE % marker).encode()
    data = base64.b64encode(script).decode()
    h.mock.page(PANEL_PATH, calls_page("appimage", [
        ["begin", "vemra_update_begin", {"filename": "Vemra-Inbox.AppImage",
                                         "total": len(script)}],
        ["chunk", "vemra_update_chunk", {"data": data}],
        ["install", "vemra_update_install", {}],
    ]))
    app = h.start(env=app_env(TMPDIR=tmp))
    wait_until(lambda: os.path.exists(marker), timeout=30, what="the installer's marker")
    seen = time.monotonic()
    rc = app.wait_exit(timeout=20)
    ended = time.monotonic() - seen
    check(rc == 0, "exit code", rc)
    # The exit is asked for 900 ms after the start; the windows then close.
    check(0.7 <= ended <= 6.0, "the program ended %.2f s after the start" % ended)
    with open(marker) as f:
        check(f.read() == "started 0\n", "the installer's arguments")
    r = h.mock.wait_report(kind="appimage", timeout=5)
    target = os.path.join(tmp, "vemra-update", "Vemra-Inbox.AppImage")
    check(r["begin"] == {"ok": target}, r)
    check(r["chunk"] == {"ok": len(script)}, r)
    check(r["install"] == {"ok": target}, r)


@scenario
def incomplete_and_mismatched_downloads_are_not_started(h):
    tmp = private_tmp(h)
    record, path = recording_xdg_open(h)
    h.mock.page(PANEL_PATH, calls_page("checks", [
        ["empty_begin", "vemra_update_begin", {"filename": "x.deb", "total": 10}],
        ["empty", "vemra_update_install", {}],
        ["chunk", "vemra_update_chunk", {"data": "AAEC"}],
        ["mismatch", "vemra_update_install", {}],
        ["bad", "vemra_update_chunk", {"data": "AA#A"}],
        ["name", "vemra_update_begin", {"filename": "..."}],
        ["zip", "vemra_update_begin", {"filename": "setup.zip"}],
        # Then one that is complete: the only start.
        ["begin", "vemra_update_begin", {"filename": "y.deb"}],
        ["chunk2", "vemra_update_chunk", {"data": "AAEC"}],
        ["install", "vemra_update_install", {}],
    ]))
    app = h.start(env=app_env(TMPDIR=tmp, PATH=path))
    r = h.mock.wait_report(kind="checks", timeout=20)
    target = os.path.join(tmp, "vemra-update", "y.deb")
    check(r["empty"] == {"error": "incomplete download"}, r)
    check(r["chunk"] == {"ok": 3}, r)
    check(r["mismatch"] == {"error": "size mismatch"}, r)
    check(r["bad"] == {"error": "bad base64"}, r)
    check(r["name"] == {"error": "bad installer name"}, r)
    check(r["zip"] == {"error": "unsupported installer kind"}, r)
    check(r["install"] == {"ok": target}, r)
    check(app.wait_exit(timeout=20) == 0, "exit code")
    runs = wait_until(lambda: recorded_runs(record), timeout=10, what="xdg-open's run")
    check(runs == [[target]], runs)


@scenario
def unsafe_download_folders_are_refused(h):
    tmp = private_tmp(h)
    elsewhere = os.path.join(h.home, "elsewhere")
    os.makedirs(elsewhere)
    folder = os.path.join(tmp, "vemra-update")
    os.symlink(elsewhere, folder)
    h.mock.page(PANEL_PATH, calls_page("symlink", [
        ["begin", "vemra_update_begin", {"filename": "x.deb"}],
        ["chunk", "vemra_update_chunk", {"data": "AAEC"}],
    ]))
    app = h.start(env=app_env(TMPDIR=tmp))
    r = h.mock.wait_report(kind="symlink", timeout=20)
    check(r["begin"] == {"error": "the download folder %s is a symbolic link" % folder}, r)
    check(r["chunk"] == {"error": "no download in progress"}, r)
    check(os.listdir(elsewhere) == [], os.listdir(elsewhere))
    app.stop()

    if os.geteuid() != 0:
        return  # only root can hand a folder to another user
    os.remove(folder)
    os.mkdir(folder, 0o700)
    os.chown(folder, 65534, 65534)
    h.mock.reset()
    h.mock.page(PANEL_PATH, calls_page("foreign", [
        ["begin", "vemra_update_begin", {"filename": "x.deb"}],
    ]))
    h.start(env=app_env(TMPDIR=tmp))
    r = h.mock.wait_report(kind="foreign", timeout=20)
    check(r["begin"] == {"error": "the download folder %s belongs to another user" % folder}, r)
    check(os.listdir(folder) == [], os.listdir(folder))


if __name__ == "__main__":
    run()
