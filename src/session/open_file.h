// The configuration file while an action has it open, which every end closes.
#pragma once

#include "platform/platform.h"

namespace solfara::session {

class OpenFile {
 public:
  /// Nothing is open yet.
  explicit OpenFile(platform::Files& files) : files_(files) {}

  bool IsOpen() const { return open_; }
  /// The handle of the file while it is open.
  platform::FileHandle Handle() const { return handle_; }
  /// The file is open, by this handle.
  void Opened(platform::FileHandle handle);
  /// Closes the file if it is open: what the system said of the close; kNone when nothing was
  /// open. The file counts as closed even when the close is refused.
  platform::FileCondition Close();
  /// Closes the file at the program's end if it is open; a refusal there is not reported.
  void CloseAtEnd() { (void)Close(); }

 private:
  platform::Files& files_;
  platform::FileHandle handle_ = -1;
  bool open_ = false;
};

}  // namespace solfara::session
