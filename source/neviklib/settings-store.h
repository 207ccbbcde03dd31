// settings-store.h: SettingsStore, the editor's string-to-string settings, persisted per user.
//
// A chained hash map from key to value (owned copies), hashed with the plug-in's byte hash and
// grown along the shared prime list (vfs/byte_hash.h). `Load` and `Save` take a store name, a
// dotted triple such as "com.nevikcode.nevikverb"; the first component is dropped and the other
// two, each with its first letter upper-cased, name where the settings live:
//
//   Windows  registry key HKEY_CURRENT_USER\Software\Nevikcode\Nevikverb, one REG_SZ value per
//            setting (name = key, data = value with its NUL); other value types are skipped.
//   Linux    the text file $XDG_CONFIG_HOME/Nevikcode/Nevikverb.settings (~/.config when
//            XDG_CONFIG_HOME is unset or not absolute); format under "Settings file" below.
//
// Index of this file
//   [SECTION] Keys and defaults of the editor
//   [SECTION] Key path of a store name
//   [SECTION] SettingsStore
//   [SECTION] Settings file (Linux)
//
// Thread safety: none. The store is used only on the editor's window thread.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Keys and defaults of the editor
//-----------------------------------------------------------------------------

inline constexpr char kEditorSettingsName[] = "com.nevikcode.nevikverb";
inline constexpr char kSettingDisplayScale[] = "Editor:DisplayScale";  // default "1"
inline constexpr char kSettingFontStyle[] = "Editor:FontStyle";        // default "2"
inline constexpr char kSettingFontLodBias[] = "Editor:FontLodBias";    // default "-0.25"
inline constexpr char kSettingStartPage[] = "Editor:StartPage";        // default "0"
inline constexpr char kSettingKeepMix[] = "Editor:KeepMixOnLoad";     // default "0"

//-----------------------------------------------------------------------------
// [SECTION] Key path of a store name
//-----------------------------------------------------------------------------

constexpr std::size_t kSettingsPathLimit = 256;   // key paths must stay below this many characters
constexpr std::size_t kSettingsNameLimit = 62;    // longest setting name Load reads

// "Software/<Second>/<Third>" from "first.second.third" (the characters up to the first '.' are
// skipped; each later component runs to the next '.' or the end and gets its first character
// upper-cased), with `separator` between the parts. False, and `out` empty, when the result
// would have kSettingsPathLimit characters or more.
bool SettingsKeyPath(const char* storeName, char separator, std::string& out);

//-----------------------------------------------------------------------------
// [SECTION] SettingsStore
//-----------------------------------------------------------------------------

class SettingsStore {
public:
    SettingsStore() = default;
    ~SettingsStore() { Clear(); }
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The value of `key`, or null. The pointer stays valid until the key is set again or the
    // store is cleared or loaded.
    const char* Get(const char* key) const;
    // The value of `key`, or `fallback` when the key is absent.
    const char* GetOr(const char* key, const char* fallback) const;
    // Inserts or replaces. Null key or value: nothing happens.
    void Set(const char* key, const char* value);

    // Empties the store, then reads every string setting stored under `storeName`. A missing
    // key or file, or a name whose path is too long, leaves the store empty; reading stops at the
    // first setting that cannot be read, keeping those before it. True when the storage was
    // found and read to its end.
    bool Load(const char* storeName);
    // Writes every entry under `storeName`; nothing is deleted there. A value that cannot be
    // written does not stop the others. True when every entry was written.
    bool Save(const char* storeName) const;

    void Clear();
    std::size_t Count() const { return count; }

    // Calls `visit(key, value)` for every entry, in bucket order.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (std::uint32_t b = 0; b < bucketCount; ++b)
            for (const Entry* e = buckets[b]; e; e = e->next) visit(e->key.c_str(), e->value.c_str());
    }

private:
    struct Entry {
        Entry* next;           // chain of the bucket
        std::uint32_t hash;    // ByteHash(key)
        std::string key;
        std::string value;
    };

    Entry* Find(const char* key, std::uint32_t hash) const;
    void Rehash(std::uint32_t newBucketCount);

    Entry** buckets = nullptr;      // bucketCount chains; null while the store is empty
    std::uint32_t bucketCount = 0;
    std::size_t count = 0;
};

//-----------------------------------------------------------------------------
// [SECTION] Settings file (Linux)
//-----------------------------------------------------------------------------
// One setting per line, '\n' ending every line:
//
//   sz <key>=<value>
//
// The tag names the value's type like the registry's REG_SZ; lines with another tag (for example
// "dword") are skipped, as the registry reader skips values that are not strings. The key runs to
// the first '='; keys hold no '=', keys and values hold no line break or NUL (Save skips entries
// that would). Bounds: the file is read up to kSettingsFileLimit bytes, a line is at most
// kSettingsLineLimit bytes, a key at most kSettingsNameLimit characters. Reading stops at the
// first line that breaks a bound or has no tag or no '=', keeping the settings before it.

constexpr std::size_t kSettingsFileLimit = 65536;
constexpr std::size_t kSettingsLineLimit = 4096;

// Parses the text of a settings file into `store` (which is not emptied first). True when the
// whole text was read; false at the first unreadable line.
bool ParseSettingsText(const char* text, std::size_t size, SettingsStore& store);
// The text Save writes for `store`.
std::string FormatSettingsText(const SettingsStore& store);
// The file of a store name on this machine ("" when the name's path is too long or there is no
// home folder). Linux only; Windows keeps settings in the registry.
std::string SettingsFilePath(const char* storeName);

}  // namespace nevik
