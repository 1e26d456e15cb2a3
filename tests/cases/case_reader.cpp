// Lays a case out for a runner that is no C++ program (tests/wine/case_test.sh), read by the
// one parser of the format (case_format.h): `case_reader CASE OUT` writes OUT/case.sh, the
// case's settings and keys as bash assignments to source; OUT/input and, when the case has
// them, OUT/cfg-before and OUT/files/; and OUT/expected/, what each check compares with:
// stdout and screen as they stand, cursor, bells, commands and switch as lines (each empty
// when the case leaves it out), and cfg-after when the case has one. A case that cannot be
// read ends it with 1, the reason on standard error.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_format.h"
#include "case_keys.h"

namespace solfara::testing {
namespace {

namespace fs = std::filesystem;

// The text as one bash word, quoted.
std::string Quoted(const std::string& text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The bytes in hex, a pair a byte, as tmux's send-keys -H takes them.
std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex += (hex.empty() ? "" : " ") + std::string(pair);
  }
  return hex;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Settings(const Case& c) {
  std::string sh;
  sh += "columns=" + std::to_string(c.columns) + "\n";
  sh += "rows=" + std::to_string(c.rows) + "\n";
  sh += "cfg_state=" + Quoted(c.cfg_state) + "\n";
  sh += "interpreter=" + Quoted(c.interpreter) + "\n";
  sh += "declare -A skipped=()\n";
  for (const auto& [host, why] : c.skipped) sh += "skipped[" + host + "]=" + Quoted(why) + "\n";
  sh += "words=()\n";
  for (const std::string& word : c.args) sh += "words+=(" + Quoted(word) + ")\n";
  sh += "typed=" + std::string(c.keys ? "1" : "0") + "\n";
  // Each key as the file spells it, and the bytes that wine's console reads as it in hex
  // (empty when it reads no such key).
  sh += "key_spelt=()\nkey_bytes=()\n";
  for (const CaseKey& key : c.keys.value_or(std::vector<CaseKey>{})) {
    sh += "key_spelt+=(" + Quoted(Spelling(key)) + ")\n";
    sh += "key_bytes+=(" + Quoted(Hex(WineConsoleBytes(key).value_or(""))) + ")\n";
  }
  sh += "checks_cursor=" + std::string(c.cursor ? "1" : "0") + "\n";
  sh += "checks_bells=" + std::string(c.bells ? "1" : "0") + "\n";
  sh += "checks_switch=" + std::string(c.interpreter_switch ? "1" : "0") + "\n";
  return sh;
}

void LayOut(const Case& c, const fs::path& out) {
  fs::create_directories(out / "expected");
  Write(out / "case.sh", Settings(c));
  Write(out / "input", c.input);
  if (c.cfg_before) Write(out / "cfg-before", *c.cfg_before);
  if (!c.files.empty()) fs::create_directories(out / "files");
  for (const auto& [name, bytes] : c.files) Write(out / "files" / name, bytes);
  const fs::path expected = out / "expected";
  Write(expected / "stdout", c.stdout_bytes);
  Write(expected / "screen", c.screen);
  Write(expected / "cursor", c.cursor ? *c.cursor + "\n" : "");
  Write(expected / "bells", c.bells ? std::to_string(*c.bells) + "\n" : "");
  Write(expected / "commands", Joined(c.commands));
  Write(expected / "switch", c.interpreter_switch ? Joined(Lines(c.interpreter_switch)) : "");
  if (c.cfg_after) Write(expected / "cfg-after", *c.cfg_after);
}

}  // namespace
}  // namespace solfara::testing

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: case_reader CASE_FOLDER OUT_FOLDER\n");
    return 2;
  }
  try {
    solfara::testing::LayOut(solfara::testing::ReadCase(argv[1]), argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
