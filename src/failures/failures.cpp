/*
 * Reduces a critical error to a FailureCode and, separately, finds the text for a code. Both
 * lookups end in a fallback, so a caller gets a usable result even for a value that no row or case
 * covers.
 */
#include "failures/failures.h"

namespace solfara::failures {
namespace {

using platform::CriticalKind;

struct MessageRow {
  FailureCode code;
  std::string_view message;
};

// Searched from the top, so if a code stood here twice the first row would win; otherwise the
// order has no effect. The texts are literals, so the views returned stay valid for the whole run.
constexpr MessageRow kFailureMessages[] = {
    {FailureCode::kIllegalFunctionCall, "Illegal function call"},
    {FailureCode::kOutOfMemory, "Out of memory"},
    {FailureCode::kOutOfStringSpace, "Out of string space"},
    {FailureCode::kDeviceTimeout, "Device timeout"},
    {FailureCode::kDeviceFault, "Device fault"},
    {FailureCode::kOutOfPaper, "Out of paper"},
    {FailureCode::kBadFileNameOrNumber, "Bad file name or number"},
    {FailureCode::kFileNotFound, "File not found"},
    {FailureCode::kFileAlreadyOpen, "File already open"},
    {FailureCode::kDeviceIoError, "Device I/O error"},
    {FailureCode::kDiskFull, "Disk full"},
    {FailureCode::kInputPastEndOfFile, "Input past end of file"},
    {FailureCode::kBadRecordNumber, "Bad record number"},
    {FailureCode::kTooManyFiles, "Too many files"},
    {FailureCode::kDeviceUnavailable, "Device unavailable"},
    {FailureCode::kPermissionDenied, "Permission denied"},
    {FailureCode::kDiskNotReady, "Disk not ready"},
    {FailureCode::kDiskMediaError, "Disk-media error"},
    {FailureCode::kPathFileAccessError, "Path/File access error"},
    {FailureCode::kPathNotFound, "Path not found"},
};

}  // namespace

std::string_view FailureMessage(FailureCode code) {
  for (const MessageRow& row : kFailureMessages) {
    if (row.code == code) return row.message;
  }
  // A code without a row ends here, so a new FailureCode left out of the table still compiles but
  // reports this text.
  return "Unprintable error";
}

FailureCode CriticalFailureCode(const platform::CriticalError& error) {
  // Tested before the kind, which it overrides: a sharing violation with kind kNotReady gives
  // kPermissionDenied, not kDiskNotReady.
  if (error.sharing_violation) return FailureCode::kPermissionDenied;
  switch (error.kind) {
    case CriticalKind::kWriteProtect:
      return FailureCode::kPermissionDenied;
    case CriticalKind::kUnknownUnit:
      return FailureCode::kDeviceUnavailable;
    case CriticalKind::kOutOfPaper:
      return FailureCode::kOutOfPaper;
    case CriticalKind::kWriteFault:
      return FailureCode::kDeviceFault;
    case CriticalKind::kNotReady:
      // Here and for unknown media the disk flag picks the code; the other kinds give the same
      // code with or without it.
      return error.disk ? FailureCode::kDiskNotReady : FailureCode::kDeviceTimeout;
    case CriticalKind::kUnknownMedia:
      return error.disk ? FailureCode::kDiskMediaError : FailureCode::kDeviceIoError;
    case CriticalKind::kOther:
      return FailureCode::kDeviceIoError;
  }
  // The switch has no default, so a kind outside its cases, such as one cast from an integer, gets
  // the same code as kOther.
  return FailureCode::kDeviceIoError;
}

}  // namespace solfara::failures
