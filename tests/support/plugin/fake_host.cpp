// fake_host.cpp: FakeHost.

#include "support/plugin/fake_host.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace nevik::test {

namespace {
// The host that FakeHostCallback forwards to, set and cleared by Scope; it is atomic so the
// callback can read it on any thread.
std::atomic<FakeHost*> current{nullptr};

void WriteString(void* ptr, const std::string& text) {
    // Copies the text with its terminating zero, so the caller's buffer needs size() + 1 bytes; a
    // null ptr writes nothing.
    if (ptr) std::memcpy(ptr, text.c_str(), text.size() + 1);
}
}  // namespace

FakeHost::Scope::Scope(FakeHost& host) { current = &host; }
// Leaves no host current, even if another scope had set one before this one.
FakeHost::Scope::~Scope() { current = nullptr; }

std::vector<HostCall> FakeHost::Calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
}

int FakeHost::CountOf(VstInt32 opcode) const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const HostCall& c) { return c.opcode == opcode; }));
}

void FakeHost::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
}

VstIntPtr FakeHost::Answer(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Every call is logged under the lock before it is answered; the text is kept only for
        // audioMasterCanDo with a non-null ptr, and is empty otherwise.
        calls.push_back(
            {opcode, index, value, ptr, opt, opcode == audioMasterCanDo && ptr ? static_cast<const char*>(ptr) : ""});
    }
    switch (opcode) {
    case audioMasterVersion: return vstVersion;
    case audioMasterCurrentId: return 0;
    case audioMasterGetVendorVersion: return vendorVersion;
    case audioMasterGetVendorString: WriteString(ptr, vendor); return 1;
    case audioMasterGetProductString: WriteString(ptr, product); return 1;
    case audioMasterCanDo:
        // Only the string "sizeWindow" gets sizeWindowAnswer; any other capability, or a null ptr,
        // gets 0.
        return ptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 ? sizeWindowAnswer : 0;
    case audioMasterGetSampleRate: return sampleRate;
    case audioMasterGetBlockSize: return blockSize;
    // The pointer is returned as an integer, so a null timeInfo answers 0.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(timeInfo);
    default: return otherAnswer;
    }
}

VstIntPtr VST_CALL FakeHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt) {
    FakeHost* host = current.load();
    // With no current host the call returns 0 and is not logged.
    return host ? host->Answer(effect, opcode, index, value, ptr, opt) : 0;
}

}  // namespace nevik::test
