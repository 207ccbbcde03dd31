// library_worker.h: LibraryWorker, the process-wide thread that scans and loads programs.
//
// The editor must never wait for the file system, so the scans of the two preset trees, the
// loading of program files into plug-in slots and the file dialogs run on one worker thread per
// process. Other threads post commands into the worker's 4096-byte ring; the worker handles one
// command per check, sleeping 1 ms before its first check and 10 ms before every later one.
//
// Commands (a 32-bit code, then its data, in process memory order):
//
//   code  data                                       action on the worker thread
//   0     -                                          stop: sleep 10 ms and end the thread
//   1     path (256 bytes, NUL-padded), tree         Scan of that virtual path into that tree
//   2     path (256 bytes), sink, slot (int32)       read the program file at that host path and
//                                                    hand its chunk to the sink (PostLoadChunk),
//                                                    then UpdateHostDisplay (program_sink.h)
//   3     file-dialog request                        run the open or save dialog for it (through
//                                                    the platform layer's hooks, see below)
//
// Posting any command first closes a file dialog the worker is showing (`openDialog`), so that
// the command is not stuck behind a modal dialog.
//
// Command 2 stays in the worker's command set as designed, but the editor's library page does not
// use it: the page reads a chosen program file itself, on the window thread, into the frame's
// working copy (page_library.cpp, LoadIntoWorkingRecord), so that the load is an edit with its
// undo snapshot like any other. Only the worker's tests post command 2 today.
//
// Lifecycle: the first editor of the process starts the worker (Start returns non-zero only for
// that one) and posts the two scans; the last instance's editor stops it (Stop: close the dialog,
// post command 0, join). See vfs/shared_vfs.h for the mounts the scans read.
//
// Thread safety: Post* are [any-thread] (the ring serialises writers; a post blocks while the
// ring is full). Stop is [window-thread], not from the worker itself.

#pragma once

#include <atomic>
#include <cstdint>

#include "base/byte_ring.h"
#include "base/spin_semaphore.h"
#include "base/worker_thread.h"
#include "library/preset_library.h"
#include "library/program_sink.h"

namespace nevik {

struct FileDialogRequest;  // defined by the platform layer (file dialogs)

enum LibraryCommand : std::uint32_t {
    kCommandStop = 0,
    kCommandScan = 1,
    kCommandLoadProgram = 2,
    kCommandFileDialog = 3,
};

constexpr std::uint32_t kLibraryRingSize = 4096;
constexpr std::uint32_t kCommandPathSize = 256;  // paths travel NUL-padded in 256 bytes
constexpr unsigned kWorkerFirstCheckMs = 1;
constexpr unsigned kWorkerCheckIntervalMs = 10;
constexpr unsigned kWorkerStopDelayMs = 10;

// The seam to the platform layer's file dialogs (command 3). Until hooks are installed, command 3
// only clears `openDialog`. All four are called with a non-null request.
struct FileDialogHooks {
    bool (*isDone)(FileDialogRequest* request);    // [any-thread] the request is marked done
    void (*markDone)(FileDialogRequest* request);  // [worker-thread]
    void (*choose)(FileDialogRequest* request);    // [worker-thread] ChooseFile: the modal dialog
    void (*close)(FileDialogRequest* request);     // [any-thread] CloseFileDialog: WM_CLOSE to it
};

class LibraryWorker final : public WorkerThread {
public:
    LibraryWorker();
    ~LibraryWorker() override;  // stops and joins a still-running worker first

    std::uint32_t Run() override;  // [worker-thread]

    // ---- Posting [any-thread] --------------------------------------------------------------
    void PostStop();
    // A path longer than 255 characters is refused (false): a cut path names another place.
    bool PostScan(const char* virtualPath, PresetLibrary* tree);
    bool PostLoadProgram(const char* hostPath, ProgramSink* sink, std::int32_t slot);  // false: no sink
    void PostFileDialog(FileDialogRequest* request);  // also sets openDialog = request

    // [window-thread] Closes the dialog, posts command 0 and waits for the thread to end.
    void Stop();

    static void SetFileDialogHooks(const FileDialogHooks* hooks);  // [window-thread], before Start

    // [any-thread] The request whose dialog the worker shows or is about to show, or null. The
    // worker marks a request done before it lets go of it here, so a request that is done and no
    // longer open is the poster's again.
    FileDialogRequest* OpenDialog() const { return openDialog.load(std::memory_order_acquire); }
    // [any-thread] Asks the open dialog, if any, to close, without waiting for it.
    void RequestDialogClose();

private:
    void CloseOpenDialog();
    void Post(const void* command, std::uint32_t size);
    bool HandleCommand();  // [worker-thread] false after the stop command
    void LoadProgram(const char* hostPath, ProgramSink* sink, std::int32_t slot);

    ByteRing ring;
    std::atomic<FileDialogRequest*> openDialog{nullptr};
};

// The process-wide worker.
extern LibraryWorker libraryWorker;

// One file dialog per process: an editor that posts command 3 holds this semaphore (TryAcquire)
// until its request is done, so no editor's dialog closes another's.
extern SpinSemaphore fileDialogSemaphore;

}  // namespace nevik
