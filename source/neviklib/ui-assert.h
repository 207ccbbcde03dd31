// ui-assert.h: the fatal checks of the UI library.
//
// Only two exist in the whole plug-in: "m_pActiveGroup == 0" at the end of a UI frame (every
// PushGroup of the frame must have its PopGroup) and "self->status == UiFontmap::UNINIT" before a
// font map is loaded. Both are programming errors that no input can cause; they stay active in
// release builds. A failure writes the condition, file and line to stderr and aborts.
//
// Thread safety: [any-thread].

#pragma once

namespace nevik {

[[noreturn]] void UiAssertFailed(const char* condition, const char* file, int line);

}  // namespace nevik

#define NEVIK_UI_ASSERT(condition, text) \
    ((condition) ? static_cast<void>(0) : ::nevik::UiAssertFailed(text, __FILE__, __LINE__))
