/*
 * Keeps every movie found, a same-sized list of their items, and the indices of those the filter
 * lets through; grid rows are positions in that last list. SetMovies resets the items to not ready
 * and reapplies the filter; SetItem stores an item as the loader delivers it and repaints its row
 * when shown. Caption builds the cell's text from the movie and its item, and data hands the
 * delegate that text split into the lines under the picture and the reason drawn in its place.
 */
#include "LibraryModel.h"

#include <QColor>
#include <QStringList>

#include <algorithm>

namespace orvane {
namespace {

// Each word may appear anywhere in the shown path or the disc, joined by a space; with no words
// all_of is true, so every movie matches.
bool Matches(const images::FoundMovie& movie, const QStringList& words) {
    const QString text = QString::fromStdString(movie.shownPath) + QLatin1Char(' ') +
                         QString::fromStdString(movie.disc);
    return std::all_of(words.begin(), words.end(), [&text](const QString& word) {
        return text.contains(word, Qt::CaseInsensitive);
    });
}

} // namespace

void LibraryModel::SetMovies(std::vector<images::FoundMovie> movies) {
    beginResetModel();
    movies_ = std::move(movies);
    // A fresh item per movie keeps items_ indexed like movies_.
    items_.assign(movies_.size(), LibraryItem{});
    endResetModel();
    // Reapplies the kept filter text to the new movies, in a second reset.
    SetFilter(filter_);
}

void LibraryModel::SetItem(int index, const LibraryItem& item) {
    // An index outside the items is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
        return;
    items_[static_cast<std::size_t>(index)] = item;
    const int row = RowOf(index);
    // A hidden movie only has its item stored; data reads it once the filter shows the movie
    // again.
    if (row >= 0)
        emit dataChanged(this->index(row), this->index(row));
}

bool LibraryModel::AllReady() const {
    return std::all_of(items_.begin(), items_.end(),
                       [](const LibraryItem& item) { return item.ready; });
}

void LibraryModel::SetFilter(const QString& text) {
    beginResetModel();
    filter_ = text;
    // SkipEmptyParts makes " ab  cd " give the words "ab" and "cd", and an all-space text gives
    // none, so every movie is shown.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    shown_.clear();
    for (std::size_t i = 0; i < movies_.size(); ++i) {
        if (Matches(movies_[i], words))
            shown_.push_back(static_cast<int>(i));
    }
    endResetModel();
}

int LibraryModel::RowOf(int movie) const {
    const auto found = std::find(shown_.begin(), shown_.end(), movie);
    // A linear search of the shown list; -1 when the filter hides the movie.
    return found == shown_.end() ? -1 : static_cast<int>(found - shown_.begin());
}

std::vector<std::string> LibraryModel::ShownNames() const {
    std::vector<std::string> names;
    for (const int movie : shown_)
        names.push_back(movies_[static_cast<std::size_t>(movie)].name);
    return names;
}

QString LibraryModel::Caption(int movie) const {
    const images::FoundMovie& found = movies_[static_cast<std::size_t>(movie)];
    const LibraryItem& item = Item(movie);
    QString name = QString::fromStdString(found.shownPath);
    // The disc prefix appears only when the movie carries a disc, as ShowAllDiscs sets it.
    if (!found.disc.empty())
        name = QString::fromStdString(found.disc) + QStringLiteral(" · ") + name;
    // Not yet loaded: the second line is only an ellipsis.
    if (!item.ready)
        return name + QStringLiteral("\n…");
    // A zero width is taken to mean the header could not be read, so only the reason follows the
    // name.
    if (item.width == 0)
        return name + QLatin1Char('\n') + item.reason;
    // For example "1:05 · 320×240 · sound".
    QString facts = QStringLiteral("%1 · %2×%3 · %4")
                        .arg(DurationText(item.seconds))
                        .arg(item.width)
                        .arg(item.height)
                        .arg(item.sound ? QStringLiteral("sound") : QStringLiteral("silent"));
    // The header was read but no thumbnail was made: the reason becomes a third line.
    if (item.thumbnail.isNull())
        facts += QLatin1Char('\n') + item.reason;
    return name + QLatin1Char('\n') + facts;
}

int LibraryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    // Rows past the shown movies give an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int movie = MovieAt(index.row());
    const LibraryItem& item = Item(movie);
    switch (role) {
    case Qt::DisplayRole:
        return Caption(movie);
    case Qt::DecorationRole:
        if (!item.thumbnail.isNull())
            return item.thumbnail;
        return {};
    case kUnderPictureRole: {
        const QString caption = Caption(movie);
        // When the caption ends with the reason, "\n" and the reason are cut so the delegate can
        // draw the reason in the picture's place; "name\nreason" becomes "name". Items not yet
        // loaded have an empty reason and keep the whole caption.
        if (item.reason.isEmpty() || !caption.endsWith(item.reason))
            return caption;
        // The extra 1 removes the newline before the reason.
        return caption.left(caption.size() - item.reason.size() - 1);
    }
    case kReasonRole:
        return item.reason;
    case Qt::ToolTipRole: {
        const images::FoundMovie& found = movies_[static_cast<std::size_t>(movie)];
        QString tip = QString::fromStdString(found.shownPath);
        if (!item.reason.isEmpty())
            tip += QLatin1Char('\n') + item.reason;
        return tip;
    }
    default:
        return {};
    }
}

} // namespace orvane
