#include "Discs.h"

namespace orvane::images {

std::vector<Disc> DiscsOfGame(const std::string& path) {
    return {Disc{path, {}}};
}

} // namespace orvane::images
