// Text shown on a terminal: file names may hold any byte but a slash and a
// NUL, escape sequences too. Control characters are shown escaped (\n, \t,
// \x1b ...), so a name can neither move the cursor nor change the colours.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

std::string ShownText(std::string_view text);

} // namespace orvane
