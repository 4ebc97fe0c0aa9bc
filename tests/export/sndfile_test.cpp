// A reader that has nothing to do with this program opens the saved file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>

#include "export/savecommand.h"
#include "support/testfolder.h"
#include "support/timezone.h"
#include "support/tone.h"

using namespace testsupport;

namespace {

struct ReaderCase {
  const char* name;
  Tone tone;
};

class Libsndfile : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Libsndfile, ReadsFormatSamplesAndInfoTexts) {
  Synthesizer synth;
  Apply(synth, GetParam().tone);
  TestFolder folder;
  // Local time equals UTC here, so the clock's 08:00 falls on 2031-11-03 whatever zone the machine
  // is set to.
  TimeZone zone("UTC0");
  SaveCommand command(synth, [] { return Utc(2031, 11, 3, 8, 0, 0); });
  const std::string path = (folder.Path() / "tone.wav").string();
  ASSERT_FALSE(command.Save(path));

  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // A failed open leaves no handle, so the error text is asked for with a null one.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.frames, 17200);

  // The buffer has room for 100 samples more than expected, so a result of 17200 shows that the
  // data ends there and not that the buffer was full. The surplus is cut off before the
  // comparison.
  PAudio samples(17300, 0x5555);
  EXPECT_EQ(sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size())), 17200);
  samples.resize(17200);
  EXPECT_EQ(samples, synth.WaveBuf1);

  const char* date = sf_get_string(file, SF_STR_DATE);
  const char* software = sf_get_string(file, SF_STR_SOFTWARE);
  // sf_get_string returns null for a text the file lacks, and a std::string must not be built from
  // null.
  EXPECT_EQ(std::string(date ? date : "<none>"), "2031-11-03");
  EXPECT_EQ(std::string(software ? software : "<none>"), "Created by Ruvo's Melodrixon");
  EXPECT_EQ(sf_close(file), 0);
}

INSTANTIATE_TEST_SUITE_P(Tones, Libsndfile,
                         ::testing::Values(ReaderCase{"DefaultTone", {256, {{1, 50}}}},
                                           ReaderCase{"RichTone",
                                                      {1000, {{-1, 100}, {0, 40}, {5, 90}}}}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
