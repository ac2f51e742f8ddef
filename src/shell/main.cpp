#include "StartUp.h"
#include "images/MovieSources.h"

#include <cstdlib>

int main(int argc, char** argv) {
    // SDL asks a PulseAudio or PipeWire server for a latency of one short
    // period, which a busy desktop cannot keep fed: late samples are dropped
    // and the sound crackles. A server-side buffer of 100 ms plays cleanly. A
    // latency the user has chosen is kept. Set before any thread starts.
    setenv("PULSE_LATENCY_MSEC", "100", 0);
    // "GAME.CUE:/MOVIES/INTRO.VMD" opens the movie inside the image.
    orvane::images::InstallImageReader();
    return orvane::OrvaneMain(argc, argv);
}
