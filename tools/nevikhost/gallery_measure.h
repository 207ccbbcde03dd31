// gallery_measure.h: the dry sources and the measured figures of the preview gallery
// (`nevikhost render --all-factory`, gallery.cpp). Plain arithmetic on AudioData; nothing here
// runs a plug-in or touches a file, so the tests check every figure on signals of known answer.
//
// Index of this file
//   [SECTION] Dry sources     the drum phrase and the pink noise, synthesised here, deterministic
//   [SECTION] Decay           octave bands, energy decay curves, T60 per band (from the skip on)
//   [SECTION] Other figures   level, DC gain, late-tail ring, echo density time
//
// The measures themselves are nevik::measures (tools/measures/response_measures.h), the ones the
// factory collection tests hold; this file picks what the gallery shows of them, from a
// response whose input impulse is at frame 0 and whose dry path may be heard.

#pragma once

#include "audio_file.h"
#include "response_measures.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nevikhost {

//-----------------------------------------------------------------------------
// [SECTION] Dry sources
//-----------------------------------------------------------------------------

// Two bars of kick, snare and closed hats at 120 BPM (four seconds) and a short silence after,
// stereo (the hats slightly right), peaking near -3 dBFS. The same samples on every run.
AudioData MakeDrumPhrase(double sampleRate);

// Stereo pink noise (nevik::measures::PinkNoise, seeds 7 and 11: the collection tests' level
// input), scaled so that each channel's RMS is exactly `rmsDbfs` (dB relative to full scale, a
// full-scale sine reading -3 dB).
AudioData MakePinkNoise(double sampleRate, double seconds, double rmsDbfs);

//-----------------------------------------------------------------------------
// [SECTION] Decay
//-----------------------------------------------------------------------------

using nevik::measures::BandDecay;
using nevik::measures::DecayAnalysis;
using nevik::measures::kOctaveBands;
using nevik::measures::kOctaveCentresHz;

// nevik::measures::AnalyseDecay from `skipSeconds` on, so that the dry impulse of a program does
// not count as its decay. `edcPoints` is about the number of EDC values kept per curve.
DecayAnalysis AnalyseDecay(const AudioData& response, double skipSeconds, std::size_t edcPoints);

// The mid-band decay (nevik::measures::MidBandDecay) from `skipSeconds` on: the figure a
// description's "T60 a to b s" states and the collection test holds it to; not measured when
// there is none or its decay is no straight line (a few echoes: a T60 would say nothing of them),
// truncated (a lower bound) when the render ended before it, as for the octave bands.
BandDecay MidBandFigure(const AudioData& response, double skipSeconds);
// Its T60, 0 when not measured.
double MidBandT60(const AudioData& response, double skipSeconds);

//-----------------------------------------------------------------------------
// [SECTION] Other figures
//-----------------------------------------------------------------------------

// RMS over the frames [from, end) of all channels together, in dBFS (a full-scale square wave is
// 0 dB); -200 for silence.
double RmsDbfs(const AudioData& audio, std::size_t fromFrame);

// The sum of every sample of one channel of an impulse response: the gain a constant input
// would see, were the response complete and the program linear.
double SampleSum(const std::vector<float>& channel);

// The late tail's ring (nevik::measures::LateTailRingDb, in dB) from kLateTailFromSeconds after
// the impulse on, as the collection test takes it; false when nothing is left there to measure:
// a tail 90 dB or more below the whole response (a dry path and rounding dust), or one that
// never spends a sample between -10 and -50 dB of its decay (a single echo).
constexpr double kLateTailFromSeconds = 0.05;  // past the early reflections
bool LateTailRingDb(const AudioData& response, double& ringDb);

// The echo density time (nevik::measures::EchoDensityTime) of the later channel, in seconds after
// the impulse at frame 0, measured from `skipSeconds` on up to kEchoDensityHorizonSeconds, as the
// collection test takes it; false when a channel is not dense by then.
constexpr double kEchoDensityHorizonSeconds = 0.5;
bool EchoDensityTime(const AudioData& response, double skipSeconds, double& seconds);

}  // namespace nevikhost
