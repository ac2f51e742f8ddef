// --webm and --webp read back with other libraries: the pictures are the
// --video frames (exactly when lossless, scaled by repeating pixels and rows,
// padded with black), every frame starts at its time, the sound track lasts
// as long as the pictures, a silent movie has none.
#include "ExportMovies.h"
#include "ExportOptions.h"
#include "ExportOutput.h"
#include "ExportRun.h"
#include "MovieBuilder.h"
#include "ShareReadBack.h"
#include "StudyMovie.h"
#include "TempFile.h"
#include "WavFile.h"

#include <gtest/gtest.h>
#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kW = kEveryMethodWidth;
constexpr int kH = kEveryMethodHeight;
constexpr std::size_t kFrameBytes = kW * kH * 3;
constexpr double kFps = 15.0; // 22050 Hz, 1470 samples a slot

std::int64_t StartMs(std::int64_t k, double fps) {
    return std::llround(static_cast<double>(k) * 1000.0 / fps);
}

// The frame scaled as the outputs promise: pixel (x, y) of the picture shows
// the frame's pixel under its middle; black outside the picture.
Rgb Scaled(const Rgb& frame, int zoom, int rows, int outW, int outH) {
    Rgb out(static_cast<std::size_t>(outW) * outH * 3, 0);
    for (int y = 0; y < std::min(rows, outH); ++y) {
        const int sy = static_cast<int>((y + 0.5) * kH / rows);
        for (int x = 0; x < kW * zoom; ++x) {
            const int sx = x / zoom;
            for (int c = 0; c < 3; ++c)
                out[(static_cast<std::size_t>(y) * outW + x) * 3 + c] =
                    frame[(static_cast<std::size_t>(sy) * kW + sx) * 3 + c];
        }
    }
    return out;
}

// The animation's picture at `ms`: the encoder merges a frame that repeats
// the one before into it, so frames are found by time.
const Rgb* WebpAt(const DecodedWebp& webp, std::int64_t ms) {
    for (std::size_t i = 0; i < webp.frames.size(); ++i)
        if (ms < webp.endMs[i])
            return &webp.frames[i];
    return nullptr;
}

// The Opus track as a player hears it (mono): every packet decoded, less the
// pre-skip at the start and the discard padding at the end.
std::vector<float> Heard(const ReadWebm& webm) {
    int error = 0;
    OpusDecoder* decoder = opus_decoder_create(48000, webm.channels, &error);
    std::vector<float> heard;
    std::vector<float> pcm(5760 * 2);
    for (const WebmBlock& b : webm.audio) {
        const int n = opus_decode_float(
            decoder, b.data.data(), static_cast<opus_int32>(b.data.size()), pcm.data(), 5760, 0);
        const auto keep = n - std::llround(static_cast<double>(b.discardNs) * 48000 / 1e9);
        for (int i = 0; i < keep; ++i)
            heard.push_back(pcm[static_cast<std::size_t>(i * webm.channels)]);
    }
    opus_decoder_destroy(decoder);
    const auto skip = std::llround(static_cast<double>(webm.codecDelayNs) * 48000 / 1e9);
    heard.erase(heard.begin(), heard.begin() + std::min<std::ptrdiff_t>(skip, std::ssize(heard)));
    return heard;
}

// Samples the Opus track gives a player: every packet decoded, less the
// pre-skip at the start and the discard padding at the end.
std::int64_t HeardSamples(const ReadWebm& webm, double* peak) {
    int error = 0;
    OpusDecoder* decoder = opus_decoder_create(48000, webm.channels, &error);
    if (decoder == nullptr)
        return -1;
    std::vector<float> pcm(5760 * 2);
    std::int64_t total = 0;
    *peak = 0;
    for (const WebmBlock& b : webm.audio) {
        const int n = opus_decode_float(
            decoder, b.data.data(), static_cast<opus_int32>(b.data.size()), pcm.data(), 5760, 0);
        if (n < 0)
            return -1;
        for (int i = 0; i < n * webm.channels; ++i)
            *peak =
                std::max(*peak, static_cast<double>(std::fabs(pcm[static_cast<std::size_t>(i)])));
        total += n - std::llround(static_cast<double>(b.discardNs) * 48000 / 1e9);
    }
    opus_decoder_destroy(decoder);
    return total - std::llround(static_cast<double>(webm.codecDelayNs) * 48000 / 1e9);
}

TEST(ShareOutputs, LosslessWebmAndWebpGiveBackEveryFrameAtItsTime) {
    TempFile movie(EveryMethodMovie());
    const RunResult video = RunExporter("--video - " + movie.path());
    ASSERT_EQ(video.exitCode, 0) << video.err;
    const std::string webmPath = (movie.dir() / "m.webm").string();
    const std::string webpPath = (movie.dir() / "m.webp").string();
    const RunResult r =
        RunExporter("--webm " + webmPath + " --lossless --webp " + webpPath + " " + movie.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const ReadWebm webm = ParseWebm(webmPath);
    ASSERT_TRUE(webm.ok);
    EXPECT_EQ(webm.docType, "webm");
    EXPECT_EQ(webm.videoCodec, "V_VP9");
    EXPECT_EQ(webm.width, kW);
    EXPECT_EQ(webm.height, kH);
    EXPECT_EQ(webm.timeUnitNs, 1000000u);
    EXPECT_NEAR(webm.durationUnits, kEveryMethodFrames * 1000.0 / kFps, 1e-6);
    ASSERT_EQ(webm.video.size(), kEveryMethodFrames);
    EXPECT_TRUE(webm.video.front().key);
    const DecodedVideo decoded = DecodeVp9(webm.video);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_TRUE(decoded.rgbPlanes);
    ASSERT_EQ(decoded.frames.size(), kEveryMethodFrames);
    for (std::size_t k = 0; k < kEveryMethodFrames; ++k) {
        EXPECT_EQ(webm.video[k].timeMs, StartMs(static_cast<std::int64_t>(k), kFps))
            << "frame " << k;
        EXPECT_EQ(decoded.frames[k], FrameOf(video.out, kFrameBytes, k)) << "frame " << k;
    }

    // Sound: Opus at 48 kHz, mono as the movie, heard exactly as long as the pictures.
    EXPECT_EQ(webm.audioCodec, "A_OPUS");
    EXPECT_EQ(webm.channels, 1);
    EXPECT_EQ(webm.samplingRate, 48000.0);
    ASSERT_GE(webm.codecPrivate.size(), 19u);
    EXPECT_EQ(std::string(webm.codecPrivate.begin(), webm.codecPrivate.begin() + 8), "OpusHead");
    for (std::size_t i = 1; i < webm.audio.size(); ++i)
        EXPECT_EQ(webm.audio[i].timeMs - webm.audio[i - 1].timeMs, 20);
    double peak = 0;
    EXPECT_EQ(HeardSamples(webm, &peak), std::llround(kEveryMethodFrames * 48000 / kFps));
    EXPECT_GT(peak, 0.01) << "the sound track is silent";

    // The sound starts with the first frame, as the --audio WAV does: the
    // track matches the WAV best with no shift (within a millisecond).
    const std::string wavPath = (movie.dir() / "m.wav").string();
    ASSERT_EQ(RunExporter("--audio " + wavPath + " " + movie.path()).exitCode, 0);
    const auto wav = ParseWav(ReadWholeFile(wavPath));
    ASSERT_TRUE(wav && wav->bitsPerSample == 8 && wav->channels == 1);
    const std::vector<float> heard = Heard(webm);
    std::vector<float> want(heard.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::size_t at = i * static_cast<std::size_t>(wav->sampleRate) / 48000;
        want[i] = at < wav->data.size() ? (wav->data[at] - 128) / 128.0f : 0.0f;
    }
    int bestShift = 0;
    double best = -1e300;
    for (int shift = -480; shift <= 480; ++shift) {
        double sum = 0;
        for (std::size_t i = 480; i + 480 < heard.size(); ++i)
            sum +=
                heard[i] * want[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + shift)];
        if (sum > best) {
            best = sum;
            bestShift = shift;
        }
    }
    EXPECT_LE(std::abs(bestShift), 48)
        << "the sound is " << bestShift << " samples (at 48 kHz) off";

    const DecodedWebp webp = DecodeWebp(webpPath);
    ASSERT_TRUE(webp.ok);
    EXPECT_EQ(webp.loopCount, 0u) << "loops forever";
    ASSERT_FALSE(webp.frames.empty());
    EXPECT_EQ(webp.endMs.back(), StartMs(kEveryMethodFrames, kFps));
    for (std::size_t k = 0; k < kEveryMethodFrames; ++k) {
        const std::int64_t start = StartMs(static_cast<std::int64_t>(k), kFps);
        const std::int64_t end = StartMs(static_cast<std::int64_t>(k) + 1, kFps);
        for (const std::int64_t ms : {start, end - 1}) {
            const Rgb* shown = WebpAt(webp, ms);
            ASSERT_NE(shown, nullptr) << ms << " ms";
            EXPECT_EQ(*shown, FrameOf(video.out, kFrameBytes, k)) << "frame " << k << " at " << ms;
        }
    }
}

// A WebM file is laid out for seeking: the Segment's size is the bytes after
// its head, every Cluster's size is known, a SeekHead finds Info, Tracks and
// Cues, and each video key frame starts a Cluster that a CuePoint finds.
void ExpectSeekable(const ReadWebm& webm) {
    ASSERT_TRUE(webm.ok);
    EXPECT_EQ(webm.segmentSize, webm.fileSize - webm.segmentData);
    ASSERT_FALSE(webm.clusters.empty());
    for (const WebmCluster& c : webm.clusters) {
        EXPECT_NE(c.size, kUnknownSize) << "cluster at " << c.position;
        EXPECT_LT(c.position, webm.fileSize);
    }
    for (const std::uint32_t id : {0x1549A966u, 0x1654AE6Bu, 0x1C53BB6Bu}) {
        const auto seek = std::find_if(webm.seeks.begin(), webm.seeks.end(),
                                       [&](const WebmSeek& s) { return s.id == id; });
        const auto element = std::find_if(webm.elements.begin(), webm.elements.end(),
                                          [&](const WebmSeek& s) { return s.id == id; });
        ASSERT_NE(seek, webm.seeks.end()) << std::hex << "no Seek for " << id;
        ASSERT_NE(element, webm.elements.end()) << std::hex << "no element " << id;
        EXPECT_EQ(seek->position, element->position) << std::hex << "the Seek for " << id;
    }
    std::vector<std::uint64_t> keyTimes;
    for (const WebmBlock& b : webm.video)
        if (b.key)
            keyTimes.push_back(static_cast<std::uint64_t>(b.timeMs));
    std::vector<std::uint64_t> cueTimes;
    for (const WebmCue& cue : webm.cues) {
        cueTimes.push_back(cue.timeMs);
        EXPECT_EQ(cue.track, 1u);
        const auto cluster =
            std::find_if(webm.clusters.begin(), webm.clusters.end(), [&](const WebmCluster& c) {
                return c.position == webm.segmentData + cue.clusterPosition;
            });
        ASSERT_NE(cluster, webm.clusters.end()) << "the cue at " << cue.timeMs << " ms";
        EXPECT_EQ(static_cast<std::uint64_t>(cluster->timeMs), cue.timeMs);
    }
    EXPECT_EQ(cueTimes, keyTimes) << "a cue for every key frame, and only for them";
}

TEST(ShareOutputs, WebmFilesCanBeSeekedAndTheStreamFormStillParses) {
    // 13 s at 10 frames a second: key frames at 0, 5 and 10 s at least.
    StudyMovieSpec spec;
    spec.frames = 130;
    spec.sliceSize = 2205;
    spec.varied = false;
    spec.distinctSlices = 4;
    TempFile movie(BuildStudyMovie(spec), "long.vmd");
    const RunResult video = RunExporter("--video - " + movie.path());
    ASSERT_EQ(video.exitCode, 0) << video.err;
    const std::size_t frameBytes = std::size_t{spec.width} * spec.height * 3;
    ASSERT_EQ(video.out.size(), frameBytes * 130);

    for (const char* args : {"--lossless", "--quality 30 --scale 2"}) {
        SCOPED_TRACE(args);
        const std::string path = (movie.dir() / "long.webm").string();
        const RunResult r = RunExporter("--webm " + path + " " + args + " " + movie.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const ReadWebm webm = ParseWebm(path);
        ExpectSeekable(webm);
        EXPECT_GE(webm.cues.size(), 3u);
        EXPECT_NEAR(webm.durationUnits, 13000.0, 1e-6);
        ASSERT_EQ(webm.video.size(), 130u);
        for (std::size_t k = 0; k < webm.video.size(); ++k)
            EXPECT_EQ(webm.video[k].timeMs, static_cast<std::int64_t>(k) * 100) << "frame " << k;
        double peak = 0;
        EXPECT_EQ(HeardSamples(webm, &peak), 13 * 48000);
    }

    // To a pipe: a live stream, sizes unknown and no cues, with the same pictures.
    const RunResult r = RunExporter("--webm - --lossless " + movie.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const TempFile streamed(std::vector<std::uint8_t>(r.out.begin(), r.out.end()), "streamed.webm");
    const ReadWebm webm = ParseWebm(streamed.path());
    ASSERT_TRUE(webm.ok);
    EXPECT_EQ(webm.segmentSize, kUnknownSize);
    EXPECT_TRUE(webm.cues.empty());
    ASSERT_FALSE(webm.clusters.empty());
    EXPECT_EQ(webm.clusters.front().size, kUnknownSize);
    const DecodedVideo decoded = DecodeVp9(webm.video);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.frames.size(), 130u);
    for (std::size_t k = 0; k < decoded.frames.size(); ++k) {
        EXPECT_EQ(webm.video[k].timeMs, static_cast<std::int64_t>(k) * 100) << "frame " << k;
        ASSERT_EQ(decoded.frames[k], FrameOf(video.out, frameBytes, k)) << "frame " << k;
    }
    double peak = 0;
    EXPECT_EQ(HeardSamples(webm, &peak), 13 * 48000);
}

TEST(ShareOutputs, ScaledPicturesRepeatPixelsAndRowsAndPadToEvenSizes) {
    TempFile movie(EveryMethodMovie());
    const RunResult video = RunExporter("--video - " + movie.path());
    ASSERT_EQ(video.exitCode, 0) << video.err;
    struct Case {
        const char* args;
        int zoom;
        int rows; // of the picture
    };
    // 6 rows at 4:3: 7.2 rounds to 7, an odd height the WebM pads to 8.
    const Case cases[] = {
        {"--aspect 4:3", 1, 7},
        {"--scale 2", 2, 12},
        {"--scale 5 --aspect 4:3", 5, 36},
        {"--scale auto", 8, 48}, // 1080 rows are out of reach: the largest zoom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string webmPath = (movie.dir() / "s.webm").string();
        const std::string webpPath = (movie.dir() / "s.webp").string();
        const RunResult r = RunExporter("--webm " + webmPath + " --lossless --webp " + webpPath +
                                        " " + c.args + " " + movie.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const int w = kW * c.zoom;
        const DecodedWebp webp = DecodeWebp(webpPath);
        ASSERT_TRUE(webp.ok);
        EXPECT_EQ(webp.width, w);
        EXPECT_EQ(webp.height, c.rows);
        const DecodedVideo webm = DecodeVp9(ParseWebm(webmPath).video);
        ASSERT_TRUE(webm.ok) << webm.error;
        EXPECT_EQ(webm.width, w + w % 2);
        EXPECT_EQ(webm.height, c.rows + c.rows % 2);
        ASSERT_EQ(webm.frames.size(), kEveryMethodFrames);
        for (std::size_t k = 0; k < kEveryMethodFrames; ++k) {
            const Rgb frame = FrameOf(video.out, kFrameBytes, k);
            const Rgb* shown = WebpAt(webp, StartMs(static_cast<std::int64_t>(k), kFps));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(*shown, Scaled(frame, c.zoom, c.rows, w, c.rows)) << "frame " << k;
            EXPECT_EQ(webm.frames[k], Scaled(frame, c.zoom, c.rows, webm.width, webm.height))
                << "frame " << k;
        }
    }
}

TEST(ShareOutputs, LossyWebmIsCloseToTheFrames) {
    TempFile movie(EveryMethodMovie());
    const RunResult video = RunExporter("--video - " + movie.path());
    ASSERT_EQ(video.exitCode, 0) << video.err;
    struct Case {
        const char* args;
        int zoom;
        int rows; // of the picture; the WebM pads it to an even height with black
    };
    // At 4x every 2 x 2 chroma block lies inside one pixel of the movie, and
    // each pixel is close; at 3x and 1x blocks straddle pixels (and the
    // padding), and each block's mean colour is close.
    const Case cases[] = {{"--scale 4", 4, 24}, {"--scale 3", 3, 18}, {"--aspect 4:3", 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string webmPath = (movie.dir() / "q.webm").string();
        const RunResult r =
            RunExporter("--webm " + webmPath + " " + c.args + " --quality 4 " + movie.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const DecodedVideo webm = DecodeVp9(ParseWebm(webmPath).video);
        ASSERT_TRUE(webm.ok) << webm.error;
        EXPECT_FALSE(webm.rgbPlanes);
        ASSERT_EQ(webm.frames.size(), kEveryMethodFrames);
        const int w = webm.width, h = webm.height;
        for (std::size_t k = 0; k < kEveryMethodFrames; ++k) {
            const Rgb want = Scaled(FrameOf(video.out, kFrameBytes, k), c.zoom, c.rows, w, h);
            const Rgb& got = webm.frames[k];
            double pixelError = 0, blockError = 0;
            for (std::size_t i = 0; i < want.size(); ++i)
                pixelError += std::abs(int(want[i]) - int(got[i]));
            for (int y = 0; y < h; y += 2) {
                for (int x = 0; x < w; x += 2) {
                    for (int ch = 0; ch < 3; ++ch) {
                        int sum = 0;
                        for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                            const auto at =
                                (static_cast<std::size_t>(y + dy) * w + (x + dx)) * 3 + ch;
                            sum += int(want[at]) - int(got[at]);
                        }
                        blockError += std::abs(sum) / 4.0;
                    }
                }
            }
            if (c.zoom % 2 == 0) {
                EXPECT_LT(pixelError / static_cast<double>(want.size()), 4.0) << "frame " << k;
            }
            EXPECT_LT(blockError * 4 / static_cast<double>(want.size()), 4.0) << "frame " << k;
        }
    }
}

TEST(ShareOutputs, SilentMovieRangesAndBatches) {
    // No sound: no sound track, ten frames a second.
    TempFile silent(PlainMovie(5), "silent.vmd");
    const std::string webmPath = (silent.dir() / "silent.webm").string();
    RunResult r = RunExporter("--webm " + webmPath + " " + silent.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ReadWebm webm = ParseWebm(webmPath);
    ASSERT_TRUE(webm.ok);
    EXPECT_EQ(webm.audioCodec, "");
    EXPECT_TRUE(webm.audio.empty());
    ASSERT_EQ(webm.video.size(), 5u);
    EXPECT_EQ(webm.video[4].timeMs, 400);
    EXPECT_DOUBLE_EQ(webm.durationUnits, 500.0);

    // A range starts its own clock at its first frame and holds only its frames.
    TempFile movie(EveryMethodMovie(), "every.vmd");
    const RunResult video = RunExporter("--video - --from 2 --to 4 " + movie.path());
    ASSERT_EQ(video.exitCode, 0) << video.err;
    const std::string rangePath = (movie.dir() / "range.webm").string();
    const std::string rangeWebp = (movie.dir() / "range.webp").string();
    r = RunExporter("--webm " + rangePath + " --lossless --webp " + rangeWebp +
                    " --from 2 --to 4 " + movie.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    webm = ParseWebm(rangePath);
    EXPECT_NEAR(webm.durationUnits, 3 * 1000.0 / kFps, 1e-6);
    const DecodedVideo decoded = DecodeVp9(webm.video);
    const DecodedWebp webp = DecodeWebp(rangeWebp);
    ASSERT_EQ(decoded.frames.size(), 3u);
    ASSERT_TRUE(webp.ok);
    EXPECT_EQ(webp.endMs.back(), StartMs(3, kFps));
    for (std::size_t k = 0; k < 3; ++k) {
        const auto start = StartMs(static_cast<std::int64_t>(k), kFps);
        EXPECT_EQ(webm.video[k].timeMs, start);
        EXPECT_EQ(decoded.frames[k], FrameOf(video.out, kFrameBytes, k));
        ASSERT_NE(WebpAt(webp, start), nullptr);
        EXPECT_EQ(*WebpAt(webp, start), FrameOf(video.out, kFrameBytes, k));
    }
    double peak = 0;
    EXPECT_EQ(HeardSamples(webm, &peak), std::llround(3 * 48000 / kFps));

    // A batch writes one file of each kind per movie into the folders.
    const fs::path outWebm = movie.dir() / "webm";
    const fs::path outWebp = movie.dir() / "webp";
    r = RunExporter("--webm " + outWebm.string() + " --webp " + outWebp.string() + " " +
                    movie.path() + " " + silent.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"every", "silent"}) {
        EXPECT_EQ(ParseWebm((outWebm / (std::string(name) + ".webm")).string()).video.size(),
                  name[0] == 'e' ? kEveryMethodFrames : 5u);
        EXPECT_TRUE(DecodeWebp((outWebp / (std::string(name) + ".webp")).string()).ok);
    }
}

TEST(ShareOutputs, BadSettingsAndFailuresLeaveNothingBehind) {
    TempFile movie(EveryMethodMovie());
    const std::string out = (movie.dir() / "out.webm").string();
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"--scale 0", "--scale needs a whole number from 1 to 8 or auto, not '0'"},
        {"--scale 9", "not '9'"},
        {"--scale 2x", "not '2x'"},
        {"--aspect 16:9", "--aspect needs 1:1 or 4:3, not '16:9'"},
        {"--quality 64", "--quality needs a number from 0 to 63"},
        {"--quality best", "--quality needs a number from 0 to 63, not 'best'"},
    };
    for (const Case& c : cases) {
        const RunResult r =
            RunExporter(std::string("--webm ") + out + " " + c.args + " " + movie.path());
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    }
    // A picture too large to share: refused, where --scale auto stays within it.
    StudyMovieSpec wide;
    wide.frames = 2;
    wide.width = 1100;
    wide.height = 16;
    TempFile wideMovie(BuildStudyMovie(wide), "wide.vmd");
    const std::string webp = (wideMovie.dir() / "wide.webp").string();
    RunResult tooLarge = RunExporter("--webp " + webp + " --scale 8 " + wideMovie.path());
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_NE(tooLarge.err.find(webp + ": the picture at scale 8 would be 8800 x 128 pixels"),
              std::string::npos)
        << tooLarge.err;
    EXPECT_FALSE(fs::exists(webp));
    const RunResult fitted = RunExporter("--webp " + webp + " --scale auto " + wideMovie.path());
    ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
    EXPECT_EQ(DecodeWebp(webp).width, 7700) << "the largest scale within the limit, 7";

    // A range past the end fails before anything is written.
    const RunResult r = RunExporter("--webm " + out + " --from 50 " + movie.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(std::distance(fs::directory_iterator(movie.dir()), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
}

// The pictures' size within the memory the outputs take: auto steps down to
// the largest zoom that fits, a scale asked for is refused with the reason.
TEST(ShareOutputs, PictureSizeStaysWithinTheOutputsMemory) {
    const auto& kinds = ExportOutputs();
    const auto memoryOf = [&](std::initializer_list<std::string_view> flags, bool lossless) {
        ExportOptions options;
        options.webmLossless = lossless;
        PictureMemory memory;
        for (const OutputKind& kind : kinds)
            for (std::string_view flag : flags)
                if (kind.flag == flag)
                    memory.mibPerMegapixel += kind.mibPerMegapixel(options);
        memory.outputs = "the outputs";
        return memory;
    };
    const PictureMemory webm = memoryOf({"--webm"}, false);
    const PictureMemory lossless = memoryOf({"--webm"}, true);
    const PictureMemory all = memoryOf({"--video", "--png", "--gif", "--webm", "--webp"}, true);
    // What the bound is for: 1920 x 1080 in VP9, lossless too.
    EXPECT_GE(lossless.MaxPixels(), 1920u * 1080u);
    EXPECT_LT(lossless.MaxPixels(), webm.MaxPixels());
    EXPECT_LT(webm.MaxPixels(), 2560u * 1280u);
    struct Case {
        int width, height;
        int zoom; // 0: auto
        bool tall;
        PictureMemory memory;
        int wantZoom; // 0: refused
        const char* says;
    };
    const Case cases[] = {
        {640, 320, 0, false, PictureMemory{}, 4, ""}, // 1280 rows, no picture output's bound
        {640, 320, 0, false, webm, 3, ""},            // 2560 x 1280 is too large for VP9
        {640, 320, 0, true, webm, 3, ""},             // 1920 x 1152 reaches 1080 rows
        {640, 320, 0, true, lossless, 2, ""},         // but not in 4:4:4
        {640, 320, 0, false, all, 2, ""},             // every output at once: less
        {640, 320, 3, false, all, 0, "(a smaller --scale fits)"}, // asked for: not lowered
        {640, 320, 4, false, webm, 0,
         "the picture at scale 4 would be 2560 x 1280 pixels, more than the outputs can write "
         "within 256 MiB of memory (at most "},
        {2048, 2048, 0, false, webm, 0, "the picture at scale 1 would be 2048 x 2048 pixels, more"},
        {1100, 16, 0, false, webm, 7, ""}, // bound by the side, 8191 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.zoom));
        const auto size = ResolvePictureSize(c.width, c.height, {c.zoom, c.tall}, c.memory);
        if (c.wantZoom == 0) {
            ASSERT_FALSE(size);
            EXPECT_NE(size.Error().Message().find(c.says), std::string::npos)
                << size.Error().Message();
            continue;
        }
        ASSERT_TRUE(size) << size.Error().Message();
        EXPECT_EQ(size->zoom, c.wantZoom);
        EXPECT_LE(static_cast<std::uint64_t>(size->width) *
                      static_cast<std::uint64_t>(size->height),
                  c.memory.MaxPixels());
    }

    // Through the command line: refused before any work, nothing left behind.
    StudyMovieSpec spec;
    spec.frames = 2;
    spec.width = 1000;
    spec.height = 500;
    spec.varied = false;
    TempFile movie(BuildStudyMovie(spec), "large.vmd");
    const std::string out = (movie.dir() / "large.webm").string();
    const RunResult r = RunExporter("--webm " + out + " --scale 4 " + movie.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(out + ": the picture at scale 4 would be 4000 x 2000 pixels, more than "
                               "--webm can write within 256 MiB of memory"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(movie.dir()), fs::directory_iterator()), 1);
}

// The published samples, when they are beside the clone: real pictures and
// sound in lossless WebM and WebP give back the --video frames.
TEST(ShareOutputs, SampleMovieInLosslessWebmAndWebpIsItsVideoFrames) {
    const fs::path sample = fs::path(ORVANE_SAMPLES_DIR) / "demo_pan_160x100.vmd";
    if (!fs::exists(sample))
        GTEST_SKIP() << "sample movies not present";
    TempFile scratch({});
    const RunResult video = RunExporter("--video - " + sample.string());
    ASSERT_EQ(video.exitCode, 0) << video.err;
    const std::string webmPath = (scratch.dir() / "pan.webm").string();
    const std::string webpPath = (scratch.dir() / "pan.webp").string();
    const RunResult r = RunExporter("--webm " + webmPath + " --lossless --webp " + webpPath + " " +
                                    sample.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const DecodedVideo webm = DecodeVp9(ParseWebm(webmPath).video);
    const DecodedWebp webp = DecodeWebp(webpPath);
    const std::size_t bytes = 160 * 100 * 3;
    ASSERT_EQ(webm.frames.size(), video.out.size() / bytes);
    for (std::size_t k = 0; k < webm.frames.size(); ++k) {
        ASSERT_EQ(webm.frames[k], FrameOf(video.out, bytes, k)) << "WebM frame " << k;
        // 15 frames a second: frame k is shown at k x 1000 / 15 ms.
        const Rgb* shown = WebpAt(webp, StartMs(static_cast<std::int64_t>(k), kFps));
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(*shown, FrameOf(video.out, bytes, k)) << "WebP frame " << k;
    }
}

} // namespace
} // namespace orvane::testing
