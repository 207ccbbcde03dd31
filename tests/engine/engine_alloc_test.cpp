// Process allocates no memory: counted with the test allocators of base/allocation_count.h (every
// operator new and, where the build allows, every malloc family call).

#include <gtest/gtest.h>

#include "support/base/allocation_count.h"
#include "support/engine/network_harness.h"

namespace nevik::networktest {
namespace {

// Builds a program that switches on multitap, inner feedback, cross mixing, tap outputs, filters,
// inverter, drive, both LFOs and the envelope ratios, so the count covers as many processing paths
// as one record can reach.
ProgramRecord BusyProgram() {
    ProgramRecord record = TestProgram();
    record.flags = kFlagMultitap | kFlagInnerFeedback | kFlagCrossMixing | kFlagTapOutputs | 0x200;
    record.halfLife = 8.0f;
    record.alpha = 30.0f;
    record.lowcut = 40.0f;
    record.highcut = 5000.0f;
    record.inverterFreq = 700.0f;
    record.drive = 3.0f;
    record.midStretch = 3.0f;
    record.lfo[0].period = 0.2f;
    record.lfo[0].delayDepth = 2.0f;
    record.lfo[0].shape = kShapeSampleHold;
    record.lfo[1].period = 0.5f;
    record.lfo[1].outputDepth = 40.0f;
    record.lfo[1].shape = kShapeNoise;
    record.decayRatio = 3.0f;
    record.outputRatio = 0.5f;
    return record;
}

TEST(Allocation, ProcessAllocatesNothing) {
    NetworkHarness harness(BusyProgram(), SampleLoopForm::kSse2, 44100.0f);
    const Stereo in = Noise(8192, 0.7f);
    Stereo out(in.size());
    const float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {out.left.data(), out.right.data()};

    // Counting starts only once the harness, buffers and pointer arrays exist, so only allocations
    // made by the request stores, Resume and Process are counted.
    test::StartCountingAllocations();
    for (int call = 0; call < 64; ++call) {
        // Calls 5, 21, 37 and 53 raise a full update, and calls 9, 25, 41 and 57 mark parameters
        // dirty, so requests are served inside the counted region.
        if (call % 16 == 5) RequestFullUpdate(harness.engine->requests);  // update, layout, reset
        if (call % 16 == 9) StoreRequest(harness.engine->requests.parametersDirty, 1);
        if (call == 40) harness.engine->Resume(true);
        // Frame counts run from 128 up to 128 + 63 * 7 = 569, all within the 8192-frame buffers,
        // so each call processes a different length.
        harness.engine->Process(inputs, outputs, 128 + static_cast<std::uint32_t>(call) * 7);
    }
    EXPECT_EQ(test::StopCountingAllocations(), 0);
}

}  // namespace
}  // namespace nevik::networktest
