"""Page scripts and page calls across frames: the init script runs in the
main frame only, the page API in every frame, and a call is admitted by the
origin of the frame that makes it, as the engine knows it."""
import os

from harness import check, run, scenario

APP = "https://app.vemra.test"
INIT = ("window.__probeInit = 'set';"
        "window.__probeApiFirst = typeof window.__SHELL__;"
        "window.__probeNative = typeof window.__shellIpc;")

# Every frame reports what it sees and the answer to one call.
FRAME_JS = """
<script>
(function () {
  var seen = {kind: %(kind)s, href: location.href, origin: self.origin,
              init: typeof window.__probeInit, shell: typeof window.__SHELL__,
              native: typeof window.__shellIpc};
  if (!window.__SHELL__) { report(seen); return; }
  window.__SHELL__.invoke('probe_whoami', {}).then(
    function (v) { seen.whoami = v; report(seen); },
    function (e) { seen.error = String(e); report(seen); });
})();
</script>"""


def frame(kind):
    return FRAME_JS % {"kind": repr(kind)}


def serve_frames(h):
    h.mock.page("/top", """
<script>
window.__pageSawInit = window.__probeInit;
window.__pageSawApiFirst = window.__probeApiFirst;
window.__pageSawNative = window.__probeNative;
</script>
<h1>top</h1>
<iframe src="https://app.vemra.test/child"></iframe>
<iframe src="https://deep.sub.vemra.test/child"></iframe>
<iframe src="https://evilvemra.test/child"></iframe>
<iframe sandbox="allow-scripts" src="https://app.vemra.test/sandboxed"></iframe>
<iframe srcdoc="<p>srcdoc</p>" id="srcdoc"></iframe>
<script>
// The top frame: what the init script left, before this script ran.
var seen = {kind: 'top', init: window.__pageSawInit, apiFirst: window.__pageSawApiFirst,
            nativeAtInit: window.__pageSawNative, native: typeof window.__shellIpc,
            shell: typeof window.__SHELL__};
window.__SHELL__.invoke('probe_whoami', {}).then(
  function (v) { seen.whoami = v; report(seen); },
  function (e) { seen.error = String(e); report(seen); });
// A srcdoc frame shares this origin but not its address.
var f = document.getElementById('srcdoc');
f.addEventListener('load', function () {
  var w = f.contentWindow;
  var r = {kind: 'srcdoc', shell: typeof w.__SHELL__};
  if (!w.__SHELL__) { report(r); return; }
  w.__SHELL__.invoke('probe_whoami', {}).then(
    function (v) { r.whoami = v; report(r); },
    function (e) { r.error = String(e); report(r); });
});
</script>""")
    h.mock.page("/child", frame("child"), host="app.vemra.test")
    h.mock.page("/child", frame("sub"), host="deep.sub.vemra.test")
    h.mock.page("/child", frame("evil"), host="evilvemra.test")
    h.mock.page("/sandboxed", frame("sandboxed"))


@scenario
def frames_and_origins(h):
    serve_frames(h)
    h.start_probe(APP + "/top", "--init-script", INIT)
    reports = {r["kind"]: r for r in h.mock.wait_reports(6, timeout=15)}
    for kind in ("top", "child", "sub", "evil", "sandboxed", "srcdoc"):
        check(kind in reports, "no report from", kind, reports)

    top = reports["top"]
    # The init script ran before the page's scripts, after the page API.
    check(top["init"] == "set", top)
    check(top["apiFirst"] == "object", top)
    # The native channel is gone before the init script and page scripts run.
    check(top["nativeAtInit"] == "undefined" and top["native"] == "undefined", top)
    check(top.get("whoami", {}).get("origin") == APP, top)
    check(top["whoami"]["window"] == "main" and top["whoami"]["webview"] == "main", top)

    # The page API is in every frame; the init script in none of the sub-frames.
    for kind in ("child", "sub", "evil", "sandboxed"):
        r = reports[kind]
        check(r["shell"] == "object", kind, r)
        check(r["native"] == "undefined", kind, r)
        check(r["init"] == "undefined", kind, r)

    # A same-origin child and a granted sub-domain child call with their own origin.
    check(reports["child"].get("whoami", {}).get("origin") == APP, reports["child"])
    check(reports["sub"].get("whoami", {}).get("origin") == "https://deep.sub.vemra.test",
          reports["sub"])
    # A foreign frame inside a granted page, a sandboxed frame of the granted
    # host and a srcdoc frame are all refused.
    for kind in ("evil", "sandboxed", "srcdoc"):
        check(reports[kind].get("error") == "Command probe_whoami not allowed by ACL", kind,
              reports[kind])
    check(reports["sandboxed"]["origin"] == "null", reports["sandboxed"])


@scenario
def page_api_run_twice_still_works(h):
    # The page API script once more as the window's init script.
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "..", "shell", "js", "shell_api.js")) as f:
        api = f.read()
    h.mock.page("/twice", """
<script>
var api = window.__SHELL__;
api.invoke('probe_echo', {twice: true}).then(
  function (v) { report({kind: 'twice', value: v, frozen: Object.isFrozen(api)}); },
  function (e) { report({kind: 'twice', error: String(e)}); });
</script>""")
    h.start_probe(APP + "/twice", "--init-script", api)
    r = h.mock.wait_report(kind="twice")
    check(r.get("value") == {"twice": True} and r["frozen"] is True, r)


@scenario
def kept_function_of_an_earlier_document_is_refused(h):
    # The top page takes the page API of a same-origin frame, then sends that
    # frame to a document of its own choosing; the kept API must not speak for
    # the new document.
    h.mock.page("/keeper", """
<iframe id="f" src="https://app.vemra.test/first"></iframe>
<script>
var f = document.getElementById('f');
var step = 0, kept;
f.addEventListener('load', function () {
  step += 1;
  if (step === 1) {
    kept = f.contentWindow.__SHELL__;
    f.src = 'https://app.vemra.test/second';
  } else if (step === 2) {
    kept.invoke('probe_whoami', {}).then(
      function (v) { report({kind: 'kept', whoami: v}); },
      function (e) { report({kind: 'kept', error: String(e)}); });
    setTimeout(function () { report({kind: 'kept-timeout'}); }, 2000);
  }
});
</script>""")
    h.mock.page("/first", "<p>first</p>")
    h.mock.page("/second", "<p>second</p>")
    h.start_probe(APP + "/keeper")
    r = h.mock.wait_report(lambda r: r.get("kind") in ("kept", "kept-timeout"))
    # Either refused outright or never answered, never run for the new document.
    check("whoami" not in r, r)


@scenario
def page_shown_again_by_going_back_still_calls(h):
    # Back to a page that was left: its call reaches the shell's check as on
    # the first visit (plain http, so the check refuses it both times).
    h.mock.page("/a", """
<script>
window.addEventListener('pageshow', function (e) {
  function done(r) {
    r.kind = 'visit';
    report(r).then(function () {
      if (!sessionStorage.getItem('left')) {
        sessionStorage.setItem('left', '1');
        location.href = '/b';
      }
    });
  }
  window.__SHELL__.invoke('probe_echo', {}).then(function (v) { done({value: v}); },
                                                 function (e) { done({error: String(e)}); });
});
</script>""")
    h.mock.page("/b", "<script>report({kind: 'b'}).then(function () { history.back(); });</script>")
    h.start_probe("http://app.vemra.test/a")
    visits = h.mock.wait_reports(2, kind="visit")
    check(len(visits) == 2, visits)
    for v in visits:
        check(v.get("error") == "Command probe_echo not allowed by ACL", v)


if __name__ == "__main__":
    run()
