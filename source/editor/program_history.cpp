// program_history.cpp: ProgramHistory (see program_history.h).

#include "editor/program_history.h"

#include <algorithm>
#include <new>

namespace nevik {

void ProgramHistory::Free() {
    delete[] entries;
    entries = nullptr;
    count = capacity = position = applied = savedMark = 0;
}

bool ProgramHistory::Reserve(std::int32_t wanted) {
    if (wanted <= capacity) return true;
    // Growth example: capacity 4 and wanted 5 give max(7, 5) = 7 entries, while an empty history
    // asking for 1 gets max(1, 1) = 1.
    const std::int32_t grown = std::max(capacity * 3 / 2 + 1, wanted);
    auto* block = new (std::nothrow) HistoryEntry[static_cast<std::size_t>(grown)];
    // On allocation failure the old block, count and capacity stay untouched, so callers can
    // simply drop the snapshot.
    if (block == nullptr) return false;
    std::copy(entries, entries + count, block);
    delete[] entries;
    entries = block;
    capacity = grown;
    return true;
}

void ProgramHistory::Seed(const ProgramRecord& record, const EditorPageState& page) {
    // Resetting before Reserve means a failed allocation leaves an empty history rather than the
    // previous one.
    count = position = applied = savedMark = 0;
    if (!Reserve(1)) return;
    entries[0] = HistoryEntry{record, page};
    count = 1;
}

void ProgramHistory::Append(const ProgramRecord& record, const EditorPageState& page) {
    // An empty history (for example after Free) takes its first entry at index 0.
    const std::int32_t next = count > 0 ? position + 1 : 0;
    if (!Reserve(next + 1)) return;
    entries[next] = HistoryEntry{record, page};
    count = next + 1;  // the redo branch after the old position goes
    position = applied = next;
}

bool ProgramHistory::Undo() {
    if (!CanUndo()) return false;
    // Set before the decrement, so the next jump shows the page of the undone, newer entry.
    applied = position;
    --position;
    return true;
}

bool ProgramHistory::Redo() {
    if (!CanRedo()) return false;
    ++position;
    applied = position;
    return true;
}

}  // namespace nevik
