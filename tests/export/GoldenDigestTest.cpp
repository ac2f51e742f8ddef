// The exporter's raw outputs for a set of movies, pinned by their SHA-256. The
// movie writer and the decoder share the file's layout, so a change in how
// both read it could pass every round-trip test; it cannot pass these.
#include "DemoMovie.h"
#include "TempFile.h"
#include "VariedMovies.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace orvane {
namespace {

using namespace orvane::testing;

std::string Sha256(const std::filesystem::path& file) {
    const std::string command = "sha256sum '" + file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char digest[65] = {};
    if (!pipe || std::fread(digest, 1, 64, pipe.get()) != 64)
        return "(no digest)";
    return digest;
}

struct Digests {
    std::string video;
    std::string audio; // empty for a movie without sound
};

// Regenerate only for a deliberate change of what the exporter writes.
const std::map<std::string, Digests> kGolden = {
    {"silent_method1", {"fafc687ced35e29d9fda52ff721e20fc648173d42b608e7229e09be57ab6312f", ""}},
    {"silent_method2_tables_at_end",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993", ""}},
    {"mono8_method3_plainlz",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "4ed4f424284265acae89dc8dd2765e7d89a54fb417888d574b51054df1e06e1b"}},
    {"mono16_method3_extendedlz",
     {"fafc687ced35e29d9fda52ff721e20fc648173d42b608e7229e09be57ab6312f",
      "286f6bc9f5327e348d0caaf642495ce1f1526ee59dae0e5dc3395cc7be557eae"}},
    {"stereo8_method2_plainlz",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "46ae8cf8a730fb333227acc3ebf2fa5eb4613594f3456181e13c71212aedccf4"}},
    {"stereo16_negative_size",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "059fb6598f147da99e1573ad023823e4f2f41e1e39486250978484c6e86ca6a7"}},
    {"stereo16_interleaved_bit",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "f57cb93ac908f26c948f3b9b59b2ad9c599b0a9cdff173415e2979fc2d806573"}},
    {"interleaved16_odd_slices",
     {"fafc687ced35e29d9fda52ff721e20fc648173d42b608e7229e09be57ab6312f",
      "f94248d596f706b4b09375f0a3cf7e85dfb36605ef3d24346a1e6ebf3849c2bb"}},
    {"interleaved16_even_slices",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "8ecad576dd3e326188de7ed7eef18bb122ad4a02dd581e08815117acc9175864"}},
    {"demo",
     {"bf5c89f37dee0cbeb0de01f20f45e1d0017437b6dac4d975fb927d55d065933d",
      "de4ab6c17edb8390a0fb081e27a1adaf84b4c9bb2c82b8549a00b20e69020eab"}},
};

TEST(GoldenDigests, ExportedVideoAndSoundAreUnchanged) {
    std::vector<NamedMovie> movies = VariedMovies();
    movies.push_back({"demo", mkdemo::BuildDemo()});
    for (const NamedMovie& m : movies) {
        SCOPED_TRACE(m.name);
        TempFile movie(m.bytes);
        const auto video = movie.dir() / "video.rgb";
        const auto audio = movie.dir() / "audio.wav";
        const std::string command = std::string(ORVANE_EXPORT_BIN) + " --video '" + video.string() +
                                    "' --audio '" + audio.string() + "' '" + movie.path() +
                                    "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const Digests got{Sha256(video),
                          std::filesystem::exists(audio) ? Sha256(audio) : std::string()};
        const auto expected = kGolden.find(m.name);
        const bool same = expected != kGolden.end() && got.video == expected->second.video &&
                          got.audio == expected->second.audio;
        // The table row as it would be now, for a deliberate regeneration.
        EXPECT_TRUE(same) << "    {\"" << m.name << "\", {\"" << got.video << "\", \"" << got.audio
                          << "\"}},";
    }
}

} // namespace
} // namespace orvane
