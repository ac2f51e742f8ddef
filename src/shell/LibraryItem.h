// One movie of the library as the grid shows it: its thumbnail, duration,
// picture size and sound, or the reason it cannot be shown. Made away from
// the window's thread (it decodes); the cache is asked first.
#pragma once

#include <QImage>
#include <QString>

#include <string>

namespace orvane {

struct LibraryItem {
    bool ready = false; // looked at (whatever came of it)
    QImage thumbnail;   // null when the movie gives none
    QString reason;     // why there is no thumbnail; empty when there is one
    int width = 0;      // the picture's size
    int height = 0;
    double seconds = 0; // the duration
    bool sound = false;
    bool fromCache = false; // the thumbnail was cached: no frame was decoded
};

// Reads the movie's header and takes its thumbnail from the cache, or makes it
// (the frame a third of the way in, as orvane-thumbnail does) and caches it.
LibraryItem LoadLibraryItem(const std::string& name);

// "1:05" for 65.2 seconds; hours when there are any ("1:02:03").
QString DurationText(double seconds);

} // namespace orvane
