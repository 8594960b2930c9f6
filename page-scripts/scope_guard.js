// Scope guard: keeps a window on its own panel. When the top frame lands on
// the platform's launcher entry page, or on a page reached from it, the window
// goes back to its start address (window.__VE_PANEL_URL). A few bounces in a
// row at most, so a start address that itself ends on the launcher cannot
// bounce for ever.
(function () {
  "use strict";

  if (window.__VE_SCOPE_GUARD__) {
    return;
  }
  window.__VE_SCOPE_GUARD__ = true;

  // Query keys of sign-in and hand-off pages, which are always left alone.
  var KEEP_PARAMS = ["auth", "next", "redirect", "share", "vemra_sso", "signin", "login", "ticket"];
  var LAUNCHER_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
  var BOUNCE_KEY = "vemra.scope.bounce";
  var BOUNCE_WINDOW_MS = 15000;
  var MAX_BOUNCES = 3;
  var MAX_ADDRESS_BOUNCES = 2;
  var PANEL_PATH = /^\/app\/([^\/]+)/;

  // Taken before the page's own scripts can replace them.
  var URLCtor = URL;
  var own = window;

  function parse(text) {
    try {
      return new URLCtor(text);
    } catch (e) {
      return null;
    }
  }

  function isLauncherEntry(path) {
    return LAUNCHER_PATHS.indexOf(path) !== -1;
  }

  // Opaque origins ("null") are never the same as anything.
  function sameOrigin(a, b) {
    return a.origin !== "null" && a.origin === b.origin;
  }

  // The address to send the page back to, or "" to leave it alone.
  function scopeTarget(startStr, hereStr, refStr) {
    var start = parse(startStr);
    var here = parse(hereStr);
    if (!start || !here) {
      return "";
    }
    if (!sameOrigin(start, here)) {
      return "";
    }
    var panel = PANEL_PATH.exec(start.pathname);
    if (!panel) {
      return "";
    }
    var panelPath = "/app/" + panel[1];
    if (panelPath === "/app/browser") {
      return "";
    }
    var path = here.pathname;
    if (path === panelPath || path.indexOf(panelPath + "/") === 0) {
      return "";
    }
    for (var i = 0; i < KEEP_PARAMS.length; i++) {
      if (here.searchParams.has(KEEP_PARAMS[i])) {
        return "";
      }
    }
    if (isLauncherEntry(path)) {
      return start.href;
    }
    if (refStr) {
      var ref = parse(refStr);
      if (ref && sameOrigin(ref, start) && isLauncherEntry(ref.pathname)) {
        return start.href;
      }
    }
    return "";
  }

  own.__veScopeTarget = scopeTarget;

  // Counts the bounce in the address under "veb" when sessionStorage cannot be
  // used, and goes on to `target` unless two bounces were counted already.
  function bounceCountedInAddress(here, target) {
    var seen = 0;
    var match = /[?&]veb=([0-9]+)/.exec(here);
    if (match) {
      seen = parseInt(match[1], 10);
    }
    if (seen >= MAX_ADDRESS_BOUNCES) {
      return;
    }
    try {
      var address = new URLCtor(target);
      address.searchParams.set("veb", String(seen + 1));
      own.location.replace(address.href);
    } catch (e) {
      // Nowhere to go; the page stays.
    }
  }

  try {
    if (own.top !== own) {
      return;
    }
    var start = own.__VE_PANEL_URL;
    if (typeof start !== "string" || start === "") {
      return;
    }
    var here = String(own.location.href);
    var referrer = "";
    try {
      referrer = own.document.referrer ? String(own.document.referrer) : "";
    } catch (e) {
      referrer = "";
    }
    var target = scopeTarget(start, here, referrer);
    if (!target) {
      return;
    }

    try {
      var now = Date.now();
      var storage = own.sessionStorage;
      var n = 0;
      var stored = storage.getItem(BOUNCE_KEY);
      if (stored !== null && stored !== undefined) {
        var record = JSON.parse(stored);
        if (record && typeof record.t === "number" && now - record.t < BOUNCE_WINDOW_MS &&
            typeof record.n === "number") {
          n = record.n | 0;
        }
      }
      if (n >= MAX_BOUNCES) {
        return;
      }
      storage.setItem(BOUNCE_KEY, JSON.stringify({ n: n + 1, t: now }));
    } catch (e) {
      bounceCountedInAddress(here, target);
      return;
    }
    own.location.replace(target);
  } catch (e) {
    // The guard never breaks a page.
  }
})();
