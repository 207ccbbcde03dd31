// preset_library.cpp: the preset trees, their lock word, the sort and the scan.
//
// [SECTION] Arrays       growable arrays that report failure instead of throwing
// [SECTION] Locking      the reader-writer word
// [SECTION] Changes      Clear, AddCategory, AddProgram
// [SECTION] Reading      counts and ordered getters
// [SECTION] Sort         presentation order: quicksort with median-of-three pivots
// [SECTION] Scan         filling a tree from a virtual folder

#include "library/preset_library.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/os_services.h"
#include "vfs/shared_vfs.h"
#include "vfs/vfs.h"

namespace nevik {

PresetLibrary factoryLibrary;
PresetLibrary userLibrary;

namespace {

constexpr std::uint32_t kSpinsBeforeSleep = 16383;

void CopyCut(char* out, std::size_t capacity, std::string_view text) {
    const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, capacity - n);
}

// One failed attempt of a lock loop: a processor pause, and a 1 ms sleep after every 16383.
void Backoff(std::uint32_t& failures) {
    CpuPause();
    if (++failures % kSpinsBeforeSleep == 0) SleepMilliseconds(1);
}

}  // namespace

// =====================================================================================
// [SECTION] Arrays
// =====================================================================================

template <class T>
bool PresetLibrary::Array<T>::Resize(std::int32_t n) {
    if (n > capacity) {
        std::int32_t grown = capacity < 16 ? 16 : capacity;
        while (grown < n) grown *= 2;
        void* block = std::realloc(items, sizeof(T) * static_cast<std::size_t>(grown));
        if (!block) return false;
        items = static_cast<T*>(block);
        capacity = grown;
    }
    count = n;
    return true;
}

template <class T>
bool PresetLibrary::Array<T>::Push(const T& item) {
    if (!Resize(count + 1)) return false;
    items[count - 1] = item;
    return true;
}

template <class T>
void PresetLibrary::Array<T>::Free() {
    std::free(items);
    items = nullptr;
    count = capacity = 0;
}

PresetLibrary::~PresetLibrary() {
    categories.Free();
    programs.Free();
    categoryOrder.Free();
    programOrder.Free();
}

// =====================================================================================
// [SECTION] Locking
// =====================================================================================

// While the first reader of a free tree sorts it, `state` holds kSorting: neither readers nor
// writers may enter. (Writers share the negative values among themselves, so the sort cannot
// borrow an ordinary writer's -1: a writer would join it and the sorter's hand-over to one reader
// would overwrite that writer's hold.)

void PresetLibrary::LockWrite() {
    std::uint32_t failures = 0;
    for (;;) {
        std::int32_t seen = state.load(std::memory_order_relaxed);
        if (seen <= 0 && seen != kSorting && state.compare_exchange_weak(seen, seen - 1, std::memory_order_acquire))
            return;
        Backoff(failures);
    }
}

// The sort runs while the tree is held exclusively, so no other reader reads the order arrays
// while they are rebuilt and no writer changes the arrays in between; only then does the reader
// turn its hold into one read hold. (Sorting first and counting the reader afterwards would let
// a writer slip in between and leave the reader with order arrays that do not match.)
void PresetLibrary::LockRead() {
    std::uint32_t failures = 0;
    for (;;) {
        std::int32_t seen = state.load(std::memory_order_relaxed);
        if (seen > 0) {
            if (state.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire)) return;
        } else if (seen == 0) {
            if (state.compare_exchange_weak(seen, kSorting, std::memory_order_acquire)) {
                Sort();
                state.store(1, std::memory_order_release);
                return;
            }
        }
        Backoff(failures);
    }
}

void PresetLibrary::Unlock() {
    std::int32_t seen = state.load(std::memory_order_relaxed);
    while (seen != 0 && seen != kSorting) {
        const std::int32_t next = seen > 0 ? seen - 1 : seen + 1;
        if (state.compare_exchange_weak(seen, next, std::memory_order_release)) return;
    }
}

// =====================================================================================
// [SECTION] Changes
// =====================================================================================

void PresetLibrary::Clear() {
    if (!WriterHolds()) return;
    SpinGuard guard(mutex, kUnboundedAttempts);
    categories.Free();
    programs.Free();
    categoryOrder.Free();
    programOrder.Free();
}

bool PresetLibrary::AddCategory(std::string_view name) {
    if (!WriterHolds()) return false;
    LibraryCategory category{};
    CopyCut(category.name, sizeof category.name, name);
    SpinGuard guard(mutex, kUnboundedAttempts);
    return categories.Push(category);
}

bool PresetLibrary::AddProgram(std::string_view name, std::string_view path) {
    if (!WriterHolds()) return false;
    LibraryProgram program{};
    CopyCut(program.name, sizeof program.name, name);
    CopyCut(program.path, sizeof program.path, path);
    SpinGuard guard(mutex, kUnboundedAttempts);
    if (categories.count == 0) return false;
    program.category = categories.count - 1;
    return programs.Push(program);
}

// =====================================================================================
// [SECTION] Reading
// =====================================================================================

std::int32_t PresetLibrary::CategoryCount() const { return ReaderHolds() ? categories.count : 0; }

std::int32_t PresetLibrary::ProgramCount() const { return ReaderHolds() ? programs.count : 0; }

bool PresetLibrary::GetCategory(std::int32_t position, LibraryCategory& out) const {
    if (!ReaderHolds() || position < 0 || position >= categoryOrder.count) return false;
    out = categories.items[categoryOrder.items[position]];
    return true;
}

bool PresetLibrary::GetProgram(std::int32_t position, LibraryProgram& out) const {
    if (!ReaderHolds() || position < 0 || position >= programOrder.count) return false;
    out = programs.items[programOrder.items[position]];
    return true;
}

// =====================================================================================
// [SECTION] Sort
// =====================================================================================
//
// 1. categoryOrder = 0..n-1; every category's firstProgram and programCount = 0.
// 2. categoryOrder sorted by name, byte by byte as unsigned characters (strcmp): case-sensitive,
//    upper case before lower case, '[' after the upper-case letters.
// 3. programOrder = 0..m-1, sorted by the owning category's index (the order of discovery, not
//    the name order) and within a category by name, compared the same way.
// 4. Walking programOrder, the first position of each category's programs becomes its
//    firstProgram and its programs are counted: they are positions firstProgram ..
//    firstProgram + programCount - 1 of programOrder.
//
// Entries with equal keys keep no defined order.

namespace {

constexpr std::int32_t kInsertionSortLimit = 20;

template <class Less>
void InsertionSort(std::int32_t* items, std::int32_t count, const Less& less) {
    for (std::int32_t i = 1; i < count; ++i) {
        const std::int32_t item = items[i];
        std::int32_t j = i;
        for (; j > 0 && less(item, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = item;
    }
}

// Quicksort with a median-of-three pivot; ranges of 20 or fewer go to insertion sort. Recurses
// into the smaller part and loops on the larger, so the depth stays logarithmic.
template <class Less>
void QuickSort(std::int32_t* items, std::int32_t count, const Less& less) {
    while (count > kInsertionSortLimit) {
        std::int32_t* a = items;
        std::int32_t* b = items + count / 2;
        std::int32_t* c = items + count - 1;
        if (less(*b, *a)) std::swap(*a, *b);
        if (less(*c, *b)) std::swap(*b, *c);
        if (less(*b, *a)) std::swap(*a, *b);
        const std::int32_t pivot = *b;
        std::int32_t i = 0, j = count - 1;
        for (;;) {
            while (less(items[i], pivot)) ++i;
            while (less(pivot, items[j])) --j;
            if (i >= j) break;
            std::swap(items[i], items[j]);
            ++i, --j;
        }
        // [0, j] and [j + 1, count) (Hoare partition)
        const std::int32_t left = j + 1, right = count - left;
        if (left < right) {
            QuickSort(items, left, less);
            items += left, count = right;
        } else {
            QuickSort(items + left, right, less);
            count = left;
        }
    }
    InsertionSort(items, count, less);
}

int CompareNames(const char* a, const char* b) {
    return std::strcmp(a, b);  // strcmp compares as unsigned char
}

}  // namespace

void PresetLibrary::Sort() {
    SpinGuard guard(mutex, kUnboundedAttempts);
    if (!categoryOrder.Resize(categories.count) || !programOrder.Resize(programs.count)) {
        // Out of memory: present nothing rather than order arrays that do not match the records.
        categoryOrder.count = programOrder.count = 0;
        return;
    }
    for (std::int32_t i = 0; i < categories.count; ++i) {
        categoryOrder.items[i] = i;
        categories.items[i].firstProgram = 0;
        categories.items[i].programCount = 0;
    }
    const LibraryCategory* cats = categories.items;
    QuickSort(categoryOrder.items, categoryOrder.count,
              [cats](std::int32_t x, std::int32_t y) { return CompareNames(cats[x].name, cats[y].name) < 0; });

    for (std::int32_t i = 0; i < programs.count; ++i) programOrder.items[i] = i;
    const LibraryProgram* progs = programs.items;
    QuickSort(programOrder.items, programOrder.count, [progs](std::int32_t x, std::int32_t y) {
        if (progs[x].category != progs[y].category) return progs[x].category < progs[y].category;
        return CompareNames(progs[x].name, progs[y].name) < 0;
    });

    for (std::int32_t position = 0; position < programOrder.count; ++position) {
        const std::int32_t owner = programs.items[programOrder.items[position]].category;
        if (owner < 0 || owner >= categories.count) continue;
        LibraryCategory& category = categories.items[owner];
        if (category.programCount == 0) category.firstProgram = position;
        ++category.programCount;
    }
}

// =====================================================================================
// [SECTION] Scan
// =====================================================================================

bool IsProgramFileName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.size() - dot != 4) return false;
    auto is = [](char c, char upper) { return c == upper || c == upper + ('a' - 'A'); };
    return is(fileName[dot + 1], 'F') && is(fileName[dot + 2], 'X') && is(fileName[dot + 3], 'P');
}

namespace {

// Names that are not entries of this level: dot names ("." and ".." of host folders, hidden
// files), and names with a '/' (an archive lists the entries of deeper folders as
// "Sub/Name.fxp"; those belong to deeper folders, which the library ignores).
bool Skipped(std::string_view name) { return name.empty() || name.front() == '.' || name.find('/') != name.npos; }

}  // namespace

void Scan(Vfs* root, const char* rootPath, PresetLibrary& tree) {
    SleepMilliseconds(1);
    tree.LockWrite();
    tree.Clear();
    tree.Unlock();
    if (!root || !rootPath) return;

    const std::string base(rootPath);
    Ref<VfsListing> categories = root->OpenListing(base);
    for (; categories && categories->Valid(); categories->Next()) {
        const std::string category(categories->Name());
        if (categories->Kind() != kEntryDirectory || Skipped(category)) continue;
        tree.LockWrite();
        tree.AddCategory(category);
        tree.Unlock();

        const std::string folder = base + "/" + category;
        Ref<VfsListing> files = root->OpenListing(folder);
        for (; files && files->Valid(); files->Next()) {
            const std::string_view file = files->Name();
            // A path that does not fit the record would be cut and could not be opened again:
            // such a program is left out rather than listed as an entry that cannot load.
            const std::size_t pathLength = folder.size() + 1 + file.size();
            if (files->Kind() == kEntryFile && !Skipped(file) && IsProgramFileName(file) &&
                pathLength < kLibraryPathSize) {
                const std::string path = folder + "/" + std::string(file);
                tree.LockWrite();
                tree.AddProgram(file.substr(0, file.size() - 4), path);
                tree.Unlock();
            }
            YieldTimeSlice();
        }
        YieldTimeSlice();
    }
}

void Scan(const char* rootPath, PresetLibrary& tree) {
    const Ref<VfsDirectory> shared = SharedVfs();
    Scan(shared.get(), rootPath, tree);
}

}  // namespace nevik
