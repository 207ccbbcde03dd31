// impulse_preview.cpp: ImpulsePreview (see impulse_preview.h) and the strip the editor draws
// from it.
//
// Index of this file
//   [SECTION] Pulses and constants
//   [SECTION] Colours
//   [SECTION] Buffers
//   [SECTION] The program's own network
//   [SECTION] Capture
//   [SECTION] Simulation
//   [SECTION] Analysis and the frame schedule
//   [SECTION] The strip (DrawImpulsePreview)

#include "editor/impulse_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/spin_semaphore.h"
#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "engine/delay_network.h"
#include "engine/feedback_matrix.h"
#include "engine/modulation.h"
#include "engine/segment_filters.h"
#include "program/program_record.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Pulses and constants
//-----------------------------------------------------------------------------

namespace {

constexpr int kPulseLength = 8;
// A band-limited pulse and its quadrature partner (orthogonal over the eight samples, of equal
// energy), so that "U" puts equal, uncorrelated energy on the two channels.
constexpr float kSymmetricPulse[kPulseLength] = {-0.09095f, 0.1273f, -0.2122f, 0.6366f,
                                                 0.6366f,   -0.2122f, 0.1273f, -0.09095f};
constexpr float kQuadraturePulse[kPulseLength] = {-0.09095f, -0.1273f, -0.2122f, -0.6366f,
                                                  0.6366f,   0.2122f,  0.1273f,  0.09095f};
constexpr float kImpulseGainScale = 1.0526316f;

constexpr std::uint32_t kWrap = ImpulsePreview::kBufferSamples - 1;  // 16-bit ring index
constexpr std::uint32_t kLongestEndDelay = 65534;
constexpr int kTrailingSamplesSkipped = 4;

constexpr float kTiny = 1e-36f;  // floor of the eigenvalues and divisors of the conversion

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Colours
//-----------------------------------------------------------------------------

// 1. f, g: mean and half distance of the eigenvalues of [[PL, X], [X, PR]]
// 2. q: tangent of the principal direction, measured from the centre
// 3. three cosines 120 degrees apart (scaled by 2/3) of twice that angle: the hue
// 4. each held at -1/3 and shifted up: the red and green weights lose 5 % to a blue floor o
// 5. t: the uncorrelated part (grey); r: what the correlated part adds
void StereoEnergyColour(float powerLeft, float powerRight, float cross, float out[3]) {
    const float f = 0.5f * (powerLeft + powerRight);
    const float g = std::sqrt(std::max(f * f - (powerLeft * powerRight - cross * cross), 0.0f));
    const float lambda1 = std::max(f + g, kTiny);
    const float lambda2 = std::max(f - g, kTiny);
    const float q = ((0.9999f * powerRight - powerLeft) * 0.70710677f + kTiny) / std::max((cross + g) * 1.4142135f, kTiny);

    const float s = 1.0f - q * q;
    const float e = 0.6666667f / (q * q + 1.0f);
    const float w1 = (-0.5f * s - 1.7320508f * q) * e;
    const float w2 = (1.7320508f * q - 0.5f * s) * e;
    const float w3 = s * e;
    constexpr float kThird = 1.0f / 3.0f;
    const float weight1 = w1 < -kThird ? 9.5e-37f : (w1 + kThird) * 0.95f;
    const float weight2 = w2 < -kThird ? 9.5e-37f : (w2 + kThird) * 0.95f;
    const float weight3 = w3 < -kThird ? kTiny : w3 + kThird;
    const float floor = w3 < -kThird ? 5e-38f : 0.05f * weight3;

    const float t = std::sqrt(2.0f * lambda2);
    const float r = std::sqrt(std::max(lambda1 + lambda2, kTiny)) - t;
    out[0] = (weight1 + floor) * r + t;
    out[1] = (weight2 + floor) * r + t;
    out[2] = t + r * weight3;
}

UiColor PreviewLegendColour(int kind) {
    if (kind <= 0 || kind > 4) return UiColor{0.40599853f, 0.40599853f, 0.40599853f, 1.0f};
    // The directions of "C", "R", "S", "L": centre, right, side, left.
    constexpr double kQuarterPi = 0.78539816339744831;
    constexpr double kDirections[4] = {0.0, kQuarterPi, 2.0 * kQuarterPi, -kQuarterPi};
    const double theta = 2.0 * kDirections[kind - 1];
    auto w = [](double x) {
        const double c = 0.6667 * std::cos(x);
        return c < -0.3333 ? 0.0 : 0.3333 + c;
    };
    const double blue = w(theta);
    const double red = 0.95 * w(theta + 2.0944998) + 0.05 * blue;
    const double green = 0.95 * w(theta - 2.0944998) + 0.05 * blue;
    auto encode = [](double x) { return static_cast<float>(std::pow(0.71 * x, 0.4545)); };
    return UiColor{encode(red), encode(green), encode(blue), 0.71f};
}

float PreviewBarChannel(float background, float amount) {
    const float linear = std::pow(std::max(background, 0.0f), 2.2f) + 1.0f - std::exp2(-64.0f * amount);
    return std::pow(std::max(linear, 0.0f), 0.4545f) - background;
}

//-----------------------------------------------------------------------------
// [SECTION] Buffers
//-----------------------------------------------------------------------------

ImpulsePreview::ImpulsePreview() {
    constexpr std::size_t kFloats = std::size_t{6} * kBufferSamples;
    block = new (std::nothrow) float[kFloats]();
    if (block == nullptr) return;
    lines = block;
    outputLeft = block + 4 * kBufferSamples;
    outputRight = block + 5 * kBufferSamples;
    design = new (std::nothrow) FdnEngine(EngineBinding{});
}

ImpulsePreview::~ImpulsePreview() {
    delete design;
    delete[] block;
}

//-----------------------------------------------------------------------------
// [SECTION] The program's own network
//-----------------------------------------------------------------------------

bool EngineServedProgram(const FdnEngine& engine) {
    return engine.ringSize != 0 && LoadRequest(engine.requests.resetPending) == 0;
}

// The steps of the engine's parameter update that the preview reads, in its order, then what
// the reset and the first control block do: the ring laid out with every read at its line's
// length, the smoothed values at their static targets. Before the first design the inverter has
// no frequency in use, and one that is not playing takes its target at once (delayMemoryClear).
void DesignProgramNetwork(FdnEngine& design, const ProgramRecord& program, double sampleRateHz, double tempoBpm,
                          bool freeze, bool bypass) {
    design.delayMemoryClear = 1;
    design.smoothingFromTargets = 1;
    ComputeLineLengths(design, program, sampleRateHz, tempoBpm);
    ComputeMatrices(design, program);
    ComputeSegmentFilters(design, program, sampleRateHz, freeze);
    ComputeVectors(design, program, bypass);
    design.flags.Set(kFiltersBeforeOutput, (program.flags & kFlagFiltersBeforeOutput) != 0);
    design.flags.Set(kModulationActive, false);
    LayOutRing(design, true);
    design.readFrac = LineQuad{};
    UpdateStaticStageTargets(design);
    for (int s = 0; s < kReadPoints; ++s) design.segmentGainNow[s] = design.segmentGainTarget[s];
    design.outputNowL = design.outputTargetL;
    design.outputNowR = design.outputTargetR;
    design.dryGainNow = design.dryGain;
    design.inverterCoefNow = design.inverterTarget;
}

//-----------------------------------------------------------------------------
// [SECTION] Capture
//-----------------------------------------------------------------------------

bool ImpulsePreview::Capture(const PreviewSource& source, double seconds, std::uint32_t samples) {
    if (lines) std::memset(lines, 0, sizeof(float) * 4 * kBufferSamples);
    if (source.engine == nullptr || source.instanceLock == nullptr || source.sampleRate == nullptr) return false;
    float sampleRate = 0.0f;
    double tempo = 0.0;
    {
        SpinGuard guard(*source.instanceLock, kCaptureAttempts);
        if (!guard.Held()) return false;
        sampleRate = *source.sampleRate;
        tempo = source.tempo != nullptr ? static_cast<double>(*source.tempo) : 0.0;
        if (source.program == nullptr || design == nullptr || EngineServedProgram(*source.engine)) {
            CopyEngine(*source.engine, sampleRate, seconds, samples);
            snapshot.fromProgram = false;
            return true;
        }
    }
    // The program's own network is the preview's and the program the editor's working copy: the
    // design runs without the instance lock, which the audio thread may want meanwhile.
    DesignProgramNetwork(*design, *source.program, static_cast<double>(sampleRate), tempo, source.freeze,
                         source.bypass);
    CopyEngine(*design, sampleRate, seconds, samples);
    snapshot.fromProgram = true;
    return true;
}

void ImpulsePreview::CopyEngine(const FdnEngine& engine, float sampleRate, double seconds, std::uint32_t samples) {
    // Engine samples to preview samples.
    const double scale = (sampleRate > 0.0f && seconds > 0.0)
                             ? static_cast<double>(samples) / (seconds * static_cast<double>(sampleRate))
                             : 0.0;
    PreviewSnapshot& s = snapshot;
    std::memcpy(s.feedbackMatrix, engine.feedbackMatrix, sizeof s.feedbackMatrix);
    std::memcpy(s.tapMix, engine.tapMix, sizeof s.tapMix);
    std::memcpy(s.crossMatrix, engine.crossMatrix, sizeof s.crossMatrix);
    const EngineFlags flags = engine.flags;
    bool everyTapInReach = true;
    for (int k = 0; k < kLanes; ++k) {
        s.inputVectorL[k] = engine.inputVectorL.f[k];
        s.inputVectorR[k] = engine.inputVectorR.f[k];
        s.outputL[k] = engine.outputNowL.f[k];
        s.outputR[k] = engine.outputNowR.f[k];
        for (int point = 0; point < kReadPoints; ++point) s.segmentGain[point][k] = engine.segmentGainNow[point].f[k];

        // The present end delay: the read distance, the fractional allpass's delay
        // (1 - c) / (1 + c), less the interpolated read's fraction.
        const double c = static_cast<double>(engine.fracAllpassCoef.f[k]);
        const double allpassDelay = c > -1.0 ? (1.0 - c) / (1.0 + c) : static_cast<double>(kBufferSamples);
        const std::uint32_t distance = (engine.writePos.u[k] - engine.readPos.u[k]) & engine.ringMask.u[k];
        const double delay = std::max(
            (static_cast<double>(distance) + allpassDelay - static_cast<double>(engine.readFrac.f[k])) * scale, 0.0);
        if (!(delay >= 1.0)) {  // also NaN
            s.endDelay[k] = 1;
            s.endFraction[k] = 0.0f;
        } else if (delay >= static_cast<double>(kLongestEndDelay + 1)) {
            s.endDelay[k] = kLongestEndDelay;
            s.endFraction[k] = 0.0f;
        } else {
            s.endDelay[k] = static_cast<std::uint32_t>(delay);
            s.endFraction[k] = static_cast<float>(delay - static_cast<double>(s.endDelay[k]));
        }

        for (int j = 0; j < 3; ++j) {
            const double offset = static_cast<double>(engine.tapOffset[j].u[k]) * scale + 0.5;
            s.tapOffset[j][k] = offset >= static_cast<double>(kMaxTapOffset) ? kMaxTapOffset
                                                                            : static_cast<std::uint32_t>(offset);
            if (s.tapOffset[j][k] == 0) everyTapInReach = false;
            s.tapOutputGain[j][k] = engine.tapOutputGain[j].f[k];
        }
    }
    s.dryGain = engine.dryGain.f[0];
    s.multitap = flags.Has(kMultitap) && everyTapInReach;
    s.filtersBeforeOutput = flags.Has(kFiltersBeforeOutput);
    s.feedbackOn = flags.Has(kFeedbackOn);
    s.freezeActive = flags.Has(kFreezeActive);
    s.samples = samples;
    s.seconds = seconds;

    EndSegmentFilters& end = s.endSegment;
    const float e = engine.lowpassParam[kReadEnd].f[0];
    end.lowpassCoef = (e + 1.0f) != 0.0f ? 2.0f * e / (e + 1.0f) : 0.0f;
    end.highpassCoef = engine.highpass[kReadEnd].coefficient.f[0];
    end.gain = engine.segmentGain[kReadEnd].f[0];
    end.midC1 = engine.mid[kReadEnd].c1.f[0];
    end.midC2 = engine.mid[kReadEnd].c2.f[0];
    end.midC3 = engine.mid[kReadEnd].c3.f[0];
    end.inverterCoef = engine.inverterCoefNow.f[0];
    end.lengthSamples = engine.lengthSamples.f[0] -
                        (flags.Has(kMultitap) ? static_cast<float>(engine.tapOffset[2].u[0]) : 0.0f);
    end.sampleRate = sampleRate;
    end.freezeActive = s.freezeActive;
}

void ImpulsePreview::SetImpulse(float gainA, float gainB, bool quadrature) {
    impulseA = gainA * kImpulseGainScale;
    impulseB = gainB * kImpulseGainScale;
    impulseQuadrature = quadrature;
}

//-----------------------------------------------------------------------------
// [SECTION] Simulation
//-----------------------------------------------------------------------------
// Per sample n at ring index i = n (16-bit wrap), in the engine's order:
//   1 excitation   a, b: the pulses for n < 8
//   2 end reads    y_k = B line_k[i - D - 1] + (1 - B) line_k[i - D]
//   3 tap reads    t_jk = line_k[i - offset_jk]                       (multitap)
//   4/6 gains      segment gains on y and t, before the output when the filters come before it,
//                  after it otherwise                                 (feedback on)
//   5 output       o_k = (y_k + sum_j t_jk tapGain_jk) / 2; left = o . outL + a dry, right alike
//   7 injection    inj_k = inL_k a + inR_k b
//   8 tap mixing   the end and tap signals mixed by tapMix; taps written back through
//                  crossMatrix at i - offset_jk                       (multitap)
//   9 write        line_k[i] = inj_k + sum_m y_m M[m][k]              (feedback on)

namespace {

// Step 8 of one sample: the end and tap signals mixed by tapMix, the end's result back into y, the
// taps' written back through crossMatrix at i - offset_jk.
void MixTaps(const PreviewSnapshot& s, float* const (&line)[kLanes], std::uint32_t i, float (&y)[kLanes],
             const float (&tap)[3][kLanes]) {
    float mixed[kLanes];
    float written[3][kLanes];
    for (int k = 0; k < kLanes; ++k) {
        const float source[kReadPoints] = {y[k], tap[0][k], tap[1][k], tap[2][k]};
        float slot[kReadPoints] = {};
        for (int j = 0; j < kReadPoints; ++j)
            for (int point = 0; point < kReadPoints; ++point) slot[j] += s.tapMix[point][j][k] * source[point];
        mixed[k] = slot[0];
        for (int j = 0; j < 3; ++j) written[j][k] = slot[j + 1];
    }
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < kLanes; ++k) {
            float value = 0.0f;
            for (int m = 0; m < kLanes; ++m) value += written[j][m] * s.crossMatrix[m][k];
            // A tap out of the preview's reach neither reads nor writes.
            if (s.tapOffset[j][k] != ImpulsePreview::kMaxTapOffset)
                line[k][(i - s.tapOffset[j][k]) & kWrap] = value;
        }
    }
    std::copy(mixed, mixed + kLanes, y);
}

}  // namespace

void ImpulsePreview::Simulate(std::uint32_t first, std::uint32_t end) {
    if (lines == nullptr) return;
    const PreviewSnapshot& s = snapshot;
    end = std::min(end, std::min(s.samples, kLongestWindow));
    float* const line[kLanes] = {lines, lines + kBufferSamples, lines + 2 * kBufferSamples,
                                 lines + 3 * kBufferSamples};
    const bool gainsBeforeOutput = s.feedbackOn && s.filtersBeforeOutput;
    const bool gainsAfterOutput = s.feedbackOn && !s.filtersBeforeOutput;

    for (std::uint32_t n = first; n < end; ++n) {
        const std::uint32_t i = n & kWrap;
        // 1.
        float a = 0.0f, b = 0.0f;
        if (n < kPulseLength) {
            a = impulseA * kSymmetricPulse[n];
            b = impulseB * (impulseQuadrature ? kQuadraturePulse[n] : kSymmetricPulse[n]);
        }
        // 2. and 3.
        float y[kLanes];
        float tap[3][kLanes] = {};
        for (int k = 0; k < kLanes; ++k) {
            const std::uint32_t d = s.endDelay[k];
            const float fraction = s.endFraction[k];
            y[k] = fraction * line[k][(i - d - 1) & kWrap] + (1.0f - fraction) * line[k][(i - d) & kWrap];
            if (s.multitap) {
                for (int j = 0; j < 3; ++j) {
                    const std::uint32_t offset = s.tapOffset[j][k];
                    tap[j][k] = offset == kMaxTapOffset ? 0.0f : line[k][(i - offset) & kWrap];
                }
            }
        }
        auto applyGains = [&] {
            for (int k = 0; k < kLanes; ++k) {
                y[k] *= s.segmentGain[kReadEnd][k];
                for (int j = 0; j < 3; ++j) tap[j][k] *= s.segmentGain[kReadTap1 + j][k];
            }
        };
        // 4.
        if (gainsBeforeOutput) applyGains();
        // 5.
        float left = a * s.dryGain;
        float right = b * s.dryGain;
        for (int k = 0; k < kLanes; ++k) {
            float o = y[k];
            for (int j = 0; j < 3; ++j) o += tap[j][k] * s.tapOutputGain[j][k];
            o *= 0.5f;
            left += o * s.outputL[k];
            right += o * s.outputR[k];
        }
        outputLeft[n] = left;
        outputRight[n] = right;
        // 6.
        if (gainsAfterOutput) applyGains();
        // 8.
        if (s.multitap) MixTaps(s, line, i, y, tap);
        // 7. and 9.
        for (int k = 0; k < kLanes; ++k) {
            float value = s.inputVectorL[k] * a + s.inputVectorR[k] * b;
            if (s.feedbackOn)
                for (int m = 0; m < kLanes; ++m) value += y[m] * s.feedbackMatrix[m][k];
            line[k][i] = value;
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Analysis and the frame schedule
//-----------------------------------------------------------------------------

void ImpulsePreview::Analyse(float* powerLeft, float* powerRight, float* cross, int binCount) const {
    if (binCount <= 0) return;
    const std::uint32_t samples = std::min(snapshot.samples, kLongestWindow);
    std::fill(powerLeft, powerLeft + binCount, 0.0f);
    std::fill(powerRight, powerRight + binCount, 0.0f);
    std::fill(cross, cross + binCount, 0.0f);
    if (samples < kTrailingSamplesSkipped + 1 || outputLeft == nullptr) return;
    const std::uint32_t width = samples / static_cast<std::uint32_t>(binCount);
    if (width == 0) return;
    const std::uint32_t used = samples - kTrailingSamplesSkipped;
    const float perSample = 1.0f / static_cast<float>(width);
    for (int bin = 0; bin < binCount; ++bin) {
        const std::uint32_t from = static_cast<std::uint32_t>(bin) * width;
        const std::uint32_t to = std::min(from + width, used);
        float l2 = 0.0f, r2 = 0.0f, lr = 0.0f;
        for (std::uint32_t n = from; n < to; ++n) {
            const float l = outputLeft[n], r = outputRight[n];
            l2 += l * l;
            r2 += r * r;
            lr += l * r;
        }
        powerLeft[bin] = l2 * perSample;
        powerRight[bin] = r2 * perSample;
        cross[bin] = lr * perSample;
    }
}

void ImpulsePreview::RunFrame(const PreviewSource& source, int windowIndex, int impulseKind) {
    switch (phase) {
        case 0: {
            const PreviewWindow& window = kPreviewWindows[windowIndex & 7];
            Capture(source, window.seconds, window.samples);
            const PreviewImpulse& impulse = kPreviewImpulses[impulseKind >= 0 && impulseKind < 5 ? impulseKind : 0];
            SetImpulse(impulse.gainA, impulse.gainB, impulse.quadrature);
            Simulate(0, kSamplesPerFrame);
            phase = 1;
            break;
        }
        case 1:
            Simulate(kSamplesPerFrame, 2 * kSamplesPerFrame);
            phase = 2;
            break;
        default:
            Analyse(energy[0], energy[1], energy[2], kBins);
            for (int bin = 0; bin < kBins; ++bin) {
                float colour[3];
                StereoEnergyColour(energy[0][bin], energy[1][bin], energy[2][bin], colour);
                for (int c = 0; c < 3; ++c) bins[c][bin] = colour[c];
            }
            phase = 0;
            break;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] The strip (DrawImpulsePreview)
//-----------------------------------------------------------------------------
// 256 bars of 2 x displayScale pixels from x = 64 x displayScale, one unit high on the row of
// the preview's selectors (centred at u above the page's bottom edge), added onto the backdrop.

void DrawImpulsePreview(PluginEditor& e) {
    const PreviewSource source{e.binding.engine, e.binding.instanceLock, e.binding.sampleRate, e.binding.tempo,
                               &e.workingRecord, e.freezeToggle != 0, e.bypassToggle != 0};
    e.edit.impulsePreview.RunFrame(source, e.edit.plotSpan, e.edit.plotCurve);
    if (!e.edit.impulsePreview.Ready()) return;
    const float ox = e.m_pActiveGroup ? e.m_pActiveGroup->offsetX : 0.0f;
    const float oy = e.m_pActiveGroup ? e.m_pActiveGroup->offsetY : 0.0f;
    const float s = e.displayScale;
    const float bottom = oy + 0.5f * e.unit;
    const float top = oy + 1.5f * e.unit;
    const float background[3] = {e.pageColour.r, e.pageColour.g, e.pageColour.b};
    const auto& shown = e.edit.impulsePreview.Bins();

    float* points = e.edit.previewStripPoints;
    float* colours = e.edit.previewStripColours;
    for (int i = 0; i < ImpulsePreview::kBins; ++i) {
        const float left = ox + (64.0f + 2.0f * static_cast<float>(i)) * s;
        const float right = left + 2.0f * s;
        const float corners[8] = {left, bottom, right, bottom, right, top, left, top};
        std::copy(corners, corners + 8, points + 8 * i);
        float colour[4];
        for (int c = 0; c < 3; ++c) colour[c] = PreviewBarChannel(background[c], shown[c][i]);
        colour[3] = 1.0f;
        for (int corner = 0; corner < 4; ++corner) std::copy(colour, colour + 4, colours + 16 * i + 4 * corner);
    }
    e.drawList.SetBlend(kBlendAdditive);
    e.drawList.Quads(4 * ImpulsePreview::kBins, points, colours);
    e.drawList.SetBlend(kBlendAlpha);
}

}  // namespace nevik
