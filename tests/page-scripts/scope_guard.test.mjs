import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { DOMAIN, makeDocument, makeStorage, run } from "./harness.mjs";

const O = `https://app.${DOMAIN}`;
const START = `${O}/app/inbox?standalone=1&sv=1.0.0.13`;
const BOUNCE_KEY = "vemra.scope.bounce";

// The guard's scopeTarget, taken from a document that ran the script.
function scopeTarget() {
  const doc = makeDocument({ frame: true });
  run(doc, "scope_guard.js");
  return doc.window.__veScopeTarget;
}

describe("scopeTarget", () => {
  const KEEP_PARAMS = ["auth", "next", "redirect", "share", "vemra_sso", "signin", "login", "ticket"];
  // [what, start, here, referrer, expected]
  const cases = [
    ["launcher root", START, `${O}/`, "", START],
    ["launcher root without a slash", START, O, "", START],
    ["launcher /index.html", START, `${O}/index.html`, "", START],
    ["launcher /index.htm", START, `${O}/index.htm`, "", START],
    ["launcher /home", START, `${O}/home`, "", START],
    ["launcher with another query and a fragment", START, `${O}/?lang=en#top`, "", START],
    ["launcher path compared case-sensitively", START, `${O}/Home`, "", ""],
    ["launcher path with a trailing slash", START, `${O}/home/`, "", ""],
    ...KEEP_PARAMS.map((key) => [`launcher with ${key}=`, START, `${O}/?${key}=x`, "", ""]),
    ["launcher with a sign-in key without a value", START, `${O}/home?ticket`, "", ""],
    ["sign-in key after other keys", START, `${O}/?a=1&next=%2Fapp%2Finbox`, "", ""],
    ["a key that only contains a sign-in key", START, `${O}/?authx=1`, "", START],
    ["own panel path", START, `${O}/app/inbox`, "", ""],
    ["own panel path with a slash", START, `${O}/app/inbox/`, "", ""],
    ["below the own panel path", START, `${O}/app/inbox/thread/7?x=1`, `${O}/`, ""],
    ["neighbour of the own panel path", START, `${O}/app/inboxes`, "", ""],
    ["neighbour reached from the launcher", START, `${O}/app/inboxes`, `${O}/`, START],
    ["other panel reached from /home", START, `${O}/app/files`, `${O}/home`, START],
    ["other panel reached from another panel", START, `${O}/app/files`, `${O}/app/x`, ""],
    ["other panel reached from another origin's root", START, `${O}/app/files`, `https://www.${DOMAIN}/`, ""],
    ["other panel with an unparsable referrer", START, `${O}/app/files`, "not a url", ""],
    ["other panel with a sign-in key, from the launcher", START, `${O}/app/files?auth=1`, `${O}/`, ""],
    ["other page of the origin", START, `${O}/settings`, "", ""],
    ["another host", START, `https://www.${DOMAIN}/`, "", ""],
    ["another scheme", START, `http://app.${DOMAIN}/`, "", ""],
    ["another port", START, `https://app.${DOMAIN}:8443/`, "", ""],
    ["start under /app/browser", `${O}/app/browser?x=1`, `${O}/`, "", ""],
    ["start below /app/browser", `${O}/app/browser/tab`, `${O}/home`, "", ""],
    ["start /app/browsers is its own panel", `${O}/app/browsers`, `${O}/`, "", `${O}/app/browsers`],
    ["start not under /app/", `${O}/inbox`, `${O}/`, "", ""],
    ["start /app/ without a panel", `${O}/app/`, `${O}/`, "", ""],
    ["start /app// without a panel", `${O}/app//inbox`, `${O}/`, "", ""],
    ["start that does not parse", "not a url", `${O}/`, "", ""],
    ["empty start", "", `${O}/`, "", ""],
    ["current address that does not parse", START, "::", "", ""],
    ["start is normalised", `HTTPS://APP.${DOMAIN.toUpperCase()}:443/app/inbox?x=1`, `${O}/`, "", `${O}/app/inbox?x=1`],
    ["opaque origins are not the same", "foo://h/app/inbox", "bar://h/", "", ""],
  ];
  const target = scopeTarget();
  for (const [what, start, here, referrer, expected] of cases) {
    it(`${what}: ${here} -> ${JSON.stringify(expected)}`, () => {
      assert.equal(target(start, here, referrer), expected);
    });
  }

  it("is the same function in every document and reads nothing else", () => {
    const doc = makeDocument({ href: `${O}/`, panelUrl: "https://elsewhere.example/app/x" });
    run(doc, "scope_guard.js");
    assert.equal(doc.window.__veScopeTarget(START, `${O}/`, ""), START);
  });
});

// One landing of the top frame; answers its document.
function land(href, options = {}) {
  const doc = makeDocument({ href, panelUrl: START, ...options });
  run(doc, "scope_guard.js");
  return doc;
}

describe("main run", () => {
  it("sends a launcher landing back and records the bounce", () => {
    const storage = makeStorage();
    const doc = land(`${O}/`, { storage, clock: { now: 1700000000000 } });
    assert.deepEqual(doc.replaced, [START]);
    assert.equal(storage.items.get(BOUNCE_KEY), '{"n":1,"t":1700000000000}');
    assert.equal(doc.window.__VE_SCOPE_GUARD__, true);
  });

  it("bounces a page reached from the launcher", () => {
    const doc = land(`${O}/app/files`, { referrer: `${O}/index.html` });
    assert.deepEqual(doc.replaced, [START]);
  });

  it("leaves other pages alone and writes no record", () => {
    const storage = makeStorage();
    for (const href of [`${O}/app/inbox`, `${O}/?auth=1`, `${O}/settings`, `https://www.${DOMAIN}/`]) {
      assert.deepEqual(land(href, { storage }).replaced, [], href);
    }
    assert.equal(storage.items.size, 0);
  });

  it("never navigates in a frame, but still sets its globals", () => {
    const doc = land(`${O}/`, { frame: true });
    assert.deepEqual(doc.replaced, []);
    assert.equal(doc.window.__VE_SCOPE_GUARD__, true);
    assert.equal(typeof doc.window.__veScopeTarget, "function");
  });

  for (const [what, panelUrl] of [["missing", undefined], ["empty", ""], ["not a string", { href: START }]]) {
    it(`does nothing when the start address is ${what}`, () => {
      const doc = makeDocument({ href: `${O}/`, panelUrl });
      run(doc, "scope_guard.js");
      assert.deepEqual(doc.replaced, []);
    });
  }

  it("runs once per document", () => {
    const storage = makeStorage();
    const doc = land(`${O}/`, { storage });
    run(doc, "scope_guard.js");
    assert.deepEqual(doc.replaced, [START]);
    assert.equal(JSON.parse(storage.items.get(BOUNCE_KEY)).n, 1);
  });

  it("treats a referrer that cannot be read as empty", () => {
    const thrower = () => {
      throw new Error("denied");
    };
    assert.deepEqual(land(`${O}/app/files`, { referrer: thrower }).replaced, []);
    assert.deepEqual(land(`${O}/`, { referrer: thrower }).replaced, [START]);
  });

  it("swallows a failing navigation", () => {
    assert.doesNotThrow(() => land(`${O}/`, { replaceThrows: true }));
    assert.doesNotThrow(() => land(`${O}/`, { replaceThrows: true, storage: "throws" }));
  });
});

describe("bounce count in sessionStorage", () => {
  it("makes three bounces within 15 s, not a fourth, and counts anew after 15 s", () => {
    const storage = makeStorage();
    const clock = { now: 100_000 };
    const bounced = [];
    for (const at of [100_000, 105_000, 110_000, 124_999, 125_001]) {
      clock.now = at;
      bounced.push(land(`${O}/`, { storage, clock }).replaced.length === 1);
    }
    assert.deepEqual(bounced, [true, true, true, false, true]);
    assert.equal(storage.items.get(BOUNCE_KEY), '{"n":1,"t":125001}');
  });

  it("leaves the record unchanged when it stops", () => {
    const storage = makeStorage();
    storage.items.set(BOUNCE_KEY, '{"n":3,"t":99000}');
    assert.deepEqual(land(`${O}/`, { storage, clock: { now: 100_000 } }).replaced, []);
    assert.equal(storage.items.get(BOUNCE_KEY), '{"n":3,"t":99000}');
  });

  // [what, stored record, n written by the next bounce, or null for none]
  const records = [
    ["a record from the future", '{"n":2,"t":200000}', 3],
    ["a fractional count", '{"n":2.9,"t":99000}', 3],
    ["a count at the limit", '{"n":3.5,"t":99000}', null],
    ["a count that is not a number", '{"n":"2","t":99000}', 1],
    ["a time that is not a number", '{"n":2,"t":"99000"}', 1],
    ["an old record", '{"n":3,"t":85000}', 1],
    ["a record just under 15 s old", '{"n":3,"t":85001}', null],
    ["JSON null", "null", 1],
    ["a JSON number", "7", 1],
  ];
  for (const [what, stored, next] of records) {
    it(`reads ${what}`, () => {
      const storage = makeStorage();
      storage.items.set(BOUNCE_KEY, stored);
      const doc = land(`${O}/`, { storage, clock: { now: 100_000 } });
      if (next === null) {
        assert.deepEqual(doc.replaced, []);
        assert.equal(storage.items.get(BOUNCE_KEY), stored);
      } else {
        assert.deepEqual(doc.replaced, [START]);
        assert.equal(storage.items.get(BOUNCE_KEY), `{"n":${next},"t":100000}`);
      }
    });
  }
});

describe("bounce count in the address", () => {
  const withVeb = (n) => `${START}&veb=${n}`;

  for (const [what, storage] of [
    ["sessionStorage cannot be read", () => "throws"],
    ["sessionStorage throws", () => makeStorage({ failing: true })],
  ]) {
    it(`counts veb 1, 2 and then stops when ${what}`, () => {
      assert.deepEqual(land(`${O}/`, { storage: storage() }).replaced, [withVeb(1)]);
      assert.deepEqual(land(`${O}/?veb=1`, { storage: storage() }).replaced, [withVeb(2)]);
      assert.deepEqual(land(`${O}/?x=1&veb=2`, { storage: storage() }).replaced, []);
    });
  }

  it("counts in the address when the stored record is not valid JSON", () => {
    const storage = makeStorage();
    storage.items.set(BOUNCE_KEY, "{n:1}");
    assert.deepEqual(land(`${O}/`, { storage }).replaced, [withVeb(1)]);
    assert.equal(storage.items.get(BOUNCE_KEY), "{n:1}");
  });

  it("counts in the address when only writing fails", () => {
    const storage = makeStorage();
    storage.setItem = () => {
      throw new Error("QuotaExceededError");
    };
    assert.deepEqual(land(`${O}/home`, { storage }).replaced, [withVeb(1)]);
  });

  it("replaces a veb the start address already carries", () => {
    const start = `${O}/app/inbox?veb=1&a=b`;
    const doc = land(`${O}/?veb=1`, { panelUrl: start, storage: "throws" });
    assert.deepEqual(doc.replaced, [`${O}/app/inbox?veb=2&a=b`]);
  });

  it("reads veb only right after ? or &", () => {
    const doc = land(`${O}/?xveb=5`, { storage: "throws" });
    assert.deepEqual(doc.replaced, [withVeb(1)]);
  });
});
