// The POSIX layer's pure pieces: what an errno means at each file step, and the
// glyph each byte is sent as.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/posix_errors.h"

namespace solfara::platform {
namespace {

// The step matters as much as the errno. ENOENT is a missing file when opening but a missing
// directory when creating, and ENOSPC is kNoRoom at creation but kDiskFull at a write or flush. A
// change to the mapping of one errno must therefore be checked at each step. ENOMEDIUM and
// EMEDIUMTYPE need a platform whose errno header defines them, such as Linux.
TEST(StatusOfErrnoTest, EachErrnoAtEachStep) {
  constexpr auto kOpen = FileStep::kOpen;
  constexpr auto kCreate = FileStep::kCreate;
  constexpr auto kWrite = FileStep::kWrite;
  constexpr auto kFlush = FileStep::kFlush;
  constexpr auto kRead = FileStep::kRead;
  struct Case {
    int error;
    FileStep step;
    FileError condition;
    CriticalKind critical;  // for kCritical only
  } const kCases[] = {
      {ENOENT, kOpen, FileError::kFileNotFound, {}},
      {ENOENT, kCreate, FileError::kPathNotFound, {}},  // a directory of the path is missing
      {EEXIST, kCreate, FileError::kNone, {}},          // made meanwhile: open it
      {ENOTDIR, kOpen, FileError::kPathNotFound, {}},
      {ENAMETOOLONG, kOpen, FileError::kPathNotFound, {}},
      {EACCES, kOpen, FileError::kAccessDenied, {}},  // tried again in the next mode
      {EPERM, kOpen, FileError::kAccessDenied, {}},
      {EROFS, kOpen, FileError::kAccessDenied, {}},
      {EACCES, kCreate, FileError::kOther, {}},
      {EROFS, kCreate, FileError::kCritical, CriticalKind::kWriteProtect},
      {ENOSPC, kCreate, FileError::kNoRoom, {}},
      {EDQUOT, kCreate, FileError::kNoRoom, {}},
      {ENOSPC, kWrite, FileError::kDiskFull, {}},
      {EDQUOT, kWrite, FileError::kDiskFull, {}},
      {EFBIG, kWrite, FileError::kDiskFull, {}},
      {ENOSPC, kFlush, FileError::kDiskFull, {}},  // met making the file durable
      {EDQUOT, kFlush, FileError::kDiskFull, {}},
      {ETXTBSY, kOpen, FileError::kSharingViolation, {}},
      {EAGAIN, kRead, FileError::kSharingViolation, {}},
      {ENXIO, kOpen, FileError::kCritical, CriticalKind::kUnknownUnit},
      {ENODEV, kOpen, FileError::kCritical, CriticalKind::kUnknownUnit},
      {ENOMEDIUM, kOpen, FileError::kCritical, CriticalKind::kNotReady},
      {EMEDIUMTYPE, kOpen, FileError::kCritical, CriticalKind::kUnknownMedia},
      {EIO, kWrite, FileError::kCritical, CriticalKind::kWriteFault},
      {EIO, kFlush, FileError::kCritical, CriticalKind::kWriteFault},
      {EIO, kRead, FileError::kCritical, CriticalKind::kOther},
      {EMFILE, kOpen, FileError::kNoHandle, {}},
      {ENFILE, kOpen, FileError::kNoHandle, {}},
      {EBADF, kWrite, FileError::kOther, {}},  // a file opened for reading only
      {EISDIR, kOpen, FileError::kOther, {}},
      {ELOOP, kOpen, FileError::kOther, {}},
  };
  for (const Case& c : kCases) {
    const FileStatus status = StatusOfErrno(c.error, c.step);
    EXPECT_EQ(status.error, c.condition) << c.error << " at " << static_cast<int>(c.step);
    // The kind has a meaning only with kCritical. The {} in the other rows is a filler and is not
    // compared.
    if (c.condition == FileError::kCritical) {
      EXPECT_EQ(status.critical.kind, c.critical) << c.error;
    }
  }
}

TEST(GlyphTest, CodePage437InUtf8AndPrintableAsciiElsewhere) {
  EXPECT_EQ(Cp437Glyph(0x00), " ");
  // This byte and 1B hex are control codes to a terminal, so they must go out as pictures; a raw
  // 1B would begin an escape sequence.
  EXPECT_EQ(Cp437Glyph(0x01), "\u263A");
  EXPECT_EQ(Cp437Glyph(0x1B), "\u2190");
  EXPECT_EQ(Cp437Glyph('A'), "A");
  EXPECT_EQ(Cp437Glyph(0x7F), "\u2302");
  EXPECT_EQ(Cp437Glyph(0x9B), "\u00A2");
  EXPECT_EQ(Cp437Glyph(0xFE), "\u25A0");
  EXPECT_EQ(Cp437Glyph(0xFF), "\u00A0");
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(byte));
    // An empty glyph would pass the loop below without a single check, and would print nothing
    // where one cell is expected.
    ASSERT_FALSE(glyph.empty());
    // The cast is needed where char is signed: the UTF-8 bytes from 80 hex on would be negative
    // there and fail the comparison.
    for (const char c : glyph) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << byte;
    const char ascii = AsciiGlyph(static_cast<unsigned char>(byte));
    EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E) << byte;
    // Printable ASCII must map to itself. 7F hex is outside this range, so it only has to give
    // something printable.
    if (byte >= 0x20 && byte <= 0x7E) {
      EXPECT_EQ(ascii, static_cast<char>(byte));
    }
  }
}

}  // namespace
}  // namespace solfara::platform
