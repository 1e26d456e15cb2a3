// The dialogue's questions: a prompt, then a line typed at the keyboard or read from
// redirected standard input, edited key by key and drawn through the console's output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "console/output.h"
#include "console/screen_pen.h"
#include "console/take_item.h"
#include "failures/failures.h"
#include "failures/site.h"
#include "platform/platform.h"

namespace solfara::console {

using failures::Failures;

class LineReader {
 public:
  /// Reads the keyboard, or redirected standard input, and writes through the output. A
  /// break, the end of redirected input and a failure the output meets are reported to
  /// failures, each with the site its caller gives; an item's text is kept in texts.
  LineReader(platform::Machine& machine, Output& output, Failures& failures, TextStorage texts);

  /// Prompt, "? ", a typed line, one item taken out of it; asked again until one is there.
  Bytes ReadItem(std::string_view prompt, Site site);
  /// Prompt as it is, a typed line taken whole.
  Bytes ReadLine(std::string_view prompt, Site site);

 private:
  struct Source;

  void BeginQuestion();
  Bytes EditLine(Site site);
  EditKey NextKey(Source& source);
  std::string Group(Source& source, std::uint8_t first);
  bool EndLine(const EditState& s, EditKey key, bool input_ended, Site site);
  void Show(const EditState& s, const EditResult& result, Site site);
  void Send();  // the output flushed; a failure it met is reported

  platform::Machine& machine_;
  Output& output_;
  ScreenPen& pen_;  // the output's, which draws the typed line where the screen shows it
  Failures& failures_;
  TextStorage texts_;
  bool input_redirected_;
};

}  // namespace solfara::console
