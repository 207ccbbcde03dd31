// platform-services-posix.cpp: platform-services.h on Linux.
//
// The editor has no window system layer on Linux yet, so nothing can be shown or asked: Confirm
// answers false (nothing is confirmed, nothing gets overwritten), ChooseFile reports that no file
// was chosen, and the clipboard has no text.

#include "neviklib/platform-services.h"

namespace nevik {

bool Confirm(const char*, const char*, ...) { return false; }

bool ChooseFile(FileDialogRequest& request) {
    request.resultPath[0] = '\0';
    request.dialogWindow.store(nullptr);
    request.finished.store(true);
    return false;
}

void CloseFileDialog(FileDialogRequest&) {}

struct ClipboardText {};

ClipboardText* ReadClipboardText(bool) { return nullptr; }
const void* ClipboardData(const ClipboardText*) { return nullptr; }
std::size_t ClipboardSize(const ClipboardText*) { return 0; }
void ReleaseClipboardText(ClipboardText*) {}
int OpenClipboardHandles() { return 0; }

}  // namespace nevik
