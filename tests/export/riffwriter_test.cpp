/*
 * Drives a RiffWriter through sequences of chunk calls and compares its whole buffer with bytes
 * put together by hand. The expected side is built by Bytes, Le32 and Cat without the writer, so a
 * mistake in the writer's sizes or padding cannot cancel itself out. Each table row becomes one
 * ChunkRule test with a fresh writer. The last test writes bare numbers with no chunk open.
 */
#include "export/riffwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct ChunkCase {
  const char* name;
  // Must end every chunk it begins, innermost first, since the bytes are compared as soon as it
  // returns.
  std::function<void(RiffWriter&)> build;
  std::vector<uint8_t> expected;
};

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Shifts give the low byte first whatever the host's byte order: 14 becomes 0E 00 00 00.
std::vector<uint8_t> Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

const std::vector<ChunkCase> kChunkCases = {
    {"EmptyChunk",
     [](RiffWriter& w) {
       w.BeginChunk("abcd");
       w.EndChunk();
     },
     Cat({Bytes("abcd"), Le32(0)})},
    {"EvenSizeHasNoPad",
     [](RiffWriter& w) {
       w.BeginChunk("even");
       w.WriteU32(0x04030201);
       w.EndChunk();
     },
     Cat({Bytes("even"), Le32(4), {1, 2, 3, 4}})},
    {"OddSizeLeavesThePadOut",
     [](RiffWriter& w) {
       // Three data bytes give a size of 3, yet a zero follows them, making the chunk 8 + 3 + 1 =
       // 12 bytes long.
       w.BeginChunk("odd ");
       w.WriteText("abc");
       w.EndChunk();
     },
     Cat({Bytes("odd "), Le32(3), Bytes("abc"), {0}})},
    {"TypeWordIsCounted",
     [](RiffWriter& w) {
       w.BeginChunk("RIFF", "WAVE");
       w.EndChunk();
     },
     Cat({Bytes("RIFF"), Le32(4), Bytes("WAVE")})},
    {"ParentCountsTheChildsPad",
     [](RiffWriter& w) {
       // The inner size stays 1, but the outer one is 4 + 8 + 1 + 1 = 14: type word, child header,
       // data and pad.
       w.BeginChunk("LIST", "INFO");
       w.BeginChunk("ICMT");
       w.WriteText("x");
       w.EndChunk();
       w.EndChunk();
     },
     Cat({Bytes("LIST"),
          Le32(4 + 8 + 1 + 1),
          Bytes("INFO"),
          Bytes("ICMT"),
          Le32(1),
          Bytes("x"),
          {0}})},
    {"SiblingsAndTwoLevels",
     [](RiffWriter& w) {
       w.BeginChunk("RIFF", "TEST");
       w.BeginChunk("one ");
       w.WriteU16(0xBBAA);
       w.EndChunk();
       w.BeginChunk("LIST", "INFO");
       w.BeginChunk("ISFT");
       w.WriteText("ab");
       // This zero is data and counts towards the size of 3; the second zero expected after it is
       // the pad.
       w.WriteBytes(std::vector<uint8_t>{0});
       w.EndChunk();
       w.EndChunk();
       w.EndChunk();
     },
     Cat({Bytes("RIFF"),
          Le32(4 + (8 + 2) + (8 + 4 + 8 + 3 + 1)),
          Bytes("TEST"),  //
          Bytes("one "),
          Le32(2),
          {0xAA, 0xBB},  //
          Bytes("LIST"),
          Le32(4 + 8 + 3 + 1),
          Bytes("INFO"),  //
          Bytes("ISFT"),
          Le32(3),
          Bytes("ab"),
          {0, 0}})},
};

class ChunkRule : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkRule, WritesTheExpectedBytes) {
  RiffWriter writer;
  GetParam().build(writer);
  EXPECT_EQ(writer.Bytes(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Chunks, ChunkRule, ::testing::ValuesIn(kChunkCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RiffWriterValues, LittleEndianNumbers) {
  RiffWriter writer;
  writer.WriteU16(0x0102);
  writer.WriteU16(0xFFFE);
  writer.WriteU32(0x0A0B0C0D);
  writer.WriteU32(0xFFFFFFFF);
  EXPECT_EQ(writer.Bytes(), (std::vector<uint8_t>{0x02, 0x01, 0xFE, 0xFF, 0x0D, 0x0C, 0x0B, 0x0A,
                                                  0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
