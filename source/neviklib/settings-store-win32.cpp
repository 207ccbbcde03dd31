// settings-store-win32.cpp: SettingsStore::Load and Save on Windows, over the registry key
// HKEY_CURRENT_USER\<key path of the store name>.

#include "neviklib/settings-store.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <vector>

namespace nevik {

std::string SettingsFilePath(const char*) { return {}; }

bool SettingsStore::Load(const char* storeName) {
    Clear();
    std::string keyPath;
    if (!SettingsKeyPath(storeName, '\\', keyPath)) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    bool complete = false;
    std::vector<char> data;
    for (DWORD index = 0;; ++index) {
        char name[kSettingsNameLimit + 1];
        DWORD nameLength = sizeof(name);
        DWORD type = 0;
        DWORD size = 0;
        // Size query first: a name longer than 62 characters ends the enumeration here.
        const LONG status = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, nullptr, &size);
        if (status == ERROR_NO_MORE_ITEMS) {
            complete = true;
            break;
        }
        if (status != ERROR_SUCCESS) break;
        if (type != REG_SZ) continue;
        // Then the data, read by name into a buffer with room for a terminating NUL that the
        // stored data may lack.
        data.assign(static_cast<std::size_t>(size) + 1, '\0');
        DWORD read = size;
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &read) != ERROR_SUCCESS ||
            type != REG_SZ || read > size)
            break;
        data[read] = '\0';
        Set(name, data.data());
    }
    RegCloseKey(key);
    return complete;
}

bool SettingsStore::Save(const char* storeName) const {
    std::string keyPath;
    if (!SettingsKeyPath(storeName, '\\', keyPath)) return false;
    bool all = true;
    ForEach([&](const char* name, const char* value) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            all = false;
            return;
        }
        const DWORD size = static_cast<DWORD>(std::char_traits<char>::length(value) + 1);  // with the NUL
        if (RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), size) != ERROR_SUCCESS)
            all = false;
        RegCloseKey(key);
    });
    return all;
}

}  // namespace nevik
