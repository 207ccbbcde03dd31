// gallery_measure.h: the dry sources and the measured figures of the preview gallery
// (`nevikhost render --all-factory`, gallery.cpp). Plain arithmetic on AudioData; nothing here
// runs a plug-in or touches a file, so the tests check every figure on signals of known answer.
//
// Index of this file
//   [SECTION] Dry sources     the drum phrase and the pink noise, synthesised here, deterministic
//   [SECTION] Decay           octave bands, energy decay curves, T60 per band
//   [SECTION] Other figures   level, DC gain, late-tail ring, echo density time
//
// Glossary
//   EDC         energy decay curve: Schroeder's backward integral of the squared impulse
//               response, in dB relative to its value at the start of the analysis
//   T60         the time the EDC takes to fall by 60 dB, from a straight line fitted between -5
//               and -25 dB (T20 extended to 60 dB); none when that stretch of the curve is no
//               straight line (r squared of the fit below 0.95: a few echoes, a gate) or when it
//               is shorter than eight periods of the band's centre (the octave filter's own ring)
//   truncated   the render ended before the decay did: the -25 dB point lies in the second half
//               of the analysed response; the backward integral then falls too fast near the end,
//               so the T60 found is a lower bound
//   NED         normalised echo density (Abel and Huang): the share of samples of a 20 ms window
//               lying beyond one standard deviation of that window, divided by the share a
//               Gaussian has (0.3173); 1 when the response is as dense as noise

#pragma once

#include "audio_file.h"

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

// Stereo pink noise (-3 dB per octave, independent channels), scaled so that each channel's RMS
// is exactly `rmsDbfs` (dB relative to full scale, a full-scale sine reading -3 dB).
AudioData MakePinkNoise(double sampleRate, double seconds, double rmsDbfs);

//-----------------------------------------------------------------------------
// [SECTION] Decay
//-----------------------------------------------------------------------------

constexpr double kOctaveCentresHz[] = {125, 250, 500, 1000, 2000, 4000, 8000};
constexpr std::size_t kOctaveBands = std::size(kOctaveCentresHz);

struct BandDecay {
    double centreHz = 0;
    bool measured = false;           // false: no band at this rate, silent, or no fit possible
    double t60Seconds = 0;
    bool truncated = false;          // the figure is a lower bound (see the glossary)
    std::vector<float> edcDb;        // the curve, one value per `edcStepSeconds`, >= -200 dB
};

struct DecayAnalysis {
    double edcStepSeconds = 0.0;     // time between two EDC values
    double startSeconds = 0.0;       // where the analysis starts in the response
    bool silentTail = false;         // after the start the response lies 90 dB or more below its
                                     // whole energy (a dry path alone): nothing measured, no curves
    BandDecay broadband;             // the whole band, no filter
    std::vector<BandDecay> bands;    // kOctaveCentresHz, those below 0.45 times the rate
};

// The decay of a stereo impulse response whose input impulse is at frame 0: the analysis starts
// `skipSeconds` later, so that the dry impulse of a program does not count as its decay; the
// channels' energies add. `edcPoints` is about the number of EDC values kept per curve.
DecayAnalysis AnalyseDecay(const AudioData& response, double skipSeconds, std::size_t edcPoints);

//-----------------------------------------------------------------------------
// [SECTION] Other figures
//-----------------------------------------------------------------------------

// RMS over the frames [from, end) of all channels together, in dBFS (a full-scale square wave is
// 0 dB); -200 for silence.
double RmsDbfs(const AudioData& audio, std::size_t fromFrame);

// The sum of every sample of one channel of an impulse response: the gain a constant input
// would see, were the response complete and the program linear.
double SampleSum(const std::vector<float>& channel);

// Late-tail ring in dB: the response from where its broadband EDC (after `skipSeconds`) reaches
// -20 dB, 0.4 s of it (less when the response ends before), as a Welch power spectrum of 2048-point
// Hann windows over both channels; between 100 Hz and 10 kHz, the largest ratio of a bin to the
// median of the bins within a third of an octave around it. The local median keeps the tilt of a
// dark or bright tail out of the figure: about 3 dB for a tail as smooth as noise, tens of dB for
// one that rings at a pitch. False when the tail is shorter than one window or lies 90 dB or more
// below the whole response; bins 120 dB below the strongest are passed over.
bool LateTailRingDb(const AudioData& response, double skipSeconds, double& ringDb);

// The first time (seconds after the impulse at frame 0) at which the NED of the channels' sum,
// from `skipSeconds` on, reaches 1 (windows 60 dB or more below the loudest window left out);
// false when it never does.
bool EchoDensityTime(const AudioData& response, double skipSeconds, double& seconds);

}  // namespace nevikhost
