// The encoder's tests decode with the player's own decoder, which needs its
// delta table built first, as the player does at start-up.
#include "audio/SampleDecoder.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    orvane::InitAudioTables();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
