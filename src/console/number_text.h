// The number text the console prints for a value: its decimal digits rounded to seven,
// in the fixed or the exponent form, with the sign's place and one trailing blank.
#pragma once

#include <string>

namespace solfara::console {

/// The printed form of a single-precision value: sign position, up to 7
/// significant digits in fixed or exponent form, then one blank.
std::string NumberText(float value);

}  // namespace solfara::console
