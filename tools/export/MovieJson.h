// The movie's format as one JSON object, for --json.
#pragma once

#include <ostream>
#include <string>

namespace orvane {

class TVMD;

// The object and a newline. `movieName`, when not empty, comes first as "file"
// (a batch prints one object per movie).
void PrintMovieJson(std::ostream& out, const TVMD& movie, const std::string& movieName = {});

// The format's members of that object, without braces: "width": ...,
// "duration_seconds": ... (--list --json puts them after its own).
std::string MovieJsonFields(const TVMD& movie);

// A JSON number: integers as they are, others with up to six decimals.
std::string JsonNumber(double value);
// A JSON string, quotes included.
std::string JsonString(const std::string& text);

} // namespace orvane
