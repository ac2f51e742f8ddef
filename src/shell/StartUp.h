// From the command line to the end of the program.
#pragma once

#include <QIcon>

#include <ostream>
#include <string>

namespace orvane {

// The program's own icon, 32 x 32 in 256 colours, shown by every window.
QIcon ProgramIcon();

// The whole program: builds the audio tables, reads the first argument ("/?"
// shows the About box and ends), shows the main window and runs it. Returns
// the exit code: 0, or 1 after an error that ended the program.
int OrvaneMain(int argc, char** argv);

// `--help` and `--version`: what they print to `out`, and true when
// `firstArgument` is one of them (the program then ends with 0 and opens no
// window). Anything else, "/?" included, is left to RunStartUp.
bool RunInfoSwitch(const std::string& firstArgument, std::ostream& out);

// The part after the application object exists: "/?" shows the About box with
// no owner; anything else is the movie to open (empty: none) in the main window.
int RunStartUp(const std::string& firstArgument);

// Creates and shows the main window and runs it until the program ends.
int RunMainWindow();

} // namespace orvane
