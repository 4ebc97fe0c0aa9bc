// Follows a recording of a sine tone (the oscillator control of bench/web/control, 256 Hz) and
// prints what bench/audio/run-stress-bench's table reads, in the helper's own terms: the tone's
// length, the stretches of silence inside it (gaps), and the places where the sine does not go
// on from its last two samples (jumps: sound lost or repeated, their size unknown).
//   node sine_check.mjs FILE     raw 16-bit little-endian mono at 44100 Hz
import {readFileSync} from 'node:fs';

const raw = readFileSync(process.argv[2]);
const n = raw.length >> 1;
const s = (i) => raw.readInt16LE(2 * i);
let first = 0, last = n - 1;
while (first < n && s(first) === 0) ++first;
while (last > first && s(last) === 0) --last;
if (first >= n) {
  console.log('tone_samples=0 gaps=0 gap_samples=0 longest_gap=0 jumps=0 jump_samples=0 other=0');
  process.exit(0);
}
// A sine obeys s[k] = 2 cos(w) s[k-1] - s[k-2]; 16-bit rounding leaves a few units.
const c = 2 * Math.cos((2 * Math.PI * 256) / 44100);
let gaps = 0, gapSamples = 0, longest = 0, jumps = 0;
let lastJump = -Infinity;
for (let k = first + 2; k <= last;) {
  if (s(k) === 0 && s(k + 1) === 0) {
    let j = k;
    while (s(j) === 0) ++j;
    if (j - k >= 8) {
      ++gaps;
      gapSamples += j - k;
      longest = Math.max(longest, j - k);
      lastJump = j + 2;  // the sine taken up again after a gap is the gap's, not a jump
      k = j + 2;
      continue;
    }
  }
  if (Math.abs(s(k) - (c * s(k - 1) - s(k - 2))) > 40 && k > lastJump + 50) {
    ++jumps;
    lastJump = k;
  }
  ++k;
}
console.log(`tone_samples=${last + 1 - first} gaps=${gaps} gap_samples=${gapSamples} ` +
            `longest_gap=${longest} jumps=${jumps} jump_samples=0 other=0`);
