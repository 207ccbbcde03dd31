// library_worker.cpp: the worker loop and its commands.
//
// [SECTION] Posting
// [SECTION] Worker loop
// [SECTION] Commands

#include "library/library_worker.h"

#include <cstring>

#include "base/os_services.h"
#include "program/program_file.h"
#include "vfs/vfs_file.h"

namespace nevik {

LibraryWorker libraryWorker;
SpinSemaphore fileDialogSemaphore;

namespace {

std::atomic<const FileDialogHooks*> dialogHooks{nullptr};

// Command layouts as they travel through the ring (native process memory).
struct ScanCommand {
    std::uint32_t code;
    char path[kCommandPathSize];
    PresetLibrary* tree;
};
struct LoadCommand {
    std::uint32_t code;
    char path[kCommandPathSize];
    ProgramSink* sink;
    std::int32_t slot;
};
struct DialogCommand {
    std::uint32_t code;
    FileDialogRequest* request;
};

bool CopyPath(char (&out)[kCommandPathSize], const char* path) {
    std::memset(out, 0, sizeof out);
    if (!path) return false;
    const std::size_t length = std::strlen(path);
    if (length >= kCommandPathSize) return false;
    std::memcpy(out, path, length);
    return true;
}

}  // namespace

LibraryWorker::LibraryWorker() { ring.Resize(kLibraryRingSize); }

LibraryWorker::~LibraryWorker() {
    if (IsRunning()) Stop();
}

void LibraryWorker::SetFileDialogHooks(const FileDialogHooks* hooks) {
    dialogHooks.store(hooks, std::memory_order_release);
}

// =====================================================================================
// [SECTION] Posting
// =====================================================================================

void LibraryWorker::RequestDialogClose() {
    const FileDialogHooks* hooks = dialogHooks.load(std::memory_order_acquire);
    if (FileDialogRequest* request = openDialog.load(std::memory_order_acquire))
        if (hooks && hooks->close) hooks->close(request);
}

void LibraryWorker::CloseOpenDialog() {
    // The worker clears openDialog when the dialog returns; until then ask it to close, once a
    // millisecond. Without hooks there is no dialog to close and the worker clears openDialog as
    // soon as it reaches command 3.
    while (FileDialogRequest* request = openDialog.load(std::memory_order_acquire)) {
        const FileDialogHooks* hooks = dialogHooks.load(std::memory_order_acquire);
        if (hooks && hooks->close) hooks->close(request);
        SleepMilliseconds(1);
    }
}

// One ring Write per command, so commands from several threads never interleave.
void LibraryWorker::Post(const void* command, std::uint32_t size) {
    CloseOpenDialog();
    ring.Write(command, size);
}

void LibraryWorker::PostStop() {
    const std::uint32_t code = kCommandStop;
    Post(&code, sizeof code);
}

bool LibraryWorker::PostScan(const char* virtualPath, PresetLibrary* tree) {
    ScanCommand command{};
    command.code = kCommandScan;
    if (!tree || !CopyPath(command.path, virtualPath)) return false;
    command.tree = tree;
    Post(&command, sizeof command);
    return true;
}

bool LibraryWorker::PostLoadProgram(const char* hostPath, ProgramSink* sink, std::int32_t slot) {
    LoadCommand command{};
    command.code = kCommandLoadProgram;
    if (!sink || !CopyPath(command.path, hostPath)) return false;
    command.sink = sink;
    command.slot = slot;
    Post(&command, sizeof command);
    return true;
}

void LibraryWorker::PostFileDialog(FileDialogRequest* request) {
    DialogCommand command{kCommandFileDialog, request};
    CloseOpenDialog();
    openDialog.store(request, std::memory_order_release);
    ring.Write(&command, sizeof command);
}

void LibraryWorker::Stop() {
    if (!IsRunning()) return;
    PostStop();
    Join();
}

// =====================================================================================
// [SECTION] Worker loop
// =====================================================================================

std::uint32_t LibraryWorker::Run() {
    SleepMilliseconds(kWorkerFirstCheckMs);
    for (;;) {
        if (ring.Queued() >= sizeof(std::uint32_t) && !HandleCommand()) break;
        SleepMilliseconds(kWorkerCheckIntervalMs);
    }
    return 0;
}

// =====================================================================================
// [SECTION] Commands
// =====================================================================================

namespace {

// Reads the rest of a command whose code has been read. Every command is written with one Write,
// so the rest is in the ring or on its way.
template <class Command>
void ReadRest(ByteRing& ring, Command& command) {
    ring.Read(reinterpret_cast<std::uint8_t*>(&command) + sizeof command.code,
              static_cast<std::uint32_t>(sizeof command - sizeof command.code));
}

}  // namespace

bool LibraryWorker::HandleCommand() {
    std::uint32_t code = 0;
    ring.Read(&code, sizeof code);
    switch (code) {
        case kCommandStop:
            SleepMilliseconds(kWorkerStopDelayMs);
            return false;
        case kCommandScan: {
            ScanCommand command{};
            ReadRest(ring, command);
            command.path[kCommandPathSize - 1] = '\0';
            Scan(command.path, *command.tree);
            return true;
        }
        case kCommandLoadProgram: {
            LoadCommand command{};
            ReadRest(ring, command);
            command.path[kCommandPathSize - 1] = '\0';
            LoadProgram(command.path, command.sink, command.slot);
            return true;
        }
        case kCommandFileDialog: {
            DialogCommand command{};
            ReadRest(ring, command);
            const FileDialogHooks* hooks = dialogHooks.load(std::memory_order_acquire);
            FileDialogRequest* request = command.request;
            if (request && hooks && hooks->isDone && hooks->choose && hooks->markDone && !hooks->isDone(request)) {
                hooks->choose(request);
                // Done first, then let go: the poster takes the request back only when both hold,
                // and from then on the worker no longer touches it.
                hooks->markDone(request);
                openDialog.store(nullptr, std::memory_order_release);
            } else {
                openDialog.store(nullptr, std::memory_order_release);
            }
            return true;
        }
        default:
            // Only this file writes commands; an unknown code has no known length, so only the
            // code itself is consumed.
            return true;
    }
}

// A chunk above what a sink takes (4080 bytes) is refused: no program of ours comes near it, and
// cutting it would hand the plug-in a chunk with its end missing.
void LibraryWorker::LoadProgram(const char* hostPath, ProgramSink* sink, std::int32_t slot) {
    if (!sink) return;
    const Ref<StdioFile> file = StdioFile::Open(hostPath, kOpenRead);
    if (!file) return;
    static_assert(sizeof(ProgramFileChunk) > kFxpChunkCapacity);
    ProgramFileChunk chunk;  // 4 KiB on the worker's 64 KiB stack
    if (ReadProgramFileChunk(file.get(), chunk) != ProgramFileResult::kOk) return;
    if (chunk.size > kMaxSinkChunkBytes) return;
    if (!sink->PostLoadChunk(chunk.bytes, chunk.size, slot)) return;
    sink->UpdateHostDisplay();
}

}  // namespace nevik
