// The JavaScript half of the core's device (web/workletwaveout.h): the browser's audio context
// and the worklet that plays the blocks the core writes (worklet.js). The core's calls come
// through its open, write, reset and close; the worklet's played blocks go back to the core
// through `played`, and a setup that failed after the open through `lost`.

const RATE = 44100;
// The browser's output buffer, in seconds. The browsers' default for interactive use (about
// 12 ms in Chromium on PulseAudio) and "playback" (23 ms) both ran dry on a busy machine; the
// desktop program asks its sound server for 400 ms. The start waits for the buffer (at 0.1 s,
// about 230 ms from the click to the sink; at 0.05 s, 130 ms); a stop flushes it, so it costs
// the stop nothing. Only Chromium honours it: Firefox ESR 153 keeps its stream at about 30 ms
// and WebKitGTK 2.50 at 35 to 120 ms, whatever is asked (bench/web/control plays their own
// oscillators beside the page).
const LATENCY = 0.1;

export class WorkletDevice {
  // workletSource: the worklet's code, fetched with the page so that a Start needs no network.
  // played(device, handle, header): the worklet played the header's block to its end.
  // lost(device, handle, reason): the audio could not be set up after the open.
  constructor(workletSource, {played, lost}) {
    this.workletSource = workletSource;
    this.played = played;
    this.lost = lost;
    this.run = 0;  // the playback the worklet's blocks belong to: a new one at each open and reset
    this.device = 0;  // the core's device and the handle that plays, from the open to the reset
    this.handle = 0;
    this.waiting = [];  // {block, header}, written before the worklet was ready
    this.free = [];  // blocks the worklet has played, to be written into again
  }

  // Called in the user's click (browsers let audio start only then). Returns why the browser's
  // audio cannot be had, or '' once it is under way.
  open(device, handle) {
    if (!this.context) {
      try {
        this.context = new AudioContext({sampleRate: RATE, latencyHint: LATENCY});
      } catch (error) {
        return String(error?.message ?? error) || 'no AudioContext';
      }
    }
    const run = ++this.run;
    this.device = device;
    this.handle = handle;
    this.started = false;
    const fail = (error) => {
      if (run === this.run) this.lost(device, handle, String(error?.message ?? error));
    };
    this.context.resume().catch(fail);
    this.ready ??= this.makeNode().catch((error) => {
      this.ready = null;  // tried again at the next open
      throw error;
    });
    this.ready.then(() => this.begin(run), fail);
    return '';
  }

  async makeNode() {
    const url = URL.createObjectURL(
        new Blob([await this.workletSource], {type: 'text/javascript'}));
    try {
      await this.context.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    this.node = new AudioWorkletNode(this.context, 'block-player',
        {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
    this.node.port.onmessage = ({data}) => this.fromWorklet(data);
  }

  // The worklet is ready: what was written meanwhile goes to it, and the node to the output.
  begin(run) {
    if (run !== this.run) return;  // reset while the audio was being set up
    const queue = this.waiting;
    this.waiting = [];
    this.node.port.postMessage({type: 'start', run, queue}, queue.map((q) => q.block.buffer));
    this.node.connect(this.context.destination);
    this.started = true;
  }

  // The core's 16-bit samples as the floats the browser plays: n / 32768, which the sound server
  // turns back into the same 16-bit values.
  write(handle, header, samples) {
    const block = this.take(samples.length);
    for (let i = 0; i < samples.length; ++i) block[i] = samples[i] / 32768;
    if (handle !== this.handle) {
      this.free.push(block);  // a device that no longer plays: it is reset before its close
    } else if (this.started) {
      this.node.port.postMessage({type: 'block', run: this.run, block, header}, [block.buffer]);
    } else {
      this.waiting.push({block, header});
    }
  }

  // A played block of this length to write into, or a new one.
  take(length) {
    while (this.free.length > 0) {
      const block = this.free.pop();
      if (block.length === length) return block;
    }
    return new Float32Array(length);
  }

  // Silence at once: the worklet drops its blocks (and hands them back), and a 'done' still on
  // its way belongs to a playback that is over. The core gives the headers back itself.
  reset(handle) {
    if (handle !== this.handle) return;
    ++this.run;
    this.device = 0;
    this.handle = 0;
    this.started = false;
    this.free.push(...this.waiting.map((q) => q.block));
    this.waiting = [];
    if (this.node) {
      this.node.port.postMessage({type: 'stop'});
      this.node.disconnect();
    }
  }

  // The audio thread let go, so that an idle page costs nothing. (Also while a resume is still
  // on its way: the context takes them in order.)
  close() {
    if (this.context && this.context.state !== 'closed') this.context.suspend().catch(() => {});
  }

  fromWorklet(data) {
    if (data.type === 'dropped') {
      this.free.push(...data.blocks);
    } else if (data.type === 'done') {
      this.free.push(data.block);
      if (data.run === this.run) this.played(this.device, this.handle, data.header);
    }
  }
}
