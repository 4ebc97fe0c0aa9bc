/*
 * Checks a saved sound file at literal byte offsets and takes its samples back out, so callers can
 * test the fixed fields and the samples separately.
 */
#include "support/wavlayout.h"

#include <gtest/gtest.h>

#include "support/bytes.h"

namespace testsupport {

void ExpectWavLayout(const std::vector<uint8_t>& f, const std::string& date) {
  // A mismatch ends this function here, so the offsets below are read only from 34514 bytes: 44 +
  // 34400 + 70.
  ASSERT_EQ(f.size(), 34514u);
  EXPECT_EQ(TextAt(f, 0, 4), "RIFF");
  EXPECT_EQ(U32At(f, 4), 34506u);
  EXPECT_EQ(TextAt(f, 8, 4), "WAVE");
  EXPECT_EQ(TextAt(f, 12, 4), "fmt ");
  EXPECT_EQ(U32At(f, 16), 16u);
  EXPECT_EQ(U16At(f, 20), 1u);
  EXPECT_EQ(U16At(f, 22), 1u);
  EXPECT_EQ(U32At(f, 24), 44100u);
  EXPECT_EQ(U32At(f, 28), 88200u);
  EXPECT_EQ(U16At(f, 32), 2u);
  EXPECT_EQ(U16At(f, 34), 16u);
  EXPECT_EQ(TextAt(f, 36, 4), "data");
  EXPECT_EQ(U32At(f, 40), 34400u);
  EXPECT_EQ(TextAt(f, 34444, 4), "LIST");
  // 62 = 4 + (8 + 11 + 1) + (8 + 29 + 1): the zero byte that pads an odd-length text counts here
  // but not in that text's own size.
  EXPECT_EQ(U32At(f, 34448), 62u);
  EXPECT_EQ(TextAt(f, 34452, 4), "INFO");
  EXPECT_EQ(TextAt(f, 34456, 4), "ICRD");
  EXPECT_EQ(U32At(f, 34460), 11u);
  EXPECT_EQ(TextAt(f, 34464, 11), date + std::string(1, '\0'));
  EXPECT_EQ(f[34475], 0);
  EXPECT_EQ(TextAt(f, 34476, 4), "ISFT");
  EXPECT_EQ(U32At(f, 34480), 29u);
  EXPECT_EQ(TextAt(f, 34484, 29), std::string("Created by Ruvo's Melodrixon") + '\0');
  EXPECT_EQ(f[34513], 0);
}

PAudio WavData(const std::vector<uint8_t>& file) {
  return SamplesAt(file, 44, kBlockSamples);
}

}  // namespace testsupport
