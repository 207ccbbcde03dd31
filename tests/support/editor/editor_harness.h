// editor_harness.h: the gtest fixture over EditorRig (editor_stand_in.h): a PluginEditor bound to
// a stand-in instance, under a real EditorWindow root, driven frame by frame with synthetic events
// as the platform delivers them.
//
//   EditorHarness     the editor is made in SetUp (a fixture may write settings first and call
//                     MakeEditor itself) and dropped in TearDown; everything else is EditorRig's:
//                       Frame()               one frame, as the window's timer draws it
//                       MoveTo / Press / Release / Click(x, y) / Drag   view pixels, y up
//                       Type(text)            characters to the text field that has the keyboard
//                       Unit(x, y)            the view pixel of a point given in units of the
//                                             page area (y from the top of the header strip)
//                       instance, settingsFolder, editor, root, gl
//
// The settings store reads and writes a private XDG config folder made for the test.

#pragma once

#include <gtest/gtest.h>

#include "support/editor/editor_stand_in.h"

namespace nevik::test {

// The stand-in instance is never the last one, so no editor stops the library worker that the first
// editor started; it is stopped once every test has run, before the process's static objects (the
// trees it fills, the root it reads) are destroyed under it.
class SharedLibraryTearDown final : public ::testing::Environment {
public:
    void TearDown() override { TearDownSharedLibrary(); }
};
inline ::testing::Environment* const kSharedLibraryTearDown =
    ::testing::AddGlobalTestEnvironment(new SharedLibraryTearDown);

class EditorHarness : public ::testing::Test, protected EditorRig {
protected:
    // The editor is made in SetUp, so that a test's fixture can write settings first (MakeEditor).
    void SetUp() override { MakeEditor(); }
    void TearDown() override { DropEditor(); }
};

}  // namespace nevik::test
