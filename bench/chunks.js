// The benchmark's data and timing loop, shared by the installer page and the
// bare engine page so that both send the very same strings.

// `count` strings, each the base64 form of 1 MiB of pseudo-random bytes
// (xorshift32, the same seed every run).
function benchChunks(count) {
  var size = 1 << 20;
  var src = new Uint8Array(size * count);
  var words = new Uint32Array(src.buffer);
  var x = 2463534242;
  for (var i = 0; i < words.length; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    words[i] = x >>> 0;
  }
  var chunks = [];
  for (var at = 0; at < src.length; at += size) {
    var part = src.subarray(at, at + size);
    var bin = '';
    for (var j = 0; j < part.length; j += 0x8000)
      bin += String.fromCharCode.apply(null, part.subarray(j, j + 0x8000));
    chunks.push(btoa(bin));
  }
  return chunks;
}

// Sends every chunk, one after the other and each awaited, `rounds` times;
// `before` runs before each round, untimed. Gives each round's rate in MiB of
// decoded data per second.
async function benchMeasure(send, before, chunks, rounds) {
  var rates = [];
  for (var r = 0; r < rounds; r++) {
    await before();
    var start = performance.now();
    for (var i = 0; i < chunks.length; i++) await send(chunks[i]);
    var seconds = (performance.now() - start) / 1000;
    rates.push(chunks.length / seconds);
  }
  return rates;
}
