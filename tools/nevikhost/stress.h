// stress.h: a plug-in driven the way a busy host drives it, for minutes.
//
//   RunStress   an audio thread calls processReplacing at real-time pace while a dispatcher
//               thread asks for the chunk, loads it back and changes the program every 200 µs
//
// Every output sample is marked before each block (a NaN bit pattern no plug-in computes); a block
// that leaves a mark is counted as unwritten. A chunk request answered with nothing (size 0 or a
// null pointer) is counted as empty. Both must stay 0.

#pragma once

#include "vst_host.h"

#include <cstdint>

namespace nevikhost {

struct StressOptions {
    double seconds = 180.0;              // how long the audio runs
    double requestIntervalUs = 200.0;    // between two dispatcher requests
    int loadThreads = 0;                 // extra threads that only spin, to load the machine
};

struct StressStats {
    std::uint64_t blocks = 0;            // processReplacing calls
    std::uint64_t unwrittenBlocks = 0;   // blocks that left at least one output sample unwritten
    std::uint64_t lateBlocks = 0;        // blocks that started after their deadline had passed
    double longestBlockMs = 0.0;         // the longest processReplacing call
    std::uint64_t chunkRequests = 0;     // effGetChunk
    std::uint64_t emptyChunks = 0;       // answered with no data
    std::uint64_t chunkLoads = 0;        // effSetChunk with the last chunk received
    std::uint64_t programChanges = 0;    // effSetProgram
};

// [main-thread] `instance` is opened, with sample rate and block size set; it is resumed and
// started here, and stopped and suspended at the end.
void RunStress(VstInstance& instance, const StressOptions& options, StressStats& stats);

}  // namespace nevikhost
