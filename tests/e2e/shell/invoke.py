"""Page calls: answers, error texts, the access check, built-in commands,
local pages, and a page that leaves before its answer."""
from harness import check, run, scenario

APP = "https://app.vemra.test"

# Runs the calls in CALLS one after the other and reports every outcome.
CALLS_JS = """
<h1>calls</h1>
<script>
function detached() {
  var b = new ArrayBuffer(8);
  structuredClone(b, {transfer: [b]});
  return b;
}
async function outcome(cmd, args) {
  try { return {ok: await window.__SHELL__.invoke(cmd, args)}; }
  catch (e) { return {error: e, type: typeof e}; }
}
(async function () {
  var out = {kind: 'calls'};
  var calls = %s;
  for (var i = 0; i < calls.length; i++) {
    var c = calls[i];
    var args = c[2] === 'bytes' ? new Uint8Array([1, 2, 3, 250]) :
               c[2] === 'buffer' ? new Uint16Array([258, 1]).buffer :
               c[2] === 'detached' ? detached() :
               c[2] === 'throwing' ? {toJSON: function () { throw {toString: null}; }} : c[2];
    var cmd = c[1] === 'throwing' ? {toString: function () { throw new Error('no name'); }} : c[1];
    out[c[0]] = await outcome(cmd, args);
  }
  report(out);
})();
</script>"""


def calls_page(calls):
    import json
    return CALLS_JS % json.dumps(calls)


@scenario
def answers_and_errors(h):
    h.mock.page("/calls", calls_page([
        ["echo", "probe_echo", {"a": [1, 2.5, None, True], "text": "سلام \"quoted\"\n"}],
        ["echo_plain", "probe_echo", "just text"],
        ["echo_none", "probe_echo", None],
        ["bytes", "probe_echo", "bytes"],
        ["buffer", "probe_echo", "buffer"],
        ["fail", "probe_fail", {"why": "on purpose"}],
        ["fail_args", "probe_fail", {}],
        ["unknown", "x", {}],
        # Names that UTF-8 cannot carry whole never pass for shorter ones.
        ["nul_name", "probe_echo\u0000", {}],
        ["surrogate_name", "probe_echo\ud800", {}],
        ["missing", "probe_missing", {}],
        # What the page's own values throw is a rejection with a text too.
        ["detached", "probe_echo", "detached"],
        ["throwing_args", "probe_echo", "throwing"],
        ["throwing_name", "throwing", {}],
        ["close", "plugin:window|close", {}],
        ["maximized", "plugin:window|is_maximized", {}],
        ["title", "plugin:window|title", {}],
        ["name", "plugin:app|name", {}],
        ["version", "plugin:app|version", {}],
        ["identifier", "plugin:app|identifier", {}],
        ["size", "plugin:window|inner_size", {}],
    ]))
    app = h.start_probe(APP + "/calls", "--title", "Calls", "--size", "700x500")
    r = h.mock.wait_report(kind="calls")
    check(r["echo"] == {"ok": {"a": [1, 2.5, None, True], "text": "سلام \"quoted\"\n"}}, r["echo"])
    check(r["echo_plain"] == {"ok": "just text"}, r["echo_plain"])
    check(r["echo_none"] == {"ok": None}, r["echo_none"])
    check(r["bytes"] == {"ok": {"bytes": 4, "sum": 256}}, r["bytes"])
    check(r["buffer"] == {"ok": {"bytes": 4, "sum": 2 + 1 + 1}}, r["buffer"])
    check(r["fail"] == {"error": "probe failure: on purpose", "type": "string"}, r["fail"])
    check(r["fail_args"]["error"] ==
          "invalid args `why` for command `probe_fail`: command probe_fail missing required key why",
          r["fail_args"])
    check(r["unknown"]["error"] == "Command x not allowed by ACL", r["unknown"])
    for key in ("nul_name", "surrogate_name"):
        check(r[key] == {"error": "the command name is not well-formed text", "type": "string"},
              key, r[key])
    check(r["missing"]["error"] == "Command probe_missing not found", r["missing"])
    check(r["detached"]["type"] == "string" and "TypeError" in r["detached"]["error"], r["detached"])
    check(r["throwing_args"] == {"error": "the call cannot be sent", "type": "string"},
          r["throwing_args"])
    check(r["throwing_name"] == {"error": "Error: no name", "type": "string"}, r["throwing_name"])
    check(r["close"]["error"] == "Command plugin:window|close not allowed by ACL", r["close"])
    check(r["maximized"] == {"ok": False}, r["maximized"])
    check(r["title"] == {"ok": "Calls"}, r["title"])
    check(r["name"] == {"ok": "Shell Probe"}, r["name"])
    check(r["version"] == {"ok": "0.3.1"}, r["version"])
    check(r["identifier"] == {"ok": "test.shell.probe"}, r["identifier"])
    check(r["size"] == {"ok": {"width": 700, "height": 500}}, r["size"])
    # The refused close did not close the window.
    app.wait_window()
    check(app.proc.poll() is None, "the program ended")


@scenario
def many_calls_at_once(h):
    h.mock.page("/many", """
<script>
var calls = [];
for (var i = 0; i < 3000; i++) {
  calls.push(i % 30 === 0 ? window.__SHELL__.invoke('probe_slow', {ms: 20 + i % 7})
                          : window.__SHELL__.invoke('probe_echo', {i: i}));
}
Promise.all(calls).then(function (answers) {
  var bad = answers.filter(function (a, i) {
    return i % 30 === 0 ? a.slept !== 20 + i % 7 : a.i !== i;
  });
  report({kind: 'many', count: answers.length, bad: bad.length});
}, function (e) { report({kind: 'many', error: String(e)}); });
</script>""")
    h.start_probe(APP + "/many")
    r = h.mock.wait_report(kind="many", timeout=20)
    check(r.get("count") == 3000 and r.get("bad") == 0, r)


@scenario
def plain_http_page_is_refused(h):
    h.mock.page("/calls", calls_page([["echo", "probe_echo", {}]]))
    h.start_probe("http://app.vemra.test/calls")
    r = h.mock.wait_report(kind="calls")
    check(r["echo"]["error"] == "Command probe_echo not allowed by ACL", r)


@scenario
def window_label_decides(h):
    h.mock.page("/calls", calls_page([["echo", "probe_echo", {}]]))
    other = h.start_probe(APP + "/calls", "--label", "other")
    r = h.mock.wait_report(kind="calls")
    check(r["echo"]["error"] == "Command probe_echo not allowed by ACL", r)
    other.stop()
    h.mock.reset()
    h.mock.page("/calls", calls_page([["echo", "probe_echo", {"x": 1}]]))
    h.start_probe(APP + "/calls", "--label", "private-7")
    r = h.mock.wait_report(kind="calls")
    check(r["echo"] == {"ok": {"x": 1}}, r)


@scenario
def local_page_calls(h):
    # The shell's own asset page (local.html in the probe) calls probe_echo.
    h.start_probe("shell://localhost/index.html")
    r = h.mock.wait_report(kind="local")
    check(r["href"] == "shell://localhost/index.html", r)
    check(r.get("echo") == {"from": "local"}, r)
    check(r["self"]["status"] == 200 and r["self"]["type"].startswith("text/html"), r)
    # The path is decoded once: escapes of escapes find nothing.
    check(r["missing"] == 404 and r["escaped_twice"] == 404 and r["escaped_slash"] == 404, r)


@scenario
def page_leaves_before_its_answer(h):
    h.mock.page("/leave", """
<script>
window.__SHELL__.invoke('probe_slow', {ms: 700}).then(
  function (v) { report({kind: 'late-answer', v: v}); });
report({kind: 'leaving'}).then(function () { location.href = '/arrived'; });
</script>""")
    h.mock.page("/arrived", calls_page([["echo", "probe_echo", {"after": True}]]) + """
<script>
gate('answered').then(function () { return window.__SHELL__.invoke('probe_echo', {}); })
  .then(function () { report({kind: 'again'}); });
</script>""")
    app = h.start_probe(APP + "/leave")
    r = h.mock.wait_report(kind="calls")
    check(r["echo"] == {"ok": {"after": True}}, r)
    # The answer to the old page comes and goes without harm: once it is on
    # its way, a call of the new page is answered after it.
    app.wait_output(r"^slow-answered ms=700$")
    h.mock.open_gate("answered")
    h.mock.wait_report(kind="again")
    check(app.proc.poll() is None, "the program ended")
    check(not any(r.get("kind") == "late-answer" for r in h.mock.reports()), h.mock.reports())


if __name__ == "__main__":
    run()
