// Memory set aside at the start for the report of memory running out. A failed allocation is
// reported by throwing std::bad_alloc, and the exception itself must be allocated: when
// nothing is left, not even the C++ runtime's own emergency pool (itself allocated at the
// start, and missing in a small enough address space), the throw would end the program in
// std::terminate. The reserve is given back at the first failed allocation, just before the
// throw, so that the exception and the report's few allocations after it find room.
#pragma once

namespace solfara::platform {

/// Sets the reserve aside and puts the handler that gives it back in place; false when the
/// reserve could not be had, and with it no failed allocation could be reported.
bool SetAsideMemory();

}  // namespace solfara::platform
