// The glyph each byte is sent as: code page 437 in UTF-8, or printable ASCII.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace solfara::platform {
namespace {

TEST(GlyphTest, CodePage437InUtf8AndPrintableAsciiElsewhere) {
  EXPECT_EQ(Cp437Glyph(0x00), " ");
  EXPECT_EQ(Cp437Glyph(0x01), "\u263A");
  EXPECT_EQ(Cp437Glyph(0x1B), "\u2190");
  EXPECT_EQ(Cp437Glyph('A'), "A");
  EXPECT_EQ(Cp437Glyph(0x7F), "\u2302");
  EXPECT_EQ(Cp437Glyph(0x9B), "\u00A2");
  EXPECT_EQ(Cp437Glyph(0xFE), "\u25A0");
  EXPECT_EQ(Cp437Glyph(0xFF), "\u00A0");
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Glyph(static_cast<unsigned char>(byte));
    ASSERT_FALSE(glyph.empty());
    for (const char c : glyph) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << byte;
    const char ascii = AsciiGlyph(static_cast<unsigned char>(byte));
    EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E) << byte;
    if (byte >= 0x20 && byte <= 0x7E) {
      EXPECT_EQ(ascii, static_cast<char>(byte));
    }
  }
}

}  // namespace
}  // namespace solfara::platform
