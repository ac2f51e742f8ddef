/*
 * Writes a movie's header facts as JSON. JsonNumber and JsonString produce single values,
 * MovieJsonFields builds the member list, and PrintMovieJson wraps that list in braces, with
 * "file" first when a name is given.
 */
#include "MovieJson.h"

#include "container/MovieTiming.h"

#include "container/TVMD.h"
#include "container/VmdLayout.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace orvane {

// Whole values below 1e15 print with no decimals (25 gives "25"). Other values print six decimals,
// then trailing zeros and a bare point are removed: 12.5 gives "12.500000", which becomes "12.5".
std::string JsonNumber(double value) {
    char text[64];
    if (std::nearbyint(value) == value && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string JsonString(const std::string& text) {
    std::string q = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            q += escaped;
        } else {
            q += c;
        }
    }
    return q + "\"";
}

// sample_rate, slice_size and slice_count are 0 when there is no sound. bits_per_sample and
// channels are printed as the header gives them either way.
std::string MovieJsonFields(const TVMD& movie) {
    const bool sound = movie.HasSound();
    const FrameRate rate = MovieFrameRate(movie.Facts());
    std::ostringstream out;
    out << "\"width\": " << movie.HeaderU16(vmd::kWidth)
        << ", \"height\": " << movie.HeaderU16(vmd::kHeight)
        << ", \"frame_count\": " << movie.GetFrameCount()
        << ", \"has_sound\": " << (sound ? "true" : "false")
        << ", \"sample_rate\": " << (sound ? movie.GetSampleRate() : 0)
        << ", \"bits_per_sample\": " << movie.GetBitsPerSample()
        << ", \"channels\": " << movie.GetChannels()
        << ", \"slice_size\": " << (sound ? movie.HeaderU16(vmd::kSliceSize) : 0)
        << ", \"slice_count\": " << (sound ? movie.GetSliceCount() : 0)
        << ", \"frame_rate\": " << JsonNumber(rate.PerSecond()) << ", \"duration_seconds\": "
        << JsonNumber(static_cast<double>(movie.GetFrameCount()) / rate.PerSecond());
    return out.str();
}

void PrintMovieJson(std::ostream& out, const TVMD& movie, const std::string& movieName) {
    out << "{";
    if (!movieName.empty())
        out << "\"file\": " << JsonString(movieName) << ", ";
    out << MovieJsonFields(movie) << "}\n";
}

} // namespace orvane
