// plugin_identity.h: PluginIdentity, the constant facts the host is told about NevikVerb.

#pragma once

#include <cstdint>

namespace nevik {

struct PluginIdentity {
    char productString[65];     // effGetProductString
    char vendorString[65];      // effGetVendorString
    char effectName[33];        // effGetEffectName
    char versionText[32];       // shown on the information page
    std::int32_t category;      // effGetPlugCategory: kPlugCategRoomFx
    std::int32_t uniqueId;      // AEffect::uniqueID, also the program file's plug-in identifier
    std::int32_t vendorVersion; // AEffect::version and effGetVendorVersion
};

inline constexpr PluginIdentity kPluginIdentity = {
    "NevikVerb FDN Processor 0.7.7",
    "NevikCode",
    "NevikVerb 0.7.7",
    "version 0.7.7 (beta)",
    6,
    0x3C9B5001,
    770,
};

constexpr std::int32_t kEffectIdentify = 0x4E764566;  // 'NvEf', the answer to effIdentify
constexpr std::int32_t kVstVersion = 2400;            // the answer to effGetVstVersion

}  // namespace nevik
