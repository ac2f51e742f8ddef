// The open-file dialog for movies.
#pragma once

#include <string>

class QWidget;

namespace orvane {

inline constexpr const char* kChooseMovieTitle = "Select VMD file...";
inline constexpr const char* kChooseMovieFilter = "Sierra VMD video (*.vmd)";

// Asks the user for an existing movie file; the path, or empty when the user
// cancels.
std::string ChooseMovieFile(QWidget* owner);

} // namespace orvane
