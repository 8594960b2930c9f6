// Desktop bridge: answers the panel's text-to-speech messages with the
// native speech commands, and marks the document as running in the desktop
// shell. Runs in every new document before the document's own scripts.
(function () {
  "use strict";

  if (window.__VEMRA_DESKTOP_BRIDGE_INSTALLED__) {
    return;
  }
  window.__VEMRA_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__VEMRA_DESKTOP__ = true;

  // The domain under which the platform's hosts lie; filled in by the build.
  var PLATFORM_DOMAIN = "@VEMRA_PLATFORM_DOMAIN@".toLowerCase();
  // The longest text passed on, in UTF-16 code units.
  var MAX_TEXT = 400;
  var PREFIX = "vemra.tts.";

  // Taken before the page's own scripts can replace them.
  var PromiseCtor = Promise;
  var own = window;

  var nativeTtsProbed = false;
  var nativeTtsAvailable = false;

  // The shell's page-side command function, looked up anew at every call.
  // Answers its promise, or nothing when it is missing or throws.
  function invoke(cmd, args) {
    try {
      var shell = own.__SHELL__;
      if (!shell || typeof shell.invoke !== "function") {
        return undefined;
      }
      return shell.invoke(cmd, args);
    } catch (e) {
      return undefined;
    }
  }

  function ownOrigin() {
    try {
      return String(own.location.origin);
    } catch (e) {
      return "";
    }
  }

  function isTrustedOrigin(origin) {
    if (typeof origin !== "string") {
      return false;
    }
    if (origin === ownOrigin()) {
      return true;
    }
    var host;
    try {
      host = new URL(origin).hostname.toLowerCase();
    } catch (e) {
      return false;
    }
    if (host === "localhost" || host === "127.0.0.1") {
      return true;
    }
    if (host === PLATFORM_DOMAIN) {
      return true;
    }
    var suffix = "." + PLATFORM_DOMAIN;
    return host.length > suffix.length &&
      host.slice(host.length - suffix.length) === suffix;
  }

  // Answers a promise of whether native speech is available. The command is
  // asked once per document; until its answer arrives, and after a false
  // answer, the result is false.
  function probeNativeTts() {
    if (nativeTtsProbed) {
      return PromiseCtor.resolve(nativeTtsAvailable);
    }
    nativeTtsProbed = true;
    var result = invoke("tts_available", {});
    var then;
    try {
      then = result ? result.then : undefined;
    } catch (e) {
      then = undefined;
    }
    if (typeof then !== "function") {
      nativeTtsAvailable = false;
      return PromiseCtor.resolve(false);
    }
    return new PromiseCtor(function (resolve) {
      try {
        then.call(result, function (value) {
          nativeTtsAvailable = !!value;
          resolve(nativeTtsAvailable);
        }, function () {
          nativeTtsAvailable = false;
          resolve(false);
        });
      } catch (e) {
        nativeTtsAvailable = false;
        resolve(false);
      }
    });
  }

  function speak(data) {
    var text = typeof data.text === "string" ? data.text.slice(0, MAX_TEXT).trim() : "";
    if (text === "") {
      return;
    }
    var lang = typeof data.lang === "string" ? data.lang : "fa-IR";
    var rate = data.rate;
    if (!(typeof rate === "number" && rate > 0 && rate <= 2)) {
      rate = 1.0;
    }
    probeNativeTts().then(function (available) {
      if (available) {
        invoke("tts_speak", { text: text, lang: lang, rate: rate });
      }
    });
  }

  function answerPing(event) {
    var target = event.source || own;
    var targetOrigin = event.origin === "null" ? "*" : event.origin;
    probeNativeTts().then(function (available) {
      if (!available) {
        return;
      }
      try {
        target.postMessage({ type: "vemra.tts.pong" }, targetOrigin);
      } catch (e) {
        // The sender is gone or cannot be posted to.
      }
    });
  }

  function onMessage(event) {
    var data = event.data;
    if (!data || typeof data.type !== "string" || data.type.indexOf(PREFIX) !== 0) {
      return;
    }
    if (!isTrustedOrigin(event.origin)) {
      return;
    }
    switch (data.type) {
      case "vemra.tts.speak":
        speak(data);
        break;
      case "vemra.tts.stop":
        if (nativeTtsAvailable) {
          invoke("tts_stop", {});
        }
        break;
      case "vemra.tts.ping":
        answerPing(event);
        break;
      default:
        // Other types, the bridge's own pong among them, are not ours to answer.
        break;
    }
  }

  own.addEventListener("message", onMessage);
})();
