// From the command line to the end of the program.
#pragma once

#include <QIcon>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvane {

class Player;
class MessageBoxes;

// The program's own icon, 32 x 32 in 256 colours, shown by every window.
QIcon ProgramIcon();

// The whole program: reads the command line (help, version and bad options
// are answered before any window exists), shows the main window and runs it.
// Returns the exit code: 0; 1 after an error that ended the program; 2 for a
// command line it does not take.
int OrvaneMain(int argc, char** argv);

// What the command line asks for. Options may come anywhere before "--";
// everything after it is a movie name, so a movie called "-x.vmd" opens.
struct CommandLine {
    enum class Action { Play, About, Help, Version, Refuse };
    Action action = Action::Play;
    std::string movie;   // Play: the movie to open (empty: none)
    std::string refusal; // Refuse: why, in one line ("unknown option --bogus")
};
CommandLine ReadCommandLine(const std::vector<std::string>& arguments); // without argv[0]

// Help, version and refusals: prints the answer (help and version to `out`,
// a refusal to `err`) and returns the exit code. Nothing for a command line
// that needs the window (a movie, none, or "/?").
std::optional<int> AnswerWithoutWindow(const CommandLine& line, std::ostream& out,
                                       std::ostream& err);

// The part after the application object exists: "/?" shows the About box with
// no owner; anything else is the movie to open (empty: none) in the main window.
int RunStartUp(Player& player, MessageBoxes& boxes, const std::string& firstArgument);

// Creates and shows the main window, which opens `movieFileName` (empty:
// none) and shows its boxes through `boxes` (Qt's own are owned by the
// window), and runs it until the program ends.
int RunMainWindow(Player& player, MessageBoxes& boxes, const std::string& movieFileName);

} // namespace orvane
