// What the shell's tests share: small movies written to a temporary folder,
// message boxes recorded instead of shown, and the playback state put back
// between tests.
#pragma once

#include "MovieBuilder.h"
#include "engine/Player.h"
#include "platform/MessageBox.h"

#include <QColor>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::shelltest {

struct MovieShape {
    int width = 16;
    int height = 8;
    int frames = 3;
    testing::SoundFormat sound{};
};

// The colour index of pixel (x, y) in frame `frame`, and the colour the
// window shows for an index (the palette's 6-bit values times four).
std::uint8_t PixelIndex(int frame, int x, int y);
QColor ShownColour(std::uint8_t index);

// Runs `answer` once on the first modal window that shows, however long it
// takes to come up. The caller keeps the returned timer until the test ends.
std::unique_ptr<QTimer> WhenModalShows(std::function<void(QWidget*)> answer);

struct RecordedBox {
    std::string text;
    std::string caption;
    MessageIcon icon;
    std::string details;
};

// Boxes written down instead of shown, from any thread.
class RecordingBoxes final : public MessageBoxes {
  public:
    explicit RecordingBoxes(std::vector<RecordedBox>& boxes) : boxes_(boxes) {}
    void Show(const std::string& text, const std::string& caption, MessageIcon icon,
              const std::string& details = {}) override {
        boxes_.push_back({text, caption, icon, details});
    }

  private:
    std::vector<RecordedBox>& boxes_;
};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a movie of `shape` (every frame a full picture) and returns its path.
    std::string WriteMovie(const std::string& name, const MovieShape& shape);
    // Writes arbitrary bytes and returns the path.
    std::string WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes);

    // Processes events until `done` holds or `ms` have passed.
    static bool WaitFor(const std::function<bool()>& done, int ms = 10000);

    // What main makes and hands to the window: the player, the boxes, and
    // the movie named on the command line (empty: none).
    Player player;
    std::vector<RecordedBox> boxes_;
    RecordingBoxes boxes{boxes_};
    std::string commandLine;
    QTemporaryDir dir_;
    QTemporaryDir cache_; // $XDG_CACHE_HOME while the test runs
};

} // namespace orvane::shelltest
