// Code page 437, the PC screen's character set: the glyph each byte shows, in UTF-8 or as
// plain ASCII, and the characters a byte stands for in a text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace solfara::platform {

/// The UTF-8 text of the screen glyph for one byte; never a control code.
std::string_view Cp437Glyph(unsigned char byte);

/// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t code_point);

/// The glyph for a terminal whose character set is not UTF-8: printable ASCII as itself,
/// every other byte one placeholder, so that no byte from 80h on is ever sent.
char AsciiGlyph(unsigned char byte);

/// The code point of the screen glyph for one byte; never a control code.
char16_t Cp437GlyphCode(unsigned char byte);

/// The character a byte stands for in a text (a name, a command, the environment): code
/// page 437, whose bytes below 80h are ASCII, control codes included.
char16_t Cp437Character(unsigned char byte);

/// The byte of code page 437 that holds the character, if there is one.
std::optional<unsigned char> Cp437Byte(char16_t character);

}  // namespace solfara::platform
