// vfs_test_support.h: small helpers shared by the vfs tests.

#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "vfs/vfs.h"

namespace nevik::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as a path with '/' separators and no trailing '/'.
    std::string Path() const;
    // Writes `bytes` to `relative` (folders along the way are created).
    void WriteFile(std::string_view relative, std::string_view bytes) const;
    std::string ReadFile(std::string_view relative) const;

private:
    std::filesystem::path root;
};

// Reads a whole VfsFile from its current position.
std::string ReadAll(VfsFile& file);

// Every entry of a listing as "name" for files and "name/" for directories.
std::vector<std::string> ListingNames(VfsListing& listing);

// A node kind that counts its releases and deletions, to check reference counting.
class ProbeNode final : public Vfs {
public:
    ProbeNode(int* releases, int* deletions) : releaseCount(releases), deletionCount(deletions) {}
    ~ProbeNode() override { ++*deletionCount; }
    void Release() override { ++*releaseCount; }
    bool Exists(std::string_view path) override {
        lastPath = std::string(path);
        return true;
    }
    std::string HostPath(std::string_view path) override { return "probe:" + std::string(path); }
    void MakeDirectory(std::string_view path) override { lastPath = std::string(path); }

    std::string lastPath;

private:
    int* releaseCount;
    int* deletionCount;
};

}  // namespace nevik::test
