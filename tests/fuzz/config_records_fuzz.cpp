// Any configuration file contents: list play and random play end with exit
// code 0, run play lines of at most 61 characters, and never change the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "test_machine.h"

namespace {

void Play(const std::string& contents, const char* option, int hundredths) {
  solfara::testing::TestMachine m;
  m.RedirectOutput();
  m.host.time = {9, 30, 0, hundredths};
  m.files.files[solfara::testing::TestMachine::kConfigPath].bytes = contents;
  if (m.Run(option) != 0) std::abort();
  for (const auto& run : m.processes.runs) {
    if (run.command.empty() || run.command.size() > 61) std::abort();
  }
  if (m.files.files.at(solfara::testing::TestMachine::kConfigPath).bytes != contents) std::abort();
  if (m.files.open_handles != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2000) return 0;
  const std::string contents(reinterpret_cast<const char*>(data), size);
  Play(contents, "-L", 0);
  Play(contents, "-R", size % 100);
  return 0;
}
