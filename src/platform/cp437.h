#pragma once

#include <string_view>

namespace solfara::platform {

/// The UTF-8 text of the screen glyph for one byte; never a control code.
std::string_view Cp437Glyph(unsigned char byte);

}  // namespace solfara::platform
