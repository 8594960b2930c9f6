// Loads the page scripts and runs them in a fresh context per document, with
// fakes for the window, its location, sessionStorage and the clock.
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

// The build writes the scripts with its platform domain filled in and hands
// their folder and the domain over; run by hand, the sources are filled in
// with the test domain the same way.
export const DOMAIN = process.env.VEMRA_PLATFORM_DOMAIN || "vemra.test";
const builtDir = process.env.VEMRA_PAGE_SCRIPTS_DIR;

export function scriptSource(name) {
  if (builtDir) {
    return fs.readFileSync(path.join(builtDir, name), "utf8");
  }
  if (name === "page_script.js") {
    return scriptSource("bridge.js").replace(/\n+$/, "") + "\n" + scriptSource("scope_guard.js");
  }
  const text = fs.readFileSync(path.join(here, "../../page-scripts", name), "utf8");
  return text.split("@VEMRA_PLATFORM_DOMAIN@").join(DOMAIN);
}

const compiled = new Map();
function script(name) {
  if (!compiled.has(name)) {
    compiled.set(name, new vm.Script(scriptSource(name), { filename: name }));
  }
  return compiled.get(name);
}

// Runs `name` in the document's context (a document made by makeDocument).
export function run(doc, name) {
  script(name).runInContext(doc.context);
}

export const flush = () => new Promise((resolve) => setImmediate(resolve));

// A sessionStorage stand-in; `failing` makes every call throw.
export function makeStorage({ failing = false } = {}) {
  const items = new Map();
  const check = () => {
    if (failing) {
      throw new Error("SecurityError: storage is not allowed");
    }
  };
  return {
    items,
    getItem(key) {
      check();
      return items.has(key) ? items.get(key) : null;
    },
    setItem(key, value) {
      check();
      items.set(key, String(value));
    },
    removeItem(key) {
      check();
      items.delete(key);
    },
  };
}

// One document: its window is the context's global.
//   href, origin: the document's address and origin text
//   referrer: document.referrer; a function makes reading it throw
//   panelUrl: window.__VE_PANEL_URL (left out when undefined)
//   storage: the sessionStorage; "throws" makes reading the property throw
//   clock: { now } in milliseconds
//   frame: true for a document that is not the top frame
//   shell: window.__SHELL__
export function makeDocument(options = {}) {
  const href = options.href ?? `https://app.${DOMAIN}/app/inbox`;
  let origin = options.origin;
  if (origin === undefined) {
    try {
      origin = new URL(href).origin;
    } catch {
      origin = "null";
    }
  }
  const clock = options.clock ?? { now: 1_000_000 };
  const replaced = [];
  const posted = [];
  const listeners = [];

  const win = {
    URL,
    Date: { now: () => clock.now },
    location: {
      href,
      origin,
      replace(address) {
        if (options.replaceThrows) {
          throw new Error("navigation refused");
        }
        replaced.push(String(address));
      },
    },
    document: {},
    addEventListener(type, listener) {
      listeners.push({ type, listener });
    },
    postMessage(data, targetOrigin) {
      posted.push({ to: "own window", data, targetOrigin });
    },
  };
  win.window = win;
  win.self = win;
  win.top = options.frame ? { frameParent: true } : win;
  if (typeof options.referrer === "function") {
    Object.defineProperty(win.document, "referrer", { get: options.referrer });
  } else {
    win.document.referrer = options.referrer ?? "";
  }
  if (options.panelUrl !== undefined) {
    win.__VE_PANEL_URL = options.panelUrl;
  }
  if (options.storage === "throws") {
    Object.defineProperty(win, "sessionStorage", {
      get() {
        throw new Error("SecurityError: storage is not allowed");
      },
    });
  } else {
    win.sessionStorage = options.storage ?? makeStorage();
  }
  if (options.shell !== undefined) {
    win.__SHELL__ = options.shell;
  }

  const context = vm.createContext(win);
  const doc = {
    window: win,
    context,
    replaced,
    posted,
    listeners,
    messageListeners: () => listeners.filter((l) => l.type === "message"),
    // Delivers a message event to the window's listeners.
    // The event's origin is the document's own unless given (even as undefined).
    send(data, event = {}) {
      const from = "origin" in event ? event.origin : origin;
      for (const { listener } of doc.messageListeners()) {
        listener.call(win, { data, origin: from, source: event.source });
      }
    },
  };
  return doc;
}

// A fake shell command function that records its calls. `answers` maps a
// command name to a function (args) => result; a missing command answers a
// fulfilled promise of null.
export function makeShell(answers = {}) {
  const calls = [];
  return {
    calls,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      const answer = answers[cmd];
      return answer ? answer(args) : Promise.resolve(null);
    },
  };
}
