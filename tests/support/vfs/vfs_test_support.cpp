// vfs_test_support.cpp: helpers shared by the vfs tests.

#include "support/vfs/vfs_test_support.h"

#include <atomic>
#include <chrono>

namespace nevik::test {

// The folder name combines a steady-clock tick count with a process-wide atomic counter, so two
// folders created within the same tick still get different names.
TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root = std::filesystem::temp_directory_path() /
           ("nevik-vfs-" + std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1)));
    std::filesystem::create_directories(root);
}

// Uses the error_code overload, so the destructor does not throw when the folder is already gone
// or cannot be removed.
TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

// generic_string gives '/' separators on every platform.
std::string TempFolder::Path() const { return root.generic_string(); }

// Parent folders are created first, and the binary ofstream replaces any file already at that
// path.
void TempFolder::WriteFile(std::string_view relative, std::string_view bytes) const {
    const std::filesystem::path path = root / std::filesystem::path(std::string(relative));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns an empty string when the size cannot be read (for example, a missing file), so a missing
// file reads the same as an empty one.
std::string TempFolder::ReadFile(std::string_view relative) const {
    const std::filesystem::path path = root / std::filesystem::path(std::string(relative));
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Stops at the first short read: a read of exactly 4096 bytes asks again, and a read of fewer
// bytes, including 0 at the end, returns.
std::string ReadAll(VfsFile& file) {
    std::string out;
    char buffer[4096];
    for (;;) {
        const std::size_t got = file.Read(buffer, 1, sizeof buffer);
        out.append(buffer, got);
        if (got < sizeof buffer) return out;
    }
}

// Consumes the listing, which is no longer Valid once this returns.
std::vector<std::string> ListingNames(VfsListing& listing) {
    std::vector<std::string> names;
    for (; listing.Valid(); listing.Next())
        names.push_back(std::string(listing.Name()) + (listing.Kind() == kEntryDirectory ? "/" : ""));
    return names;
}

}  // namespace nevik::test
