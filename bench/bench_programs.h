// bench_programs.h: the five program classes whose cost the benchmark measures.
//
//   StaticReverbProgram()    a hall reverb: four lines, feedback, segment filters and the
//                            inverter; no LFO, no envelope, no taps (integer reads).
//   ModulatedReverbProgram() the same hall with both LFOs and the envelope follower driving
//                            delay length, decay, output level and the inverter (interpolated
//                            reads, a control block of about 5 ms).
//   HeavyMultitapProgram()   a multitap echo: three taps per line with inner feedback, cross
//                            mixing, tap outputs, filters before the output and the saturator.
//   ShimmerPitchProgram()    the hall's lines as an octave-up grain shifter in feedback: a
//                            RampDown LFO on every delay, LFO2 fading each line at its jump
//                            (spliced jumps, averaged fast reads; a jump every 20 ms).
//   SaturatingBoxProgram()   a distortion box in Crunch Box's form: four short lines without
//                            feedback, the inverter and the saturator (drive 12, high emphasis)
//                            before the output; nearly all of its cost is the saturator.
//
// The records are built field by field in code so the benchmark depends on no preset file.

#pragma once

#include "program/program_record.h"

namespace nevik::bench {

ProgramRecord StaticReverbProgram();
ProgramRecord ModulatedReverbProgram();
ProgramRecord HeavyMultitapProgram();
ProgramRecord ShimmerPitchProgram();
ProgramRecord SaturatingBoxProgram();

// Seconds after which the program's tail, left alone, would have decayed below the smallest
// normal float: 150 half-lives of its slowest line (the loudest burst is about 2^0).
double TailDecaySeconds(const ProgramRecord& record);

}  // namespace nevik::bench
