// The test program's own operator new, which counts the allocations made while it is
// armed and fails the chosen one, or every one from it on: memory running out at each
// allocation in turn. A failed allocation is handled as the C++ runtime's own operator new
// handles it: the new handler is called, and std::bad_alloc thrown when there is none. Linked
// into the memory test programs only.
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
/// Called once, at the first allocation made to fail after an arming (no allocation there).
void OnFirstFailure(void (*noted)());

}  // namespace solfara::testing
