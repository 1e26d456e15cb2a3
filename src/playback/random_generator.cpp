#include "playback/random_generator.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace solfara::playback {

float RandomGenerator::Seed(float negative) {
  const auto bits = std::bit_cast<std::uint32_t>(negative);
  const std::uint32_t b0 = bits & 0xFF;
  const std::uint32_t b1 = (bits >> 8) & 0xFF;
  const std::uint32_t b2 = (bits >> 16) & 0xFF;
  const std::uint32_t b3 = bits >> 24;
  // The top byte is added onto the lowest one: -1.0 has the bits BF800000 hex, giving 128 x 65,536
  // + 191 = 8,388,799 before the step.
  state_ = (b0 + 256 * b1 + 65'536 * b2 + b3) % kModulus;
  Step();
  return Value();
}

float TimeOfDay(const platform::TimeOfDayParts& parts) {
  const std::int64_t hundredths =
      ((static_cast<std::int64_t>(parts.hours) * 60 + parts.minutes) * 60 + parts.seconds) * 100 +
      parts.hundredths;
  // Dividing in double and narrowing would round twice; pick the nearest single exactly.
  // Each candidate times 100 is exact in double (24 + 7 bits), so the comparison is exact.
  const auto exact = static_cast<double>(hundredths);
  float best = static_cast<float>(exact / 100.0);
  if (best == 0.0F) return best;
  // The neighbours of a positive single are the next representations down and up: no libm,
  // which the program would otherwise load at every start for this alone.
  const auto bits = std::bit_cast<std::uint32_t>(best);
  for (const float candidate : {std::bit_cast<float>(bits - 1), std::bit_cast<float>(bits + 1)}) {
    const double best_error = std::fabs(static_cast<double>(best) * 100.0 - exact);
    const double error = std::fabs(static_cast<double>(candidate) * 100.0 - exact);
    const bool even = (std::bit_cast<std::uint32_t>(candidate) & 1U) == 0;
    if (error < best_error || (error == best_error && even)) best = candidate;
  }
  return best;
}

std::int32_t DrawRecord(RandomGenerator& generator) {
  generator.Step();
  // The state stays below 2^24, so the result runs from 2 to 21; a state of 8,388,608 gives 2 + 10
  // = 12.
  return 2 + static_cast<std::int32_t>((20ULL * generator.state()) >> 24);
}

}  // namespace solfara::playback
