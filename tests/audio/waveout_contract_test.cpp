// The device contract of audio/waveout.h, one table of cases (contractcases.h) run against every
// device: the fake the engine's tests use, and the SDL2 backend on SDL's disk driver (it writes
// what it plays to a file, paced like a sound card).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "audio/messagequeue.h"
#include "audio/waveout.h"
#include "contractcases.h"
#include "desktop/sdlwaveout.h"
#include "support/eventloop.h"

using contractcases::ContractCase;
using contractcases::DeviceKind;
using contractcases::Rig;

namespace {

const DeviceKind kSdlDisk{"SdlDisk",
                          [](MessageQueue& queue, bool broken) -> std::unique_ptr<WaveOut> {
                            // A driver SDL does not have: its audio cannot start.
                            setenv("SDL_AUDIODRIVER", broken ? "no-such-driver" : "disk", 1);
                            return std::make_unique<SdlWaveOut>(queue);
                          },
                          [](WaveOut&, MessageQueue&, const std::function<bool()>& done) {
                            testsupport::RunEventLoop(10'000, done);
                          },
                          nullptr};

// SDL's disk driver writes into a folder of the test's own.
class WaveOutContractBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    setenv("SDL_DISKAUDIOFILE", dir_.filePath(QStringLiteral("out.raw")).toLocal8Bit().data(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
  }
  QTemporaryDir dir_;
};

class WaveOutContract
    : public WaveOutContractBase,
      public ::testing::WithParamInterface<std::tuple<const DeviceKind*, const ContractCase*>> {};

TEST_P(WaveOutContract, Holds) {
  const auto [kind, c] = GetParam();
  Rig r(*kind);
  c->run(r);
}

const DeviceKind* const kKinds[] = {&contractcases::Fake(), &kSdlDisk};

// A device that cannot be opened says so with one code, and nothing else happens.
class BrokenDevice : public WaveOutContractBase,
                     public ::testing::WithParamInterface<const DeviceKind*> {};

TEST_P(BrokenDevice, AnswersNoDriver) {
  Rig r(*GetParam(), /*broken=*/true);
  contractcases::AnswersNoDriver(r);
}

INSTANTIATE_TEST_SUITE_P(Devices, BrokenDevice, ::testing::ValuesIn(kKinds),
                         [](const auto& row) { return row.param->name; });

INSTANTIATE_TEST_SUITE_P(Devices, WaveOutContract,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(contractcases::AllCases())),
                         [](const auto& row) {
                           return std::get<0>(row.param)->name + "_" + std::get<1>(row.param)->name;
                         });

}  // namespace
