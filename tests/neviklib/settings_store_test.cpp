// SettingsStore: the map, the key path of a store name, the settings file's text and (on Linux)
// Load and Save through a private XDG config folder.

#include "neviklib/settings-store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace nevik::test {
namespace {

// Get gives null for a missing key, while GetOr falls back to its second argument. A second Set of
// the same key replaces the value instead of adding an entry, so Count stays at 1.
TEST(SettingsStore, GetSetAndDefaults) {
    SettingsStore store;
    EXPECT_EQ(store.Get(kSettingDisplayScale), nullptr);
    EXPECT_STREQ(store.GetOr(kSettingDisplayScale, "1"), "1");
    store.Set(kSettingDisplayScale, "1.5");
    store.Set(kSettingDisplayScale, "2");  // replaces
    EXPECT_STREQ(store.Get(kSettingDisplayScale), "2");
    EXPECT_STREQ(store.GetOr(kSettingDisplayScale, "1"), "2");
    EXPECT_EQ(store.Count(), 1u);
    // A null key or a null value is ignored: the count stays at 1 and nothing is stored under "k".
    store.Set(nullptr, "x");
    store.Set("k", nullptr);
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.Get(nullptr), nullptr);
}

// 500 distinct keys are written, and each is read back with its own value (i * 7, so "key3" holds
// "21"). Clear then empties the map, so earlier keys are gone.
TEST(SettingsStore, GrowsAndKeepsEveryEntry) {
    SettingsStore store;
    for (int i = 0; i < 500; ++i) store.Set(("key" + std::to_string(i)).c_str(), std::to_string(i * 7).c_str());
    EXPECT_EQ(store.Count(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_STREQ(store.Get(("key" + std::to_string(i)).c_str()), std::to_string(i * 7).c_str());
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Get("key1"), nullptr);
}

// Each case maps a dotted name to "Software", then the second and third components with their
// first letter upper-cased, all joined by the separator. Missing components leave empty segments,
// so "plain" and "" both end in two separators in a row.
TEST(SettingsKeyPath, FromStoreNames) {
    const struct {
        const char* name;
        bool ok;
        const char* path;
    } cases[] = {
        {"com.nevikcode.nevikverb", true, "Software\\Nevikcode\\Nevikverb"},
        {"org.a.b.c", true, "Software\\A\\B"},  // a fourth component is ignored
        {"com.vendor", true, "Software\\Vendor\\"},
        {"plain", true, "Software\\\\"},
        {"", true, "Software\\\\"},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(SettingsKeyPath(c.name, '\\', path), c.ok) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
    }
    // A null name fails and clears the output string, even one that held text before.
    std::string path = "unchanged";
    EXPECT_FALSE(SettingsKeyPath(nullptr, '\\', path));
    EXPECT_TRUE(path.empty());
}

TEST(SettingsKeyPath, MustStayBelow256Characters) {
    // "Software\" (9) + second + "\" + third: 255 characters still fit, 256 do not.
    const std::string fits = "x." + std::string(100, 'a') + "." + std::string(145, 'b');
    const std::string tooLong = "x." + std::string(100, 'a') + "." + std::string(146, 'b');
    std::string path;
    EXPECT_TRUE(SettingsKeyPath(fits.c_str(), '\\', path));
    EXPECT_EQ(path.size(), 255u);
    EXPECT_FALSE(SettingsKeyPath(tooLong.c_str(), '\\', path));
    EXPECT_TRUE(path.empty());
    // Such a store is neither read nor written.
    SettingsStore store;
    store.Set("k", "v");
    EXPECT_FALSE(store.Save(tooLong.c_str()));
    EXPECT_FALSE(store.Load(tooLong.c_str()));
    EXPECT_EQ(store.Count(), 0u);
}

// FormatSettingsText writes only the entries it can represent. Of the four set here, two survive
// the round trip, including the empty value.
TEST(SettingsText, RoundTripAndSkippedLines) {
    SettingsStore store;
    store.Set(kSettingFontLodBias, "-0.25");
    store.Set("Empty", "");
    store.Set("With=Equals", "x");    // not writable as a key: skipped
    store.Set("Line", "two\nlines");  // not writable as a value: skipped
    const std::string text = FormatSettingsText(store);
    SettingsStore back;
    EXPECT_TRUE(ParseSettingsText(text.data(), text.size(), back));
    EXPECT_EQ(back.Count(), 2u);
    EXPECT_STREQ(back.Get(kSettingFontLodBias), "-0.25");
    EXPECT_STREQ(back.Get("Empty"), "");
}

// Each case parses a text and lists which of the keys a, b and c were loaded. A line tagged other
// than "sz" is skipped and parsing goes on. A line with no tag, no '=' or no final newline stops
// parsing and returns false, keeping only what came before it.
TEST(SettingsText, NonStringValuesAreSkippedAndReadingStopsAtABadLine) {
    const struct {
        const char* text;
        bool complete;
        const char* keys;  // keys loaded, in the order listed
    } cases[] = {
        {"sz a=1\ndword b=2\nsz c=3=4\n", true, "a c"},       // the dword is skipped
        {"sz a=1\nbroken\nsz c=3\n", false, "a"},              // no tag: stops
        {"sz a=1\nsz noequals\nsz c=3\n", false, "a"},
        {"sz a=1\nsz c=3", false, "a"},                        // unterminated last line
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SettingsStore store;
        EXPECT_EQ(ParseSettingsText(c.text, std::strlen(c.text), store), c.complete) << c.text;
        std::string keys;
        for (const char* k : {"a", "b", "c"})
            if (store.Get(k)) keys += keys.empty() ? k : std::string(" ") + k;
        EXPECT_EQ(keys, c.keys) << c.text;
    }
    SettingsStore store;
    // A name one character over kSettingsNameLimit on the first line stops parsing there, so the
    // valid "a" line after it is never reached.
    const std::string longName = "sz " + std::string(kSettingsNameLimit + 1, 'n') + "=1\nsz a=2\n";
    EXPECT_FALSE(ParseSettingsText(longName.data(), longName.size(), store));
    EXPECT_EQ(store.Count(), 0u);
    const std::string c3 = "sz c=3=4\n";
    ParseSettingsText(c3.data(), c3.size(), store);
    EXPECT_STREQ(store.Get("c"), "3=4");  // the key runs to the first '='
}

#ifndef _WIN32
// Load and Save against a private config folder.
class SettingsFile : public ::testing::Test {
protected:
    // The folder name joins the run's random seed and the test's name, so tests get separate
    // folders. Anything left from an earlier run is removed before the folder is made.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("neviklib-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Both the old value and whether it existed are kept, so TearDown can tell an unset
        // variable from an empty one and restore it exactly.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved = old ? old : "";
        hadOld = old != nullptr;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path File() const { return folder / "Nevikcode" / "Nevikverb.settings"; }

    std::filesystem::path folder;
    std::string saved;
    bool hadOld = false;
};

// A failed Load with no file leaves the store empty, dropping the "stale" entry set before it, so
// only defaults remain.
TEST_F(SettingsFile, MissingStoreGivesDefaults) {
    SettingsStore store;
    store.Set("stale", "x");
    EXPECT_FALSE(store.Load(kEditorSettingsName));
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_STREQ(store.GetOr(kSettingStartPage, "0"), "0");
}

TEST_F(SettingsFile, SaveThenLoadInAFreshStore) {
    SettingsStore store;
    store.Set(kSettingDisplayScale, "1.5");
    store.Set(kSettingFontLodBias, "-0.25");
    ASSERT_TRUE(store.Save(kEditorSettingsName));
    EXPECT_EQ(SettingsFilePath(kEditorSettingsName), File().string());
    SettingsStore fresh;
    EXPECT_TRUE(fresh.Load(kEditorSettingsName));
    EXPECT_EQ(fresh.Count(), 2u);
    EXPECT_STREQ(fresh.Get(kSettingFontLodBias), "-0.25");
    // A later save of other keys keeps what was there, as the registry does.
    SettingsStore other;
    other.Set(kSettingStartPage, "2");
    ASSERT_TRUE(other.Save(kEditorSettingsName));
    // Loading again gives three entries, so the second Save merged its one key into the file
    // instead of replacing the two already there.
    EXPECT_TRUE(fresh.Load(kEditorSettingsName));
    EXPECT_EQ(fresh.Count(), 3u);
    EXPECT_STREQ(fresh.Get(kSettingDisplayScale), "1.5");
}

// The file is written by hand: a valid first line, then a value longer than kSettingsFileLimit.
// Load reports failure yet keeps "a", and "big" is not loaded.
TEST_F(SettingsFile, OversizedFileLoadsOnlyUpToTheBound) {
    std::filesystem::create_directories(File().parent_path());
    std::ofstream out(File(), std::ios::binary);
    out << "sz a=1\n";
    out << "sz big=" << std::string(kSettingsFileLimit, 'z') << "\n";
    out.close();
    SettingsStore store;
    EXPECT_FALSE(store.Load(kEditorSettingsName));
    EXPECT_STREQ(store.Get("a"), "1");
    EXPECT_EQ(store.Get("big"), nullptr);
}
#endif

}  // namespace
}  // namespace nevik::test
