// Runs the Offline page's retry script, as the program writes it, with a fake
// document, location and timer.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { describe, it } from "node:test";
import vm from "node:vm";

import { DOMAIN } from "./harness.mjs";

const tool = process.env.VEMRA_PAGE_TEXTS_TOOL;
const skip = tool ? false : "VEMRA_PAGE_TEXTS_TOOL is not set";

function offlinePage(title, code, address) {
  return execFileSync(tool, ["offline", title, String(code), address], { encoding: "utf8" });
}

function scripts(html) {
  return [...html.matchAll(/<script>([\s\S]*?)<\/script>/gi)].map((m) => m[1]);
}

function runRetry(html) {
  const bodies = scripts(html);
  assert.equal(bodies.length, 1);
  const replaced = [];
  const intervals = [];
  let onclick = null;
  const button = {
    addEventListener(type, fn) {
      if (type === "click") onclick = fn;
    },
    set onclick(fn) {
      onclick = fn;
    },
  };
  const context = vm.createContext({
    location: { replace: (address) => replaced.push(address) },
    document: { getElementById: (id) => (id === "r" ? button : null) },
    setInterval: (fn, ms) => intervals.push({ fn, ms }),
  });
  vm.runInContext(bodies[0], context);
  return { replaced, intervals, click: () => onclick({ type: "click" }) };
}

describe("offline page retry", { skip }, () => {
  const addresses = [
    ["the Panel address", `https://app.${DOMAIN}/app/inbox?standalone=1&sv=1.0.0.13`],
    ["an address that tries to end the literal and the script",
      `https://app.${DOMAIN}/app/inbox?q="x"\\y\n</script><script>location.replace("https://evil.example")</script>\r<!--\u2028\u2029'`],
    ["an address with Persian text and a fragment", `https://app.${DOMAIN}/app/inbox?q=سلام#پیام`],
  ];
  for (const [what, address] of addresses) {
    it(`retries exactly ${what}, on the button and every 10 s`, () => {
      const page = runRetry(offlinePage("Vemra", -2, address));
      assert.deepEqual(page.replaced, []);
      assert.equal(page.intervals.length, 1);
      assert.equal(page.intervals[0].ms, 10000);
      page.intervals[0].fn();
      page.click();
      assert.deepEqual(page.replaced, [address, address]);
    });
  }

  it("keeps the title out of the script", () => {
    const html = offlinePage("</title><script>alert(1)</script>", 0, "https://app.example/");
    assert.equal(scripts(html).length, 1);
  });
});
