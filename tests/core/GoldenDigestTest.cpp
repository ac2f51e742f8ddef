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
      "eee22b4229c90dfcd9174d7196b459ed8ba65fdad7355eb1512301e8a6ec21c9"}},
    {"stereo8_method2_plainlz",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "46ae8cf8a730fb333227acc3ebf2fa5eb4613594f3456181e13c71212aedccf4"}},
    {"stereo16_negative_size",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "8597f98bc314d99db2f9dbd9234b23a1f56394dc647226178fb72c01586929f8"}},
    {"stereo16_interleaved_bit",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "4e9d7be88c8b626c2501d1601a13b35ed2fe37d19f3ce9829d95a3e968fe1068"}},
    {"interleaved16_odd_slices",
     {"fafc687ced35e29d9fda52ff721e20fc648173d42b608e7229e09be57ab6312f",
      "ba247ad029ffdd932e347d9f85c6dfcaf95ce5e031c1c098c40c18f038810770"}},
    {"interleaved16_even_slices",
     {"6e29aa12abab207933989ba9254b8230e2889c213a41abd43478597b3069e993",
      "2e3cfdde421494425b30b9df6a572ed48d270ed33fbb1b3c4867e51cf10db34c"}},
    {"demo",
     {"bf5c89f37dee0cbeb0de01f20f45e1d0017437b6dac4d975fb927d55d065933d",
      "23e0b8904ca8d9457e18fb222b41561d6866323a57285ec72dc4e24c13ae823f"}},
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
