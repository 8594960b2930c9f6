// Evaluates the literals of a batch that fuzz_quoted_literal wrote
// (VEMRA_FUZZ_BATCH): each, as strict code in an array between two other
// elements, must give back the input decoded as UTF-8 with U+FFFD for
// ill-formed bytes.
//
//   node quoted_literal_check.mjs BATCH_FILE
//
// Prints the number of literals checked; exits 1 with the first few failures.

import { readFileSync } from "node:fs";

const [, , batchFile] = process.argv;
if (!batchFile) {
  console.error("usage: node quoted_literal_check.mjs BATCH_FILE");
  process.exit(2);
}

const decoder = new TextDecoder("utf-8", { fatal: false, ignoreBOM: true });
const failures = [];
let checked = 0;

function evaluate(literal) {
  try {
    return new Function(`"use strict"; return [0, ${literal}, 1];`)();
  } catch (e) {
    return e;
  }
}

for (const line of readFileSync(batchFile, "utf8").split("\n")) {
  if (line === "") continue;
  const { input, literal, script } = JSON.parse(line);
  const expected = decoder.decode(Buffer.from(input, "hex"));
  for (const [kind, text] of [["literal", literal], ["script", script]]) {
    const got = evaluate(text);
    const ok = Array.isArray(got) && got.length === 3 && got[1] === expected;
    if (!ok)
      failures.push({ kind, input, text, got: got instanceof Error ? String(got) : got });
    checked++;
  }
}

console.log(`quoted literals: ${checked} evaluated by node, ${failures.length} wrong`);
for (const f of failures.slice(0, 10)) console.error(JSON.stringify(f));
process.exit(failures.length === 0 ? 0 : 1);
