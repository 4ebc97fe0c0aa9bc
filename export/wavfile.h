#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "synth/synthtypes.h"

// The saved sound file: RIFF/WAVE with a 16-byte PCM format, the samples, and a LIST/INFO chunk
// holding the creation date (ICRD) and the software credit (ISFT).
class WavFile {
 public:
  static constexpr std::string_view kSoftware = "Created by Ruvo's Melodrixon";

  // The whole file. Only the first 16 bytes of the format record go in (cbSize is left out), and
  // each INFO text is stored with its NUL byte.
  static std::vector<uint8_t> Build(const tWAVEFORMATEX& format, std::span<const int16_t> samples,
                                    std::string_view date);

  // The local date of when as "yyyy-mm-dd".
  static std::string LocalDate(std::chrono::system_clock::time_point when);
};
