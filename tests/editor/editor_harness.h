// editor_harness.h: a PluginEditor bound to a stand-in instance, under a real EditorWindow root,
// driven frame by frame with synthetic events as the platform delivers them.
//
//   EditorInstance    the instance state the editor binds to: programLock, editGeneration, a
//                     program bank with the factory programs, the request bytes, a settings
//                     store, the host's facts, instanceLock and an engine bound to the current
//                     record (PlayCurrentProgram runs it); counts the host display updates
//   EditorHarness     the editor (real fonts and pictures from the module's resources, drawn into
//                     an offscreen OSMesa context), with
//                       Frame()               one frame, as the window's timer draws it
//                       MoveTo / Press / Release / Click(x, y) / Drag   view pixels, y up
//                       Type(text)            characters to the text field that has the keyboard
//                       Unit(x, y)            the view pixel of a point given in units of the
//                                             page area (y from the top of the header strip)
//
// The settings store reads and writes a private XDG config folder made for the test.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/plugin_editor.h"
#include "neviklib/editor-window.h"
#include "neviklib/render_support.h"
#include "neviklib/ui-event.h"

namespace nevik::test {

// The instance state an editor binds to.
class EditorInstance final : public ProgramSink {
public:
    EditorInstance() {
        bank = ProgramBank::Create();
        if (bank) {
            ProgramContext context = Programs();
            bank->LoadFactoryPrograms(context);
        }
        EngineBinding engineBinding;
        engineBinding.sampleRate = &sampleRate;
        engineBinding.tempo = &tempo;
        engineBinding.currentProgram = &currentProgram;
        engineBinding.programLock = &programLock;
        engineBinding.currentRecord = bank ? &bank->currentRecord : nullptr;
        engineBinding.loopForm = SampleLoopForm::kSse2;
        engine = std::make_unique<FdnEngine>(engineBinding);
    }
    ~EditorInstance() {
        engine->Close();
        delete bank;
    }
    EditorInstance(const EditorInstance&) = delete;
    EditorInstance& operator=(const EditorInstance&) = delete;

    ProgramContext Programs() { return ProgramContext{programLock, editGeneration, currentProgram, requests, nullptr}; }

    EditorBinding Binding() {
        EditorBinding b;
        b.programLock = &programLock;
        b.instanceLock = &instanceLock;
        b.editGeneration = &editGeneration;
        b.bank = &bank;
        b.currentProgram = &currentProgram;
        b.requests = &requests;
        b.sink = this;
        b.settings = &settings;
        b.engine = engine.get();
        b.hostProduct = hostProduct;
        b.hostVendor = hostVendor;
        b.hostVendorVersion = &hostVendorVersion;
        b.hostVstVersion = &hostVstVersion;
        b.sampleRate = &sampleRate;
        b.tempo = &tempo;
        b.liveInstances = &liveInstances;
        return b;
    }

    // The engine plays `frames` samples of silence after a full update from the current record, as
    // after a program change: its coefficients, smoothed values and read positions are then the
    // ones the record asks for.
    void PlayCurrentProgram(std::uint32_t frames = 16384) {
        if (!engine->Open()) return;
        RequestFullUpdate(engine->requests);
        engine->requests.programIndex = currentProgram;
        std::vector<float> silence(frames, 0.0f), left(frames), right(frames);
        const float* inputs[2] = {silence.data(), silence.data()};
        float* outputs[2] = {left.data(), right.data()};
        engine->Process(inputs, outputs, frames);
    }

    bool PostLoadChunk(const void*, std::uint32_t, std::int32_t) override { return false; }
    void UpdateHostDisplay() override { ++displayUpdates; }

    SpinSemaphore programLock;
    SpinSemaphore instanceLock;
    std::uint64_t editGeneration = 1;
    ProgramBank* bank = nullptr;
    std::int32_t currentProgram = 0;
    UpdateRequests requests{};
    SettingsStore settings;
    char hostProduct[64] = "Test Host";
    char hostVendor[64] = "Test Vendor";
    std::int32_t hostVendorVersion = 1234;
    std::int32_t hostVstVersion = 2400;
    float sampleRate = 48000.0f;
    float tempo = 120.0f;
    std::int32_t liveInstances = 2;  // not the last instance: the library worker is left alone
    int displayUpdates = 0;
    std::unique_ptr<FdnEngine> engine;  // unopened until PlayCurrentProgram
};

// A private settings folder for the life of the test: $XDG_CONFIG_HOME points into /tmp.
class PrivateSettingsFolder {
public:
    PrivateSettingsFolder() {
        char pattern[] = "/tmp/nevik-editor-settings-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "/tmp";
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old, hadOld = true;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~PrivateSettingsFolder() {
        if (hadOld) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        const std::string command = "rm -rf '" + folder + "'";
        (void)std::system(command.c_str());
    }
    // Writes the editor's settings file with these lines ("key=value" as the store keeps them)
    // through a store of its own.
    void Write(const char* key, const char* value) const {
        SettingsStore store;
        store.Load(kEditorSettingsName);
        store.Set(key, value);
        store.Save(kEditorSettingsName);
    }

private:
    std::string folder, saved;
    bool hadOld = false;
};

class EditorHarness : public ::testing::Test {
protected:
    // The editor is made in SetUp, so that a test's fixture can write settings first (MakeEditor).
    void SetUp() override { MakeEditor(); }
    void TearDown() override { DropEditor(); }

    void MakeEditor() {
        DropEditor();
        editor = new PluginEditor(instance.Binding());
        root = new EditorWindow(nullptr, editor->width, editor->height);
        gl = new OffscreenGl(static_cast<int>(editor->width), static_cast<int>(editor->height));
        editor->SetParent(root);
        editor->window = root;
        root->focused = editor;
        editor->OnGlCreate(1);
    }
    void DropEditor() {
        if (editor) editor->OnGlDestroy(1);
        delete root;  // deletes the editor with the tree
        root = nullptr;
        editor = nullptr;
        delete gl;
        gl = nullptr;
    }

    void Frame() {
        root->keyboardWanted = 0;
        gl->Clear();
        gl->SetViewPixels();
        editor->Draw();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    void Send(std::int32_t type, float x, float y, std::uint8_t code = 0, std::uint16_t character = 0) {
        UiEvent event;
        event.type = type;
        event.x = x - 0.5f;
        event.y = editor->height - y - 0.5f;
        event.code = code;
        event.character = character;
        DispatchEvent(nullptr, &event, root);
    }
    void MoveTo(float x, float y) {
        px = x;
        py = y;
        Send(kEventMouseMove, x, y);
    }
    void Press(std::uint8_t button = kButtonLeft) { Send(kEventButtonDown, px, py, button); }
    void Release(std::uint8_t button = kButtonLeft) { Send(kEventButtonUp, px, py, button); }
    // Press and release in two frames, then one more frame so that the result is settled.
    void Click(float x, float y, std::uint8_t button = kButtonLeft) {
        MoveTo(x, y);
        Frame();
        Press(button);
        Frame();
        Release(button);
        Frame();
    }
    void Click(UiPoint p, std::uint8_t button = kButtonLeft) { Click(p.x, p.y, button); }
    // Press at `from`, move by `dy` pixels in `steps` frames, release, one more frame.
    void Drag(UiPoint from, float dx, float dy, int steps) {
        MoveTo(from.x, from.y);
        Frame();
        Press();
        Frame();
        for (int i = 1; i <= steps; ++i) {
            MoveTo(from.x + dx * static_cast<float>(i) / static_cast<float>(steps),
                   from.y + dy * static_cast<float>(i) / static_cast<float>(steps));
            Frame();
        }
        Release();
        Frame();
    }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            UiEvent event;
            event.type = kEventKey;
            event.character = static_cast<std::uint16_t>(static_cast<unsigned char>(*c));
            DispatchEvent(nullptr, &event, root);
        }
        Frame();
    }
    // A point given in units inside the page area (x from the left, y up from the top of the
    // header strip), in view pixels.
    UiPoint Unit(float ux, float uy) const {
        return UiPoint{ux * editor->unit, editor->metrics.headerHeight + uy * editor->unit};
    }
    // A point of the header strip in units from its bottom-left corner.
    UiPoint HeaderUnit(float ux, float uy) const { return UiPoint{ux * editor->unit, uy * editor->unit}; }

    const ProgramRecord& Current() const { return instance.bank->currentRecord; }

    PrivateSettingsFolder settingsFolder;  // first: the editor reads its settings at construction
    EditorInstance instance;
    EditorWindow* root = nullptr;
    PluginEditor* editor = nullptr;
    OffscreenGl* gl = nullptr;
    float px = 0.0f, py = 0.0f;
};

}  // namespace nevik::test
