// editor_on_screen.cpp: the placeholder editor (an EditorWindow with a PlaceholderView) in a
// stand-in host frame for a while, so that tests/neviklib/wine-screen.sh can look at the X screen
// while it is open. Windows only.
//
//   editor_on_screen [SECONDS]    (default 2)
//
// Prints "open: 1" and, at once, where the editor is on the screen ("child-on-screen: X Y W H",
// screen pixels from the top left); then pumps messages for SECONDS and closes ("close: 1").
// Exit 1 when the editor did not open.

#include "neviklib/editor-window.h"
#include "support/neviklib/placeholder-view.h"
#include "support/neviklib/win32-host-frame.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace nevik;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    test::HostFrame frame;
    EditorWindow root(nullptr, PlaceholderView::kWidth, PlaceholderView::kHeight);
    auto* view = new PlaceholderView;  // the root's destructor deletes its tree
    view->SetParent(&root);
    const bool opened = frame.window != nullptr && root.Open(frame.window);
    std::printf("open: %d\n", opened ? 1 : 0);
    if (!opened) return 1;
    auto child = static_cast<HWND>(root.window);
    RECT client{};
    GetClientRect(child, &client);
    POINT corner{0, 0};
    ClientToScreen(child, &corner);
    std::printf("child-on-screen: %ld %ld %ld %ld\n", static_cast<long>(corner.x), static_cast<long>(corner.y),
                static_cast<long>(client.right), static_cast<long>(client.bottom));
    std::fflush(stdout);
    test::Pump(static_cast<DWORD>(seconds * 1000.0));
    root.Close();
    std::printf("close: 1\n");
    return 0;
}
