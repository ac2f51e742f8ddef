// The player's one window: the menu, the black client area the movie is shown
// in, and the commands. Everything here runs on the window's thread except the
// DisplayWindow calls, which the playback thread makes and which only hand
// work over to the window's thread.
#pragma once

#include "Keys.h"
#include "MainMenu.h"
#include "MovieController.h"
#include "container/TVMD.h"
#include "platform/DisplayWindow.h"

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QStackedWidget;

namespace orvane {

class DisplayWidget;
class PositionOverlay;
class DataRateWindow;
class LibraryView;
class Player;
class SubtitleOverlay;

class MainWindow : public QMainWindow, public DisplayWindow, private ControllerHost {
    Q_OBJECT
  public:
    // Goes to `frame` (MovieController::GoToFrame) and shows the position.
    void GoToFrame(std::int32_t frame);
    // What plays, the movie opened last, the A-B loop.
    MovieController& Controller() { return controller_; }
    const MovieController& Controller() const { return controller_; }
    PositionOverlay* Overlay() const { return overlay_; }
    // The data-rate graph's window, once Ctrl+I has opened it.
    DataRateWindow* DataRate() const { return dataRate_; }

    // Starts with the title "Orvane v0.05x", 320 x 200, and posts WM_OPENMOVIE
    // to itself when `movieFileName` (from the command line) names a movie.
    // The player and the boxes outlive the window.
    MainWindow(Player& player, MessageBoxes& boxes, const std::string& movieFileName = {});
    ~MainWindow() override;

    // A menu command, by its CM_ number.
    void OnCommand(int command);
    // A key's command (Keys.h): the window's own additions to the menu's.
    void OnKeyCommand(KeyCommand command);

    // DisplayWindow, called by the playback thread.
    void SetClientSize(int width, int height, DisplayMode mode) override;
    void ShowPicture(const MoviePicture& picture) override;
    // Sets the title from any thread: a title asked for later wins, even
    // when the earlier one arrives after it.
    void SetTitle(const std::string& text) override;

    const MainMenu& Menu() const { return menu_; }
    DisplayWidget* Display() const { return display_; }
    // The exit code the window has ended the program with, once it has.
    std::optional<int> ExitCode() const { return exitCode_; }

    // How the picture is shown: the window's zoom (1-4), the zoom in full
    // screen (1-4, or DisplayWidget::kFitZoom), tall (4:3) pixels, full screen.
    int Zoom() const { return zoom_; }
    int FullScreenZoom() const { return fullScreenZoom_; }
    bool TallPixels() const { return tallPixels_; }
    bool FullScreenView() const { return fullScreen_; }
    // The picture as large as fits the window or the screen, at any ratio.
    bool Fill() const { return fill_; }
    // The action of a key, as the context menu shows it.
    QAction* KeyAction(KeyCommand command) const;
    QMenu* ContextMenu() const { return contextMenu_; }
    // Subtitles (MainWindowSubtitles.cpp): the overlay, and a file loaded for
    // the current movie; a file that cannot be used is named in a message
    // box, with its line, and the movie plays on.
    SubtitleOverlay* Subtitles() const { return subtitles_; }
    bool LoadSubtitles(const std::string& path);
    // The library (MainWindowLibrary.cpp): every movie of a folder, disc image
    // or archive. Opening one shows it in the window in place of the picture;
    // a movie chosen there plays in the picture's place, Esc goes back, Page
    // Up/Down go through the library's movies, "Play all" plays them in turn.
    // A folder or image that cannot be read is named in a box (and ends the
    // program with code 1 when it came from the command line).
    void OpenLibrary(const std::string& path);
    LibraryView* Library() const { return library_; }
    bool LibraryShown() const;
    bool PlayingAll() const { return playingAll_; }
    void PlayAll();
    void ShowLibrary();

  protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // ControllerHost.
    void PostOpenMovie() override;
    void Post(std::function<void()> step) override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                     const std::string& details) override;
    void EndProgram(int exitCode) override;
    bool PictureShown() const override;
    void MovieOpening(const TVMD& movie, const std::string& path) override;
    void MovieEnded() override;

    void ChooseMode(int command);
    void ShowMovieInfo();
    void ApplyTitle(std::uint64_t sequence, const QString& text);
    void ApplyClientSize(int width, int height);
    void CreateKeyActions();
    void SetZoom(int zoom);
    void SetTallPixels(bool on);
    void SetFullScreen(bool on);
    void OpenNeighbour(int step);
    void ChangeVolume(int change);
    void NoteChange(KeyCommand command);
    // Sizes the window for the surface at the window's zoom (not in full screen).
    void ApplyWindowSize();
    // The frame commands (MainWindowFrame.cpp).
    std::int32_t FrameOnScreen() const;
    void SaveFrame(bool asShown);
    void CopyShownFrame();
    void AskGoTo();
    void StepLoop();
    void ToggleDataRate();
    void ResizeWindow(QSize size);
    // Hands the view to the display and puts the context menu's marks right.
    void ApplyView();
    // Keeps the subtitles of a movie opened again; otherwise takes the file
    // beside the movie with its name, if there is one.
    void SubtitlesForMovie(const std::string& moviePath);
    void ChooseSubtitles();
    // The library's part of the window (MainWindowLibrary.cpp).
    void CreateLibraryActions();
    void OpenLibraryFromCommandLine(const std::string& path);
    bool ShowLibraryOf(const std::string& path, bool fromCommandLine);
    void PlayFromLibrary(const std::string& name);
    void ChooseLibrary();
    bool OpenLibraryNeighbour(int step);
    // Brings the whole window back onto its screen after it has grown.
    void KeepOnScreen();

    Player& player_;
    MessageBoxes& boxes_;
    DisplayWidget* display_;
    QStackedWidget* pages_;
    LibraryView* library_ = nullptr;
    QAction* openLibraryAction_ = nullptr;
    QAction* playAllAction_ = nullptr;
    bool playingAll_ = false;
    QSize librarySize_{800, 560};
    SubtitleOverlay* subtitles_;
    PositionOverlay* overlay_ = nullptr;
    DataRateWindow* dataRate_ = nullptr;
    QTimer dataRateFollow_; // moves the graph's mark with the frame shown
    std::string dataRatePath_;
    MainMenu menu_;
    QMenu* contextMenu_ = nullptr;
    std::map<KeyCommand, QAction*> keyActions_;
    // The client size the playback asked for last (empty: none yet).
    QSize surfaceSize_;
    int zoom_ = 1;
    int fullScreenZoom_ = 0;
    bool tallPixels_ = false;
    bool fullScreen_ = false;
    bool fill_ = false;
    QRect windowedGeometry_; // where the window was before full screen
    // Titles come from both threads; each carries the order it was asked for
    // in, so a title the playback thread asked for before the window's thread
    // set a newer one cannot overwrite it when it arrives late.
    std::atomic<std::uint64_t> titleSequence_{0};
    std::uint64_t appliedTitle_ = 0;
    std::optional<int> exitCode_;
    MovieController controller_;
};

} // namespace orvane
