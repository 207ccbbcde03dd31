// info_values.h: the numbers of the information page, without the drawing.
//
// Index
//   [SECTION] Versions
//   [SECTION] Engine measures
//
// The "Host" sub-page shows the host's vendor version and VST version through FormatVersion; the
// "System" sub-page shows the engine's published load window (FdnEngine::ReadLoadMeter) and an
// estimate of its arithmetic, turned into rates by ComputeEngineMeasures.
//
// Thread safety: [any-thread] (pure functions).

#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fdn_engine.h"

namespace nevik {

// ============================================================================================
// [SECTION] Versions
// ============================================================================================

// Writes an integer version as hosts report it: a version below 100 counts in whole versions
// (2 is 2.0), anything else in thousandths with two digit minor parts: 2400 is "2.4", 1234
// "1.2.34", 12345 "12.3.45". Cut to `capacity` - 1 characters and NUL-terminated.
void FormatVersion(char* text, std::size_t capacity, std::int32_t version);

// ============================================================================================
// [SECTION] Engine measures
// ============================================================================================

// Operations per sample of the engine's loop as its flags switch its stages on: 120 for a bare
// network, 768 for the full feature set. `emphasisType` is the engine's (0, 0x100 or 0x200).
int OperationsPerSample(EngineFlags flags, std::uint32_t emphasisType);

// The four measures of the "System" rows.
struct EngineMeasures {
    double coreLoad;              // busy fraction of the window, 0..1 (shown x 100, "%1.2f %%")
    double measuredRateHz;        // samples per second of the window ("%1.0f Hz")
    double averageMflops;         // operations per second, millions ("%1.1f Mflop/s")
    double peakGflops;            // while busy, billions ("%1.2f Gflop/s"); not finite when idle
};

// From a published load window. Before the engine has published one (`windowTicks` 0, or no
// counter frequency) every measure is 0 but the peak, which divides by the load of 0 and is
// shown as whatever printf makes of that (the page shows it as it comes).
EngineMeasures ComputeEngineMeasures(const LoadMeterReading& reading, int operationsPerSample);

}  // namespace nevik
