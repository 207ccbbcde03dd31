// lv2_ui.cpp: Lv2Ui, the editor as an LV2 X11 UI (see lv2_ui.h), and lv2ui_descriptor.
//
// Index of this file
//   [SECTION] Features
//   [SECTION] Lv2Ui
//   [SECTION] Entry point

#include "lv2/lv2_ui.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <new>

#include "lv2/lv2_plugin.h"
#include "lv2/lv2_ports.h"
#include "neviklib/x11-window.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Features
//-----------------------------------------------------------------------------

namespace {

// Walks the null-terminated feature list and returns the data of the first feature whose URI
// matches; a null list or a missing feature gives null.
const void* FeatureData(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Lv2Ui
//-----------------------------------------------------------------------------

Lv2Ui* Lv2Ui::Create(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                     const LV2_Feature* const* features) {
    // instance-access hands over the Lv2Plugin the host made in this same module, so the UI reads
    // and loads the core directly rather than through ports.
    auto* plugin = static_cast<Lv2Plugin*>(const_cast<void*>(FeatureData(features, LV2_INSTANCE_ACCESS_URI)));
    void* parent = const_cast<void*>(FeatureData(features, LV2_UI__parent));
    if (!plugin || !parent || !widget) return nullptr;  // a host that cannot embed or share the instance

    auto* ui = new (std::nothrow) Lv2Ui();
    if (!ui) return nullptr;
    ui->plugin = plugin;
    ui->write = write;
    ui->controller = controller;
    ui->resize = static_cast<const LV2UI_Resize*>(FeatureData(features, LV2_UI__resize));

    // When the editor or its window cannot be made, `window` stays null and the check below makes
    // Create fail.
    PluginEditor* editor = plugin->core.CreateEditor();
    if (editor) {
        ui->window = new (std::nothrow) EditorWindow(ui, static_cast<float>(static_cast<int>(editor->width)),
                                                     static_cast<float>(static_cast<int>(editor->height)));
        if (ui->window) {
            editor->SetParent(ui->window);
            editor->window = ui->window;  // the settings page resizes through it
        } else {
            delete editor;
        }
    }
    // Set before Open on purpose: if Open fails, the destructor withdraws it again, and
    // DropParamListener clears it only while it still points at this UI.
    plugin->SetParamListener(ui);
    // Deleting here runs the destructor, which also closes and frees a window that was made but
    // could not open.
    if (!ui->window || !ui->window->Open(parent)) {
        delete ui;
        return nullptr;
    }
    {
        // A state restore or a library load while the editor is open refreshes it.
        SpinGuard guard(plugin->core.programs.programLock, kUnboundedAttempts);
        plugin->core.programs.editorRefresh = ui;
    }
    // The X11 id of the editor's child window is the widget; it goes through uintptr_t because
    // LV2UI_Widget is a pointer type.
    const ::Window child = static_cast<X11Window*>(ui->window->window)->window;
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(child));
    // Reports the editor's size to the host; without ui:resize this does nothing.
    ui->RequestEditorSize(static_cast<std::int32_t>(ui->window->width), static_cast<std::int32_t>(ui->window->height));
    // Brings the host's control ports in step with the current program; the plug-in takes these
    // matching writes as no change.
    ui->WriteAllPorts();
    return ui;
}

Lv2Ui::~Lv2Ui() {
    plugin->DropParamListener(this);
    {
        SpinGuard guard(plugin->core.programs.programLock, kUnboundedAttempts);
        // Cleared only if it still names this UI, so a UI opened after this one keeps its refresh
        // link.
        if (plugin->core.programs.editorRefresh == this) plugin->core.programs.editorRefresh = nullptr;
    }
    if (window) {
        window->Close();
        delete window;
    }
}

int Lv2Ui::Idle() {
    const bool loaded = plugin->DeliverLoads();
    window->Idle();
    // TakeProgramLoaded comes first in the test, so its flag is consumed even when a queued load
    // was just delivered; either one rewrites every port.
    if (plugin->core.TakeProgramLoaded() || loaded) WriteAllPorts();
    return 0;
}

void Lv2Ui::RequestEditorSize(std::int32_t width, std::int32_t height) {
    if (resize) resize->ui_resize(resize->handle, width, height);
}

void Lv2Ui::AutomateParam(std::int32_t index, float normalized) {
    // Out-of-range indices, or a host that gave no write function, write nothing.
    if (index < 0 || index >= kHostParamCount || !write) return;
    const float value = Lv2PortFromNormalized(index, normalized);
    // Format 0 sends a plain float; control port k is kLv2PortFirstControl + k, so host parameter
    // 0 goes to port 4.
    write(controller, kLv2PortFirstControl + static_cast<std::uint32_t>(index), sizeof value, 0, &value);
}

void Lv2Ui::RequestRefresh() {
    // Only posts a refresh to the window, since the program bank may call this from any thread.
    if (window) window->PostRefresh();
}

void Lv2Ui::WriteAllPorts() {
    // ReadParameter gives the host value 0..1, which AutomateParam turns into the port's own unit
    // before writing.
    for (std::int32_t i = 0; i < kHostParamCount; ++i) AutomateParam(i, plugin->core.ReadParameter(i));
}

//-----------------------------------------------------------------------------
// [SECTION] Entry point
//-----------------------------------------------------------------------------

namespace {

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    return Lv2Ui::Create(write, controller, widget, features);
}

void Cleanup(LV2UI_Handle handle) { delete static_cast<Lv2Ui*>(handle); }

// The editor reads the instance itself: the host's port notifications tell it nothing new.
void PortEvent(LV2UI_Handle, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}

int IdleCall(LV2UI_Handle handle) { return static_cast<Lv2Ui*>(handle)->Idle(); }

const LV2UI_Idle_Interface kIdleInterface = {IdleCall};

const void* ExtensionData(const char* uri) {
    // Only the idle interface is offered; through it the host drives Idle.
    if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
    return nullptr;
}

const LV2UI_Descriptor kUiDescriptor = {kLv2UiUri, Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace
}  // namespace nevik

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
    // The module exports one UI, at index 0.
    return index == 0 ? &nevik::kUiDescriptor : nullptr;
}
