// The player's one window: the menu, the black client area the movie is shown
// in, and the commands. Everything here runs on the window's thread except the
// DisplayWindow calls, which the playback thread makes and which only hand
// work over to the window's thread.
#pragma once

#include "MainMenu.h"
#include "platform/DisplayWindow.h"

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace orvane {

class DisplayWidget;

class MainWindow : public QMainWindow, public DisplayWindow {
    Q_OBJECT
  public:
    // Starts with the title "Orvane v0.05x", 320 x 200, and posts WM_OPENMOVIE
    // to itself when MovieFileName names a movie.
    MainWindow();
    ~MainWindow() override;

    // A menu command, by its CM_ number.
    void OnCommand(int command);

    // DisplayWindow, called by the playback thread.
    void SetClientSize(int width, int height) override;
    void ShowSurface(const std::uint8_t* rows, int width, int height, int stride,
                     const std::uint8_t* colourTable) override;
    void SetTitle(const std::string& text) override;

    const MainMenu& Menu() const { return menu_; }
    DisplayWidget* Display() const { return display_; }
    // The exit code the window has ended the program with, once it has.
    std::optional<int> ExitCode() const { return exitCode_; }

  protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void OpenMovie();
    void FailOnReadError(const std::exception& error);
    void Play();
    void Stop();
    void ChooseMode(int command);
    void ShowMovieInfo();
    void EndPlayback();
    void EndProgram(int exitCode);
    void PostOpenMovie();
    void ApplyTitle(std::uint64_t sequence, const QString& text);
    void ApplyClientSize(int width, int height);

    DisplayWidget* display_;
    MainMenu menu_;
    // Titles come from both threads; each carries the order it was asked for
    // in, so a title the playback thread asked for before the window's thread
    // set a newer one cannot overwrite it when it arrives late.
    std::atomic<std::uint64_t> titleSequence_{0};
    std::uint64_t appliedTitle_ = 0;
    std::optional<int> exitCode_;
};

} // namespace orvane
