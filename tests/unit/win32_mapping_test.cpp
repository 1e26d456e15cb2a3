// The Win32 layer's pure pieces, as Windows documents the values they read: what each
// GetLastError value means at each file step, the command line given to the interpreter,
// the command tail in the command line, the environment strings, and the window's cells.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32_errors.h"
#include "platform/win32_geometry.h"
#include "platform/win32_host.h"
#include "platform/win32_processes.h"

namespace solfara::platform {
namespace {

// An error is judged together with the step that met it. ERROR_DISK_FULL gives kNoRoom at kCreate,
// kDiskFull at kWrite and kFlush, and kOther at kRead, so a mapping from the error alone could not
// satisfy the table. ERROR_FILE_EXISTS at kCreate even counts as no error.
TEST(StatusOfWin32ErrorTest, EachErrorAtEachStep) {
  // Local names for the steps keep a row short enough to read as one line of a table.
  constexpr auto kOpen = FileStep::kOpen;
  constexpr auto kCreate = FileStep::kCreate;
  constexpr auto kRead = FileStep::kRead;
  constexpr auto kWrite = FileStep::kWrite;
  constexpr auto kFlush = FileStep::kFlush;
  constexpr auto kClose = FileStep::kClose;
  struct Case {
    DWORD error;
    FileStep step;
    FileError condition;
    // The {} in the other rows is a filler of value zero and not an expected kind.
    CriticalKind critical;  // for kCritical only
  } const kCases[] = {
      {ERROR_SUCCESS, kOpen, FileError::kNone, {}},
      {ERROR_FILE_NOT_FOUND, kOpen, FileError::kFileNotFound, {}},  // then created
      {ERROR_FILE_EXISTS, kCreate, FileError::kNone, {}},           // made meanwhile: open it
      {ERROR_PATH_NOT_FOUND, kOpen, FileError::kPathNotFound, {}},
      {ERROR_PATH_NOT_FOUND, kCreate, FileError::kPathNotFound, {}},
      {ERROR_INVALID_NAME, kOpen, FileError::kPathNotFound, {}},
      {ERROR_FILENAME_EXCED_RANGE, kOpen, FileError::kPathNotFound, {}},
      {ERROR_ACCESS_DENIED, kOpen, FileError::kAccessDenied, {}},  // tried again in the next mode
      {ERROR_ACCESS_DENIED, kCreate, FileError::kOther, {}},
      {ERROR_ACCESS_DENIED, kWrite, FileError::kOther, {}},  // a file opened for reading only
      {ERROR_SHARING_VIOLATION, kOpen, FileError::kSharingViolation, {}},
      {ERROR_LOCK_VIOLATION, kRead, FileError::kSharingViolation, {}},
      {ERROR_LOCK_VIOLATION, kWrite, FileError::kSharingViolation, {}},
      {ERROR_TOO_MANY_OPEN_FILES, kOpen, FileError::kNoHandle, {}},
      {ERROR_CANNOT_MAKE, kCreate, FileError::kNoRoom, {}},  // DOS's directory full
      {ERROR_DISK_FULL, kCreate, FileError::kNoRoom, {}},
      {ERROR_DISK_FULL, kWrite, FileError::kDiskFull, {}},
      {ERROR_HANDLE_DISK_FULL, kWrite, FileError::kDiskFull, {}},
      {ERROR_DISK_FULL, kFlush, FileError::kDiskFull, {}},  // met making the file durable
      {ERROR_DISK_FULL, kRead, FileError::kOther, {}},
      {ERROR_WRITE_PROTECT, kWrite, FileError::kCritical, CriticalKind::kWriteProtect},
      {ERROR_WRITE_PROTECT, kCreate, FileError::kCritical, CriticalKind::kWriteProtect},
      {ERROR_BAD_UNIT, kOpen, FileError::kCritical, CriticalKind::kUnknownUnit},
      {ERROR_INVALID_DRIVE, kOpen, FileError::kCritical, CriticalKind::kUnknownUnit},
      {ERROR_NOT_READY, kOpen, FileError::kCritical, CriticalKind::kNotReady},
      {ERROR_NOT_DOS_DISK, kRead, FileError::kCritical, CriticalKind::kUnknownMedia},
      {ERROR_WRITE_FAULT, kWrite, FileError::kCritical, CriticalKind::kWriteFault},
      {ERROR_BAD_COMMAND, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_CRC, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_SEEK, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_SECTOR_NOT_FOUND, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_READ_FAULT, kRead, FileError::kCritical, CriticalKind::kOther},
      {ERROR_GEN_FAILURE, kWrite, FileError::kCritical, CriticalKind::kOther},
      {ERROR_INVALID_HANDLE, kClose, FileError::kOther, {}},
      {ERROR_NETNAME_DELETED, kRead, FileError::kOther, {}},
  };
  for (const Case& c : kCases) {
    const FileStatus status = StatusOfWin32Error(c.error, c.step);
    // Both inputs go into the message, since the error number alone fits several rows. These are
    // EXPECT checks, so one wrong row does not hide the rest.
    EXPECT_EQ(status.error, c.condition) << c.error << " at " << static_cast<int>(c.step);
    // Without this condition the {} fillers would be compared with whatever kind a status that is
    // not critical holds.
    if (c.condition == FileError::kCritical) {
      EXPECT_EQ(status.critical.kind, c.critical) << c.error;
      // Required for each critical row, including those whose kind is just kOther, such as
      // ERROR_CRC and ERROR_SEEK.
      EXPECT_TRUE(status.critical.disk) << c.error;
    }
  }
}

// The expected line is the quoted name, then " /C " and the command as given. Quotes, ^, & and |
// are not escaped, since the interpreter is to read them itself. Quotes already around the
// interpreter's name are removed first, so the name is not quoted twice.
TEST(InterpreterCommandLineTest, TheNameInQuotesThenSlashCAndTheCommandAsItIs) {
  const std::string kCmd = "C:\\WINDOWS\\system32\\cmd.exe";
  struct Case {
    const char* what;
    std::string interpreter;
    // Needs to be a std::string, as two rows contain NULs. The length 8 keeps "play a", the NUL
    // and the b, and the result must stop before the NUL. Three NULs still count as a command, so
    // /C and its blank appear, which they do not for an empty string.
    std::string command;
    std::wstring line;
  } const kCases[] = {
      {"a play line", kCmd, "sox -q a.voc", L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C sox -q a.voc"},
      {"an empty command starts the interpreter alone", kCmd, "",
       L"\"C:\\WINDOWS\\system32\\cmd.exe\""},
      {"a name with blanks", "C:\\Program Files\\Shell\\sh.exe", "x",
       L"\"C:\\Program Files\\Shell\\sh.exe\" /C x"},
      {"quotes, carets and ampersands reach the interpreter untouched", kCmd,
       "play \"my file.voc\" ^& echo %x% | more",
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C play \"my file.voc\" ^& echo %x% | more"},
      {"leading and doubled blanks are kept", kCmd, " a  b",
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C  a  b"},
      {"cut at a NUL", kCmd, std::string("play a\0b", 8),
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C play a"},
      {"NULs only leave /C and nothing", kCmd, std::string(3, '\0'),
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C "},
      {"bytes from 80h on in code page 437", kCmd, "play caf\x82.voc",
       L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C play caf\u00e9.voc"},
      {"a tab stays a tab", kCmd, "a\tb", L"\"C:\\WINDOWS\\system32\\cmd.exe\" /C a\tb"},
      {"a quote in COMSPEC cannot be part of a name", "\"C:\\x\\cmd.exe\"", "y",
       L"\"C:\\x\\cmd.exe\" /C y"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(InterpreterCommandLine(c.interpreter, c.command), c.line) << c.what;
  }
}

// Lack of memory is the one start failure reported by itself, and it has two Windows codes that
// must both be recognised. The remaining codes share kOther.
TEST(InterpreterCommandLineTest, StartFailuresLackingMemoryAreOutOfMemory) {
  EXPECT_EQ(StartErrorOf(ERROR_NOT_ENOUGH_MEMORY), StartError::kNoMemory);
  EXPECT_EQ(StartErrorOf(ERROR_OUTOFMEMORY), StartError::kNoMemory);
  EXPECT_EQ(StartErrorOf(ERROR_FILE_NOT_FOUND), StartError::kOther);
  EXPECT_EQ(StartErrorOf(ERROR_PATH_NOT_FOUND), StartError::kOther);
  EXPECT_EQ(StartErrorOf(ERROR_ACCESS_DENIED), StartError::kOther);
  EXPECT_EQ(StartErrorOf(ERROR_BAD_EXE_FORMAT), StartError::kOther);
}

// Where the name ends depends on its first character. A name without quotes ends at a blank or
// tab, which stays in the tail. A name that opens with a quote ends at the next quote, so blanks
// in "Program Files" belong to it, and if that quote is missing the whole line is name and the
// tail is empty.
TEST(CommandTailOfTest, TheTextAfterTheProgramNameAsTyped) {
  struct Case {
    const char* what;
    std::wstring line;
    // Bytes in code page 437, one for each wide character: U+00E9 gives 82h and U+20AC gives '?'.
    // The row of 200 characters checks that the tail is not shortened here.
    std::string tail;
  } const kCases[] = {
      {"the name alone", L"solfara", ""},
      {"an option", L"solfara -c", " -c"},
      {"two blanks are kept for the launcher to skip", L"solfara  -l", "  -l"},
      {"a trailing blank is kept", L"solfara -L ", " -L "},
      {"quotes of an argument are part of the tail", L"solfara \"-L\"", " \"-L\""},
      {"a quoted name with blanks", L"\"C:\\Program Files\\Solfara\\solfara.exe\" -R", " -R"},
      {"a quoted name ends at its quote", L"\"solfara\"-L", "-L"},
      {"a name that is never closed takes the line", L"\"solfara -C", ""},
      {"a tab ends the name and is kept", L"solfara\t-C", "\t-C"},
      {"a path with a slash", L"C:\\bin\\solfara.exe /C", " /C"},
      {"code page 437 for characters from 80h on", L"solfara caf\u00e9", std::string(" caf\x82")},
      {"a character outside it becomes ?", L"solfara \u20ac", " ?"},
      {"a long tail is handed over whole", L"solfara " + std::wstring(200, L'x'),
       " " + std::string(200, 'x')},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CommandTailOf(c.line), c.tail) << c.what;
  }
}

TEST(DosEnvironmentStringTest, NamesInCapitalsValuesAsTheyAre) {
  struct Case {
    std::wstring entry;
    std::string dos;
  } const kCases[] = {
      {L"ComSpec=C:\\WINDOWS\\system32\\cmd.exe", "COMSPEC=C:\\WINDOWS\\system32\\cmd.exe"},
      {L"comspec=c:\\tools\\sh.exe", "COMSPEC=c:\\tools\\sh.exe"},
      {L"Path=C:\\a;C:\\b", "PATH=C:\\a;C:\\b"},
      {L"x=a=b", "X=a=b"},                          // the name ends at the first '='
      {L"=C:=C:\\Users\\me", "=C:=C:\\Users\\me"},  // a drive's current directory
      {L"EMPTY=", "EMPTY="},
      {L"Caf\u00e9=\u00e9", "CAF\x82=\x82"},  // only a to z change
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DosEnvironmentString(c.entry), c.dos);
  }
}

// Two systems of coordinates meet here. Buffer cells count from 0 and are written column, row.
// Screen positions count from 1 and are written row, column. The four arguments of GeometryOf are
// left, top, right and bottom in the buffer, with both ends included.
TEST(WindowGeometryTest, TheVisibleWindowOfTheBuffer) {
  // A classic console: 120 columns, a buffer of 9001 rows scrolled to rows 100 to 129.
  const WindowGeometry window = GeometryOf(0, 100, 119, 129);
  // Both edges are part of the window: 119 - 0 + 1 = 120 columns and 129 - 100 + 1 = 30 rows.
  EXPECT_EQ(window.width, 120);
  EXPECT_EQ(window.height, 30);
  EXPECT_EQ(window.rows, 30);
  EXPECT_EQ(ToBuffer(window, {1, 1}), (BufferCell{0, 100}));
  // The opposite corner: column 0 + 120 - 1 = 119 and row 100 + 30 - 1 = 129, with the order of
  // the two numbers swapped.
  EXPECT_EQ(ToBuffer(window, {30, 120}), (BufferCell{119, 129}));
  // Column 5 and row 110 of the buffer give row 110 - 100 + 1 = 11 and column 5 - 0 + 1 = 6.
  EXPECT_EQ(ToScreen(window, {5, 110}), (CellPosition{11, 6}));
  // A cursor the user scrolled out of sight is kept inside the window.
  EXPECT_EQ(ToScreen(window, {0, 20}), (CellPosition{1, 1}));
  // Row and column are limited separately: row 500 comes down to 30 and column 200 to 120.
  EXPECT_EQ(ToScreen(window, {200, 500}), (CellPosition{30, 120}));
  // Unlike ToScreen, InWindow does not pull a position inside. Its limits are 1 to 30 for the row
  // and 1 to 120 for the column, so the last cell passes and a step beyond either edge fails.
  EXPECT_TRUE(InWindow(window, {30, 120}));
  EXPECT_FALSE(InWindow(window, {31, 1}));
  EXPECT_FALSE(InWindow(window, {1, 121}));
  EXPECT_FALSE(InWindow(window, {0, 1}));
}

// The left edge has to be added and subtracted just like the top one. With a left edge of 0, as in
// the other tests, leaving it out would go unnoticed.
TEST(WindowGeometryTest, AWindowScrolledSidewaysStartsAtItsLeftColumn) {
  const WindowGeometry window = GeometryOf(40, 0, 79, 24);
  EXPECT_EQ(window.width, 40);
  EXPECT_EQ(ToBuffer(window, {1, 1}), (BufferCell{40, 0}));
  // Row 3 gives 3 - 0 + 1 = 4. Column 10 lies left of the window, 10 - 40 + 1 = -29, and is raised
  // to 1.
  EXPECT_EQ(ToScreen(window, {10, 3}), (CellPosition{4, 1}));
}

// height is kept at two or more, while rows holds the number really visible, 7 - 7 + 1 = 1. Code
// that touches the buffer has to go by rows, or it would reach the buffer row below the window.
TEST(WindowGeometryTest, AOneRowWindowIsTwoRowsOfWhichOnlyTheFirstIsShown) {
  const WindowGeometry window = GeometryOf(0, 7, 79, 7);
  EXPECT_EQ(window.height, 2);
  EXPECT_EQ(window.rows, 1);
  EXPECT_TRUE(InWindow(window, {1, 1}));
  // Row 2 is within height but not within rows, so it is not in the window.
  EXPECT_FALSE(InWindow(window, {2, 1}));
  // Buffer row 9 would be screen row 3 and is limited to 1, the value of rows, and not to 2, the
  // value of height.
  EXPECT_EQ(ToScreen(window, {0, 9}), (CellPosition{1, 1}));
  EXPECT_FALSE(ScrollRows(window, 1).has_value());
}

// The second argument of ScrollRows is the last screen row that takes part. Rows 2 to that row
// move up by one, and a region of a single row has nothing to move, so it gives nullopt.
TEST(WindowGeometryTest, ScrollingMovesRowsTwoToLastUpAndLeavesTheRowsBelow) {
  const WindowGeometry window = GeometryOf(0, 100, 79, 124);  // 25 rows
  // The text window: rows 1 to 24, row 25 untouched.
  const std::optional<Scroll> text = ScrollRows(window, 24);
  // ASSERT, because the lines below read through the optional.
  ASSERT_TRUE(text.has_value());
  // Screen rows 2 to 24 are buffer rows 100 + 2 - 1 = 101 to 100 + 24 - 1 = 123. The numbers are
  // left, top, right, bottom.
  EXPECT_EQ(text->moved, (BufferRect{0, 101, 79, 123}));
  // The clip starts one row above the moved block, since row 100 is where the block lands, and it
  // ends at 123 so that buffer row 124, screen row 25, cannot change.
  EXPECT_EQ(text->clip, (BufferRect{0, 100, 79, 123}));
  // The new place of the block's top left cell: row 101 goes to row 100, and the column stays.
  EXPECT_EQ(text->to, (BufferCell{0, 100}));
  // The whole screen.
  const std::optional<Scroll> all = ScrollRows(window, 25);
  ASSERT_TRUE(all.has_value());
  // With all 25 rows taking part, the bottom of both rectangles moves down to 100 + 25 - 1 = 124,
  // and no row is left out.
  EXPECT_EQ(all->moved, (BufferRect{0, 101, 79, 124}));
  EXPECT_EQ(all->clip, (BufferRect{0, 100, 79, 124}));
  // A two-row screen's text window is one row: it is blanked, not scrolled.
  EXPECT_FALSE(ScrollRows(GeometryOf(0, 0, 79, 1), 1).has_value());
}

}  // namespace
}  // namespace solfara::platform
