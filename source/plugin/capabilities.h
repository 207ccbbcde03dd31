// capabilities.h: NevikVerb's answers to the host's effCanDo questions.

#pragma once

#include <cstdint>

namespace nevik {

struct Capability {
    const char* text;
    std::int32_t answer;  // 1 yes, -1 no, 0 don't know
};

inline constexpr Capability kCapabilities[] = {
    {"sendVstEvents", -1},        {"sendVstMidiEvent", -1},   {"sendVstTimeInfo", -1},
    {"receiveVstEvents", -1},     {"receiveVstMidiEvent", -1}, {"receiveVstTimeInfo", -1},
    {"offline", -1},              {"plugAsChannelInsert", 1}, {"plugAsSend", 1},
    {"mixDryWet", 1},             {"noRealTime", -1},         {"multipass", 0},
    {"metapass", 0},              {"1in1out", -1},            {"1in2out", -1},
    {"2in1out", -1},              {"2in2out", 1},             {"2in4out", -1},
    {"4in2out", -1},              {"4in4out", -1},            {"4in8out", -1},
    {"8in4out", -1},              {"8in8out", -1},            {"midiProgramNames", -1},
    {"bypass", -1},               {"conformsToWindowRules", 0}, {"LiveWithoutToolbar", 0},
    {"hasCockosExtensions", 0},
};
static_assert(sizeof(kCapabilities) / sizeof(kCapabilities[0]) == 28);

// [any-thread] The first row whose text equals `text` exactly (case-sensitive); 0 when none does
// or the text is null.
std::int32_t LookUpCapability(const char* text);

}  // namespace nevik
