// page_info.cpp: page 4, the information page: what is running. Three sub-pages chosen by the
// buttons at the top ("Plugin", "Host", "System", kept in infoSelection); it edits nothing.
//
// Index of this file
//   [SECTION] Texts
//   [SECTION] Rows of the Host and System sub-pages
//   [SECTION] The page
//
//   Plugin   the product title, the version and the build's pointer width, centred
//   Host     what the host said of itself at start-up, its sample rate and tempo
//   System   the engine's measures from its published load window (FdnEngine::ReadLoadMeter,
//            ReadFlags; read without a lock, a torn value spoils one frame) and the OpenGL
//            implementation that draws the editor

#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "editor/info_values.h"
#include "neviklib/editor-window.h"
#include "neviklib/gl-api.h"
#include "neviklib/gl-context.h"
#include "neviklib/ui-palette.h"

namespace nevik {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Texts
//-----------------------------------------------------------------------------

constexpr const char kProductTitle[] = "NevikVerb FDN Processor 0.7.7";
constexpr const char kVersionLine[] = "version 0.7.7 (beta)";
// The width of the build's pointers. Older builds always said "32 bit"; a 64-bit build says
// "64 bit", as anything else would tell the user the wrong thing.
constexpr const char* kPointerWidthLine = sizeof(void*) == 8 ? "64 bit" : "32 bit";

constexpr const char* kSubPageNames[3] = {"Plugin", "Host", "System"};
constexpr float kSubPageButtonX[3] = {4.5f, 7.5f, 10.5f};

constexpr std::size_t kHostFieldBytes = 64;  // the host's product and vendor fields

constexpr PageColours kInfoBackdrop{GammaEncode({0.026f, 0.026f, 0.011f, 1.0f}),
                                    GammaEncode({0.002f, 0.002f, 0.002f, 1.0f})};

// A 64-byte field of the host's that may fill all its bytes without a terminator.
void CopyHostField(char* out, std::size_t capacity, const char* field) {
    if (field == nullptr) field = "";
    std::snprintf(out, capacity, "%.*s", static_cast<int>(strnlen(field, kHostFieldBytes)), field);
}

// One of the OpenGL strings: from the window's context when the editor has a window with one,
// else from whatever context is current (tests draw into their own); empty without either.
void CopyGlString(char* out, std::size_t capacity, const EditorWindow* window, int which) {
    if (window && window->context) {
        std::snprintf(out, capacity, "%s", window->context->Info(which).c_str());
        return;
    }
    const GLenum names[3] = {GL_RENDERER, GL_VENDOR, GL_VERSION};
    const GLubyte* text = glGetString(names[which]);
    std::snprintf(out, capacity, "%s", text ? reinterpret_cast<const char*>(text) : "");
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Rows of the Host and System sub-pages
//-----------------------------------------------------------------------------

int InfoRows(const PluginEditor& e, std::int32_t selection, InfoRow rows[kInfoRowsMax]) {
    int count = 0;
    auto add = [&](const char* caption, float rowY) -> InfoRow& {
        InfoRow& row = rows[count++];
        row.caption = caption;
        row.y = rowY;
        row.value[0] = '\0';
        return row;
    };
    constexpr std::size_t n = sizeof(InfoRow::value);

    if (selection == kInfoHost) {
        CopyHostField(add("Product", 8.0f).value, n, e.binding.hostProduct);
        FormatVersion(add("Version", 7.0f).value, n, e.binding.hostVendorVersion ? *e.binding.hostVendorVersion : 0);
        CopyHostField(add("Vendor", 6.0f).value, n, e.binding.hostVendor);
        FormatVersion(add("VST Version", 5.0f).value, n, e.binding.hostVstVersion ? *e.binding.hostVstVersion : 0);
        std::snprintf(add("Sample Rate", 3.5f).value, n, "%1.0f Hz",
                      static_cast<double>(e.binding.sampleRate ? *e.binding.sampleRate : 0.0f));
        std::snprintf(add("Tempo", 2.5f).value, n, "%1.1f BPM",
                      static_cast<double>(e.binding.tempo ? *e.binding.tempo : 0.0f));
    } else if (selection == kInfoSystem) {
        // Without an engine (a detached editor) there is no window yet: every measure reads 0.
        const LoadMeterReading reading = e.binding.engine ? e.binding.engine->ReadLoadMeter() : LoadMeterReading{};
        const EngineFlags engineFlags = e.binding.engine ? e.binding.engine->ReadFlags() : EngineFlags{0};
        // The saturator's emphasis as the engine takes it from the program: the unused pattern of
        // both bits runs as "N".
        std::uint32_t emphasis = e.workingRecord.flags & kFlagEmphasisMask;
        if (emphasis == kFlagEmphasisMask) emphasis = 0x100;
        const EngineMeasures m = ComputeEngineMeasures(reading, OperationsPerSample(engineFlags, emphasis));
        // The peak divides by the load: with no window or an idle engine that is 0/0 or x/0, shown
        // as 0 like the other measures rather than as "nan" or "inf".
        const double peak = std::isfinite(m.peakGflops) ? m.peakGflops : 0.0;
        std::snprintf(add("Core Load", 8.0f).value, n, "%1.2f %%", m.coreLoad * 100.0);
        std::snprintf(add("Peak Performance", 7.0f).value, n, "%1.2f Gflop/s", peak);
        std::snprintf(add("Average Performance", 6.0f).value, n, "%1.1f Mflop/s", m.averageMflops);
        std::snprintf(add("Measured Sample Rate", 5.0f).value, n, "%1.0f Hz", m.measuredRateHz);
        CopyGlString(add("OpenGL Renderer", 3.5f).value, n, e.window, kGlRenderer);
        CopyGlString(add("OpenGL Vendor", 2.5f).value, n, e.window, kGlVendor);
        CopyGlString(add("OpenGL Version", 1.5f).value, n, e.window, kGlVersion);
    }
    return count;
}

//-----------------------------------------------------------------------------
// [SECTION] The page
//-----------------------------------------------------------------------------

void DrawInfoPage(PluginEditor& e) {
    const float u = e.unit;
    const float w = e.width;
    e.PageBackdrop(kInfoBackdrop);

    const float origin[2] = {0.0f, 0.0f};
    e.PushGroup(PluginEditor::kGroupPageFirst, origin);
    e.SetFont(&e.fonts[kFontBold]);
    for (int i = 0; i < 3; ++i) {
        const int id = i + 1;
        e.Button(id, UiRect{kSubPageButtonX[i] * u, 11.0f * u, 1.5f * u, 0.5f * u}, kSubPageNames[i], 12.0f,
                 e.info.selection == id ? 1 : 0, kAlignCentre);
    }
    e.SetFont(e.defaultFont);
    e.SectionRule(UiRect{13.0f * u, 10.5f * u, 10.0f * u, 0.0f});
    if (const int chosen = e.PopGroup()) e.info.selection = chosen;

    e.PushGroup(PluginEditor::kGroupPageSecond, origin);
    if (e.info.selection == kInfoPlugin) {
        e.SetFont(&e.fonts[kFontBoldItalic]);
        e.Label(0, UiRect{w * 0.5f, 7.5f * u, w * 0.5f, 0.5f * u}, kProductTitle, 16.0f, kAlignCentre);
        e.SetFont(&e.fonts[kFontItalic]);
        e.Label(0, UiRect{w * 0.5f, 6.5f * u, w * 0.5f, 0.5f * u}, kVersionLine, 14.0f, kAlignCentre);
        e.Label(0, UiRect{w * 0.5f, 4.5f * u, w * 0.5f, 0.5f * u}, kPointerWidthLine, 14.0f, kAlignCentre);
        e.SetFont(e.defaultFont);
    } else {
        InfoRow rows[kInfoRowsMax];
        const int count = InfoRows(e, e.info.selection, rows);
        for (int i = 0; i < count; ++i) {
            const float rowY = (rows[i].y + 0.5f) * u;
            e.Label(0, UiRect{5.5f * u, rowY, 2.5f * u, 0.5f * u}, rows[i].caption, 10.0f, kAlignRight);
            e.Label(0, UiRect{18.0f * u, rowY, 9.0f * u, 0.5f * u}, rows[i].value, 10.0f, kAlignLeft);
        }
    }
    e.PopGroup();
}

}  // namespace nevik
