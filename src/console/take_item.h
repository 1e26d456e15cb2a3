// The one item of a typed answer, as the player command is taken from it.
#pragma once

#include <optional>
#include <string_view>

namespace solfara::console {

/// Takes the one item out of a typed answer: a quoted text, or the text up to
/// a comma less its trailing blanks. Nothing when the line goes on after it.
std::optional<std::string_view> TakeItem(std::string_view line);

}  // namespace solfara::console
