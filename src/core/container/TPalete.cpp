/*
 * Copies packed three-byte colours into the palette's four-byte entries.
 */
#include "TPalete.h"

#include <cstddef>

namespace orvane {

void TPalete::SetEntries(int first, int count, std::uint8_t flags, const std::uint8_t* source) {
    for (int i = first; i < first + count; ++i) {
        // Indices outside 0..255 are skipped but still consume three source bytes, keeping later
        // entries aligned.
        if (i < 0 || i >= 256) {
            source += 3;
            continue;
        }
        std::uint8_t* e = &Entries[static_cast<std::size_t>(i) * 4];
        e[0] = source[0];
        e[1] = source[1];
        e[2] = source[2];
        e[3] = flags;
        source += 3;
    }
}

} // namespace orvane
