// The desktop program's sound file for given settings, to compare the web edition's with.
//   wavref OUT BASE_FREQ DATE BLOCKS [INDEX=LEVEL...]
// Sets the base frequency and the levels (the others 0), builds the table, renders BLOCKS blocks
// (what was played or saved before) and writes the file that a save then makes, dated DATE.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "export/wavfile.h"
#include "synth/synthesizer.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s OUT BASE_FREQ DATE BLOCKS [INDEX=LEVEL...]\n", argv[0]);
    return 2;
  }
  Synthesizer synth;
  synth.Amp.Fill(0);
  synth.BaseFreq = std::atoi(argv[2]);
  for (int a = 5; a < argc; ++a) {
    int index = 0, level = 0;
    if (std::sscanf(argv[a], "%d=%d", &index, &level) != 2 || index < kLowHarmonic ||
        index > kHighHarmonic) {
      std::fprintf(stderr, "wavref: not INDEX=LEVEL: %s\n", argv[a]);
      return 2;
    }
    synth.Amp[index] = level;
  }
  synth.BuildSynthTab();
  for (int b = std::atoi(argv[4]); b > 0; --b) synth.FillWaveBuf(synth.WaveBuf2);
  synth.FillWaveBuf(synth.WaveBuf1);
  const std::vector<uint8_t> bytes = WavFile::Build(synth.FWaveFmt, synth.WaveBuf1, argv[3]);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good() ? 0 : 1;
}
