// vst_abi.h: the VST 2.4 binary interface, as this project declares it.
//
// Written from the publicly documented layout of the VST 2.4 host/plug-in boundary: records,
// opcode numbers, flag bits, the callback signature and the calling convention. Only what the
// plug-in and our own host (tools/nevikhost) use is declared. Every record that crosses the
// boundary has its size and field offsets pinned below for both 32-bit and 64-bit targets.
//
// Index of this file
//   [SECTION] Calling convention and basic types
//   [SECTION] AEffect
//   [SECTION] Plug-in opcodes (dispatcher) and flags
//   [SECTION] Host opcodes (audioMaster callback)
//   [SECTION] Events, time information, parameter properties, editor rectangle
//   [SECTION] Layout checks

#pragma once

#include <cstddef>
#include <cstdint>

//-----------------------------------------------------------------------------
// [SECTION] Calling convention and basic types
//-----------------------------------------------------------------------------

#if defined(_WIN32) && !defined(_WIN64)
#define VST_CALL __cdecl
#else
#define VST_CALL
#endif

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

// Declared ahead so that the callback types below can take the effect as their first argument
// before the record is defined.
struct AEffect;

using AudioMasterCallback = VstIntPtr(VST_CALL*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                  VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr(VST_CALL*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                    VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void(VST_CALL*)(AEffect* effect, float** inputs, float** outputs,
                                           VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void(VST_CALL*)(AEffect* effect, double** inputs, double** outputs,
                                                 VstInt32 sampleFrames);
using AEffectSetParameterProc = void(VST_CALL*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float(VST_CALL*)(AEffect* effect, VstInt32 index);

// The entry point's signature: VSTPluginMain(hostCallback) and its alias main(hostCallback).
using VstPluginMainProc = AEffect*(VST_CALL*)(AudioMasterCallback hostCallback);

//-----------------------------------------------------------------------------
// [SECTION] AEffect
//-----------------------------------------------------------------------------

constexpr VstInt32 kEffectMagic = 0x56737450;  // 'VstP'

//                                              offset 32-bit / 64-bit
struct AEffect {
    VstInt32 magic;                              //   0 /   0  kEffectMagic
    // On 64-bit the 4-byte magic is followed by 4 bytes of padding, because the dispatcher pointer
    // must sit on an 8-byte boundary.
    AEffectDispatcherProc dispatcher;            //   4 /   8
    AEffectProcessProc process;                  //   8 /  16  accumulating process (deprecated, null)
    AEffectSetParameterProc setParameter;        //  12 /  24
    AEffectGetParameterProc getParameter;        //  16 /  32
    // The four pointers end at 8 + 4 × 8 = 40 on 64-bit and at 4 + 4 × 4 = 20 on 32-bit, which is
    // where the counts start.
    VstInt32 numPrograms;                        //  20 /  40
    VstInt32 numParams;                          //  24 /  44
    VstInt32 numInputs;                          //  28 /  48
    VstInt32 numOutputs;                         //  32 /  52
    VstInt32 flags;                              //  36 /  56  effFlags*
    // flags ends at 60 on 64-bit, so this pointer-sized field is padded up to 64; on 32-bit,
    // offset 40 needs no padding.
    VstIntPtr resvd1;                            //  40 /  64  reserved for the host
    VstIntPtr resvd2;                            //  44 /  72  reserved for the host
    VstInt32 initialDelay;                       //  48 /  80  latency in samples
    VstInt32 realQualities;                      //  52 /  84  unused
    VstInt32 offQualities;                       //  56 /  88  unused
    float ioRatio;                               //  60 /  92  unused
    void* object;                                //  64 /  96  left 0 by NevikVerb
    void* user;                                  //  68 / 104  left 0 by NevikVerb
    VstInt32 uniqueID;                           //  72 / 112
    VstInt32 version;                            //  76 / 116
    // version ends at 116 + 4 = 120 on 64-bit, already aligned for this pointer; replacing means
    // the output buffers are overwritten, not added to.
    AEffectProcessProc processReplacing;         //  80 / 120
    // Used for double-precision blocks, which a host selects with effSetProcessPrecision once
    // effFlagsCanDoubleReplacing is set.
    AEffectProcessDoubleProc processDoubleReplacing;  //  84 / 128
    // These bytes fix the total size: 88 + 56 = 144 on 32-bit and 136 + 56 = 192 on 64-bit, as the
    // layout checks require.
    char future[56];                             //  88 / 136
};

//-----------------------------------------------------------------------------
// [SECTION] Plug-in opcodes (dispatcher) and flags
//-----------------------------------------------------------------------------

enum AEffectOpcode : VstInt32 {
    // The numbers are the wire values the dispatcher receives as its opcode, not positions, so
    // each entry keeps its explicit value and the gaps between them must stay.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    // The new rate arrives in the dispatcher's float opt argument, not in value.
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    // ptr receives a pointer to the plug-in's data and the return value is its size in bytes;
    // index 1 asks for the current program only, 0 for the whole bank.
    effGetChunk = 23,
    // ptr holds the data and value its size in bytes; index again tells a program from a bank.
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    // ptr is a capability string; the answer is 1 for yes, -1 for no and 0 for don't know.
    effCanDo = 51,
    effGetTailSize = 52,
    // index selects the parameter and ptr points to a VstParameterProperties record to fill.
    effGetParameterProperties = 56,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effGetCurrentMidiProgram = 63,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
};

enum AEffectFlags : VstInt32 {
    // The bits are ORed into AEffect::flags: an editor, replacing processing and program chunks
    // give 1 + 16 + 32 = 49.
    effFlagsHasEditor = 1 << 0,
    effFlagsCanMono = 1 << 3,  // deprecated in 2.4, still set by NevikVerb
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    // Its 6 is the category PluginIdentity reports for effGetPlugCategory.
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
};

enum VstProcessPrecision : VstInt32 {
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1,
};

// Maximum lengths (without the terminating NUL) that hosts allocate for the string opcodes.
constexpr int kVstMaxProgNameLen = 24;
// Parameter labels and display texts get 8 characters plus the NUL, so 9 bytes.
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxEffectNameLen = 32;
// A host buffer holds the limit plus the NUL, which is why PluginIdentity's vendor and product
// strings are 64 + 1 = 65 bytes and its effect name is 32 + 1 = 33.
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;

//-----------------------------------------------------------------------------
// [SECTION] Host opcodes (audioMaster callback)
//-----------------------------------------------------------------------------

enum AudioMasterOpcode : VstInt32 {
    // index names the parameter and opt carries its new 0..1 value; HostParamSink::AutomateParam
    // maps onto this opcode.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    // value is a mask of the wanted VstTimeInfoFlags; the answer is a VstTimeInfo pointer returned
    // as a VstIntPtr, or 0.
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    // BeginEdit and EndEdit bracket a drag's automates, with index naming the parameter, as
    // HostParamSink's three methods do.
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

//-----------------------------------------------------------------------------
// [SECTION] Events, time information, parameter properties, editor rectangle
//-----------------------------------------------------------------------------

enum VstEventType : VstInt32 {
    // A host list may carry other types, so an event's type must be checked before its payload is
    // read.
    kVstMidiType = 1,
    kVstSysExType = 6,
};

//                                 offset
struct VstEvent {
    VstInt32 type;                 //  0  VstEventType
    // For the 32-byte generic event this is 32 - 8 = 24, leaving out the type and byteSize fields.
    VstInt32 byteSize;             //  4  size of the event minus 8 (the generic event reports 24)
    // 0 is the block's first frame; the largest meaningful value is the block's sampleFrames minus
    // 1.
    VstInt32 deltaFrames;          //  8  sample position within the current block
    VstInt32 flags;                // 12
    char data[16];                 // 16  type-specific payload
};

// A host-allocated list; the array really holds numEvents pointers.
struct VstEvents {
    VstInt32 numEvents;
    // On 64-bit this pointer-sized field is padded to offset 8, which puts events at 16; on
    // 32-bit, events sit at 8.
    VstIntPtr reserved;
    // Indexing must stay below numEvents; the declared 2 says nothing about the real count.
    VstEvent* events[2];
};

enum VstTimeInfoFlags : VstInt32 {
    // The Valid bits say which VstTimeInfo fields the host filled; the same bits in
    // audioMasterGetTime's value ask for them, so tempo and time signature together are 1024 |
    // 8192 = 9216.
    kVstTransportChanged = 1 << 0,
    kVstTransportPlaying = 1 << 1,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

//                                 offset
struct VstTimeInfo {
    double samplePos;              //  0
    double sampleRate;             //  8
    double nanoSeconds;            // 16
    double ppqPos;                 // 24
    double tempo;                  // 32  beats per minute, valid with kVstTempoValid
    double barStartPos;            // 40
    double cycleStartPos;          // 48
    double cycleEndPos;            // 56
    // The eight doubles take 8 × 8 = 64 bytes, so the integers start at 64.
    VstInt32 timeSigNumerator;     // 64
    VstInt32 timeSigDenominator;   // 68
    VstInt32 smpteOffset;          // 72
    VstInt32 smpteFrameRate;       // 76
    VstInt32 samplesToNextClock;   // 80
    // The record ends at 88, already a multiple of 8, so it has no tail padding.
    VstInt32 flags;                // 84  VstTimeInfoFlags
};

enum VstParameterFlags : VstInt32 {
    // These bits tell the host which VstParameterProperties fields to read; a switch is bit 0 (1),
    // while display index and category together need 16 | 32 = 48.
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

//                                      offset
struct VstParameterProperties {
    float stepFloat;                    //   0
    float smallStepFloat;               //   4
    float largeStepFloat;               //   8
    char label[64];                     //  12
    VstInt32 flags;                     //  76  VstParameterFlags
    VstInt32 minInteger;                //  80
    VstInt32 maxInteger;                //  84
    VstInt32 stepInteger;               //  88
    VstInt32 largeStepInteger;          //  92
    // The five integers fill offsets 76 to 96, so this 8-byte label ends at 104.
    char shortLabel[8];                 //  96
    std::int16_t displayIndex;          // 104
    std::int16_t category;              // 106
    std::int16_t numParametersInCategory;  // 108
    std::int16_t reserved;              // 110
    // The four 16-bit fields take 104 to 112; this label ends at 136, and future's 16 bytes bring
    // the total to 152.
    char categoryLabel[24];             // 112
    char future[16];                    // 136
};

//                                 offset
struct ERect {
    // Width is right - left and height is bottom - top, so 0, 0, 300, 500 gives a rectangle 500
    // wide and 300 high.
    std::int16_t top;              // 0
    std::int16_t left;             // 2
    std::int16_t bottom;           // 4
    std::int16_t right;            // 6
};

//-----------------------------------------------------------------------------
// [SECTION] Layout checks
//-----------------------------------------------------------------------------

static_assert(sizeof(VstEvent) == 32 && offsetof(VstEvent, deltaFrames) == 8 && offsetof(VstEvent, data) == 16);
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, flags) == 76 && offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104 && offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstTimeInfo) == 88 && offsetof(VstTimeInfo, tempo) == 32 && offsetof(VstTimeInfo, flags) == 84);

#if INTPTR_MAX == INT32_MAX
// This branch is taken when pointers are 4 bytes, so AEffect ends at 88 + 56 = 144.
static_assert(sizeof(AEffect) == 144, "32-bit AEffect must be 144 bytes");
static_assert(offsetof(AEffect, dispatcher) == 4 && offsetof(AEffect, numPrograms) == 20);
static_assert(offsetof(AEffect, flags) == 36 && offsetof(AEffect, initialDelay) == 48);
static_assert(offsetof(AEffect, object) == 64 && offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, processReplacing) == 80 && offsetof(AEffect, future) == 88);
static_assert(offsetof(VstEvents, events) == 8);
#else
// Any other pointer size takes this branch, which assumes 8-byte pointers: 136 + 56 = 192.
static_assert(sizeof(AEffect) == 192, "64-bit AEffect must be 192 bytes");
static_assert(offsetof(AEffect, dispatcher) == 8 && offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56 && offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, object) == 96 && offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120 && offsetof(AEffect, future) == 136);
static_assert(offsetof(VstEvents, events) == 16);
#endif
