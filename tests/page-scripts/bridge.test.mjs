import assert from "node:assert/strict";
import { describe, it } from "node:test";

import { DOMAIN, flush, makeDocument, makeShell, run } from "./harness.mjs";

const OWN = `https://app.${DOMAIN}`;

function available(value) {
  return makeShell({ tts_available: () => Promise.resolve(value) });
}

// A document with the bridge installed.
function bridge(options = {}) {
  const doc = makeDocument({ href: `${OWN}/app/inbox`, ...options });
  run(doc, "bridge.js");
  return doc;
}

function pongs(doc) {
  return doc.posted.filter((p) => p.data && p.data.type === "vemra.tts.pong");
}

describe("installation", () => {
  it("marks the document and adds one message listener", () => {
    const doc = bridge();
    assert.equal(doc.window.__VEMRA_DESKTOP_BRIDGE_INSTALLED__, true);
    assert.equal(doc.window.__VEMRA_DESKTOP__, true);
    assert.equal(doc.messageListeners().length, 1);
  });

  it("installs once when the script runs twice in one document", () => {
    const doc = bridge();
    run(doc, "bridge.js");
    assert.equal(doc.messageListeners().length, 1);
  });

  it("keeps its names private", () => {
    const doc = bridge();
    const globals = Object.keys(doc.window).filter((k) => k.startsWith("__"));
    assert.deepEqual(globals.sort(), ["__VEMRA_DESKTOP_BRIDGE_INSTALLED__", "__VEMRA_DESKTOP__"]);
  });
});

describe("probe", () => {
  it("asks tts_available once per document, with an empty arguments object", async () => {
    const shell = available(true);
    const doc = bridge({ shell });
    doc.send({ type: "vemra.tts.ping" });
    await flush();
    doc.send({ type: "vemra.tts.ping" });
    doc.send({ type: "vemra.tts.speak", text: "salam" });
    await flush();
    assert.deepEqual(shell.callsOf("tts_available"), [{ cmd: "tts_available", args: {} }]);
    assert.equal(pongs(doc).length, 2);
    assert.equal(shell.callsOf("tts_speak").length, 1);
  });

  it("probes afresh in a new document", async () => {
    const shell = available(true);
    for (let i = 0; i < 2; i++) {
      const doc = bridge({ shell });
      doc.send({ type: "vemra.tts.ping" });
      await flush();
    }
    assert.equal(shell.callsOf("tts_available").length, 2);
  });

  it("answers false to messages that arrive while the first probe is under way", async () => {
    let answer;
    const shell = makeShell({ tts_available: () => new Promise((resolve) => (answer = resolve)) });
    const doc = bridge({ shell });
    doc.send({ type: "vemra.tts.ping" });
    doc.send({ type: "vemra.tts.ping" });
    doc.send({ type: "vemra.tts.speak", text: "early" });
    await flush();
    answer(true);
    await flush();
    assert.equal(pongs(doc).length, 1);
    assert.equal(shell.callsOf("tts_speak").length, 0);
  });

  const unavailable = [
    ["tts_available answers false", () => available(false)],
    ["tts_available answers a non-boolean falsy value", () => available(0)],
    ["tts_available is rejected", () => makeShell({ tts_available: () => Promise.reject("no access") })],
    ["tts_available answers no promise", () => makeShell({ tts_available: () => true })],
    ["the command function throws", () => ({ invoke() { throw new Error("gone"); } })],
    ["the command function is missing", () => ({})],
    ["there is no shell global", () => undefined],
  ];
  for (const [name, makeIt] of unavailable) {
    it(`counts as unavailable when ${name}: no pong, speak and stop call nothing`, async () => {
      const shell = makeIt();
      const doc = bridge({ shell });
      doc.send({ type: "vemra.tts.ping" });
      await flush();
      doc.send({ type: "vemra.tts.speak", text: "salam" });
      doc.send({ type: "vemra.tts.stop" });
      doc.send({ type: "vemra.tts.ping" });
      await flush();
      assert.deepEqual(pongs(doc), []);
      if (shell && shell.calls) {
        assert.deepEqual(shell.calls.map((c) => c.cmd), ["tts_available"]);
      }
    });
  }

  it("looks the command function up at every call", async () => {
    const doc = bridge();
    const shell = available(true);
    doc.window.__SHELL__ = shell;
    doc.send({ type: "vemra.tts.ping" });
    await flush();
    assert.equal(pongs(doc).length, 1);
  });
});

describe("pong", () => {
  it("goes to the event's source with the event's origin", async () => {
    const doc = bridge({ shell: available(true) });
    const received = [];
    const source = { postMessage: (data, targetOrigin) => received.push({ data, targetOrigin }) };
    doc.send({ type: "vemra.tts.ping" }, { source, origin: `https://mail.${DOMAIN}` });
    await flush();
    assert.equal(received.length, 1);
    assert.equal(received[0].data.type, "vemra.tts.pong");
    assert.equal(received[0].targetOrigin, `https://mail.${DOMAIN}`);
    assert.deepEqual(doc.posted, []);
  });

  it("goes to the own window when the event has no source", async () => {
    const doc = bridge({ shell: available(true) });
    doc.send({ type: "vemra.tts.ping" }, { origin: OWN });
    await flush();
    assert.deepEqual(pongs(doc).map((p) => [p.to, p.targetOrigin]), [["own window", OWN]]);
  });

  it('uses the target origin "*" for a sender whose origin is "null"', async () => {
    const doc = bridge({ href: "about:blank", origin: "null", shell: available(true) });
    doc.send({ type: "vemra.tts.ping" }, { origin: "null" });
    await flush();
    assert.deepEqual(pongs(doc).map((p) => p.targetOrigin), ["*"]);
  });

  it("ignores a failure to post", async () => {
    const doc = bridge({ shell: available(true) });
    let tried = 0;
    const gone = { postMessage() { tried++; throw new Error("detached"); } };
    doc.send({ type: "vemra.tts.ping" }, { source: gone });
    await flush();
    assert.equal(tried, 1);
    // The next sender still gets its pong.
    const received = [];
    const source = { postMessage: (data) => received.push(data.type) };
    doc.send({ type: "vemra.tts.ping" }, { source });
    await flush();
    assert.deepEqual(received, ["vemra.tts.pong"]);
  });

  it("is ignored when it comes back to the bridge", async () => {
    const shell = available(true);
    const doc = bridge({ shell });
    doc.send({ type: "vemra.tts.pong" });
    doc.send({ type: "vemra.tts.unknown" });
    await flush();
    assert.deepEqual(shell.calls, []);
    assert.deepEqual(doc.posted, []);
  });
});

describe("origins", () => {
  const cases = [
    [OWN, true],
    [`https://${DOMAIN}`, true],
    [`https://mail.${DOMAIN}`, true],
    [`http://deep.sub.${DOMAIN}:8443`, true],
    [`https://APP.${DOMAIN.toUpperCase()}`, true],
    ["http://localhost", true],
    ["http://localhost:5173", true],
    ["https://localhost:8443", true],
    ["http://127.0.0.1:8080", true],
    [`https://evil${DOMAIN}`, false],
    [`https://${DOMAIN}.evil.example`, false],
    ["https://other.example", false],
    ["http://127.0.0.2", false],
    ["http://localhost.example", false],
    ["null", false],
    ["", false],
    ["not an origin", false],
    [undefined, false],
  ];
  for (const [origin, trusted] of cases) {
    it(`${trusted ? "accepts" : "drops"} a message from ${JSON.stringify(origin)}`, async () => {
      const shell = available(true);
      const doc = bridge({ shell });
      const received = [];
      const source = { postMessage: (data, targetOrigin) => received.push(targetOrigin) };
      doc.send({ type: "vemra.tts.ping" }, { origin, source });
      await flush();
      assert.equal(shell.callsOf("tts_available").length, trusted ? 1 : 0);
      assert.equal(received.length, trusted ? 1 : 0);
    });
  }

  it("trusts a sender whose origin text equals the document's own, whatever it is", async () => {
    const shell = available(true);
    const doc = bridge({ href: "http://own.example:1234/page", shell });
    doc.send({ type: "vemra.tts.ping" }, { origin: "http://own.example:1234" });
    await flush();
    assert.equal(pongs(doc).length, 1);
  });

  it('drops "null" when the document has an origin of its own', async () => {
    const shell = available(true);
    const doc = bridge({ shell });
    doc.send({ type: "vemra.tts.ping" }, { origin: "null" });
    await flush();
    assert.deepEqual(shell.calls, []);
  });
});

describe("malformed messages", () => {
  for (const data of [null, undefined, 0, "vemra.tts.ping", {}, { type: 7 }, { type: "tts.ping" }, { type: "x.vemra.tts.ping" }]) {
    it(`drops ${JSON.stringify(data)}`, async () => {
      const shell = available(true);
      const doc = bridge({ shell });
      doc.send(data);
      await flush();
      assert.deepEqual(shell.calls, []);
      assert.deepEqual(doc.posted, []);
    });
  }
});

describe("speak", () => {
  async function spoken(message) {
    const shell = available(true);
    const doc = bridge({ shell });
    doc.send({ type: "vemra.tts.speak", ...message });
    await flush();
    return shell.callsOf("tts_speak").map((c) => c.args);
  }

  it("passes text, lang and rate to tts_speak", async () => {
    assert.deepEqual(await spoken({ text: "سلام", lang: "fa-IR", rate: 1.5 }), [
      { text: "سلام", lang: "fa-IR", rate: 1.5 },
    ]);
  });

  const texts = [
    ["cut to 400 code units", "a".repeat(500), "a".repeat(400)],
    ["trimmed after the cut", "b".repeat(398) + "  tail", "b".repeat(398)],
    ["trimmed of blanks and line breaks", " \n\t salam \r\n\u2028", "salam"],
    ["cut by UTF-16 code units", "\u{1F4E1}".repeat(300), "\u{1F4E1}".repeat(200)],
  ];
  for (const [name, text, expected] of texts) {
    it(`passes text ${name}`, async () => {
      assert.deepEqual((await spoken({ text })).map((a) => a.text), [expected]);
    });
  }

  const dropped = [
    ["blank text", " \n\t "],
    ["empty text", ""],
    ["text whose first 400 units are blanks", " ".repeat(400) + "words"],
    ["text that is not a string", 42],
    ["missing text", undefined],
  ];
  for (const [name, text] of dropped) {
    it(`drops ${name} without probing`, async () => {
      const shell = available(true);
      const doc = bridge({ shell });
      doc.send({ type: "vemra.tts.speak", text });
      await flush();
      assert.deepEqual(shell.calls, []);
    });
  }

  const langs = [
    ["absent", undefined, "fa-IR"],
    ["empty", "", ""],
    ["given", "en-US", "en-US"],
    ["not a string", 5, "fa-IR"],
  ];
  for (const [name, lang, expected] of langs) {
    it(`uses lang ${JSON.stringify(expected)} when lang is ${name}`, async () => {
      assert.deepEqual((await spoken({ text: "x", lang })).map((a) => a.lang), [expected]);
    });
  }

  const rates = [
    [2, 2],
    [0.05, 0.05],
    [1, 1],
    [0, 1],
    [-1, 1],
    [3, 1],
    [2.0001, 1],
    [NaN, 1],
    [Infinity, 1],
    ["1.5", 1],
    [undefined, 1],
  ];
  for (const [rate, expected] of rates) {
    it(`uses rate ${expected} for rate ${String(rate)}`, async () => {
      assert.deepEqual((await spoken({ text: "x", rate })).map((a) => a.rate), [expected]);
    });
  }
});

describe("stop", () => {
  it("calls tts_stop only once native speech is known to be available", async () => {
    const shell = available(true);
    const doc = bridge({ shell });
    doc.send({ type: "vemra.tts.stop" });
    await flush();
    assert.deepEqual(shell.calls, [], "a stop never starts a probe");
    doc.send({ type: "vemra.tts.ping" });
    await flush();
    doc.send({ type: "vemra.tts.stop" });
    await flush();
    assert.deepEqual(shell.callsOf("tts_stop"), [{ cmd: "tts_stop", args: {} }]);
  });
});
