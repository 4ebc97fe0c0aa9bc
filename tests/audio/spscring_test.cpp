#include "desktop/spscring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// One step on a ring of four: push a value (expecting it taken or refused) or pop (expecting a
// value, or nothing when empty).
struct Step {
  enum { kPush, kPop } op;
  int value;  // pushed, or expected from a pop; -1: expect refused or empty
};

struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
};

constexpr Step Push(int v) {
  return {Step::kPush, v};
}
constexpr Step PushRefused(int v) {
  return {Step::kPush, -v};
}
constexpr Step Pop(int v) {
  return {Step::kPop, v};
}
constexpr Step PopEmpty() {
  return {Step::kPop, -1};
}

const SequenceCase kSequences[] = {
    {"EmptyGivesNothing", {PopEmpty(), PopEmpty()}},
    {"FirstInFirstOut", {Push(1), Push(2), Push(3), Pop(1), Pop(2), Pop(3), PopEmpty()}},
    {"FullRefusesAndKeepsWhatItHolds",
     {Push(1), Push(2), Push(3), Push(4), PushRefused(5), Pop(1), Push(6), PushRefused(7), Pop(2),
      Pop(3), Pop(4), Pop(6), PopEmpty()}},
    // Many times round the four slots, at every fill level.
    {"WrapsAround",
     {Push(1), Push(2), Pop(1),     Push(3),  Push(4), Pop(2),   Push(5), Push(6),
      Pop(3),  Pop(4),  Push(7),    Push(8),  Pop(5),  Push(9),  Pop(6),  Pop(7),
      Pop(8),  Pop(9),  PopEmpty(), Push(10), Pop(10), Push(11), Pop(11), PopEmpty()}},
};

class Sequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequence, GivesBackWhatWasTakenInOrder) {
  SpscRing<int, 4> ring;
  int n = 0;
  for (const Step& step : GetParam().steps) {
    ++n;
    if (step.op == Step::kPush) {
      EXPECT_EQ(ring.Push(step.value > 0 ? step.value : -step.value), step.value > 0)
          << "step " << n;
    } else {
      int got = -1;
      const bool popped = ring.Pop(got);
      EXPECT_EQ(popped, step.value >= 0) << "step " << n;
      if (popped) {
        EXPECT_EQ(got, step.value) << "step " << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ring, Sequence, ::testing::ValuesIn(kSequences),
                         [](const auto& row) { return std::string(row.param.name); });

// A producer and a consumer on two threads, the ring mostly full or mostly empty: every item
// arrives once, in order, whole. Under ThreadSanitizer this also checks the memory ordering.
TEST(SpscRingThreads, EveryItemArrivesOnceInOrder) {
  struct Item {
    uint32_t number;
    uint32_t check;  // written with the number: a torn item shows as a mismatch
  };
  constexpr uint32_t kItems = 200000;
  SpscRing<Item, 8> ring;
  std::thread producer([&] {
    for (uint32_t i = 0; i < kItems;) {
      if (ring.Push({i, ~i})) {
        ++i;
      } else {
        std::this_thread::yield();
      }
    }
  });
  uint32_t expected = 0, disorder = 0, torn = 0;
  while (expected < kItems) {
    Item item{};
    if (!ring.Pop(item)) {
      std::this_thread::yield();
      continue;
    }
    disorder += item.number != expected;
    torn += item.check != ~item.number;
    expected = item.number + 1;
  }
  producer.join();
  EXPECT_EQ(disorder, 0u);
  EXPECT_EQ(torn, 0u);
  Item left{};
  EXPECT_FALSE(ring.Pop(left));
}

}  // namespace
