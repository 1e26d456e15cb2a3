#include "session/open_file.h"

namespace solfara::session {

void OpenFile::Opened(platform::FileHandle handle) {
  handle_ = handle;
  open_ = true;
}

platform::FileCondition OpenFile::Close() {
  if (!open_) return platform::FileCondition::kNone;
  open_ = false;
  return files_.Close(handle_);
}

}  // namespace solfara::session
