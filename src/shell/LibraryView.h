// The library: every movie of a folder, disc image or archive as a grid of
// thumbnails with their names, durations, sizes and sound, sorted by path.
// Keyboard first: typing filters, the arrows, Page Up/Down, Home and End move
// in the grid, Enter plays the movie chosen; "Play all" plays the movies shown
// in order. When the folder or image is one disc of several, a line offers to
// show every disc's movies together, each marked with its disc.
//
// Thumbnails are made by a LibraryLoader, the ones on screen first. Runs on
// the window's thread.
#pragma once

#include "LibraryLoader.h"
#include "LibraryModel.h"
#include "Result.h"
#include "images/Discs.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace orvane {

class LibraryView : public QWidget {
    Q_OBJECT
  public:
    // The discs of a game, as images::DiscsOfGame finds them; and the movies
    // of a folder or image, as images::FindMovies does (tests give others).
    using DiscFinder = std::function<std::vector<images::Disc>(const std::string&)>;
    using MovieFinder = std::function<Result<images::MovieList>(const std::string&)>;

    explicit LibraryView(QWidget* parent = nullptr, DiscFinder discs = images::DiscsOfGame,
                         MovieFinder movies = images::FindMovies);
    ~LibraryView() override;

    // Shows the movies of `path`; a failure says why the folder or image as a
    // whole cannot be read (what was shown before stays).
    Result<> Open(const std::string& path);
    // The folder or image shown (empty: none).
    const std::string& Source() const { return source_; }
    // Shows the movies of every disc of the game together.
    void ShowAllDiscs();

    // The movies shown, in order; the one chosen (empty: none).
    std::vector<std::string> ShownNames() const { return model_.ShownNames(); }
    std::string CurrentName() const;
    // Chooses `name` when it is shown.
    void Choose(const std::string& name);

    const LibraryModel& Model() const { return model_; }
    QLineEdit* FilterEdit() const { return filter_; }
    QListView* Grid() const { return grid_; }
    QPushButton* PlayAllButton() const { return playAll_; }
    QPushButton* DiscsButton() const { return discsButton_; }
    QLabel* ProblemsLabel() const { return problems_; }

  signals:
    void PlayRequested(const QString& name);
    void PlayAllRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void Show(images::MovieList list);
    void PreferVisible();
    void UpdateCount();

    DiscFinder discFinder_;
    MovieFinder movieFinder_;
    std::string source_;
    std::vector<images::Disc> discs_;
    LibraryModel model_;
    LibraryLoader loader_;
    QWidget* discsLine_;
    QLabel* discsText_;
    QPushButton* discsButton_;
    QLabel* problems_;
    QLineEdit* filter_;
    QLabel* count_;
    QPushButton* playAll_;
    QListView* grid_;
};

} // namespace orvane
