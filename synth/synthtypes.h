#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A growable array of 16-bit signed samples.
using PAudio = std::vector<int16_t>;

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// The PCM format record as the device and the file take it: 18 bytes, little-endian, no gaps.
// Windows declares it, and its format tag, itself (<mmreg.h>, through <windows.h> and
// <mmsystem.h>), the tag as a macro: there the program uses the platform's own, so that a file
// may include the platform's headers and the core's together.
#ifdef _WIN32
#include <windows.h>
// windows.h first.
#include <mmsystem.h>
#else
#pragma pack(push, 1)
struct tWAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
#endif
static_assert(sizeof(tWAVEFORMATEX) == 18);

// The tone's sound format, the same for the device and the file: 44100 Hz, 16-bit, mono.
inline constexpr int32_t kSamplingRate = 44100;
inline constexpr tWAVEFORMATEX kToneFormat{WAVE_FORMAT_PCM,
                                           1,
                                           static_cast<uint32_t>(kSamplingRate),
                                           static_cast<uint32_t>(kSamplingRate) * 2,
                                           2,
                                           16,
                                           0};
// Samples in one rendered block: one playback buffer, and the saved file's data.
inline constexpr int32_t kBlockSamples = 17200;
// The base frequency's range; the lowest gives the longest table.
inline constexpr int32_t kMinFreq = 256;
inline constexpr int32_t kMaxFreq = 1280;

// Harmonic indices run from -1 (half the base frequency) to 8.
inline constexpr int kLowHarmonic = -1;
inline constexpr int kHighHarmonic = 8;
inline constexpr int kHarmonicCount = kHighHarmonic - kLowHarmonic + 1;

// Ten values indexed by harmonic index, -1 to 8.
template <class T>
class HarmonicArray {
 public:
  T& operator[](int index) { return items_.at(static_cast<std::size_t>(index - kLowHarmonic)); }
  const T& operator[](int index) const {
    return items_.at(static_cast<std::size_t>(index - kLowHarmonic));
  }
  void Fill(const T& value) { items_.fill(value); }

 private:
  std::array<T, kHarmonicCount> items_{};
};
