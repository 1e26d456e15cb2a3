#include "console/take_item.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace solfara {
namespace {

TEST(TakeItemTest, Items) {
  struct Case {
    const char* line;
    std::optional<std::string> item;
  } const kCases[] = {
      {"abc", "abc"},
      {"  abc  ", "abc"},
      {"\t abc", "abc"},
      {"a b  c", "a b  c"},
      {"\"  a, b  \"", "  a, b  "},
      {"  \"quoted\"  ", "quoted"},
      {"\"open to the end  ", "open to the end  "},
      {"a,b", std::nullopt},
      {"a,", std::nullopt},
      {",", std::nullopt},
      {"\"a\"b", std::nullopt},
      {"\"a\",", std::nullopt},
      {"", ""},
      {"     ", ""},
      {"\"\"", ""},
  };
  for (const Case& c : kCases) {
    const std::optional<std::string_view> item = console::TakeItem(c.line);
    if (c.item) {
      ASSERT_TRUE(item.has_value()) << c.line;
      EXPECT_EQ(*item, *c.item) << c.line;
    } else {
      EXPECT_FALSE(item.has_value()) << c.line;
    }
  }
}

}  // namespace
}  // namespace solfara
