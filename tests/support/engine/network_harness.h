// network_harness.h: fixtures for the tests of the engine's frame, delay network and matrices.
//
//   TestProgram()        a sensible default program: no feedback, every stage transparent, wet
//                        only (wet 100 % and output gain 2 give a wet gain of 1), line k fed by
//                        and feeding channel k % 2
//   NetworkHarness       an FdnEngine bound to test-owned sample rate, tempo, lock, current
//                        record and bank, as the plug-in binds it; Render drives Process
//   Stereo               a pair of sample vectors

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/spin_semaphore.h"
#include "engine/fdn_engine.h"
#include "program/program_record.h"
#include "program/program_state.h"

namespace nevik::networktest {

inline ProgramRecord TestProgram() {
    ProgramRecord record;
    std::memset(&record, 0, sizeof(record));
    record.magic = kProgramMagic;
    record.version = kProgramVersion;
    std::strcpy(record.name, "Test");
    record.dryLevel = 0.0f;
    record.wetLevel = 100.0f;
    record.timeBase = 0.001f;
    for (int k = 0; k < kNumLines; ++k) {
        record.delayLength[k] = 1.0f;
        record.tap1Position[k] = 0.25f;
        record.tap2Position[k] = 0.5f;
        record.tap3Position[k] = 0.75f;
        record.lineHalfLife[k] = 1.0f;
        record.inputVector[k][k % 2] = 1.0f;
        record.outputVector[k][k % 2] = 1.0f;
    }
    record.halfLife = 0.0f;
    record.matrixU[0] = 1.0f;
    record.matrixV[1] = 1.0f;
    record.lowcut = 2.0f;             // off
    record.highcut = 50001.0f;        // off
    record.inverterFreq = 50001.0f;   // off
    record.midCenter = 100.0f;
    record.midQ = 1.0f;
    record.midStretch = 1.0f;
    for (auto& lfo : record.lfo) lfo.period = 1.0f;
    record.attack = 0.002f;
    record.release = 0.05f;
    record.decayRatio = 1.0f;
    record.outputRatio = 1.0f;
    record.inputGain = 1.0f;
    record.outputGain = 2.0f;
    return record;
}

struct Stereo {
    std::vector<float> left, right;

    explicit Stereo(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t size() const { return left.size(); }
};

inline Stereo Impulse(std::size_t frames, std::size_t at = 0, float amplitude = 1.0f) {
    Stereo s(frames);
    if (at < s.size()) {
        s.left[at] = amplitude;
        s.right[at] = amplitude;
    }
    return s;
}

inline Stereo Silence(std::size_t frames) { return Stereo(frames); }

// Deterministic noise in [-amplitude, amplitude].
inline Stereo Noise(std::size_t frames, float amplitude, std::uint32_t seed = 12345) {
    Stereo s(frames);
    std::uint32_t x = seed;
    auto next = [&x, amplitude] {
        x = x * 1664525u + 1013904223u;
        return (static_cast<float>(x >> 8) * (1.0f / 8388608.0f) - 1.0f) * amplitude;
    };
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = next();
        s.right[i] = next();
    }
    return s;
}

// An FdnEngine opened and bound as the instance binds it, to a program state whose four slots and
// current record hold `program`; the current program is slot 0.
class NetworkHarness {
public:
    explicit NetworkHarness(const ProgramRecord& program, SampleLoopForm form = SampleLoopForm::kSse2,
                            float rateHz = 48000.0f)
        : sampleRate(rateHz),
          current(FilledBank(programs, program).currentRecord),
          bankRecords(programs.bank->Records()) {
        engine = std::make_unique<FdnEngine>(programs, EngineBinding{&sampleRate, &tempo, form});
        opened = engine->Open();
    }
    ~NetworkHarness() { engine->Close(); }
    NetworkHarness(const NetworkHarness&) = delete;
    NetworkHarness& operator=(const NetworkHarness&) = delete;

    // A new current program with the requests a program change sets.
    void Load(const ProgramRecord& program) {
        current = program;
        RequestFullUpdate(engine->requests);
        engine->requests.programIndex = currentProgram;
    }

    // Runs `input` through Process in slices of `slice` samples.
    Stereo Render(const Stereo& input, std::uint32_t slice = 128) {
        Stereo output(input.size());
        for (std::size_t at = 0; at < input.size(); at += slice) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(slice, input.size() - at));
            const float* inputs[2] = {input.left.data() + at, input.right.data() + at};
            float* outputs[2] = {output.left.data() + at, output.right.data() + at};
            engine->Process(inputs, outputs, n);
        }
        return output;
    }

    // Silence long enough for the smoothed gains to reach their targets after a reset.
    void Settle(std::size_t frames = 8192) { Render(Silence(frames)); }

    float sampleRate;
    float tempo = 120.0f;
    ProgramState programs;
    std::int32_t& currentProgram = programs.currentProgram;
    ProgramRecord& current;      // the current program's record
    ProgramRecord* bankRecords;  // the four slots
    std::unique_ptr<FdnEngine> engine;
    bool opened = false;

private:
    static ProgramBank& FilledBank(ProgramState& state, const ProgramRecord& program) {
        state.CreateBank();
        for (std::int32_t slot = 0; slot < kProgramSlots; ++slot) state.bank->Records()[slot] = program;
        state.bank->currentRecord = program;
        return *state.bank;
    }
};

inline double Energy(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i) sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return sum;
}

inline double EnergyDb(const Stereo& s, std::size_t from, std::size_t to) {
    return 10.0 * std::log10(Energy(s.left, from, to) + Energy(s.right, from, to) + 1e-300);
}

}  // namespace nevik::networktest
