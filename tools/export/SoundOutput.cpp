// --audio: the sound as a listener hears it, as a PCM WAV file.
#include "ExportOutput.h"
#include "WavWriter.h"

#include "container/TVMD.h"

namespace orvane {

namespace {

// One WAV file of the movie's sound, and active_ decides whether sound is asked for and whether
// Commit() finishes the file.
class SoundOutput final : public ExportOutput {
  public:
    Result<> Begin(const OutputSetup& setup) override {
        // No sound is not a failure: a note is added, no file is opened, and active_ stays false.
        if (!setup.movie.HasSound()) {
            setup.notes.push_back("the movie has no sound; no audio written");
            return {};
        }
        active_ = true;
        return wav_.Open(setup.path, setup.movie.GetChannels(), setup.movie.GetSampleRate(),
                         setup.movie.GetBitsPerSample());
    }
    // Pictures are ignored, because only the sound is written.
    Result<> Frame(const ExportFrame&) override { return {}; }
    bool WantsSound() const override { return active_; }
    Result<> Sound(const std::uint8_t* data, std::size_t n) override { return wav_.Write(data, n); }
    Result<> Commit() override { return active_ ? wav_.Finish() : Result<>(); }

  private:
    bool active_ = false;
    WavWriter wav_;
};

} // namespace

std::unique_ptr<ExportOutput> MakeSoundOutput() {
    return std::make_unique<SoundOutput>();
}

} // namespace orvane
