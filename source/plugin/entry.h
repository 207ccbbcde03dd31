// entry.h: the plug-in's entry point.
//
//   VSTPluginMain(hostCallback)  exported; returns the new instance's AEffect record, or null
//   main(hostCallback)           exported alias of the same (module_main.cpp; module only)
//
// Entry, in order:
//   1. Read the processor's features (into this call's own record: the process-wide cpuFeatures,
//      filled when the library was loaded, is not rewritten, since hosts may create instances on
//      several threads at once and each construction reads it).
//   2. Null host callback: null.
//   3. No SSE: the refusal message box (Windows), null.
//   4. A 64 KiB block of read/write memory; none: null.
//   5. FdnPlugin constructed at the start of the block, registered (liveInstances), its record returned.
// The entry point asks the host nothing: the instance asks who the host is at its first effOpen.

#pragma once

#include "plugin/cpu_features.h"
#include "plugin/vst_abi.h"

#if defined(_WIN32)
#define NEVIK_EXPORT  // exports are listed in NevikVerb.def
#else
#define NEVIK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" NEVIK_EXPORT AEffect* VST_CALL VSTPluginMain(AudioMasterCallback hostCallback);

namespace nevik {

// The text of the refusal message box, exactly as shown.
inline constexpr char kProcessorRefusalText[] =
    "NevikVerb cannot run on this machine.\nThe processor does not support the SSE instruction set.";

// [main-thread] Shows kProcessorRefusalText (ShowNotice); the module's way of refusing.
void ShowProcessorRefusal();

// [main-thread] Steps 2 to 5 for a given processor; `refuse` tells the user about a missing SSE
// (ShowProcessorRefusal in the module; tests pass their own so that no message box blocks them).
AEffect* EnterPlugin(AudioMasterCallback hostCallback, const CpuFeatures& features, void (*refuse)());

}  // namespace nevik
