// The one item of a typed answer, as the player command is taken from it.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace solfara::console {

/// Takes the one item out of a typed answer: a quoted text, or the text up to
/// a comma less its trailing blanks. Nothing when the line goes on after it.
std::optional<std::string_view> TakeItem(std::string_view line);

/// The item kept as a new text, or nothing when no storage is left for it: the host has
/// none, or the text finds no memory.
std::optional<platform::Bytes> MakeText(platform::Host& host, std::string_view item);

}  // namespace solfara::console
