// ProgramHistory: snapshots, undo and redo, the redo branch dropped by a new snapshot, the page
// state an undo shows, the saved mark, and the growth of the block.

#include <gtest/gtest.h>

#include <vector>

#include "editor/program_history.h"

namespace nevik::test {
namespace {

ProgramRecord RecordWithDry(float dry) {
    ProgramRecord record{};
    record.dryLevel = dry;
    return record;
}

// The entry at `index`; a missing one fails the test and reads as an empty entry.
const HistoryEntry& EntryAt(const ProgramHistory& history, std::int32_t index) {
    static const HistoryEntry kNone{};
    const HistoryEntry* entry = history.At(index);
    if (entry == nullptr) ADD_FAILURE() << "no history entry " << index;
    return entry != nullptr ? *entry : kNone;
}

EditorPageState OnPage(std::int32_t page) {
    EditorPageState state = kInitialPageState;
    state.page = page;
    return state;
}

TEST(ProgramHistory, UndoShowsThePageOfTheUndoneChangeAndANewSnapshotDropsRedo) {
    ProgramHistory history;
    history.Seed(RecordWithDry(0.0f), OnPage(kPageSummary));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_FALSE(history.Modified());

    history.Append(RecordWithDry(1.0f), OnPage(kPageSettings));  // a change made on Settings
    history.Append(RecordWithDry(2.0f), OnPage(kPageEditor));    // one made on the Editor page
    EXPECT_TRUE(history.Modified());

    ASSERT_TRUE(history.Undo());
    // The state is the older entry's record, the page the one on which the undone change was made.
    EXPECT_EQ(EntryAt(history, history.Position()).record.dryLevel, 1.0f);
    EXPECT_EQ(EntryAt(history, history.Applied()).pageState.page, kPageEditor);
    EXPECT_TRUE(history.CanRedo());

    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(EntryAt(history, history.Position()).record.dryLevel, 2.0f);
    EXPECT_EQ(EntryAt(history, history.Applied()).pageState.page, kPageEditor);
    EXPECT_FALSE(history.Redo());

    history.Undo();
    history.Undo();
    EXPECT_FALSE(history.Modified());  // back at the saved state: no " *"
    history.Append(RecordWithDry(5.0f), OnPage(kPageCalculator));
    EXPECT_EQ(history.Count(), 2);  // the two redo entries went
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(EntryAt(history, 1).record.dryLevel, 5.0f);

    history.MarkSaved();
    EXPECT_FALSE(history.Modified());
    history.Undo();
    EXPECT_TRUE(history.Modified());
}

TEST(ProgramHistory, GrowsByHalfPlusOneAndKeepsEveryEntry) {
    ProgramHistory history;
    history.Seed(RecordWithDry(0.0f), kInitialPageState);
    std::vector<std::int32_t> capacities{history.Capacity()};
    for (int i = 1; i < 12; ++i) {
        history.Append(RecordWithDry(static_cast<float>(i)), kInitialPageState);
        if (history.Capacity() != capacities.back()) capacities.push_back(history.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{1, 2, 4, 7, 11, 17}));
    ASSERT_EQ(history.Count(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(EntryAt(history, i).record.dryLevel, static_cast<float>(i));
    // Seeding again leaves one entry.
    history.Seed(RecordWithDry(9.0f), kInitialPageState);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.Position(), 0);
    EXPECT_EQ(history.SavedMark(), 0);
}

}  // namespace
}  // namespace nevik::test
