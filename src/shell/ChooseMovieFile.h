// The open-file dialog for movies.
#pragma once

#include <string>

class QWidget;

namespace orvane {

inline constexpr const char* kChooseMovieTitle = "Select VMD file...";
inline constexpr const char* kChooseMovieFilter = "Sierra VMD video (*.vmd)";

// Asks the user for an existing movie file, starting in the folder of
// `current` (the movie open now; empty: the working folder); the path, or
// empty when the user cancels.
std::string ChooseMovieFile(QWidget* owner, const std::string& current = {});

} // namespace orvane
