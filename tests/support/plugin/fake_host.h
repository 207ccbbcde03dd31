// fake_host.h: a scriptable audioMaster callback for the host adapter's tests.
//
// The callback has no context pointer, so one FakeHost is current at a time (FakeHost::Scope).
// It answers the identification questions from its fields, hands out `timeInfo` for
// audioMasterGetTime and records every call.

#pragma once

#include "plugin/vst_abi.h"

#include <mutex>
#include <string>
#include <vector>

namespace nevik::test {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
    std::string text;  // the string passed in ptr for audioMasterCanDo
};

struct FakeHost {
    VstIntPtr vstVersion = 2400;
    std::string vendor = "Fake Vendor";
    std::string product = "Fake Host";
    VstIntPtr vendorVersion = 1000;
    VstIntPtr sizeWindowAnswer = 1;
    VstIntPtr sampleRate = 48000;
    VstIntPtr blockSize = 512;
    VstIntPtr otherAnswer = 0;          // answer to every opcode not listed above
    VstTimeInfo* timeInfo = nullptr;    // audioMasterGetTime

    // Thread-safe views of the call log.
    std::vector<HostCall> Calls() const;
    int CountOf(VstInt32 opcode) const;
    void ClearCalls();

    // Makes a host current for the lifetime of the scope.
    struct Scope {
        explicit Scope(FakeHost& host);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    VstIntPtr Answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

private:
    mutable std::mutex mutex;
    std::vector<HostCall> calls;
};

// The callback to hand to the plug-in; forwards to the current FakeHost (0 when there is none).
VstIntPtr VST_CALL FakeHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt);

}  // namespace nevik::test
