// Plays the blocks the page sends, back to back, on the audio thread. It never waits for the
// page: the core writes two blocks at the start and a new one each time a block has been played
// to its end, so one whole block (0.39 s) is always queued behind the one playing.
class BlockPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];  // {block, header}: the samples, and the core's header they came from
    this.offset = 0;
    this.run = 0;  // the page's number of the playback these blocks belong to; 0 when stopped
    this.port.onmessage = ({data}) => {
      if (data.type === 'start') {
        this.run = data.run;
        this.queue = data.queue;
        this.offset = 0;
      } else if (data.type === 'block' && data.run === this.run) {
        this.queue.push(data);
      } else if (data.type === 'stop') {
        // The blocks not played go back to the page to be written into again.
        const blocks = this.queue.map((q) => q.block);
        this.run = 0;
        this.queue = [];
        this.port.postMessage({type: 'dropped', blocks}, blocks.map((b) => b.buffer));
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let n = 0;
    while (n < out.length && this.queue.length > 0) {
      const {block, header} = this.queue[0];
      const count = Math.min(out.length - n, block.length - this.offset);
      // Copied by hand: a subarray per quantum would leave the audio thread's collector
      // hundreds of objects a second to clear.
      for (let i = 0; i < count; ++i) out[n + i] = block[this.offset + i];
      n += count;
      this.offset += count;
      if (this.offset === block.length) {
        // Played to its end: handed back with its header, as the device hands a buffer back, so
        // that the page refills it and playing allocates no new blocks.
        this.queue.shift();
        this.offset = 0;
        this.port.postMessage({type: 'done', run: this.run, block, header}, [block.buffer]);
      }
    }
    out.fill(0, n);
    return true;
  }
}

registerProcessor('block-player', BlockPlayer);
