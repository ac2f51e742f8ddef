// The library's movies as the grid lists them: every movie found, sorted by
// disc and path, each with its item once made, and the ones the filter lets
// through. Runs on the window's thread.
#pragma once

#include "LibraryItem.h"
#include "images/MovieSources.h"

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <vector>

namespace orvane {

class LibraryModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    // Every movie; their items start not ready. The filter stays.
    void SetMovies(std::vector<images::FoundMovie> movies);
    const std::vector<images::FoundMovie>& Movies() const { return movies_; }
    // The item of movie `index` (in Movies()) is made.
    void SetItem(int index, const LibraryItem& item);
    const LibraryItem& Item(int index) const { return items_[static_cast<std::size_t>(index)]; }
    bool AllReady() const;

    // Shows the movies whose path (or disc) holds every word of `text`, in
    // any letter case; all of them for an empty text.
    void SetFilter(const QString& text);
    const QString& Filter() const { return filter_; }
    // Row `row` of the grid as an index into Movies(); and back (-1: not shown).
    int MovieAt(int row) const { return shown_[static_cast<std::size_t>(row)]; }
    int RowOf(int movie) const;
    // The names of the movies shown, in the grid's order.
    std::vector<std::string> ShownNames() const;

    // The grid's two lines: the name (with its disc), then duration, size
    // and sound; or the reason the movie cannot be shown.
    QString Caption(int movie) const;
    // The cell's parts: the lines under the picture (the caption without the
    // reason), and the reason, shown in the picture's place.
    static constexpr int kUnderPictureRole = Qt::UserRole;
    static constexpr int kReasonRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::vector<images::FoundMovie> movies_;
    std::vector<LibraryItem> items_;
    std::vector<int> shown_;
    QString filter_;
};

} // namespace orvane
