// The program's title and the name part of a movie path, as titles show them.
#pragma once

#include <string>

namespace orvane {

// Every title starts with this until a movie has been opened.
inline constexpr const char* kProgramTitle = "Orvane v0.05x";

// The name part of a movie path as the title shows it: what follows the last
// folder separator ('/', '\\') or drive colon, at most 255 bytes of it.
std::string NamePart(const std::string& path);

} // namespace orvane
