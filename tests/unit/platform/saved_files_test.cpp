// What both file layers keep of an open file alike, on a layer whose steps only note
// themselves: the lock refused until the close, the events held through a save, the flush
// before the close.
#include "platform/saved_files.h"

#include <gtest/gtest.h>

#include <string>

namespace solfara::platform {
namespace {

std::string g_steps;  // the layer's steps and the results, in their order

void Note(const std::string& step) {
  if (!g_steps.empty()) g_steps += ' ';
  g_steps += step;
}

// The events that end the program, held while it lives.
struct NotedHold {
  NotedHold() { Note("hold"); }
  ~NotedHold() { Note("unhold"); }
  NotedHold(const NotedHold&) = delete;
  NotedHold& operator=(const NotedHold&) = delete;
};

// How the layer's steps fail.
struct Faults {
  bool lock_kept = false;  // another program keeps the lock past the wait
  FileCondition write = FileCondition::kNone;
  FileCondition flush = FileCondition::kNone;
  FileCondition close = FileCondition::kNone;
};

// One file, handle 7; each step fails as armed.
class NotedFiles final : public SavedFiles<int, NotedHold> {
 public:
  bool CurrentDirectoryExists() override { return true; }
  OpenResult Open(std::string_view, AccessMode) override {
    Opened(kHandle, kHandle);
    return OpenResult{FileCondition::kNone, kHandle, false};
  }
  FileCondition Create(std::string_view) override { return FileCondition::kNone; }

  static constexpr FileHandle kHandle = 7;
  Faults faults;

 private:
  bool TakeLock(int&, LockFor what) override {
    Note(what == LockFor::kSave ? "lock-save" : "lock-read");
    return !faults.lock_kept;
  }
  TransferResult Read(const int&, std::uint32_t, char*, std::size_t size) override {
    Note("read");
    return TransferResult{FileCondition::kNone, size};
  }
  TransferResult Write(const int&, std::uint32_t, std::string_view bytes) override {
    Note("write");
    return TransferResult{faults.write, faults.write == FileCondition::kNone ? bytes.size() : 0};
  }
  FileCondition Flush(const int&) override {
    Note("flush");
    return faults.flush;
  }
  FileCondition Release(const int&) override {
    Note("close");
    return faults.close;
  }
};

std::string NameOf(FileCondition condition) {
  switch (condition) {
    case FileCondition::kNone:
      return "ok";
    case FileCondition::kBusy:
      return "refused";
    case FileCondition::kNoSpace:
      return "full";
    default:
      return "other";
  }
}

// Runs the steps on the open file: S a save, R a whole read, r a read, w a write, c the close.
void RunSteps(NotedFiles& files, std::string_view ops) {
  char buffer[30];
  const FileHandle handle = files.Open("SOLFARA.CFG", AccessMode::kReadWrite).handle;
  for (const char op : ops) {
    switch (op) {
      case 'S':
        files.BeginSave(handle);
        break;
      case 'R':
        files.BeginRead(handle);
        break;
      case 'r':
        Note("read:" + NameOf(files.ReadAt(handle, 0, buffer, sizeof buffer).condition));
        break;
      case 'w':
        Note("wrote:" + NameOf(files.WriteAt(handle, 0, "record").condition));
        break;
      case 'c':
        Note("closed:" + NameOf(files.Close(handle)));
        break;
    }
  }
}

TEST(SavedFilesTest, TheStepsOfEachUseOfAFile) {
  constexpr FileCondition kFull = FileCondition::kNoSpace;
  constexpr FileCondition kOther = FileCondition::kOther;
  struct Case {
    const char* what;
    const char* ops;
    Faults faults;
    const char* steps;
  } const kCases[] = {
      {"a save holds the events until the file is closed; it is made durable first",
       "Swc",
       {},
       "lock-save hold write wrote:ok flush close unhold closed:ok"},
      {"a second save in the same open takes no lock and holds nothing again",
       "SwSwc",
       {},
       "lock-save hold write wrote:ok write wrote:ok flush close unhold closed:ok"},
      {"a save's lock kept by another refuses every read and write to the close, and sticks",
       "SSwrc",
       {.lock_kept = true},
       "lock-save wrote:refused read:refused close closed:ok"},
      {"a whole read's lock kept by another refuses the reads; each whole read tries again",
       "RRrwc",
       {.lock_kept = true},
       "lock-read lock-read read:refused wrote:refused close closed:ok"},
      {"a file only read is not made durable", "Rrc", {}, "lock-read read read:ok close closed:ok"},
      {"a failed write leaves nothing to make durable",
       "Swc",
       {.write = kFull},
       "lock-save hold write wrote:full close unhold closed:ok"},
      {"a failed flush is the close's failure, over the close's own",
       "Swc",
       {.flush = kFull, .close = kOther},
       "lock-save hold write wrote:ok flush close unhold closed:full"},
      {"a failed close after a good flush is the failure",
       "Swc",
       {.close = kOther},
       "lock-save hold write wrote:ok flush close unhold closed:other"},
  };
  for (const Case& c : kCases) {
    g_steps.clear();
    {
      NotedFiles files;
      files.faults = c.faults;
      RunSteps(files, c.ops);
    }
    EXPECT_EQ(g_steps, c.steps) << c.what;
  }
}

TEST(SavedFilesTest, AHandleNeverOpenedIsRefusedWithNoStep) {
  g_steps.clear();
  NotedFiles files;
  char buffer[30];
  files.BeginSave(9);
  files.BeginRead(9);
  EXPECT_EQ(files.ReadAt(9, 0, buffer, sizeof buffer).condition, FileCondition::kOther);
  EXPECT_EQ(files.WriteAt(9, 0, "record").condition, FileCondition::kOther);
  EXPECT_EQ(files.Close(9), FileCondition::kOther);
  EXPECT_EQ(g_steps, "");
}

}  // namespace
}  // namespace solfara::platform
