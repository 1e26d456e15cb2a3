#include "playback/random_generator.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace solfara::playback {
namespace {

TEST(RandomGeneratorTest, Vectors) {
  RandomGenerator g;
  EXPECT_EQ(g.state(), 327'680U);
  g.Step();
  EXPECT_EQ(g.state(), 11'837'123U);

  // Noon: -43,200 is the bytes 00 C0 28 C7.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(-43'200.0F), 0xC728C000U);
  RandomGenerator noon;
  const float value = noon.Seed(-43'200.0F);
  RandomGenerator expected;
  expected.set_state(2'670'791);
  expected.Step();
  EXPECT_EQ(noon.state(), expected.state());
  EXPECT_EQ(value, static_cast<float>(expected.state()) / 16'777'216.0F);

  RandomGenerator midnight;
  (void)midnight.Seed(-0.0F);
  RandomGenerator from128;
  from128.set_state(128);
  from128.Step();
  EXPECT_EQ(midnight.state(), from128.state());
}

TEST(RandomGeneratorTest, StepsMatchAnIndependentReference) {
  // The same recurrence in 32-bit wrapping arithmetic, kept to its low 24 bits.
  std::uint32_t reference = 1'234'567;
  RandomGenerator g;
  g.set_state(reference);
  for (int i = 0; i < 10'000; ++i) {
    reference = (reference * 16'598'013U + 12'820'163U) & 0xFFFFFFU;
    g.Step();
    ASSERT_EQ(g.state(), reference) << "step " << i;
  }
}

TEST(RandomGeneratorTest, FullPeriodAndEvenDraws) {
  std::vector<std::uint8_t> seen(RandomGenerator::kModulus, 0);
  std::array<std::uint32_t, 22> draws{};
  std::uint32_t repeats = 0;
  std::uint32_t out_of_range = 0;
  RandomGenerator g;
  for (std::uint32_t i = 0; i < RandomGenerator::kModulus; ++i) {
    const std::int32_t record = DrawRecord(g);
    repeats += seen[g.state()];
    seen[g.state()] = 1;
    if (record < 2 || record > 21) {
      ++out_of_range;
    } else {
      ++draws[record];
    }
  }
  EXPECT_EQ(repeats, 0U);  // every state once in 2^24 steps
  EXPECT_EQ(out_of_range, 0U);
  // Over the full period every record is drawn 2^24 / 20 times, give or take one.
  for (int r = 2; r <= 21; ++r) {
    EXPECT_GE(draws[r], 838'860U) << r;
    EXPECT_LE(draws[r], 838'861U) << r;
  }
}

TEST(TimeOfDayTest, HundredthsRoundedOnceToSingle) {
  struct Case {
    platform::TimeOfDayParts parts;
    float seconds;
  } const kCases[] = {
      {{0, 0, 0, 0}, 0.0F},           {{12, 0, 0, 0}, 43'200.0F}, {{0, 0, 0, 1}, 0.01F},
      {{23, 59, 59, 99}, 86'399.99F}, {{1, 2, 3, 45}, 3'723.45F},
  };
  for (const Case& c : kCases) EXPECT_EQ(TimeOfDay(c.parts), c.seconds);
}

TEST(TimeOfDayTest, EveryHundredthOfTheDayIsTheNearestSingle) {
  for (int n = 0; n < 8'640'000; ++n) {
    const platform::TimeOfDayParts parts{n / 360'000, n / 6'000 % 60, n / 100 % 60, n % 100};
    const float t = TimeOfDay(parts);
    // Each single times 100 is exact in long double; no neighbour may be nearer to n.
    const long double error = std::fabs(static_cast<long double>(t) * 100 - n);
    for (const float neighbour : {std::nextafter(t, -1.0F), std::nextafter(t, 1e9F)}) {
      ASSERT_LE(error, std::fabs(static_cast<long double>(neighbour) * 100 - n)) << n;
    }
  }
}

}  // namespace
}  // namespace solfara::playback
