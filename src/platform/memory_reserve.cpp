#include "platform/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace solfara::platform {
namespace {

// Room for a few dozen exceptions, each about 150 bytes, and the small strings of a report.
constexpr std::size_t kReserveSize = std::size_t{8} * 1024;

void* g_reserve = nullptr;

// operator new calls this when its allocation failed: the reserve goes back to the heap,
// where the exception about to be thrown is allocated, and the failure stands.
void GiveBackReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

bool SetAsideMemory() {
  g_reserve = std::malloc(kReserveSize);
  if (g_reserve == nullptr) return false;
  std::set_new_handler(GiveBackReserve);
  return true;
}

}  // namespace solfara::platform
