// settings-store.cpp: SettingsStore's map, the key path of a store name and the settings file
// text. Load and Save live in settings-store-win32.cpp (registry) and settings-store-posix.cpp
// (file).
//
// Index of this file
//   [SECTION] Key path of a store name
//   [SECTION] Map
//   [SECTION] Settings file text

#include "neviklib/settings-store.h"

#include "base/byte_hash.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Key path of a store name
//-----------------------------------------------------------------------------

namespace {

// Appends the component starting at `name[at]` (up to the next '.' or the end) with its first
// character upper-cased; returns the position after it (at the '.' or the end).
std::size_t AppendComponent(const char* name, std::size_t at, std::string& out) {
    bool first = true;
    for (; name[at] != '\0' && name[at] != '.'; ++at) {
        const unsigned char c = static_cast<unsigned char>(name[at]);
        out.push_back(first ? static_cast<char>(std::toupper(c)) : static_cast<char>(c));
        first = false;
    }
    return at;
}

}  // namespace

bool SettingsKeyPath(const char* storeName, char separator, std::string& out) {
    out.clear();
    if (storeName == nullptr) return false;
    std::size_t at = 0;
    while (storeName[at] != '\0' && storeName[at] != '.') ++at;  // the first component is skipped
    if (storeName[at] == '.') ++at;
    out = "Software";
    out.push_back(separator);
    at = AppendComponent(storeName, at, out);
    if (storeName[at] == '.') ++at;
    out.push_back(separator);
    AppendComponent(storeName, at, out);
    if (out.size() >= kSettingsPathLimit) {
        out.clear();
        return false;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Map
//-----------------------------------------------------------------------------

SettingsStore::Entry* SettingsStore::Find(const char* key, std::uint32_t hash) const {
    if (bucketCount == 0) return nullptr;
    for (Entry* e = buckets[hash % bucketCount]; e; e = e->next)
        if (e->hash == hash && e->key == key) return e;
    return nullptr;
}

const char* SettingsStore::Get(const char* key) const {
    if (key == nullptr) return nullptr;
    const Entry* e = Find(key, ByteHash(key));
    return e ? e->value.c_str() : nullptr;
}

const char* SettingsStore::GetOr(const char* key, const char* fallback) const {
    const char* value = Get(key);
    return value ? value : fallback;
}

void SettingsStore::Rehash(std::uint32_t newBucketCount) {
    Entry** fresh = new (std::nothrow) Entry*[newBucketCount]();
    if (fresh == nullptr) return;  // the old table keeps working, only with longer chains
    for (std::uint32_t b = 0; b < bucketCount; ++b) {
        for (Entry* e = buckets[b]; e;) {
            Entry* next = e->next;
            Entry*& head = fresh[e->hash % newBucketCount];
            e->next = head;
            head = e;
            e = next;
        }
    }
    delete[] buckets;
    buckets = fresh;
    bucketCount = newBucketCount;
}

void SettingsStore::Set(const char* key, const char* value) {
    if (key == nullptr || value == nullptr) return;
    const std::uint32_t hash = ByteHash(key);
    if (Entry* e = Find(key, hash)) {
        e->value = value;
        return;
    }
    if (bucketCount == 0 || NeedsGrowBeforeInsert(count, bucketCount))
        Rehash(BucketCountAtLeast(2 * count + 2));
    if (bucketCount == 0) return;  // no memory for the first table
    Entry* e = new (std::nothrow) Entry{nullptr, hash, key, value};
    if (e == nullptr) return;
    Entry*& head = buckets[hash % bucketCount];
    e->next = head;
    head = e;
    ++count;
}

void SettingsStore::Clear() {
    for (std::uint32_t b = 0; b < bucketCount; ++b) {
        for (Entry* e = buckets[b]; e;) {
            Entry* next = e->next;
            delete e;
            e = next;
        }
    }
    delete[] buckets;
    buckets = nullptr;
    bucketCount = 0;
    count = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Settings file text
//-----------------------------------------------------------------------------

namespace {

constexpr std::string_view kStringTag = "sz ";

bool HasNoLineBreak(std::string_view text) { return text.find_first_of("\r\n", 0) == std::string_view::npos; }

}  // namespace

bool ParseSettingsText(const char* text, std::size_t size, SettingsStore& store) {
    if (text == nullptr) return size == 0;
    if (size > kSettingsFileLimit) size = kSettingsFileLimit;
    const std::string_view all(text, size);
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find('\n', at);
        if (end == std::string_view::npos) return false;                    // unterminated last line
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (line.size() > kSettingsLineLimit || line.find('\0') != std::string_view::npos) return false;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) return false;  // no type tag
        const std::size_t eq = line.find('=', space + 1);
        if (eq == std::string_view::npos) return false;
        const std::string_view key = line.substr(space + 1, eq - space - 1);
        if (key.empty() || key.size() > kSettingsNameLimit) return false;
        if (line.substr(0, space + 1) != kStringTag) continue;             // not a string: skipped
        const std::string keyText(key);
        const std::string valueText(line.substr(eq + 1));
        store.Set(keyText.c_str(), valueText.c_str());
    }
    return true;
}

std::string FormatSettingsText(const SettingsStore& store) {
    std::string text;
    store.ForEach([&](const char* key, const char* value) {
        const std::string_view k(key), v(value);
        if (k.empty() || k.find('=') != std::string_view::npos || !HasNoLineBreak(k) || !HasNoLineBreak(v)) return;
        text.append(kStringTag);
        text.append(k);
        text.push_back('=');
        text.append(v);
        text.push_back('\n');
    });
    return text;
}

}  // namespace nevik
