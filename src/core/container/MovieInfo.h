// The Movie Information text, as the player's box shows it and the exporter
// prints it: lines joined by single line feeds.
#pragma once

#include <string>

namespace orvane {

struct MovieFacts;

std::string MovieInfoText(const MovieFacts& movie);

} // namespace orvane
