#include <gtest/gtest.h>

#include "config_bytes.h"
#include "test_machine.h"

namespace solfara::testing {
namespace {

constexpr const char* kPath = TestMachine::kConfigPath;
constexpr const char* kPlayerPrompt = ".VOC FILE PLAYER (AND PATH?) ? ";

std::string EntryPrompt(int k) {
  return ".VOC FILE NUMBER  " + std::to_string(k) + "  ([ENTER] ALONE TO END) ";
}

TEST(DialogueTest, TheScreenShowsThePromptsWithTheirAnswers) {
  TestMachine m;
  m.RedirectInput("play\rA.VOC\rB.VOC\r\r");
  m.screen.Fill('#');
  EXPECT_EQ(m.Run("-C"), 0);
  EXPECT_EQ(m.screen.Text(1), std::string(kPlayerPrompt) + "play");
  EXPECT_EQ(m.screen.Text(2), EntryPrompt(1) + "A.VOC");
  EXPECT_EQ(m.screen.Text(3), EntryPrompt(2) + "B.VOC");
  EXPECT_EQ(m.screen.Text(4), EntryPrompt(3).substr(0, 43));
  for (int row = 5; row <= 25; ++row) EXPECT_EQ(m.screen.Text(row), "") << row;
  EXPECT_EQ(m.handles.output, "");
}

TEST(DialogueTest, TheEndOfInputMidAnswerLeavesTheFileUntouched) {
  TestMachine m;
  m.files.files[kPath].bytes = "old contents";
  m.RedirectInput("p\rA\rhalf");
  m.RedirectOutput();
  EXPECT_EQ(m.Run("-C"), 0);
  // The half line is lost: it never reaches the output.
  EXPECT_NE(m.handles.output.find(EntryPrompt(2) +
                                  "\r\nInput past end of file in module SOLFARA  at address"),
            std::string::npos);
  EXPECT_EQ(m.files.files.at(kPath).bytes, "old contents");
  EXPECT_TRUE(m.files.log.empty());
}

TEST(DialogueTest, TheKeyboardStaysRawFromTheFirstPromptToTheEnd) {
  TestMachine m;
  m.keyboard.Paste("p\r");
  m.keyboard.Paste("A\r");
  m.keyboard.Paste("\r");
  m.files.files[kPath].bytes = "";
  EXPECT_EQ(m.Run("-C"), 0);
  EXPECT_TRUE(m.keyboard.Empty());
  EXPECT_EQ(m.keyboard.reads_while_cooked, 0);
  EXPECT_EQ(m.keyboard.mode_changes, 1);  // raw throughout, given back once at the end
  EXPECT_FALSE(m.keyboard.raw);
  EXPECT_EQ(m.files.files.at(kPath).bytes, ConfigBytes("p", {"A"}));
}

TEST(DialogueTest, CtrlCAtEntry5LeavesTheFileAsItWas) {
  TestMachine m;
  const std::string old = ConfigBytes("old", {"1", "2"});
  m.files.files[kPath].bytes = old;
  m.keyboard.Paste("p\r");
  for (const char* entry : {"A\r", "B\r", "C\r", "D\r", "E"}) m.keyboard.Paste(entry);
  m.keyboard.Type({K(KeyCode::kBreak)});
  m.keyboard.Type({Ch(' ')});
  EXPECT_EQ(m.Run("-C"), 0);
  EXPECT_EQ(m.screen.Text(6), EntryPrompt(5) + "E*Break*");
  EXPECT_EQ(m.screen.Text(7), "Hit any key to return to system");
  EXPECT_EQ(m.files.files.at(kPath).bytes, old);
  EXPECT_TRUE(m.files.log.empty());
}

TEST(DialogueTest, OnlyOutputRedirectedShowsTheTypingOnTheScreen) {
  TestMachine m;
  m.RedirectOutput();
  m.screen.Fill('#');
  m.keyboard.Paste("play\r");
  m.keyboard.Paste("\r");
  EXPECT_EQ(m.Run("-C"), 0);
  EXPECT_EQ(m.handles.output, std::string(kPlayerPrompt) + "play\r\n" + EntryPrompt(1) + "\r\n");
  EXPECT_EQ(m.screen.Text(1), "play");  // the screen was cleared, then only the typing
  EXPECT_EQ(m.screen.Text(2), "");
  EXPECT_EQ(m.files.files.at(kPath).bytes, ConfigBytes("play", {}));
}

TEST(DialogueTest, ADeviceErrorOnTheOutputEndsTheDialogueBeforeTheFile) {
  TestMachine m;
  m.RedirectInput("p\r\r");
  m.RedirectOutput();
  m.handles.output_fault = platform::CriticalError{CriticalKind::kOther, false, false};
  EXPECT_EQ(m.Run("-C"), 0);
  EXPECT_EQ(m.handles.input_read, 0U);  // ended at the first prompt
  EXPECT_TRUE(m.files.log.empty());
}

TEST(DialogueTest, AReadOnlyFileFailsAtTheFirstWrite) {
  TestMachine m;
  m.files.files[kPath] = FakeFiles::File{ConfigBytes("old", {}), false, true};
  m.RedirectInput("p\r\r");
  m.RedirectOutput();
  m.Run("-C");
  EXPECT_NE(
      m.handles.output.find("\r\nPath/File access error in module SOLFARA  at address 1000:01D2"),
      std::string::npos);
  EXPECT_EQ(m.files.files.at(kPath).bytes, ConfigBytes("old", {}));
}

// ---- The screen changed behind the dialogue's back ---------------------------------

TEST(DialogueTest, AWidthChangeOrAContinueStartsTheQuestionAfreshBelowTheCursor) {
  // At entry 1, "abcdefgh", Left three times and Ins; the change; then "XY".
  struct Case {
    const char* what;
    void (*change)(FakeScreen& screen);
    bool afresh;  // drawn again below; otherwise where it stands
  } const kCases[] = {
      {"narrower", [](FakeScreen& s) { s.Resize(40, 25); }, true},
      {"wider", [](FakeScreen& s) { s.Resize(100, 25); }, true},
      {"a continue after a stop", [](FakeScreen& s) { ++s.continues; }, true},
      {"a height-only change", [](FakeScreen& s) { s.Resize(80, 20); }, false},
  };
  for (const Case& c : kCases) {
    TestMachine m;
    m.keyboard.Paste("play\r");
    m.keyboard.Paste("abcdefgh");
    for (int i = 0; i < 3; ++i) m.keyboard.Type({K(KeyCode::kLeft)});
    m.keyboard.Type({K(KeyCode::kIns)});
    m.keyboard.Change([&] { c.change(m.screen); });
    m.keyboard.Paste("XY");
    m.keyboard.Type({K(KeyCode::kEnter)});
    m.keyboard.Type({K(KeyCode::kEnter)});
    EXPECT_EQ(m.Run("-C"), 0) << c.what;
    EXPECT_EQ(m.files.files.at(kPath).bytes, ConfigBytes("play", {"abcdeXYfgh"})) << c.what;
    const int width = m.screen.Width();
    const std::string question = EntryPrompt(1) + "abcdeXYfgh";
    if (c.afresh) {
      // Below the cursor (row 2, where the terminal left it): the question whole, in the new
      // width, with the edit in it; the next question after it.
      if (width == 40) {
        EXPECT_EQ(m.screen.Row(3) + m.screen.Text(4), question) << c.what;
        EXPECT_EQ(m.screen.Text(5), ".VOC FILE NUMBER  2") << c.what;  // the rest does not fit
      } else {
        EXPECT_EQ(m.screen.Text(3), question) << c.what;
        EXPECT_EQ(m.screen.Text(4), EntryPrompt(2).substr(0, 43)) << c.what;
      }
    } else {
      EXPECT_EQ(m.screen.Text(2), question) << c.what;
      EXPECT_EQ(m.screen.Text(3), EntryPrompt(2).substr(0, 43)) << c.what;
    }
    EXPECT_EQ(m.screen.outside, 0) << c.what;
  }
}

TEST(DialogueTest, EachQuestionGoesToTheTerminalInOneChange) {
  TestMachine m;
  std::vector<int> flushes;  // sent before each answer's first key is read
  for (const char* answer : {"play", "A.VOC", "B.VOC", ""}) {
    m.keyboard.Change([&] { flushes.push_back(m.screen.flushes); });
    m.keyboard.Paste(std::string(answer) + "\r");
  }
  EXPECT_EQ(m.Run("-C"), 0);
  // Between two answers: the marker's own round (nothing to send), the typed answer's echo,
  // then its line end with the whole next question (text, number, text, cursor) as one.
  ASSERT_EQ(flushes.size(), 4U);
  for (std::size_t i = 1; i < flushes.size(); ++i) {
    EXPECT_EQ(flushes[i] - flushes[i - 1], 3) << i;
  }
}

}  // namespace
}  // namespace solfara::testing
