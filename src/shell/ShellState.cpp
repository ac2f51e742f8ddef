#include "ShellState.h"

namespace orvane {

std::string NamePart(const std::string& path) {
    constexpr std::size_t kMaxName = 255;
    const std::size_t cut = path.find_last_of("/\\:");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.size() > kMaxName) {
        // Keep whole UTF-8 characters: never end inside a multi-byte sequence.
        std::size_t end = kMaxName;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.resize(end);
    }
    return name;
}

} // namespace orvane
