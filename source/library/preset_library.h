// preset_library.h: PresetLibrary, the two-level tree of categories and programs.
//
// [SECTION] Records       LibraryCategory, LibraryProgram
// [SECTION] PresetLibrary the tree, its reader-writer word and its ordered views
// [SECTION] Scan          filling a tree from a folder of the virtual file system
//
// Two process-wide trees exist: `factoryLibrary` (filled from "/res/presets", the factory archive)
// and `userLibrary` (filled from "/user/programs", the user's folder). A tree is rebuilt completely
// by every scan on the library worker thread and read by the editor once per frame.
//
// Locking protocol (the `state` word):
//   state == 0   free (the order views may be stale)
//   state  > 0   that many readers hold the tree
//   state  < 0   held by writers (the scan); every single change also holds `mutex`
//   INT32_MIN    the first reader of a free tree is sorting it; everybody else waits
//
//   writer:  LockWrite(); Clear() / AddCategory() / AddProgram(); Unlock();
//   reader:  LockRead();  CategoryCount(), GetCategory(i), ...;   Unlock();
//
// The first reader to arrive while the tree is free sorts it (Sort) before it reads, so readers
// always see `categoryOrder` and `programOrder` built from the arrays they read. A reader waits for
// writers and a writer for readers; readers never see a tree half built by a writer.
//
// Reading operations do nothing (return 0, copy nothing) unless a reader holds the tree; changing
// operations do nothing unless a writer holds it.
//
// File names: programs and categories are stored exactly as found on disk, with the nine
// characters that file names cannot hold written as HTML character references
// (file_name_encoding.h); the text renderer decodes them when drawing.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/spin_semaphore.h"

namespace nevik {

class Vfs;

// =====================================================================================
// [SECTION] Records
// =====================================================================================

constexpr std::size_t kLibraryNameSize = 48;   // at most 47 characters and a NUL
constexpr std::size_t kLibraryPathSize = 192;  // at most 191 characters and a NUL

struct LibraryCategory {
    std::int32_t firstProgram;    // first position of its programs in the program order (after Sort)
    std::int32_t programCount;    // number of its programs (after Sort)
    char name[kLibraryNameSize];  // folder name, encoded
};

struct LibraryProgram {
    std::int32_t category;        // index into the categories in the order they were added
    char name[kLibraryNameSize];  // file name without its extension, encoded
    char path[kLibraryPathSize];  // full virtual path of the program file
};

// =====================================================================================
// [SECTION] PresetLibrary
// =====================================================================================

class PresetLibrary {
public:
    PresetLibrary() = default;
    ~PresetLibrary();
    PresetLibrary(const PresetLibrary&) = delete;  // owns its arrays
    PresetLibrary& operator=(const PresetLibrary&) = delete;

    // ---- Locking [any-thread] --------------------------------------------------------------
    // Spins (processor pause, 1 ms sleep after every 16383 failed attempts) until no reader holds
    // the tree, then joins the writers.
    void LockWrite();
    // Spins until no writer holds the tree; the first reader of a free tree sorts it first.
    void LockRead();
    // Moves `state` one step toward 0 (readers and writers release the same way).
    void Unlock();

    // ---- Changes [writer] ------------------------------------------------------------------
    void Clear();                              // frees all four arrays
    bool AddCategory(std::string_view name);   // name cut to 47 characters; false: not held, no memory
    // Appends a program to the most recently added category (name cut to 47, path to 191
    // characters). False when there is no category yet, the tree is not held, or memory ran out.
    bool AddProgram(std::string_view name, std::string_view path);

    // ---- Reading [reader] ------------------------------------------------------------------
    std::int32_t CategoryCount() const;
    std::int32_t ProgramCount() const;
    // Copy of the category (program) at `position` of the presentation order; false (and `out`
    // untouched) when the position is out of range or no reader holds the tree.
    bool GetCategory(std::int32_t position, LibraryCategory& out) const;
    bool GetProgram(std::int32_t position, LibraryProgram& out) const;

    // Builds the presentation order (see preset_library.cpp); run by the first reader of a free
    // tree, holding the tree exclusively and `mutex`. Public for tests that build a tree by hand.
    void Sort();

    std::int32_t State() const { return state.load(std::memory_order_acquire); }  // for tests

private:
    template <class T>
    struct Array {
        T* items = nullptr;
        std::int32_t count = 0;
        std::int32_t capacity = 0;
        bool Push(const T& item);
        bool Resize(std::int32_t n);  // count = n, contents unspecified
        void Free();
    };

    static constexpr std::int32_t kSorting = INT32_MIN;  // state while the first reader sorts

    bool ReaderHolds() const { return state.load(std::memory_order_acquire) > 0; }
    bool WriterHolds() const {
        const std::int32_t seen = state.load(std::memory_order_acquire);
        return seen < 0 && seen != kSorting;
    }

    Array<LibraryCategory> categories;
    Array<LibraryProgram> programs;
    Array<std::int32_t> categoryOrder;
    Array<std::int32_t> programOrder;
    std::atomic<std::int32_t> state{0};
    SpinSemaphore mutex;
};

// The process-wide trees.
extern PresetLibrary factoryLibrary;  // "/res/presets"
extern PresetLibrary userLibrary;     // "/user/programs"

// =====================================================================================
// [SECTION] Scan
// =====================================================================================

// True when `fileName` ends in '.' and exactly three characters F, X, P in any case.
bool IsProgramFileName(std::string_view fileName);

// Rebuilds `tree` from the folder `rootPath` of `root`: one category per folder directly below
// it, one program per ".fxp" file in a category folder. Names beginning with '.', files at the
// root level and anything deeper than one folder are ignored. Takes the write lock only for the
// clearing and for each single addition, and yields between entries. A root that cannot be
// listed leaves the tree empty.
// [library worker thread] No other lock may be held.
void Scan(Vfs* root, const char* rootPath, PresetLibrary& tree);

// The same over the shared file system (sharedVfs). [library worker thread]
void Scan(const char* rootPath, PresetLibrary& tree);

}  // namespace nevik
