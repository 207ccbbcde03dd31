// program_history.h: ProgramHistory, the undo history of one program slot, and the page
// selection saved with every entry.
//
// Index of this file
//   [SECTION] EditorPageState
//   [SECTION] HistoryEntry
//   [SECTION] ProgramHistory
//
// A history is a list of entries, each a whole program record and the page selection at the time
// it was taken. `position` is the entry equal to the current state; undo moves it back, redo
// forward; a new snapshot drops everything after `position` (the redo branch) and appends.
// `applied` is the entry whose page state the next history jump shows: undo shows the page on
// which the undone change was made (the newer entry's page), redo the newer entry's own.
//
//   Seed(R, P)     one entry (R, P); position = applied = savedMark = 0
//   Append(R, P)   position += 1; entries after the old position dropped; (R, P) appended;
//                  applied = position
//
// The block grows to max(capacity * 3 / 2 + 1, count + 1) entries when full; there is no upper
// bound on the number of entries (a history lives as long as its editor).
//
// Thread safety: [window-thread], like the editor that owns it.

#pragma once

#include <cstddef>
#include <cstdint>

#include "program/program_record.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] EditorPageState
//-----------------------------------------------------------------------------

enum EditorPage : std::int32_t {
    kPageSummary = 0,
    kPageEditor = 1,
    kPageLibrary = 2,
    kPageCalculator = 3,
    kPageInformation = 4,
    kPageSettings = 5,
};

enum EditorTab : std::int32_t {
    kTabAlgorithm = 1,  // also every value that is no other tab
    kTabMatrix = 2,
    kTabFilter = 3,
    kTabModulation = 4,
    kTabInputOutput = 5,
};

// Which page and which part of each page is shown. Saved with every history entry, so that undo
// returns to the page on which a change was made.
struct EditorPageState {         // offset
    std::int32_t page;           // 0   EditorPage
    std::int32_t editorTab;      // 4   EditorTab
    std::int32_t algorithmView;  // 8   the algorithm tab's selection
    std::int32_t filterView;     // 12  the filter tab's selection
    std::int32_t modulationView; // 16  the modulation tab's two selections
    std::int32_t envelopeView;   // 20
    std::int32_t vectorView;     // 24  the input/output tab's selection
    std::int32_t libraryView;    // 28  the library page's selection
};
static_assert(sizeof(EditorPageState) == 32);

// Page 0 (Summary), every other word 1.
constexpr EditorPageState kInitialPageState{kPageSummary, 1, 1, 1, 1, 1, 1, 1};

//-----------------------------------------------------------------------------
// [SECTION] HistoryEntry
//-----------------------------------------------------------------------------

struct HistoryEntry {
    ProgramRecord record;       // 0
    EditorPageState pageState;  // 884
};
static_assert(sizeof(HistoryEntry) == 916);

//-----------------------------------------------------------------------------
// [SECTION] ProgramHistory
//-----------------------------------------------------------------------------

class ProgramHistory {
public:
    ProgramHistory() = default;
    ~ProgramHistory() { Free(); }
    ProgramHistory(const ProgramHistory&) = delete;
    ProgramHistory& operator=(const ProgramHistory&) = delete;

    // Empties the history and appends (record, page) as its only entry; position, applied and
    // savedMark 0. Without memory for one entry the history stays empty.
    void Seed(const ProgramRecord& record, const EditorPageState& page);
    // A snapshot: see the file comment. Without memory for the grown block the snapshot is
    // dropped (the history is left as it was).
    void Append(const ProgramRecord& record, const EditorPageState& page);
    // Frees the block; the history is empty.
    void Free();

    // The buttons: undo is possible from position 1 on, redo while an entry follows position.
    bool CanUndo() const { return count > 0 && position > 0; }
    bool CanRedo() const { return position + 1 < count; }
    // UNDO: applied = position, position - 1. REDO: position and applied + 1 (below count only).
    // Each returns whether it moved.
    bool Undo();
    bool Redo();

    // The program differs from what was last saved to a program file.
    bool Modified() const { return position != savedMark; }
    void MarkSaved() { savedMark = position; }

    const HistoryEntry* At(std::int32_t index) const {
        return (index >= 0 && index < count) ? &entries[index] : nullptr;
    }
    std::int32_t Count() const { return count; }
    std::int32_t Capacity() const { return capacity; }
    std::int32_t Position() const { return position; }
    std::int32_t Applied() const { return applied; }
    std::int32_t SavedMark() const { return savedMark; }

private:
    bool Reserve(std::int32_t wanted);

    HistoryEntry* entries = nullptr;  // the block (owned), `capacity` entries
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t position = 0;        // the entry equal to the current state
    std::int32_t applied = 0;         // the entry whose page state the next jump shows
    std::int32_t savedMark = 0;       // position when the program was last saved to a file
};

}  // namespace nevik
