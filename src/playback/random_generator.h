// The random generator that draws the sound file for random play.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace solfara::playback {

class RandomGenerator {
 public:
  static constexpr std::uint32_t kModulus = 1U << 24;
  static constexpr std::uint32_t kStart = 327'680;

  /// state = (state x 16,598,013 + 12,820,163) mod 2^24.
  void Step() {
    state_ = static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(state_) * 16'598'013U + 12'820'163U) % kModulus);
  }
  /// state / 2^24, from 0 up to but not including 1.
  float Value() const { return static_cast<float>(state_) / static_cast<float>(kModulus); }
  /// Seeds from the IEEE 754 bytes of a negative single, then steps once.
  float Seed(float negative);
  /// The state, 0 to 2^24 - 1.
  std::uint32_t state() const { return state_; }
  /// Sets the state, taken modulo 2^24.
  void set_state(std::uint32_t state) { state_ = state % kModulus; }

 private:
  std::uint32_t state_ = kStart;
};

/// Seconds since midnight in hundredths, rounded once to single precision.
float TimeOfDay(const platform::TimeOfDayParts& parts);

/// The entry record to try: 2 + the whole part of 20 x state / 2^24.
std::int32_t DrawRecord(RandomGenerator& generator);

}  // namespace solfara::playback
