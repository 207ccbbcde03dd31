// library_worker_test.cpp: the library worker's commands.

#include "library/library_worker.h"
#include "library/preset_library.h"
#include "program/program_file.h"
#include "vfs/folder_node.h"
#include "vfs/shared_vfs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nevik {
namespace {

namespace fs = std::filesystem;

// Makes a new folder under the system temp folder. The steady-clock tick count and a process-wide
// counter together keep the names apart, so two calls within one tick still get different folders.
// The caller removes the folder.
fs::path FreshFolder(const char* tag) {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path path = fs::temp_directory_path() /
                    (std::string("nevik-worker-") + tag + "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(path);
    return path;
}

// Creates the parent folders first, so a test can write straight to a nested path such as
// programs/Leads/Saw.fxp. Binary mode keeps every byte as given.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- Scan and stop --------------------------------------------------------------------------

#ifndef _WIN32  // the user folder follows XDG_DATA_HOME only outside Windows

// The shared file system of the process, with the user folder in a temporary place.
class SharedUserFolder : public ::testing::Test {
protected:
    // XDG_DATA_HOME is set before SetUpSharedVfs, so the shared file system is built over the
    // temporary folder. programs is the host folder that the test reads back as /user/programs.
    void SetUp() override {
        data = FreshFolder("data");
        setenv("XDG_DATA_HOME", data.string().c_str(), 1);
        SetUpSharedVfs();
        programs = data / "Nevikverb" / "programs";
    }
    // The shared file system is torn down before its folder is deleted. The error_code overload
    // keeps a failed delete from throwing out of TearDown.
    void TearDown() override {
        TearDownSharedVfs();
        std::error_code code;
        fs::remove_all(data, code);
    }
    fs::path data, programs;
};

TEST_F(SharedUserFolder, ScanCommandsFillTheTreesInOrderAndStopJoins) {
    ProgramRecord record{};
    // Both files get the same encoded bytes of an all-default record; only names and paths are
    // checked after the scan.
    std::vector<std::uint8_t> file(kProgramFileSize);
    EncodeProgramFile(file.data(), file.size(), record);
    WriteBytes(programs / "Default Folder" / "Mine.fxp", file);
    WriteBytes(programs / "Leads" / "Saw.fxp", file);

    LibraryWorker worker;
    // Start returns nonzero only for the call that actually starts the worker.
    ASSERT_NE(worker.Start(), 0u);
    EXPECT_EQ(worker.Start(), 0u) << "only the first editor starts the worker";
    PresetLibrary tree, missing;
    ASSERT_TRUE(worker.PostScan(kUserLibraryRoot, &tree));
    ASSERT_TRUE(worker.PostScan("/user/nothing-here", &missing));
    EXPECT_FALSE(worker.PostScan(std::string(300, 'p').c_str(), &tree)) << "a path that does not fit is refused";
    worker.Stop();  // commands run in order: both scans are done when the worker has ended
    EXPECT_FALSE(worker.IsRunning());

    tree.LockRead();
    // There are two categories, with Default Folder before Leads in byte order, read under the
    // tree's read lock.
    ASSERT_EQ(tree.CategoryCount(), 2);
    LibraryCategory first{};
    ASSERT_TRUE(tree.GetCategory(0, first));
    EXPECT_STREQ(first.name, "Default Folder");
    EXPECT_EQ(first.programCount, 1);
    LibraryProgram program{};
    // firstProgram indexes the tree's program list, not the category.
    ASSERT_TRUE(tree.GetProgram(first.firstProgram, program));
    EXPECT_STREQ(program.name, "Mine");
    EXPECT_STREQ(program.path, "/user/programs/Default Folder/Mine.fxp");
    tree.Unlock();
    missing.LockRead();
    // A folder that does not exist gives an empty tree rather than a refused post.
    EXPECT_EQ(missing.CategoryCount(), 0);
    missing.Unlock();
}

#endif

// ---- Loading into a sink ---------------------------------------------------------------------

// Keeps what the worker hands over. Touched by the worker thread only until the worker is joined.
class RecordingSink final : public ProgramSink {
public:
    struct Load {
        std::int32_t slot;
        std::vector<std::uint8_t> bytes;
    };
    // Refuses chunks larger than kMaxSinkChunkBytes by returning false. Otherwise it copies the
    // bytes, with the slot, into loads so they can be checked after the worker has been joined.
    bool PostLoadChunk(const void* data, std::uint32_t size, std::int32_t slot) override {
        if (size > kMaxSinkChunkBytes) return false;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        loads.push_back(Load{slot, std::vector<std::uint8_t>(bytes, bytes + size)});
        return true;
    }
    void UpdateHostDisplay() override { ++displayUpdates; }

    std::vector<Load> loads;
    int displayUpdates = 0;
};

class LoadCommand : public ::testing::Test {
protected:
    void SetUp() override {
        folder = FreshFolder("load");
        // Each test starts with a running worker; a failed Start ends the test here.
        ASSERT_NE(worker.Start(), 0u);
    }
    void TearDown() override {
        // Stop runs here even when Finish has already stopped the worker.
        worker.Stop();
        std::error_code code;
        fs::remove_all(folder, code);
    }
    // Runs the queued commands to the end.
    void Finish() { worker.Stop(); }

    LibraryWorker worker;
    fs::path folder;
    RecordingSink sink;
};

TEST_F(LoadCommand, AProgramFileReachesTheNamedSlotAndTheHostDisplayIsUpdated) {
    ProgramRecord record{};
    record.magic = kProgramMagic;
    record.version = kProgramVersion;
    std::strcpy(record.name, "Loaded");
    std::vector<std::uint8_t> file(kProgramFileSize);
    // EncodeProgramFile returns the number of bytes written, which must fill the whole file.
    ASSERT_EQ(EncodeProgramFile(file.data(), file.size(), record), kProgramFileSize);
    WriteBytes(folder / "Loaded.fxp", file);

    ASSERT_TRUE(worker.PostLoadProgram((folder / "Loaded.fxp").string().c_str(), &sink, 2));
    Finish();
    ASSERT_EQ(sink.loads.size(), 1u);
    EXPECT_EQ(sink.loads[0].slot, 2);
    // The sink gets the file without its first kFxpHeaderSize bytes: 880 bytes, compared byte for
    // byte on the next line.
    ASSERT_EQ(sink.loads[0].bytes.size(), 880u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + kFxpHeaderSize, file.end()), sink.loads[0].bytes);
    EXPECT_EQ(sink.displayUpdates, 1);
}

// A chunk of 4080 bytes still fits a load message; 4081 to 4096 bytes are refused, as are
// missing and foreign files. Nothing reaches the sink and the host display is not updated.
TEST_F(LoadCommand, FilesThatCannotBePostedAreRefusedCleanly) {
    // Builds a file from a 16-byte header, then three big-endian words (identifier, 770, 0) at
    // bytes 16 to 27, 28 zero bytes, the big-endian chunk size at bytes 56 to 59, and chunkSize
    // zero bytes. Since 16 + 12 + 28 + 4 = 60, the chunk starts at byte 60, and its first four
    // bytes are overwritten with the chunk magic.
    auto fileWithChunk = [](std::uint32_t chunkSize, std::uint32_t identifier) {
        std::vector<std::uint8_t> bytes = {'C', 'c', 'n', 'K', 0, 0, 0, 0, 'F', 'P', 'C', 'h', 0, 0, 0, 1};
        for (std::uint32_t word : {identifier, 770u, 0u}) {
            for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
        bytes.resize(bytes.size() + 28, 0);
        for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(chunkSize >> (8 * i)));
        bytes.resize(bytes.size() + chunkSize, 0);
        bytes[60] = 0x01, bytes[61] = 0x50, bytes[62] = 0x9B, bytes[63] = 0x3C;  // chunk magic, little-endian
        return bytes;
    };
    WriteBytes(folder / "Big.fxp", fileWithChunk(4081, 0x3C9B5001));
    WriteBytes(folder / "Largest.fxp", fileWithChunk(4096, 0x3C9B5001));
    WriteBytes(folder / "Foreign.fxp", fileWithChunk(880, 0x12345678));
    WriteBytes(folder / "Fits.fxp", fileWithChunk(4080, 0x3C9B5001));

    // Each post is queued and succeeds; the refusal comes when the worker runs the load, so none
    // of these files reaches the sink.
    for (const char* name : {"Big.fxp", "Largest.fxp", "Foreign.fxp", "Missing.fxp"})
        ASSERT_TRUE(worker.PostLoadProgram((folder / name).string().c_str(), &sink, 1));
    ASSERT_TRUE(worker.PostLoadProgram((folder / "Fits.fxp").string().c_str(), &sink, 3));
    // A null sink is refused at post time, so nothing is queued.
    EXPECT_FALSE(worker.PostLoadProgram((folder / "Fits.fxp").string().c_str(), nullptr, 3));
    Finish();
    ASSERT_EQ(sink.loads.size(), 1u) << "only the 4080-byte chunk is posted";
    EXPECT_EQ(sink.loads[0].slot, 3);
    EXPECT_EQ(sink.loads[0].bytes.size(), 4080u);
    EXPECT_EQ(sink.displayUpdates, 1);
}

// ---- File dialogs ---------------------------------------------------------------------------

}  // namespace

// Defined in nevik, outside the unnamed namespace, so that it completes the FileDialogRequest
// taken by the hooks and by PostFileDialog.
struct FileDialogRequest {
    std::atomic<bool> done{false};
    std::atomic<int> shown{0};
    std::atomic<int> closeRequests{0};
};

namespace {

// In order, the lambdas report whether a request is done, mark it done, count a showing and count
// a close request, so the test sees what the worker did without a real dialog.
const FileDialogHooks kTestHooks = {
    [](FileDialogRequest* r) { return r->done.load(); },
    [](FileDialogRequest* r) { r->done = true; },
    [](FileDialogRequest* r) { ++r->shown; },
    [](FileDialogRequest* r) { ++r->closeRequests; },
};

TEST(LibraryWorkerDialog, ADialogRequestRunsOnceAndIsMarkedDone) {
    // The hooks are process-wide, so they are set before Start and reset to nullptr at the end for
    // later tests.
    LibraryWorker::SetFileDialogHooks(&kTestHooks);
    LibraryWorker worker;
    ASSERT_NE(worker.Start(), 0u);
    FileDialogRequest fresh, finished;
    // This request is marked done before posting, so the worker must skip it.
    finished.done = true;
    worker.PostFileDialog(&fresh);
    worker.PostFileDialog(&finished);  // waits for the first dialog to end, then posts
    // A null request is posted as well; the worker must still stop without showing anything for
    // it.
    worker.PostFileDialog(nullptr);
    worker.Stop();
    // Once the worker has stopped, no dialog is left open.
    EXPECT_EQ(worker.OpenDialog(), nullptr);
    EXPECT_EQ(fresh.shown, 1);
    EXPECT_TRUE(fresh.done);
    EXPECT_EQ(finished.shown, 0) << "a request already marked done is not shown again";
    LibraryWorker::SetFileDialogHooks(nullptr);
}

}  // namespace
}  // namespace nevik
