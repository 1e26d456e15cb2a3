// Memory running out at each allocation of a run in turn, on the in-memory machine: the run
// ends in the report of out of memory at its action's place, or gets over the failure (a text
// refused is asked for again, the end does without a step), always through the machine's exit
// with the terminal given back and the configuration file whole and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config_bytes.h"
#include "failing_allocator.h"
#include "failure_of.h"
#include "launcher/launcher.h"
#include "test_machine.h"

namespace solfara::testing {

void PrintTo(Failing failing, std::ostream* os) {
  *os << (failing == Failing::kOnce ? "once" : "from there on");
}

namespace {

constexpr const char* kPath = TestMachine::kConfigPath;
constexpr const char* kKeyPrompt = "Hit any key to return to system";
// Standard output's room, made before the run: a real write never fails for want of memory.
constexpr std::size_t kOutputRoom = 1 << 16;

// Texts longer than a string keeps in itself, so that each takes an allocation.
const std::string kPlayer = "PLAY -Q --NO-SHOW-PROGRESS";
const std::string kFirst = "THE FIRST SOUND.VOC";
const std::string kSecond = "B.VOC";
const std::string kOldFile = ConfigBytes("OLD PLAYER", {"OLD.VOC"});
const std::string kPlayFile = ConfigBytes(kPlayer, {kFirst, kSecond});

struct Scenario {
  const char* name;
  const char* tail;
  bool redirected;                      // both standard handles, or the screen and the keyboard
  std::optional<std::string> old_file;  // the configuration there before the run
  std::string answers;                  // typed, a key for the prompt after them, or standard input
  const char* site;                     // where out of memory is reported
  std::vector<std::string> plays;       // what the whole run plays, in order
  std::optional<std::string> saved;     // what the whole run saves
  // What it saves when the player's text was refused and the question asked again: the
  // next answer is the player then.
  std::optional<std::string> saved_after_redo;
};

void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

struct Outcome {
  std::size_t allocations = 0;
  std::optional<int> exit_code;  // through the machine's exit
  std::string escaped;           // what else ended the run
  std::string shown;             // the screen's rows between line ends, or standard output
  std::optional<std::string> file;
  std::vector<std::string> plays;
  bool raw = false;
  bool break_checking_on = false;
  int open_handles = 0;  // files still open at the end
};

// One run, with the nth allocation failing (none for 0); only the run itself is armed.
Outcome RunFailing(const Scenario& s, std::size_t nth, Failing failing) {
  TestMachine m;
  if (s.old_file) m.files.files[kPath].bytes = *s.old_file;
  if (s.redirected) {
    m.RedirectInput(s.answers);
    m.RedirectOutput();
  } else {
    std::istringstream lines(s.answers);
    for (std::string line; std::getline(lines, line, '\r');) m.keyboard.Paste(line + "\r");
    m.keyboard.Type({Ch(' ')});  // for the key prompt
  }
  m.host.tail = s.tail;
  m.handles.output.reserve(kOutputRoom);
  Outcome o;
  const char* escaped = "";  // nothing that takes memory while the run is armed
  ArmAllocationFailure(nth, failing);
  try {
    launcher::RunProgram(m.machine);
  } catch (const MachineExit& exit) {
    o.exit_code = exit.code;
  } catch (const std::bad_alloc&) {
    escaped = "a failed allocation";
  } catch (const MachineStarved&) {
    escaped = "a wait for a key that was never typed";
  }
  o.allocations = DisarmAllocationFailure();
  o.escaped = escaped;
  if (s.redirected) {
    o.shown = m.handles.output;
  } else {
    for (int row = 1; row <= 25; ++row) o.shown += m.screen.Text(row) + "\r\n";
  }
  if (const auto it = m.files.files.find(kPath); it != m.files.files.end()) {
    o.file = it->second.bytes;
  }
  for (const FakeProcesses::Command& run : m.processes.runs) o.plays.push_back(run.command);
  o.raw = m.keyboard.raw;
  o.break_checking_on = m.host.break_checking_on;
  o.open_handles = m.files.open_handles;
  return o;
}

bool Shows(const Outcome& o, const std::string& text) {
  return o.shown.find(text) != std::string::npos;
}

// What every run must end in, whichever allocation failed.
void ExpectAnEnd(const Scenario& s, const Outcome& o) {
  EXPECT_EQ(o.escaped, "");
  EXPECT_EQ(o.exit_code, std::optional<int>(0));
  EXPECT_FALSE(o.raw) << "the keyboard is closed";
  EXPECT_TRUE(o.break_checking_on) << "the break setting is given back";
  EXPECT_EQ(o.open_handles, 0) << "the configuration file is closed, whatever left it open";
  const bool asked_again = Shows(o, "Out of string space");
  if (const std::optional<Failure> failure = FailureOf(o.shown)) {
    EXPECT_EQ(*failure, (Failure{"Out of memory", s.site})) << o.shown;
    if (!s.redirected) {
      EXPECT_TRUE(Shows(o, kKeyPrompt)) << o.shown;
    }
    // The plays before the failure, in order.
    ASSERT_LE(o.plays.size(), s.plays.size());
    EXPECT_TRUE(std::equal(o.plays.begin(), o.plays.end(), s.plays.begin()));
    // The file as it was, as the open leaves a missing one (created empty), or saved whole.
    std::vector<std::optional<std::string>> whole = {s.old_file};
    if (!s.old_file) whole.emplace_back("");
    if (s.saved) whole.push_back(s.saved);
    if (s.saved_after_redo && asked_again) whole.push_back(s.saved_after_redo);
    EXPECT_NE(std::find(whole.begin(), whole.end(), o.file), whole.end())
        << "a mix: " << o.file.value_or("(none)");
  } else {
    // Got over: the whole run.
    EXPECT_EQ(o.plays, s.plays);
    if (!s.saved) {
      EXPECT_EQ(o.file, s.old_file);
    } else if (asked_again) {
      EXPECT_EQ(o.file, s.saved_after_redo);
    } else {
      EXPECT_EQ(o.file, s.saved);
    }
  }
}

const std::string kAnswers = kPlayer + "\r" + kFirst + "\r" + kSecond + "\r\r";

Scenario Dialogue(const char* name, bool redirected, std::optional<std::string> old_file) {
  return {.name = name,
          .tail = "-C",
          .redirected = redirected,
          .old_file = std::move(old_file),
          .answers = kAnswers,
          .site = "1000:0040",
          .plays = {},
          .saved = kPlayFile,
          .saved_after_redo = ConfigBytes(kFirst, {kSecond})};
}

Scenario SavingNothing(const char* name, const char* tail, bool redirected,
                       std::optional<std::string> file, const char* site,
                       std::vector<std::string> plays) {
  return {.name = name,
          .tail = tail,
          .redirected = redirected,
          .old_file = std::move(file),
          .answers = "",
          .site = site,
          .plays = std::move(plays),
          .saved = std::nullopt,
          .saved_after_redo = std::nullopt};
}

const std::string kOneEntry = ConfigBytes(kPlayer, {kFirst});
const std::vector<std::string> kOnePlay = {kPlayer + " " + kFirst};
const std::vector<std::string> kListPlays = {kPlayer + " " + kFirst, kPlayer + " " + kSecond};

const Scenario kScenarios[] = {
    Dialogue("DialogueOnTheScreen", false, kOldFile),
    Dialogue("DialogueCreatingTheFile", false, std::nullopt),
    Dialogue("DialogueRedirected", true, kOldFile),
    SavingNothing("RandomPlayOnTheScreen", "-R", false, kOneEntry, "1000:0046", kOnePlay),
    SavingNothing("RandomPlayRedirected", "-R", true, kOneEntry, "1000:0046", kOnePlay),
    SavingNothing("ListPlayOnTheScreen", "-L", false, kPlayFile, "1000:004C", kListPlays),
    SavingNothing("ListPlayRedirected", "-L", true, kPlayFile, "1000:004C", kListPlays),
    // On the screen the option list takes no memory at all; collected for a redirected
    // standard output it does.
    SavingNothing("OptionListRedirected", "", true, std::nullopt, "1000:0052", {}),
};

class OutOfMemoryTest : public ::testing::TestWithParam<std::tuple<Scenario, Failing>> {};

TEST_P(OutOfMemoryTest, EachAllocationFailingEndsInTheReportOrIsGotOver) {
  const auto& [s, failing] = GetParam();
  const Outcome whole = RunFailing(s, 0, failing);
  ASSERT_FALSE(FailureOf(whole.shown).has_value()) << whole.shown;
  ASSERT_GT(whole.allocations, 0U) << "the test's operator new is not the program's";
  ExpectAnEnd(s, whole);
  RecordProperty("allocations", static_cast<int>(whole.allocations));

  std::size_t reports = 0;
  std::size_t asked_again = 0;
  for (std::size_t nth = 1; nth <= whole.allocations && !HasFailure(); ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(whole.allocations) +
                 " failing");
    const Outcome o = RunFailing(s, nth, failing);
    ExpectAnEnd(s, o);
    if (FailureOf(o.shown)) ++reports;
    if (Shows(o, "Out of string space")) ++asked_again;
  }
  EXPECT_GT(reports, 0U);
  // The one allocation of the player's text, failing alone, is a text refused.
  if (failing == Failing::kOnce && s.saved_after_redo) {
    EXPECT_EQ(asked_again, 1U);
  }
  // Each run is the same up to its failure: one past the last allocation nothing fails.
  const Outcome past = RunFailing(s, whole.allocations + 1, failing);
  EXPECT_EQ(past.allocations, whole.allocations);
  EXPECT_EQ(past.shown, whole.shown);
}

INSTANTIATE_TEST_SUITE_P(Runs, OutOfMemoryTest,
                         ::testing::Combine(::testing::ValuesIn(kScenarios),
                                            ::testing::Values(Failing::kOnce,
                                                              Failing::kFromThereOn)),
                         [](const ::testing::TestParamInfo<OutOfMemoryTest::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Failing::kOnce ? "_Once"
                                                                             : "_FromThereOn");
                         });

}  // namespace
}  // namespace solfara::testing
