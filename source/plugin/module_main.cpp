// module_main.cpp: the exported alias `main` of VSTPluginMain (compiled into the module only).
//
// C++ does not let a function be called main unless it is the program's own, so the alias is
// defined as NevikVerbMain and given its exported name by the linker: on Windows by NevikVerb.def
// ("main = NevikVerbMain"), elsewhere by an assembler label.

#include "plugin/entry.h"

#if defined(_WIN32)
extern "C" AEffect* VST_CALL NevikVerbMain(AudioMasterCallback hostCallback);
#else
extern "C" NEVIK_EXPORT AEffect* NevikVerbMain(AudioMasterCallback hostCallback) __asm__("main");
#endif

extern "C" AEffect* VST_CALL NevikVerbMain(AudioMasterCallback hostCallback) { return VSTPluginMain(hostCallback); }
