// The Page script as the program stores it: the bridge, then the scope guard.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { describe, it } from "node:test";

import { DOMAIN, makeDocument, run, scriptSource } from "./harness.mjs";

const tool = process.env.VEMRA_PAGE_TEXTS_TOOL;

describe("page script", () => {
  it("is the bridge, a line feed and the scope guard", () => {
    const bridge = scriptSource("bridge.js").replace(/\n+$/, "");
    assert.equal(scriptSource("page_script.js"), bridge + "\n" + scriptSource("scope_guard.js"));
    assert.ok(!scriptSource("page_script.js").includes("@VEMRA_PLATFORM_DOMAIN@"));
  });

  it("is what the program embeds", { skip: tool ? false : "VEMRA_PAGE_TEXTS_TOOL is not set" }, () => {
    const embedded = execFileSync(tool, ["page-script"], { encoding: "utf8" });
    assert.equal(embedded, scriptSource("page_script.js"));
  });

  it("installs both halves once, behind the Init script's page-global lines", () => {
    const start = `https://app.${DOMAIN}/app/inbox?standalone=1&sv=1.0.0.13`;
    const doc = makeDocument({ href: `https://app.${DOMAIN}/` });
    doc.window.__VE_PANEL_URL = start;
    doc.window.__VE_BOOT_LANG = "fa";
    run(doc, "page_script.js");
    run(doc, "page_script.js");
    assert.equal(doc.window.__VEMRA_DESKTOP__, true);
    assert.equal(doc.window.__VE_SCOPE_GUARD__, true);
    assert.equal(doc.messageListeners().length, 1);
    assert.deepEqual(doc.replaced, [start]);
  });
});
