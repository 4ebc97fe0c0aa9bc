// Prints the synthesizer's tables, traces and first samples, every double as its bits, for one
// base frequency of every table length (34 to 172 entries) and a set of level sets. Built for
// Windows and for the build machine, the two outputs must be the same bytes.
//
//   tabledump OUT            the dump, made on the program's main thread
//   tabledump OUT THREADOUT  (Windows) also the dump made on a thread that CreateThread starts,
//                            which starts with the x87 unit at 53 bits (control word 0x27F)
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "synth/synthesizer.h"
#include "synth/tracepoints.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct LevelSet {
  const char* name;
  std::vector<std::pair<int, int>> levels;
};

// The worked level sets of the synthesizer's tests, and sets with every slider up.
const LevelSet kLevelSets[] = {
    {"default", {{1, 50}}},
    {"silent", {}},
    {"half-base-100", {{-1, 100}}},
    {"half-base-and-base-50", {{-1, 50}, {1, 50}}},
    {"base-50-three-times-80", {{1, 50}, {3, 80}}},
    {"index-0-37-five-times-100", {{0, 37}, {5, 100}}},
    {"every-slider-rising",
     {{-1, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 10}}},
    {"every-slider-100",
     {{-1, 100},
      {0, 100},
      {1, 100},
      {2, 100},
      {3, 100},
      {4, 100},
      {5, 100},
      {6, 100},
      {7, 100},
      {8, 100}}},
    {"every-slider-uneven",
     {{-1, 97}, {0, 3}, {1, 64}, {2, 12}, {3, 88}, {4, 45}, {5, 7}, {6, 71}, {7, 29}, {8, 100}}},
};

// Trace areas: the tests' own, and an odd height where rows fall on halves.
const std::pair<int, int> kTraceAreas[] = {{256, 160}, {301, 97}};
constexpr std::size_t kSamplesShown = 256;

uint64_t Bits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string Dump() {
  std::string out;
  char text[64];
  auto add = [&](const char* format, auto... values) {
    std::snprintf(text, sizeof text, format, values...);
    out += text;
  };
  Synthesizer synth;
  for (const LevelSet& set : kLevelSets) {
    synth.Amp.Fill(0);
    for (auto [index, level] : set.levels) synth.Amp[index] = level;
    int32_t lastLength = 0;
    for (int32_t freq = kMinFreq; freq <= kMaxFreq; ++freq) {
      if (kSamplingRate / freq == lastLength) continue;
      lastLength = kSamplingRate / freq;
      synth.BaseFreq = freq;
      synth.BuildSynthTab();
      add("%s %d Hz, %d entries\ntable", set.name, freq, synth.CycleCount);
      for (double entry : synth.SynthTab) add(" %016" PRIx64, Bits(entry));
      for (auto [width, height] : kTraceAreas) {
        TracePoints trace(width, height);
        trace.Compute(synth);
        add("\ntrace %dx%d", width, height);
        for (const TPoint& point : trace.Points) add(" %d,%d", point.X, point.Y);
      }
      synth.DelayFactor = 0;
      synth.FillWaveBuf(synth.WaveBuf2);
      out += "\nsamples";
      for (std::size_t k = 0; k < kSamplesShown; ++k) add(" %d", synth.WaveBuf2[k]);
      add("\nnext phase %d\n", synth.DelayFactor);
    }
  }
  return out;
}

bool Save(const char* path, const std::string& text) {
  // Binary: the same bytes on both systems, no CR before each LF.
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::perror(path);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

#ifdef _WIN32
struct ThreadRun {
  uint16_t startControlWord = 0;
  std::string dump;
};

DWORD WINAPI DumpOnThread(void* argument) {
  auto* run = static_cast<ThreadRun*>(argument);
  asm volatile("fnstcw %0" : "=m"(run->startControlWord));
  run->dump = Dump();
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUT [THREADOUT]\n", argv[0]);
    return 2;
  }
  if (!Save(argv[1], Dump())) return 1;
  if (argc == 3) {
#ifdef _WIN32
    ThreadRun run;
    const HANDLE thread = CreateThread(nullptr, 0, DumpOnThread, &run, 0, nullptr);
    if (thread == nullptr || WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "the thread did not run\n");
      return 1;
    }
    CloseHandle(thread);
    // The run proves something only if the thread started below full precision.
    std::printf("the thread started with the x87 control word 0x%03X\n", run.startControlWord);
    if ((run.startControlWord & 0x0300) == 0x0300) {
      std::fprintf(stderr, "the thread started at full precision already\n");
      return 1;
    }
    if (!Save(argv[2], run.dump)) return 1;
#else
    std::fprintf(stderr, "THREADOUT is for the Windows build\n");
    return 2;
#endif
  }
  return 0;
}
