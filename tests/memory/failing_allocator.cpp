#include "failing_allocator.h"

#include <cstdlib>
#include <new>

namespace solfara::testing {
namespace {

// Only the test's own thread allocates while a run is armed.
bool g_armed = false;
std::size_t g_count = 0;
std::size_t g_nth = 0;
Failing g_failing = Failing::kOnce;
void (*g_noted)() = nullptr;
bool g_failed = false;

bool NextFails() {
  if (!g_armed) return false;
  ++g_count;
  if (g_nth == 0) return false;
  const bool fails = g_count == g_nth || (g_failing == Failing::kFromThereOn && g_count > g_nth);
  if (fails && !g_failed) {
    g_failed = true;
    if (g_noted != nullptr) g_noted();
  }
  return fails;
}

}  // namespace

void ArmAllocationFailure(std::size_t nth, Failing failing) {
  g_count = 0;
  g_nth = nth;
  g_failing = failing;
  g_failed = false;
  g_armed = true;
}

void OnFirstFailure(void (*noted)()) {
  g_noted = noted;
}

std::size_t DisarmAllocationFailure() {
  g_armed = false;
  return g_count;
}

}  // namespace solfara::testing

namespace {

void* Allocate(std::size_t size) {
  if (solfara::testing::NextFails()) return nullptr;
  // malloc(0) may return null, which OrThrow would take for a failure; one byte keeps a null for
  // real refusals.
  return std::malloc(size == 0 ? 1 : size);
}

// aligned_alloc takes only whole multiples of the alignment.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (solfara::testing::NextFails()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  // Rounds up to a whole multiple: 20 bytes at alignment 16 give 35 / 16 * 16 = 32, and an empty
  // request gives 16.
  const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
  return std::aligned_alloc(align, rounded);
}

// As the runtime's operator new: the new handler may make room and have the allocation tried
// again, or throw; without one, std::bad_alloc.
template <typename Allocation>
void* OrThrow(Allocation allocate) {
  for (;;) {
    if (void* p = allocate()) return p;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return OrThrow([=] { return Allocate(size); });
}
void* operator new[](std::size_t size) {
  return OrThrow([=] { return Allocate(size); });
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return OrThrow([=] { return AllocateAligned(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return OrThrow([=] { return AllocateAligned(size, alignment); });
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

// All forms of delete come down to free, which takes memory from malloc and aligned_alloc alike
// and ignores null, so size and alignment are not needed.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
