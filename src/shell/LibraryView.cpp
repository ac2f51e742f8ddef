/*
 * Shows a library as a filtered grid of thumbnails and drives its loading. Open and ShowAllDiscs
 * gather a movie list through the finder functions; Show fills the model, restarts the loader with
 * the same names in the same order, and asks for the cells on screen first. The loader hands each
 * item back on this widget's thread, where it goes straight into the model. The filter edit keeps
 * the keyboard: its event filter forwards moves to the grid and turns Enter into a play request.
 * Filtering, scrolling, resizing and showing each ask the loader again for the cells now visible.
 */
#include "LibraryView.h"

#include "LibraryCache.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace orvane {
namespace {

// The grid's spacing per cell; the delegate asks for 8 pixels less each way, so cells keep a
// margin between them.
constexpr int kCellWidth = 184;
constexpr int kCellHeight = 200;
// At most this many of the entries that could not be looked at are listed.
constexpr int kProblemsShown = 3;

// A disc without a label is named by its path.
QString Joined(const std::vector<images::Disc>& discs) {
    QStringList labels;
    for (const images::Disc& disc : discs)
        labels << QString::fromStdString(disc.label.empty() ? disc.path : disc.label);
    return labels.join(QStringLiteral(", "));
}

// A cell of the grid: the thumbnail centred in a square the size of the
// largest one, then the caption's lines under it, elided to the cell's width.
class CellDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(kCellWidth - 8, kCellHeight - 8);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        // The highlight and everything drawn stay 2 pixels inside the cell.
        const QRect cell = option.rect.adjusted(2, 2, -2, -2);
        const bool chosen = option.state & QStyle::State_Selected;
        if (chosen)
            painter->fillRect(cell, option.palette.highlight());
        // The square has the largest thumbnail's size, centred across the cell 4 pixels below its
        // top; a smaller thumbnail is centred again inside it.
        const QRect square(cell.left() + (cell.width() - kLibraryThumbnailSize) / 2, cell.top() + 4,
                           kLibraryThumbnailSize, kLibraryThumbnailSize);
        const QVariant picture = index.data(Qt::DecorationRole);
        // The model gives an empty value when there is no thumbnail, which fails canConvert and
        // falls to the framed reason.
        if (picture.canConvert<QImage>() && !picture.value<QImage>().isNull()) {
            const QImage image = picture.value<QImage>();
            const QRect at(square.left() + (square.width() - image.width()) / 2,
                           square.top() + (square.height() - image.height()) / 2, image.width(),
                           image.height());
            painter->drawImage(at, image);
        } else {
            // No picture: a frame in its place, holding why there is none.
            const QRect frame = square.adjusted(4, 12, -5, -13);
            painter->setPen(option.palette.color(QPalette::Mid));
            painter->drawRect(frame);
            painter->setPen(
                option.palette.color(chosen ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(frame.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                              index.data(LibraryModel::kReasonRole).toString());
        }
        painter->setPen(option.palette.color(chosen ? QPalette::HighlightedText : QPalette::Text));
        // The name on one line; the facts wrapped below it.
        const QString caption = index.data(LibraryModel::kUnderPictureRole).toString();
        // With no newline split is -1, and left(-1) returns the whole caption as the name.
        const qsizetype split = caption.indexOf(QLatin1Char('\n'));
        const QFontMetrics metrics(option.font);
        // The name row starts just under the square and is one text line high.
        const QRect nameRow(cell.left() + 2, square.bottom() + 4, cell.width() - 4,
                            metrics.height());
        painter->drawText(
            nameRow, Qt::AlignHCenter,
            metrics.elidedText(caption.left(split), Qt::ElideMiddle, nameRow.width()));
        if (split >= 0) {
            const QRect rest(nameRow.left(), nameRow.bottom() + 1, nameRow.width(),
                             cell.bottom() - nameRow.bottom() - 1);
            // Clipped so the wrapped facts cannot spill over the cell's bottom into the next row.
            painter->setClipRect(rest);
            painter->drawText(rest, Qt::AlignHCenter | Qt::TextWordWrap, caption.mid(split + 1));
        }
        // Undoes the pen and the clip for the next cell.
        painter->restore();
    }
};

} // namespace

LibraryView::LibraryView(QWidget* parent, DiscFinder discs, MovieFinder movies)
    : QWidget(parent), discFinder_(std::move(discs)), movieFinder_(std::move(movies)),
      loader_([this](int index, const LibraryItem& item) { model_.SetItem(index, item); }),
      discsLine_(new QWidget), discsText_(new QLabel), discsButton_(new QPushButton),
      problems_(new QLabel), filter_(new QLineEdit), count_(new QLabel),
      playAll_(new QPushButton(QStringLiteral("Play all"))), grid_(new QListView) {
    auto* discsLayout = new QHBoxLayout(discsLine_);
    discsLayout->setContentsMargins(0, 0, 0, 0);
    discsLayout->addWidget(discsText_, 1);
    discsLayout->addWidget(discsButton_);
    discsButton_->setText(QStringLiteral("Show all discs"));
    // Hidden until Open finds more than one disc.
    discsLine_->hide();
    connect(discsButton_, &QPushButton::clicked, this, &LibraryView::ShowAllDiscs);

    problems_->setWordWrap(true);
    problems_->hide();

    filter_->setPlaceholderText(QStringLiteral("Type to filter"));
    filter_->setClearButtonEnabled(true);
    // Lets eventFilter catch the filter's key presses before the line edit handles them.
    filter_->installEventFilter(this);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Taken before the model resets, since the reset drops the grid's current index; Choose
        // puts it back when the movie is still shown, otherwise the first row is chosen.
        const std::string current = CurrentName();
        model_.SetFilter(text);
        Choose(current);
        if (grid_->currentIndex().row() < 0 && model_.rowCount() > 0)
            grid_->setCurrentIndex(model_.index(0));
        UpdateCount();
        // Filtering brings other movies on screen, so they are asked for first.
        PreferVisible();
    });

    auto* bar = new QHBoxLayout;
    bar->addWidget(filter_, 1);
    bar->addWidget(count_);
    bar->addWidget(playAll_);
    // No focus, so clicking it leaves the keyboard with the filter.
    playAll_->setFocusPolicy(Qt::NoFocus);
    connect(playAll_, &QPushButton::clicked, this, &LibraryView::PlayAllRequested);

    grid_->setModel(&model_);
    grid_->setItemDelegate(new CellDelegate(grid_));
    grid_->setViewMode(QListView::IconMode);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(true);
    grid_->setWordWrap(true);
    grid_->setIconSize(QSize(kLibraryThumbnailSize, kLibraryThumbnailSize));
    grid_->setGridSize(QSize(kCellWidth, kCellHeight));
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter keeps the keyboard: the grid is moved in through it.
    grid_->setFocusPolicy(Qt::NoFocus);
    // The grid's row goes through MovieAt to its place in Movies().
    connect(grid_, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit PlayRequested(QString::fromStdString(
                model_.Movies()[static_cast<std::size_t>(model_.MovieAt(index.row()))].name));
    });
    // Scrolling brings other cells on screen, so they are asked for first.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { PreferVisible(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(discsLine_);
    layout->addWidget(problems_);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);
    // Focusing the view focuses the filter.
    setFocusProxy(filter_);
}

LibraryView::~LibraryView() {
    // The pool's work ends before the model it reports to goes.
    loader_.Stop();
}

Result<> LibraryView::Open(const std::string& path) {
    Result<images::MovieList> list = movieFinder_(path);
    // A failure returns before anything changes, so the source, discs and grid shown before stay.
    if (!list)
        return list.Error();
    source_ = path;
    discs_ = discFinder_(path);
    // Only a game of several discs gets the line offering them all.
    if (discs_.size() > 1) {
        discsText_->setText(
            QStringLiteral("This game has %1 discs: %2.").arg(discs_.size()).arg(Joined(discs_)));
        discsLine_->show();
    } else {
        discsLine_->hide();
    }
    // Cleared before Show, so the new movies come up unfiltered when SetMovies reapplies the
    // filter text.
    filter_->clear();
    Show(std::move(*list));
    return {};
}

void LibraryView::ShowAllDiscs() {
    images::MovieList all;
    for (const images::Disc& disc : discs_) {
        // A disc whose list fails adds its error to the problems and is skipped; the other discs
        // still show.
        Result<images::MovieList> list = movieFinder_(disc.path);
        if (!list) {
            all.problems.push_back(list.Error().Message());
            continue;
        }
        for (images::FoundMovie& movie : list->movies) {
            // Each movie is marked with its disc's label, which Caption puts before its name when
            // not empty.
            movie.disc = disc.label;
            all.movies.push_back(std::move(movie));
        }
        all.problems.insert(all.problems.end(), list->problems.begin(), list->problems.end());
    }
    // Once every disc is shown the offer is hidden; discs_ is kept.
    discsLine_->hide();
    Show(std::move(all)); // in disc order, each disc's movies by path
}

void LibraryView::Show(images::MovieList list) {
    std::vector<std::string> names;
    // The names are taken before the movies move into the model, so position i here is the index i
    // the loader reports and SetItem expects.
    for (const images::FoundMovie& movie : list.movies)
        names.push_back(movie.name);
    QStringList problems;
    for (const std::string& problem : list.problems) {
        // Five problems show three lines and then "and 2 more".
        if (problems.size() == kProblemsShown) {
            problems << QStringLiteral("and %1 more").arg(list.problems.size() - kProblemsShown);
            break;
        }
        problems << QString::fromStdString(problem);
    }
    problems_->setText(problems.join(QLatin1Char('\n')));
    problems_->setVisible(!problems.isEmpty());
    // Every item goes back to not ready before the loader restarts; Start's Stop drops any result
    // still posted for the old list.
    model_.SetMovies(std::move(list.movies));
    if (model_.rowCount() > 0)
        grid_->setCurrentIndex(model_.index(0));
    UpdateCount();
    loader_.Start(std::move(names));
    // Comes after Start because Prefer does nothing while there is no queue.
    PreferVisible();
}

void LibraryView::UpdateCount() {
    const int all = static_cast<int>(model_.Movies().size());
    const int shown = model_.rowCount();
    count_->setText(shown == all ? QStringLiteral("%1 movies").arg(all)
                                 : QStringLiteral("%1 of %2 movies").arg(shown).arg(all));
    playAll_->setEnabled(shown > 0);
}

void LibraryView::PreferVisible() {
    // Every row is tested against the viewport, and the movie indices of those that meet it are
    // passed on.
    const QRect area = grid_->viewport()->rect();
    std::vector<int> visible;
    for (int row = 0; row < model_.rowCount(); ++row) {
        if (grid_->visualRect(model_.index(row)).intersects(area))
            visible.push_back(model_.MovieAt(row));
    }
    loader_.Prefer(visible);
}

std::string LibraryView::CurrentName() const {
    const QModelIndex current = grid_->currentIndex();
    // No current cell gives an empty name.
    if (!current.isValid())
        return {};
    return model_.Movies()[static_cast<std::size_t>(model_.MovieAt(current.row()))].name;
}

void LibraryView::Choose(const std::string& name) {
    // Stops at the first movie with that name; when the filter hides it, the choice stays as it
    // was.
    const auto& movies = model_.Movies();
    for (std::size_t i = 0; i < movies.size(); ++i) {
        if (movies[i].name != name)
            continue;
        const int row = model_.RowOf(static_cast<int>(i));
        if (row >= 0) {
            grid_->setCurrentIndex(model_.index(row));
            grid_->scrollTo(model_.index(row));
        }
        return;
    }
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the filter are taken; every other event goes the usual way.
    if (watched != filter_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The filter is only typed into: every move is the grid's.
        QApplication::sendEvent(grid_, event);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing chosen Enter is still consumed but plays nothing.
        if (const std::string name = CurrentName(); !name.empty())
            emit PlayRequested(QString::fromStdString(name));
        return true;
    case Qt::Key_Escape:
        // Esc clears the filter first.
        if (filter_->text().isEmpty())
            return false;
        filter_->clear();
        return true;
    default:
        // Every other key is typing for the filter.
        return false;
    }
}

void LibraryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size can bring other cells on screen.
    PreferVisible();
}

void LibraryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Cells become visible only once the widget is shown, so they are asked for first here.
    PreferVisible();
}

} // namespace orvane
