// lv2_ui.h: Lv2Ui, the editor as an LV2 X11 UI, embedded in the host's window.
//
// The UI is the VST build's editor (PluginEditor in an EditorWindow: an Xlib child window with
// GLX) on the same instance. It lives in the plug-in's own module (ui:binary is the plug-in's
// binary) and reaches the instance through instance-access, which hands it the Lv2Plugin the host
// made; it asks for ui:parent (the host's X11 window) and uses ui:resize when the host offers it.
// It offers ui:idleInterface: every idle call of the host's is the editor's effEditIdle (events,
// at most one frame per 33 ms), and delivers the programs the library page loaded.
//
// Keeping the control ports in step. LV2 hosts own a plug-in's control inputs, so whatever the
// editor changes in a host parameter reaches the host as port writes through the UI's write
// function: every edit the editor tells (HostParamSink: begin, automate, end) becomes a write of
// that port, and after a program load (a library load, a state restore) every control port is
// written with the program's value. The plug-in takes such a write, which equals the value it
// has, as no change (lv2_plugin.h, "Control ports").
//
// Threads: [ui-thread] for everything (the host's UI thread, which is also the editor window's).

#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>

#include "program/host_params.h"
#include "neviklib/editor-window.h"
#include "program/program_bank.h"

namespace nevik {

class Lv2Plugin;

class Lv2Ui final : public EditorWindowOwner, public HostParamSink, public EditorRefresh {
public:
    // Null when a feature it needs is missing (instance-access, ui:parent), or when the editor's
    // window cannot be opened (no display). `widget` gets the child window's X11 id.
    static Lv2Ui* Create(LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features);
    ~Lv2Ui();
    Lv2Ui(const Lv2Ui&) = delete;
    Lv2Ui& operator=(const Lv2Ui&) = delete;

    // ui:idleInterface: the editor's idle, then the queued library loads. 0: keep the UI.
    int Idle();

    // EditorWindowOwner
    void RequestEditorSize(std::int32_t width, std::int32_t height) override;
    HostKeyPolicy KeyPolicy() const override { return HostKeyPolicy::kRepostToHost; }
    // HostParamSink: the editor's edits as port writes.
    void BeginParamEdit(std::int32_t) override {}
    void AutomateParam(std::int32_t index, float normalized) override;
    void EndParamEdit(std::int32_t) override {}
    // EditorRefresh: the program bank's refresh after a chunk load ([any-thread]).
    void RequestRefresh() override;

private:
    Lv2Ui() = default;
    void WriteAllPorts();

    Lv2Plugin* plugin = nullptr;
    EditorWindow* window = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Resize* resize = nullptr;
};

}  // namespace nevik
