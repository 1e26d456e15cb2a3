#include "console/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace solfara::console {
namespace {

struct Case {
  float value;
  const char* text;
};

const Case kCases[] = {
    {1.0F, " 1 "},
    {20.0F, " 20 "},
    {-3.0F, "-3 "},
    {0.5F, " .5 "},
    {100000000.0F, " 1E+08 "},
    {0.0F, " 0 "},
    {-0.0F, " 0 "},                   // negative zero prints as zero
    {9999999.0F, " 9999999 "},        // the largest integer in fixed form
    {10000000.0F, " 1E+07 "},         // one digit more: exponent form
    {1234567.5F, " 1234568 "},        // a dropped 5 rounds up
    {12345678.0F, " 1.234568E+07 "},  // 8 digits rounded to 7
    {16777216.0F, " 1.677722E+07 "},  // 2^24
    {0.1F, " .1 "},                   // 0.100000001... rounds to one digit
    {0.0000001F, " .0000001 "},       // e = -7 is still fixed form
    {0.00000001F, " 1E-08 "},         // e = -8 is not
    {-1.5F, "-1.5 "},
    {123.456F, " 123.456 "},
    {7.9999995F, " 8 "},  // 7.99999952...: the carry runs through every 9
    {0.3333333F, " .3333333 "},
    {1e-20F, " 1E-20 "},
    {3.4028235e38F, " 3.402823E+38 "},
};

TEST(NumberTextTest, PrintsSevenSignificantDigitsInFixedOrExponentForm) {
  for (const Case& c : kCases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberTextTest, EntryCountersAreBlankDigitsBlank) {
  for (int k = 1; k <= 20; ++k) {
    std::string expected(1, ' ');
    expected += std::to_string(k);
    expected += ' ';
    EXPECT_EQ(NumberText(static_cast<float>(k)), expected);
  }
}

TEST(NumberTextTest, InfinityAndNotANumberAreTextsToo) {
  EXPECT_EQ(NumberText(std::numeric_limits<float>::infinity()), " INF ");
  EXPECT_EQ(NumberText(-std::numeric_limits<float>::infinity()), "-INF ");
  EXPECT_EQ(NumberText(std::numeric_limits<float>::quiet_NaN()), " NAN ");
}

}  // namespace
}  // namespace solfara::console
