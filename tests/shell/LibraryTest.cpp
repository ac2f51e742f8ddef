// The library: the grid's model and filter, its keys, several discs shown
// together, and the main window going between the library and its movies.
#include "LibraryCache.h"
#include "LibraryView.h"
#include "MainWindow.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace orvane::shelltest {
namespace {

// Returns the window's title as a std::string so it can be compared with string literals and
// polled inside WaitFor.
std::string Title(const MainWindow& window) {
    return window.windowTitle().toStdString();
}

// The helpers build movie folders under the test's own folder and read back the grid in the order
// it currently shows.
class LibraryTest : public ShellTest {
  protected:
    // A folder of movies below the test's folder: "games/NAME/...".
    std::string Folder(const std::string& name) {
        // The folder is "games/NAME" under dir_. Making its "sub" folder creates the folder too,
        // so movies can be written one level down without another mkpath.
        const std::string path =
            dir_.filePath(QString::fromStdString("games/" + name)).toStdString();
        QDir().mkpath(QString::fromStdString(path + "/sub"));
        return path;
    }
    // WriteMovie takes a path relative to dir_, so the leading dir_ path and its slash are cut
    // off. For example, folder "/t/games/one" with dir_ "/t" and name "b.vmd" gives
    // "games/one/b.vmd". The folder must lie below dir_.
    std::string Movie(const std::string& folder, const std::string& name, MovieShape shape = {}) {
        return WriteMovie(folder.substr(dir_.path().size() + 1) + "/" + name, shape);
    }
    // Each model row is one movie that the filter lets through. MovieAt maps the row to its index
    // in Movies(), so this lists the shown paths in grid order, after filtering.
    static std::vector<std::string> Paths(const LibraryView& view) {
        std::vector<std::string> paths;
        for (int row = 0; row < view.Model().rowCount(); ++row)
            paths.push_back(view.Model()
                                .Movies()[static_cast<std::size_t>(view.Model().MovieAt(row))]
                                .shownPath);
        return paths;
    }
    // Keys go to the filter edit, not the list, so every navigation check here depends on the view
    // acting on keys typed into that edit.
    static void Type(LibraryView& view, Qt::Key key) { QTest::keyClick(view.FilterEdit(), key); }
};

TEST_F(LibraryTest, TheGridListsEveryMovieByPathWithItsFactsOrWhyItCannotBeShown) {
    const std::string folder = Folder("one");
    Movie(folder, "b.vmd", {.width = 32, .height = 16, .frames = 20});
    Movie(folder, "sub/a.vmd",
          {.frames = 10,
           .sound = {.layout = testing::SoundLayout::Mono16, .sliceSize = 1470, .sliceCount = 8}});
    Movie(folder, "A.vmd");
    // A movie's first bytes, and then nothing a movie needs.
    std::vector<std::uint8_t> broken(2000, 0);
    broken[0] = 0x2e;
    broken[1] = 0x03;
    // The damaged movie keeps its .vmd name, so it is still listed.
    WriteBytes("games/one/broken.vmd", broken);
    // A file without the movie extension is left out of the grid.
    WriteBytes("games/one/notes.txt", {'h', 'i'});

    LibraryView view;
    ASSERT_TRUE(view.Open(folder));
    // The list is complete as soon as Open returns, before any item is ready. "A.vmd" comes before
    // "b.vmd", "sub/a.vmd" comes last, and notes.txt is absent.
    EXPECT_EQ(Paths(view), (std::vector<std::string>{"A.vmd", "b.vmd", "broken.vmd", "sub/a.vmd"}));
    // Captions and thumbnails are only checked once every item reports ready.
    ASSERT_TRUE(WaitFor([&] { return view.Model().AllReady(); }));
    const LibraryModel& model = view.Model();
    struct Expected {
        int row;
        bool thumbnail;
        const char* caption;
    };
    // Each caption is the path, a newline, then duration, size and sound joined by " · ". Row 2 is
    // the damaged movie and is checked separately below.
    for (const Expected& e : {
             Expected{0, true, "A.vmd\n0:00 · 16×8 · silent"},
             Expected{1, true, "b.vmd\n0:02 · 32×16 · silent"},
             Expected{3, true, "sub/a.vmd\n0:01 · 16×8 · sound"},
         }) {
        EXPECT_EQ(model.Caption(model.MovieAt(e.row)).toStdString(), e.caption);
        EXPECT_EQ(!model.Item(model.MovieAt(e.row)).thumbnail.isNull(), e.thumbnail);
    }
    // The damaged one shows its reason instead of a picture.
    const LibraryItem& bad = model.Item(model.MovieAt(2));
    EXPECT_TRUE(bad.thumbnail.isNull());
    EXPECT_FALSE(bad.reason.isEmpty());
    EXPECT_TRUE(model.Caption(model.MovieAt(2)).endsWith(bad.reason));
    // The thumbnail as orvane-thumbnail makes it: 4:3 pixels (each 1.2 times
    // as tall as wide), the longer side at the cache's size.
    const QImage& picture = model.Item(model.MovieAt(1)).thumbnail;
    EXPECT_EQ(picture.width(), kLibraryThumbnailSize);
    // Integer arithmetic runs first: kLibraryThumbnailSize * 16 / 32 halves the size, then the
    // result is scaled by 1.2. For a size of 128 that gives 64, then 76.8. The tolerance of 1
    // allows for rounding to whole pixels.
    EXPECT_NEAR(picture.height(), kLibraryThumbnailSize * 16 / 32 * 1.2, 1.0);
}

TEST_F(LibraryTest, KeysMoveTypingFiltersEnterPlaysAndEscClearsTheFilter) {
    const std::string folder = Folder("keys");
    for (const char* name : {"intro.vmd", "ending.vmd", "sub/credits.vmd", "sub/intro2.vmd"})
        Movie(folder, name);
    LibraryView view;
    // The size and show() give the grid a real layout, so the four movies sit in one row and the
    // keys reach a visible widget.
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(view.Open(folder));
    std::vector<QString> played;
    QObject::connect(&view, &LibraryView::PlayRequested,
                     [&played](const QString& name) { played.push_back(name); });
    // CurrentName is a full path, and only the part after its last '/' is kept. With no slash,
    // rfind gives npos, npos + 1 wraps to 0, and the whole name is kept.
    auto current = [&view] { return view.CurrentName().substr(view.CurrentName().rfind('/') + 1); };

    // ending, intro, sub/credits, sub/intro2: four in a row.
    EXPECT_EQ(current(), "ending.vmd");
    Type(view, Qt::Key_Right);
    EXPECT_EQ(current(), "intro.vmd");
    Type(view, Qt::Key_End);
    EXPECT_EQ(current(), "intro2.vmd");
    Type(view, Qt::Key_Home);
    EXPECT_EQ(current(), "ending.vmd");
    // PlayRequested carries the full path, folder plus the movie's path, not the name shown in the
    // grid.
    Type(view, Qt::Key_Return);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].toStdString(), folder + "/ending.vmd");

    // Every word, in any case, in the path: "INTRO" keeps two, "sub intro" one.
    struct Case {
        const char* typed;
        std::vector<std::string> shown;
        const char* count;
    };
    // Each typed word must appear somewhere in the path, ignoring case. The empty case types
    // nothing, shows all four, and the count reads "4 movies" rather than "4 of 4 movies".
    for (const Case& c : {
             Case{"INTRO", {"intro.vmd", "sub/intro2.vmd"}, "2 of 4 movies"},
             Case{"sub intro", {"sub/intro2.vmd"}, "1 of 4 movies"},
             Case{"nothing", {}, "0 of 4 movies"},
             Case{"", {"ending.vmd", "intro.vmd", "sub/credits.vmd", "sub/intro2.vmd"}, "4 movies"},
         }) {
        // Clearing first makes each case start from an empty filter instead of adding to the last
        // one.
        view.FilterEdit()->clear();
        QTest::keyClicks(view.FilterEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(Paths(view), c.shown) << c.typed;
        // Play all is enabled only while at least one movie is shown.
        EXPECT_EQ(view.PlayAllButton()->isEnabled(), !c.shown.empty()) << c.typed;
        // The count label has no handle, so every label in the view is searched for the exact
        // text.
        const auto labels = view.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&c](QLabel* label) {
            return label->text() == c.count;
        })) << c.typed;
        ASSERT_EQ(view.ShownNames().size(), c.shown.size());
    }
    // The chosen movie stays chosen while the filter lets it through; Enter
    // plays what is shown.
    QTest::keyClicks(view.FilterEdit(), QStringLiteral("cred"));
    Type(view, Qt::Key_Return);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].toStdString(), folder + "/sub/credits.vmd");
    // Esc empties the filter, all four rows return, and credits.vmd stays current.
    Type(view, Qt::Key_Escape);
    EXPECT_TRUE(view.FilterEdit()->text().isEmpty());
    EXPECT_EQ(view.Model().rowCount(), 4);
    EXPECT_EQ(current(), "credits.vmd");
}

TEST_F(LibraryTest, TheDiscsOfAGameAreOfferedOnALineAndShownTogetherMarked) {
    const std::string first = Folder("Disc 1");
    const std::string second = Folder("Disc 2");
    Movie(first, "intro.vmd");
    Movie(second, "ending.vmd");
    Movie(second, "a.vmd");
    const std::vector<images::Disc> discs{{first, "Disc 1"}, {second, "Disc 2"}};
    // The disc finder returns both discs whatever path it is given. Opening the second disc
    // therefore shows only its own movies, while the button is offered because there is more than
    // one disc.
    LibraryView view(nullptr, [&discs](const std::string&) { return discs; });
    view.show();
    ASSERT_TRUE(view.Open(second));
    EXPECT_EQ(Paths(view), (std::vector<std::string>{"a.vmd", "ending.vmd"}));
    EXPECT_TRUE(view.DiscsButton()->isVisible());

    // Clicking merges all discs into one list and hides the button.
    QTest::mouseClick(view.DiscsButton(), Qt::LeftButton);
    EXPECT_FALSE(view.DiscsButton()->isVisible());
    // In disc order, each disc's movies by path, each marked with its disc.
    EXPECT_EQ(Paths(view), (std::vector<std::string>{"intro.vmd", "a.vmd", "ending.vmd"}));
    const LibraryModel& model = view.Model();
    EXPECT_EQ(model.Movies()[0].disc, "Disc 1");
    // Indices 0 and 2 are positions in Movies(), which follows the merged order: Disc 1's
    // intro.vmd first, then Disc 2's a.vmd and ending.vmd.
    EXPECT_EQ(model.Movies()[2].disc, "Disc 2");
    EXPECT_TRUE(model.Caption(0).startsWith(QStringLiteral("Disc 1 · intro.vmd\n")));
    // The disc's label filters too.
    QTest::keyClicks(view.FilterEdit(), QStringLiteral("disc 2"));
    EXPECT_EQ(Paths(view), (std::vector<std::string>{"a.vmd", "ending.vmd"}));

    // A game of one disc offers nothing.
    LibraryView single(nullptr, [](const std::string& path) {
        return std::vector<images::Disc>{{path, ""}};
    });
    single.show();
    ASSERT_TRUE(single.Open(first));
    EXPECT_FALSE(single.DiscsButton()->isVisible());
    // What is not a folder (nor an image) is refused, with its name.
    const Result<> refused = single.Open(first + "/intro.vmd");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.Error().Message().find("intro.vmd"), std::string::npos);
    // A refused Open leaves the previous source in place.
    EXPECT_EQ(single.Source(), first);
}

TEST_F(LibraryTest, TheWindowPlaysFromTheLibraryGoesBackAndThroughItsMovies) {
    const std::string folder = Folder("window");
    for (const char* name : {"a.vmd", "b.vmd", "sub/c.vmd"})
        Movie(folder, name, {.frames = 200});
    // player and boxes come from the fixture. boxes_ collects any message box the window shows.
    MainWindow window(player, boxes);
    window.show();
    // A folder dropped on the window shows its library.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
    // The drag-enter must be accepted before the drop is sent, the same order Qt's own drag
    // handling uses.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    ASSERT_TRUE(window.LibraryShown());
    // While the library is shown, the title is the folder's name followed by the program's name.
    EXPECT_EQ(Title(window), "window - Orvane v0.05x");
    // The last context-menu action, Play all, is visible only while the library is shown.
    EXPECT_TRUE(window.ContextMenu()->actions().back()->isVisible()); // Play all

    LibraryView* library = window.Library();
    // Right moves from a.vmd to b.vmd, and Return plays it and hides the library.
    Type(*library, Qt::Key_Right);
    Type(*library, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "b.vmd [Playing]"; }));
    EXPECT_FALSE(window.LibraryShown());
    // Page Down and Up go through the library's movies, folders below too.
    QTest::keyClick(&window, Qt::Key_PageDown);
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "c.vmd [Playing]"; }));
    QTest::keyClick(&window, Qt::Key_PageDown);
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "a.vmd [Playing]"; }));
    QTest::keyClick(&window, Qt::Key_PageUp);
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "c.vmd [Playing]"; }));
    // Esc: back to the library, the movie ended and still chosen.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.LibraryShown());
    EXPECT_FALSE(player.PlayThreadRunning());
    EXPECT_EQ(library->CurrentName(), folder + "/sub/c.vmd");
    EXPECT_EQ(Title(window), "window - Orvane v0.05x");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LibraryTest, PlayAllPlaysTheMoviesShownOneAfterAnother) {
    const std::string folder = Folder("all");
    for (const char* name : {"x1.vmd", "x2.vmd", "y.vmd"})
        Movie(folder, name, {.frames = 3});
    MainWindow window(player, boxes);
    window.show();
    window.OpenLibrary(folder);
    // The filter leaves two: those two play, in order, and the last stays.
    QTest::keyClicks(window.Library()->FilterEdit(), QStringLiteral("x"));
    std::vector<std::string> titles;
    // The titles are recorded only from here on, so the filter's effects are not included. Each
    // movie's Playing and Stopped titles come in turn, with no library title between them.
    QObject::connect(&window, &QWidget::windowTitleChanged,
                     [&titles](const QString& title) { titles.push_back(title.toStdString()); });
    QTest::mouseClick(window.Library()->PlayAllButton(), Qt::LeftButton);
    // After the last movie stops, play-all ends and the window keeps that movie's stopped title.
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "x2.vmd [Stopped]"; }));
    EXPECT_FALSE(window.PlayingAll());
    const std::vector<std::string> expected{"x1.vmd [Playing]", "x1.vmd [Stopped]",
                                            "x2.vmd [Playing]", "x2.vmd [Stopped]"};
    EXPECT_EQ(titles, expected);
}

TEST_F(LibraryTest, OpenFolderOrDiscInTheContextMenuTakesAFolderOrAnImageFile) {
    const std::string folder = Folder("chosen");
    Movie(folder, "a.vmd");
    // A file with the .iso name but only two bytes, so it is not a real image.
    const std::string notAnImage = WriteBytes("games/game.iso", {'n', 'o'});
    MainWindow window(player, boxes);
    window.show();
    QAction* open = nullptr;
    // The action is found by its exact text, including the single ellipsis character.
    for (QAction* action : window.ContextMenu()->actions()) {
        if (action->text() == QStringLiteral("Open folder or disc…"))
            open = action;
    }
    ASSERT_NE(open, nullptr);
    // The menu bar is the one it was: nothing of the library there.
    for (QAction* top : window.menuBar()->actions())
        EXPECT_FALSE(top->text().contains(QStringLiteral("folder"), Qt::CaseInsensitive));

    struct Case {
        std::string typed;
        bool library;
    };
    for (const Case& c : {Case{folder, true}, Case{notAnImage, false}}) {
        boxes_.clear();
        // The dialog is modal and trigger() blocks while it is open, so the answer is set up
        // first. It finds the file dialog's name field by object name, types the path, and presses
        // Return.
        const auto answer = WhenModalShows([&c](QWidget* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(c.typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        open->trigger();
        if (c.library) {
            EXPECT_TRUE(window.LibraryShown()) << c.typed;
            EXPECT_EQ(window.Library()->ShownNames(), std::vector<std::string>{folder + "/a.vmd"});
        } else {
            // Taken as an image: this one is none, and the box says so.
            ASSERT_EQ(boxes_.size(), 1u) << c.typed;
            EXPECT_NE(boxes_[0].text.find("game.iso"), std::string::npos) << boxes_[0].text;
        }
    }
}

} // namespace
} // namespace orvane::shelltest
