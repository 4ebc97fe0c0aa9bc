// Playback through the browser's audio: two blocks of the core's samples in turn, each block
// that has been played replaced by the next one rendered with the phase carried on, as the
// desktop program does with its two device buffers.

const RATE = 44100;
// The browser's output buffer, in seconds. The browsers' default for interactive use (about
// 12 ms in Chromium on PulseAudio) and "playback" (23 ms) both ran dry on a busy machine; the
// desktop program asks its sound server for 400 ms. The start waits for the buffer (at 0.1 s,
// about 230 ms from the click to the sink; at 0.05 s, 130 ms); a stop flushes it, so it costs
// the stop nothing. Only Chromium honours it: Firefox ESR 153 keeps its stream at about 30 ms
// and WebKitGTK 2.50 at 35 to 120 ms, whatever is asked (bench/web/control plays their own
// oscillators beside the page).
const LATENCY = 0.1;

export class Player {
  // core: the synthesis core; onPlaying(bool): the caption; onFailure(): the warning.
  constructor(core, workletSource, {onPlaying, onFailure}) {
    this.core = core;
    this.workletSource = workletSource;  // fetched with the page, so Start needs no network
    this.onPlaying = onPlaying;
    this.onFailure = onFailure;
    this.playing = false;
    this.run = 0;
  }

  // Must be called from the user's gesture: browsers let audio start only then.
  async start() {
    const run = ++this.run;
    this.playing = true;
    this.onPlaying(true);
    try {
      if (!this.context) {
        this.context = new AudioContext({sampleRate: RATE, latencyHint: LATENCY});
        const url = URL.createObjectURL(
            new Blob([await this.workletSource], {type: 'text/javascript'}));
        try {
          await this.context.audioWorklet.addModule(url);
        } finally {
          URL.revokeObjectURL(url);
        }
        this.node = new AudioWorkletNode(this.context, 'block-player',
            {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
        this.node.port.onmessage = ({data}) => this.blockPlayed(data.run, data.block);
      }
      if (run !== this.run) return;  // stopped while the audio was being set up
      const blocks = [this.nextBlock(), this.nextBlock()];
      this.node.port.postMessage({type: 'start', run, blocks}, blocks.map((b) => b.buffer));
      this.node.connect(this.context.destination);
      await this.context.resume();
      if (this.context.state !== 'running') throw new Error(`audio ${this.context.state}`);
    } catch (error) {
      console.warn('audio could not start:', error);
      if (run === this.run) {
        this.stop();
        this.onFailure();
      }
    }
  }

  // Silence at once: the queued blocks are dropped and the audio thread is let go.
  stop() {
    const wasPlaying = this.playing;
    ++this.run;
    this.playing = false;
    if (this.node) {
      this.node.port.postMessage({type: 'stop'});
      this.node.disconnect();
    }
    if (this.context && this.context.state === 'running') this.context.suspend();
    if (wasPlaying) this.onPlaying(false);
  }

  blockPlayed(run, played) {
    if (run !== this.run || !this.playing) return;
    const block = this.nextBlock(played);
    this.node.port.postMessage({type: 'block', run, block}, [block.buffer]);
  }

  // The next block of the core's 16-bit samples as the floats the browser plays: n / 32768,
  // which the sound server turns back into the same 16-bit values. Written into `into`, a block
  // the audio thread has played, where there is one.
  nextBlock(into) {
    const samples = this.core.renderBlock();
    const block = into?.length === samples.length ? into : new Float32Array(samples.length);
    for (let i = 0; i < samples.length; ++i) block[i] = samples[i] / 32768;
    return block;
  }
}
