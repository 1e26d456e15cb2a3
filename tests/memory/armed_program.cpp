// The Linux program with the memory tests' operator new, armed before main from its
// environment: SOLFARA_FAIL_FROM=N fails the Nth allocation and every one after it, and the
// file SOLFARA_FAIL_MARK names is made at the first failure, so that a test knows when N has
// passed the last allocation of a run. The program itself is linked unchanged.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "failing_allocator.h"

namespace {

const char* g_mark = nullptr;

void MakeMark() {
  if (g_mark == nullptr) return;
  const int fd = ::open(g_mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// Armed from the environment before main, with what the runtime allocated before it aside.
struct ArmedFromEnvironment {
  ArmedFromEnvironment() {
    const char* from = std::getenv("SOLFARA_FAIL_FROM");
    if (from == nullptr) return;
    g_mark = std::getenv("SOLFARA_FAIL_MARK");
    solfara::testing::OnFirstFailure(MakeMark);
    solfara::testing::ArmAllocationFailure(std::strtoul(from, nullptr, 10),
                                           solfara::testing::Failing::kFromThereOn);
  }
} armed;

}  // namespace
