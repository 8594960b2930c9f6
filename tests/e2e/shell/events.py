"""Events: page listeners registered through the page API receive what the
program emits, to all windows or to one label; unlisten stops them; a page's
emit reaches the application's own listeners."""
from harness import check, run, scenario

APP = "https://app.vemra.test"

LISTENER = """
<h1>listener</h1>
<script>
var got = [];
var unlisten;
window.__SHELL__.listen('ping', function (e) {
  got.push(e);
  report({kind: 'ping', event: e.event, id: e.id, payload: e.payload, count: got.length});
}).then(function (u) {
  unlisten = u;
  report({kind: 'listening', type: typeof u});
}, function (e) { report({kind: 'listen-error', error: String(e)}); });
window.__SHELL__.listen('stop', function () {
  unlisten().then(function (v) { report({kind: 'unlistened', value: v}); });
});
window.__SHELL__.listen('page-ping', function (e) {
  report({kind: 'page-ping', payload: e.payload});
});
window.emitFromPage = function (cmd, args) {
  return window.__SHELL__.invoke(cmd, args).then(
    function (v) { report({kind: 'emitted', cmd: cmd, value: v}); },
    function (e) { report({kind: 'emitted', cmd: cmd, error: String(e)}); });
};
</script>"""


@scenario
def listen_emit_unlisten(h):
    h.mock.page("/listen", LISTENER + """
<script>
// Drive the steps from the page once it listens.
var steps = [
  ['probe_emit', {event: 'ping', payload: {n: 1}}],
  ['probe_emit', {event: 'ping', payload: {n: 2}, target: 'elsewhere'}],
  ['probe_emit', {event: 'ping', payload: {n: 3}, target: 'main'}],
  ['probe_emit', {event: 'stop'}],
];
function next(i) {
  if (i >= steps.length) return;
  window.__SHELL__.invoke(steps[i][0], steps[i][1]).then(function () {
    setTimeout(function () { next(i + 1); }, 150);
  });
}
var started = setInterval(function () {
  if (unlisten) { clearInterval(started); next(0); }
}, 20);
</script>""")
    app = h.start_probe(APP + "/listen")
    h.mock.wait_report(kind="listening", type="function")
    h.mock.wait_report(kind="unlistened")
    pings = h.mock.wait_reports(2, kind="ping")
    check([p["payload"] for p in pings] == [{"n": 1}, {"n": 3}], pings)
    check(all(p["event"] == "ping" and isinstance(p["id"], int) for p in pings), pings)
    check(app.proc.poll() is None, "the program ended")


@scenario
def unlistened_event_is_not_delivered(h):
    h.mock.page("/listen", LISTENER + """
<script>
var started = setInterval(function () {
  if (!unlisten) return;
  clearInterval(started);
  unlisten().then(function () {
    return window.__SHELL__.invoke('probe_emit', {event: 'ping', payload: 'late'});
  }).then(function () {
    // Emitted after the ping, so delivered after it.
    window.__SHELL__.listen('marker', function () { report({kind: 'done', pings: got.length}); })
      .then(function () { window.__SHELL__.invoke('probe_emit', {event: 'marker'}); });
  });
}, 20);
</script>""")
    h.start_probe(APP + "/listen")
    done = h.mock.wait_report(kind="done")
    check(done["pings"] == 0, done)
    check(not any(r.get("kind") == "ping" for r in h.mock.reports()), h.mock.reports())


@scenario
def page_emit_reaches_pages_and_application(h):
    h.mock.page("/listen", LISTENER + """
<script>
var started = setInterval(function () {
  if (!unlisten) return;
  clearInterval(started);
  emitFromPage('plugin:event|emit', {event: 'page-ping', payload: {from: 'page'}});
  emitFromPage('plugin:event|emit', {event: 'probe-app', payload: {to: 'app'}});
  emitFromPage('plugin:event|emit_to', {target: 'main', event: 'page-ping', payload: 'to main'});
}, 20);
</script>""")
    app = h.start_probe(APP + "/listen")
    got = h.mock.wait_reports(2, kind="page-ping")
    check(sorted(str(r["payload"]) for r in got) == sorted(["{'from': 'page'}", "to main"]), got)
    app.wait_output(r'^app-event \{"to":"app"\}$')


@scenario
def handler_that_removes_its_own_frame(h):
    # A listener in a frame takes its own frame out of the page while the
    # shell's event is being handed to it; the page lives on and still calls.
    h.mock.page("/top", """
<iframe src="https://app.vemra.test/child"></iframe>
<script>
window.childListens = function () {
  window.__SHELL__.invoke('probe_emit', {event: 'boom'}).then(function () {
    var wait = setInterval(function () {
      if (document.querySelector('iframe')) return;
      clearInterval(wait);
      window.__SHELL__.invoke('probe_echo', {after: true}).then(
        function (v) { report({kind: 'after', value: v}); },
        function (e) { report({kind: 'after', error: String(e)}); });
    }, 20);
  });
};
</script>""")
    h.mock.page("/child", """
<script>
window.__SHELL__.listen('boom', function () { window.frameElement.remove(); }).then(
  function () { parent.childListens(); });
</script>""")
    app = h.start_probe(APP + "/top")
    r = h.mock.wait_report(kind="after")
    check(r.get("value") == {"after": True}, r)
    check(app.proc.poll() is None, "the program ended")


@scenario
def another_frame_cannot_unlisten(h):
    # A granted frame of another origin in the same window tries to remove
    # the top page's listeners by their ids; only their own page can.
    h.mock.page("/listen", LISTENER + """
<iframe id="f"></iframe>
<script>
window.addEventListener('message', function (m) {
  if (m.data !== 'tried') return;
  window.__SHELL__.invoke('probe_emit', {event: 'ping', payload: 'still'});
});
var started = setInterval(function () {
  if (!unlisten) return;
  clearInterval(started);
  document.getElementById('f').src = 'https://deep.sub.vemra.test/unlisten';
}, 20);
</script>""")
    h.mock.page("/unlisten", """
<script>
var tries = [];
for (var id = 0; id < 50; id++)
  tries.push(window.__SHELL__.invoke('plugin:event|unlisten', {event: 'ping', eventId: id}));
Promise.all(tries).then(function () { parent.postMessage('tried', '*'); },
                        function (e) { report({kind: 'unlisten-error', error: String(e)}); });
</script>""", host="deep.sub.vemra.test")
    h.start_probe(APP + "/listen")
    r = h.mock.wait_report(kind="ping")
    check(r["payload"] == "still", r)


@scenario
def members_arrive_in_the_order_written(h):
    # An event's payload and a call's answer keep their members' order, on
    # the way in (the page's arguments) and on the way out.
    h.mock.page("/order", """
<script>
window.__SHELL__.listen('progress', function (e) {
  report({kind: 'progress', keys: Object.keys(e.payload), payload: e.payload,
          event: Object.keys(e)});
}).then(function () {
  return window.__SHELL__.invoke('probe_echo', {z: 1, a: {y: 2, b: 3}, m: 4});
}).then(function (v) {
  report({kind: 'echo', keys: Object.keys(v), inner: Object.keys(v.a)});
  return window.__SHELL__.invoke('probe_emit', {event: 'progress',
      payload: {received: 524288, total: 1048576, percent: 50}});
});
</script>""")
    h.start_probe(APP + "/order")
    echo = h.mock.wait_report(kind="echo")
    check(echo["keys"] == ["z", "a", "m"] and echo["inner"] == ["y", "b"], echo)
    r = h.mock.wait_report(kind="progress")
    check(r["keys"] == ["received", "total", "percent"], r)
    check(r["payload"] == {"received": 524288, "total": 1048576, "percent": 50}, r)


if __name__ == "__main__":
    run()
