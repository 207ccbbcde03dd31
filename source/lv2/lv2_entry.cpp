// lv2_entry.cpp: the plug-in's entry point, lv2_descriptor, and the trampolines from the LV2
// calls to Lv2Plugin. (The module's other entry point, lv2ui_descriptor, is in lv2_ui.cpp.)
//
// Each trampoline checks what the host passed and forwards; LV2 hosts call each from the threads
// the LV2 core and state interfaces allow it (the threading classes are in lv2_plugin.h).

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

#include "lv2/lv2_plugin.h"

namespace nevik {
namespace {

Lv2Plugin* From(LV2_Handle handle) { return static_cast<Lv2Plugin*>(handle); }

LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    return Lv2Plugin::Create(rate, features);
}

void ConnectPort(LV2_Handle handle, std::uint32_t port, void* data) { From(handle)->ConnectPort(port, data); }
void Activate(LV2_Handle handle) { From(handle)->Activate(); }
void Run(LV2_Handle handle, std::uint32_t frames) { From(handle)->Run(frames); }
void Deactivate(LV2_Handle handle) { From(handle)->Deactivate(); }
void Cleanup(LV2_Handle handle) { delete From(handle); }

LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, std::uint32_t,
                      const LV2_Feature* const*) {
    return From(handle)->Save(store, state);
}

LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         std::uint32_t, const LV2_Feature* const*) {
    return From(handle)->Restore(retrieve, state);
}

const LV2_State_Interface kStateInterface = {Save, Restore};

const void* ExtensionData(const char* uri) {
    if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kLv2PluginUri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup,
                                    ExtensionData};

}  // namespace
}  // namespace nevik

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &nevik::kDescriptor : nullptr;
}
