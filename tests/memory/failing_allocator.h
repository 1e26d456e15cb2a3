// The test program's own operator new, which counts the allocations made while it is
// armed and fails the chosen one, or every one from it on: memory running out at each
// allocation in turn. Linked into its own test program only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace solfara::testing {

enum class Failing : std::uint8_t {
  kOnce,         // only the chosen allocation fails; those after it are made
  kFromThereOn,  // the chosen one and every one after it fail
};

/// Counts the allocations from here on, from 1, and fails the nth (none when nth is 0).
void ArmAllocationFailure(std::size_t nth, Failing failing);
/// Stops counting and failing; the allocations asked for since the arming, failed ones too.
std::size_t DisarmAllocationFailure();

}  // namespace solfara::testing
