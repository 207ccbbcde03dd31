// entry.cpp: VSTPluginMain and the steps it takes.

#include "plugin/entry.h"

#include "base/os_services.h"
#include "plugin/fdn_plugin.h"

namespace nevik {

void ShowProcessorRefusal() { ShowNotice(kProcessorRefusalText); }

AEffect* EnterPlugin(AudioMasterCallback hostCallback, const CpuFeatures& features, void (*refuse)()) {
    // The null-callback check comes before the processor check, so a host passing null never sees
    // the refusal box.
    if (!hostCallback) return nullptr;
    if (!(features.features & kCpuSse)) {
        // A null `refuse` makes the refusal silent; the host still gets null.
        if (refuse) refuse();
        return nullptr;
    }
    return CreateInstance<FdnPlugin>(hostCallback);
}

}  // namespace nevik

extern "C" NEVIK_EXPORT AEffect* VST_CALL VSTPluginMain(AudioMasterCallback hostCallback) {
    // Zero-initialised, so any feature bit ReadCpuFeatures leaves unset reads as absent.
    nevik::CpuFeatures features{};
    nevik::ReadCpuFeatures(features);
    return nevik::EnterPlugin(hostCallback, features, nevik::ShowProcessorRefusal);
}
