#include "case_format.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace solfara::testing {

namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::optional<std::string>& text) {
  std::vector<std::string> lines;
  if (!text) return lines;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {

bool HasFile(const fs::path& folder, const char* name) {
  return fs::exists(folder / name);
}

// The first line of a file, or nothing.
std::string FirstLine(const fs::path& path, const std::string& otherwise = "") {
  const std::vector<std::string> lines = Lines(ReadFile(path));
  return lines.empty() ? otherwise : lines[0];
}

// What goes in: the command line, the input or the keys, the terminal, the files.
void ReadWhatGoesIn(const fs::path& folder, Case& c) {
  c.args = Lines(ReadFile(folder / "args"));
  c.input = ReadFile(folder / "input").value_or("");
  if (const auto keys = ReadFile(folder / "keys")) {
    if (HasFile(folder, "input") || HasFile(folder, "stdout")) {
      throw std::invalid_argument("keys are typed at a terminal: no input or stdout file");
    }
    c.keys = ParseKeys(*keys);
  }
  if (const auto size = ReadFile(folder / "size")) {
    if (std::sscanf(size->c_str(), "%dx%d", &c.columns, &c.rows) != 2) {
      throw std::invalid_argument("size is not COLUMNSxROWS");
    }
  }
  c.cfg_before = ReadFile(folder / "cfg-before");
  c.cfg_state = FirstLine(folder / "cfg-state");
  if (!c.cfg_state.empty() && c.cfg_state != "folder" && c.cfg_state != "read-only" &&
      !c.cfg_state.starts_with("held-")) {
    throw std::invalid_argument("no cfg-state named " + c.cfg_state);
  }
  if (fs::is_directory(folder / "files")) {
    for (const auto& entry : fs::directory_iterator(folder / "files")) {
      c.files[entry.path().filename().string()] = ReadFile(entry.path()).value_or("");
    }
  }
  c.interpreter = FirstLine(folder / "interpreter", "recorder");
  if (c.interpreter != "recorder" && c.interpreter != "missing" &&
      c.interpreter != "trailing-blank") {
    throw std::invalid_argument("no interpreter named " + c.interpreter);
  }
}

// What comes out, and where the case holds.
void ReadWhatComesOut(const fs::path& folder, Case& c) {
  c.stdout_bytes = ReadFile(folder / "stdout").value_or("");
  c.screen = ReadFile(folder / "screen").value_or("");
  c.cursor = ReadFile(folder / "cursor");
  if (const auto bells = ReadFile(folder / "bells")) c.bells = std::stoi(*bells);
  if (c.cursor && !c.cursor->empty() && c.cursor->back() == '\n') c.cursor->pop_back();
  c.cfg_after = ReadFile(folder / "cfg-after");
  c.commands = Lines(ReadFile(folder / "commands"));
  c.readme_row = FirstLine(folder / "readme-row");
  c.interpreter_switch = ReadFile(folder / "switch");
  for (const std::string& line : Lines(ReadFile(folder / "skip"))) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) c.skipped[line.substr(0, colon)] = line.substr(colon + 1);
  }
}

}  // namespace

Case ReadCase(const fs::path& folder) {
  Case c;
  c.name = folder.filename().string();
  // A test filter reads '-' as "leave out": a name of letters, digits and '_' only.
  if (c.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
    throw std::invalid_argument("the case name is not of a-z, 0-9 and _");
  }
  ReadWhatGoesIn(folder, c);
  ReadWhatComesOut(folder, c);
  return c;
}

}  // namespace solfara::testing
