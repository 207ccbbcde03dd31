// probe_plugin.cpp: a tiny VST 2.4 effect that reports what its host did, for the host's tests.
//
// What it asks the host at creation, and how it tells the answers back:
//   audioMasterVersion, and only when that is above 1: vendor string, product string, vendor
//   version, canDo "sizeWindow", sample rate, block size, current id.
//   effGetProgramNameIndexed 0: "vendor=<vendor>"   1: "product=<product>"
//                            2: "answers=version V vendor-version W size-window S rate R block B id I"
// Processing: output 0 = 0.5 * input 0; output 1 = 0.5 * input 1 + tempo / 1000 (tempo from
// audioMasterGetTime when kVstTempoValid is set, else 0).
// Parameter read-out (getParameter): 0 the number of processReplacing calls, 1 the frames of the
// last call, 2 the largest call, 3 the total frames; setParameter stores values that are read back.
// Chunk: "probe:<program>:" followed by the bytes last given to effSetChunk (empty at first).
//
// Not a model of a plug-in: no locking, one thread.

#include "plugin/vst_abi.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr VstInt32 kProbeId = 0x4E68507A;  // 'NhPz'
constexpr VstInt32 kProbePrograms = 3;
constexpr VstInt32 kProbeParams = 4;

struct Probe {
    AEffect effect{};
    AudioMasterCallback host = nullptr;
    VstIntPtr hostVersion = 0, vendorVersion = 0, sizeWindow = 0, rate = 0, block = 0, currentId = 0;
    std::string vendor, product;
    VstInt32 program = 0;
    float parameters[kProbeParams] = {};
    std::vector<char> storedChunk;   // bytes from effSetChunk
    std::string chunkOut;            // what effGetChunk hands out
};

Probe* FromEffect(AEffect* effect) {
    return static_cast<Probe*>(effect->object);  // the plug-in's own field of the record
}

void CopyText(void* ptr, const std::string& text) {
    if (ptr)
        std::memcpy(ptr, text.c_str(), text.size() + 1);
}

std::string AskString(Probe& p, VstInt32 opcode) {
    char buffer[256] = {};
    p.host(&p.effect, opcode, 0, 0, buffer, 0.0f);
    buffer[sizeof(buffer) - 1] = '\0';
    return buffer;
}

VstIntPtr VST_CALL Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float) {
    Probe& p = *FromEffect(effect);
    switch (opcode) {
    case effClose:
        delete &p;
        return 0;
    case effSetProgram:
        if (value >= 0 && value < kProbePrograms)
            p.program = static_cast<VstInt32>(value);
        return 0;
    case effGetProgram:
        return p.program;
    case effGetProgramName:
        CopyText(ptr, "probe program " + std::to_string(p.program));
        return 0;
    case effGetProgramNameIndexed: {
        char answers[256];
        std::snprintf(answers, sizeof(answers), "answers=version %lld vendor-version %lld size-window %lld rate %lld block %lld id %lld",
                      static_cast<long long>(p.hostVersion), static_cast<long long>(p.vendorVersion),
                      static_cast<long long>(p.sizeWindow), static_cast<long long>(p.rate),
                      static_cast<long long>(p.block), static_cast<long long>(p.currentId));
        const std::string names[kProbePrograms] = {"vendor=" + p.vendor, "product=" + p.product, answers};
        if (index < 0 || index >= kProbePrograms)
            return 0;
        CopyText(ptr, names[index]);
        return 1;
    }
    case effGetParamName:
        if (index < 0 || index >= kProbeParams)
            return 0;
        CopyText(ptr, "probe" + std::to_string(index));
        return 0;
    case effGetChunk:
        p.chunkOut = "probe:" + std::to_string(p.program) + ":" + std::string(p.storedChunk.begin(), p.storedChunk.end());
        *static_cast<void**>(ptr) = p.chunkOut.data();
        return static_cast<VstIntPtr>(p.chunkOut.size());
    case effSetChunk: {
        // Our own chunk gives back its program and its stored bytes; anything else is stored as is.
        const char* data = static_cast<const char*>(ptr);
        std::string text(data, static_cast<std::size_t>(value));
        if (text.rfind("probe:", 0) == 0 && text.size() >= 8 && text[7] == ':') {
            p.program = text[6] - '0';
            text.erase(0, 8);
        }
        p.storedChunk.assign(text.begin(), text.end());
        return 0;
    }
    case effGetEffectName:
        CopyText(ptr, "nevikhost probe");
        return 1;
    case effGetVendorString:
        CopyText(ptr, "NevikCode tests");
        return 1;
    case effGetProductString:
        CopyText(ptr, "nevikhost probe plug-in");
        return 1;
    case effGetVendorVersion:
        return 3;
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effGetVstVersion:
        return 2400;
    case effCanDo:
        return ptr && std::strcmp(static_cast<const char*>(ptr), "2in2out") == 0 ? 1 : 0;
    default:
        return 0;
    }
}

void VST_CALL ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    Probe& p = *FromEffect(effect);
    double tempo = 0.0;
    const auto* time = reinterpret_cast<const VstTimeInfo*>(p.host(effect, audioMasterGetTime, 0, kVstTempoValid, nullptr, 0.0f));
    if (time && (time->flags & kVstTempoValid))
        tempo = time->tempo;
    for (VstInt32 i = 0; i < frames; ++i) {
        outputs[0][i] = 0.5f * inputs[0][i];
        outputs[1][i] = 0.5f * inputs[1][i] + static_cast<float>(tempo / 1000.0);
    }
    p.parameters[0] += 1.0f;
    p.parameters[1] = static_cast<float>(frames);
    if (static_cast<float>(frames) > p.parameters[2])
        p.parameters[2] = static_cast<float>(frames);
    p.parameters[3] += static_cast<float>(frames);
}

void VST_CALL SetParameter(AEffect* effect, VstInt32 index, float value) {
    if (index >= 0 && index < kProbeParams)
        FromEffect(effect)->parameters[index] = value;
}

float VST_CALL GetParameter(AEffect* effect, VstInt32 index) {
    return index >= 0 && index < kProbeParams ? FromEffect(effect)->parameters[index] : 0.0f;
}

}  // namespace

PROBE_EXPORT AEffect* VST_CALL VSTPluginMain(AudioMasterCallback host) {
    if (!host)
        return nullptr;
    Probe* p = new (std::nothrow) Probe();
    if (!p)
        return nullptr;
    p->host = host;
    AEffect& e = p->effect;
    e.magic = kEffectMagic;
    e.object = p;
    e.dispatcher = Dispatcher;
    e.setParameter = SetParameter;
    e.getParameter = GetParameter;
    e.processReplacing = ProcessReplacing;
    e.numPrograms = kProbePrograms;
    e.numParams = kProbeParams;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    e.uniqueID = kProbeId;
    e.version = 3;
    p->hostVersion = host(&e, audioMasterVersion, 0, 0, nullptr, 0.0f);
    p->currentId = host(&e, audioMasterCurrentId, 0, 0, nullptr, 0.0f);
    if (p->hostVersion > 1) {
        p->vendor = AskString(*p, audioMasterGetVendorString);
        p->product = AskString(*p, audioMasterGetProductString);
        p->vendorVersion = host(&e, audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f);
        p->sizeWindow = host(&e, audioMasterCanDo, 0, 0, const_cast<char*>("sizeWindow"), 0.0f);
        p->rate = host(&e, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
        p->block = host(&e, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f);
    }
    return &e;
}
