#include "StartUp.h"

int main(int argc, char** argv) {
    return orvane::OrvaneMain(argc, argv);
}
