// The bank: factory programs, program selection, names, chunk loads and the engine's requests.

#include "program/program_bank.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/program/chunk_bytes.h"
#include "support/program/factory_files.h"
#include "program/instance_trailer.h"
#include "program/program_chunk.h"
#include "program/program_state.h"

namespace nevik {
namespace {

using test::FilledRecord;

// Tests ProgramBank against the ProgramState it works on: factory contents, names, program
// selection, chunk loads and stores, the instance chunk's settings trailer and the mending of
// damaged values. The Bank fixture loads the factory programs, then resets editGeneration to 1 and
// clears the update requests. Each test can therefore read edits as increments from 1, and any
// request it sees comes from its own calls. The fixture's members alias fields of the context.
// NothingRequested and FullUpdateRequested sum up the four update flags, and RefreshCounter stands
// in for the editor by counting refresh requests.
struct RefreshCounter final : EditorRefresh {
    void RequestRefresh() override { ++count; }
    int count = 0;
};

// The program state the bank works on, and a bank built from the factory files.
class Bank : public testing::Test {
protected:
    // LoadFactoryPrograms must have raised editGeneration to 5, one step per stored program. The
    // fixture then sets it back to 1 and sets programIndex to 0, so the requests look as they do
    // once construction's update has been served.
    void SetUp() override {
        context.editorRefresh = &refresh;
        bank.reset(ProgramBank::Create());
        ASSERT_TRUE(bank);
        ASSERT_FALSE(test::RuzureFile().empty() || test::InitFile().empty()) << "factory resources missing";
        bank->LoadFactoryPrograms(context);  // from the module's resources, as the plug-in does
        EXPECT_EQ(editGeneration, 5u) << "one increment per factory program stored";
        editGeneration = 1;
        // The engine's first update served the requests of construction.
        requests = UpdateRequests{};
        requests.programIndex = 0;
    }

    // Serializes a record into a kChunkSize program chunk, the form LoadChunk takes and GetChunk
    // hands out.
    std::vector<std::uint8_t> ChunkOf(const ProgramRecord& record) {
        std::vector<std::uint8_t> chunk(kChunkSize);
        WriteProgramChunk(chunk.data(), chunk.size(), record);
        return chunk;
    }

    // The bank's instance chunk (effGetChunk, isPreset 0) with freeze and bypass on.
    std::vector<std::uint8_t> InstanceChunkWithSettingsOn() {
        // Sets both settings requests to 1, then asks for the instance-scope chunk. GetChunk hands
        // out a pointer into the bank's own buffer, so the bytes are copied into a vector the test
        // owns; an empty vector means no chunk was given.
        StoreRequest(requests.freeze, 1);
        StoreRequest(requests.bypass, 1);
        void* out = nullptr;
        const std::int32_t size = bank->GetChunk(context, &out, ProgramBank::ChunkScope::kInstance);
        if (size <= 0 || out == nullptr) return {};
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(out), static_cast<std::uint8_t*>(out) + size);
    }

    // True only when a call asked for the full update: parameters, reset, lengths and modulation
    // all dirty.
    bool FullUpdateRequested() const {
        return requests.parametersDirty && requests.resetPending && requests.lengthsDirty && requests.modulationDirty;
    }
    bool NothingRequested() const {
        return !requests.parametersDirty && !requests.resetPending && !requests.lengthsDirty &&
               !requests.modulationDirty;
    }

    RefreshCounter refresh;
    ProgramState context;  // no bank of its own; refreshes go to `refresh` (SetUp)
    // References into context, so tests read and write the state the bank changes without spelling
    // out context each time.
    SpinSemaphore& programLock = context.programLock;
    std::uint64_t& editGeneration = context.editGeneration;
    std::int32_t& currentProgram = context.currentProgram;
    UpdateRequests& requests = context.requests;
    std::unique_ptr<ProgramBank> bank;  // the bank under test, apart from the state's own (none)
};

//-------------------------------------------------------------------------------------------------
// Factory programs
//-------------------------------------------------------------------------------------------------

// Words `first` .. `first + count - 1` as the factory tables print them: six significant digits,
// the LFO shapes as integers.
std::string FormatWords(const ProgramRecord& record, int first, int count) {
    // Reads the record as raw 32-bit words at byte offset word × 4 and prints them
    // comma-separated, so a whole field group compares as one string. Floats print with %.6g
    // (0.0850004), and the two LFO shape words print as signed integers.
    std::string text;
    for (int word = first; word < first + count; ++word) {
        std::uint32_t bits;
        // memcpy takes the bytes without reading the record through a float or int pointer.
        std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&record) + word * 4, 4);
        char number[32];
        const bool isShape = word == NEVIK_PROGRAM_WORD(lfo[0].shape) || word == NEVIK_PROGRAM_WORD(lfo[1].shape);
        if (isShape)
            std::snprintf(number, sizeof number, "%d", std::int32_t(bits));
        else
            std::snprintf(number, sizeof number, "%.6g", double(std::bit_cast<float>(bits)));
        text += (word == first ? "" : ", ") + std::string(number);
    }
    return text;
}

// word and count locate a field group among the record's 32-bit words. The expected text is given
// once for the Init program, which fills slots 1 to 3, and once for slot 0.
struct FactoryField {
    const char* field;
    int word;
    int count;
    const char* init;    // slots 1 to 3
    const char* ruzure;  // slot 0
};

// "Init" holds exact zeros in its vectors (no rounding residues).
constexpr FactoryField kFactoryFields[] = {
    {"dryLevel", 11, 1, "100", "39.9963"},
    {"wetLevel", 12, 1, "0", "75"},
    {"timeBase", 13, 1, "0.001", "0.0850004"},
    {"delayLength", 14, 4, "1, 1, 1, 1", "1, 1.36143, 2.20853, 1.8591"},
    {"tap1Position", 18, 4, "0.714117, 0.711405, 0.708538, 0.692564", "0.331325, 0.382728, 0.315475, 0.403107"},
    {"tap2Position", 22, 4, "0.798431, 0.796913, 0.795306, 0.78629", "0.606558, 0.60854, 0.602126, 0.602297"},
    {"tap3Position", 26, 4, "0.8944, 0.8927, 0.8909, 0.8808", "0.729999, 0.776106, 0.763712, 0.799771"},
    {"halfLife", 30, 1, "0", "6.49899"},
    {"matrixU", 31, 4, "0.707107, 0, 0, -0.707107", "0.707107, 0, 0, -0.707107"},
    {"matrixV", 35, 4, "0, 0.707107, -0.707107, 0", "0, -0.707107, 0.707107, 0"},
    {"alpha, beta", 39, 2, "0, 0", "90, -5.01526"},
    {"lowcut, highcut, inverterFreq", 41, 3, "500, 50001, 50001", "20.0966, 9600.44, 300.168"},
    {"drive, overunity", 44, 2, "0, 0", "0, 0"},
    {"lineHalfLife", 46, 4, "1, 1, 1, 1", "1, 1, 1, 1"},
    {"midCenter, midQ, midStretch", 50, 3, "100, 1, 1", "59.6428, 0.7824, 0.599106"},
    {"phi, theta", 53, 2, "0, -0", "45, 10.0269"},
    {"lfo 0", 55, 8, "1, 0, 0, 0, 0, 0, 0, 0", "3.5, 1.49977, 100, 0, 0, 0, 0, 0"},
    {"lfo 1", 63, 8, "1, 0, 0, 0, 0, 0, 0, 0", "1, 0, 0, 0, 0, 0, 0, 0"},
    {"attack, release", 71, 2, "0.002, 0.05", "0.002, 0.05"},
    {"envDelayDepth", 73, 1, "0", "0"},
    {"decayRatio, decayThreshold", 74, 2, "1, 0", "1, 0"},
    {"outputRatio, outputThreshold", 76, 2, "1, 0", "1, 0"},
    {"support, envInverterDepth", 78, 2, "0, 0", "0, 0"},
    {"inputVector", 80, 8, "1, 0, 0, 1, -1, 0, 0, -1",
     "0.965923, 0.258818, 0.258818, 0.965923, -0.48324, 0.129484, 0.129329, -0.482664"},
    {"outputVector", 88, 8, "1, 0, 0, 1, -1, 0, 0, -1",
     "0.482764, 0.129356, 0.129402, 0.482934, -0.999994, 0, 0, -0.999996"},
    {"inputGain, outputGain", 96, 2, "1, 1", "1, 1"},
    {"tapOutputGain", 98, 3, "0, 0, 0", "0, 0, 0"},
};

// Every slot must carry its table values: magic, version, flags, name, description and each field
// group as printed text. After loading, slot 0 is current and currentRecord is a byte-for-byte
// copy of it.
TEST_F(Bank, FactoryProgramsHoldTheirTableValues) {
    struct Program {
        std::int32_t slot;
        std::uint32_t magic, flags;
        const char* name;
        const char* description;
        bool isInit;
    };
    const Program programs[] = {
        {0, 0x3C9B5001, 0x9820, "Ruzure ru vez Irevorizu",
         "A large synthetic environment, inspired by a stonewalled hall and made bigger than in real life by "
         "extending the reverb time and use of modulation.",
         false},
        {1, 0x3C9B507C, 0x800, "Init", "This preset is a non-operation (identity).", true},
        {2, 0x3C9B507C, 0x800, "Init", "This preset is a non-operation (identity).", true},
        {3, 0x3C9B507C, 0x800, "Init", "This preset is a non-operation (identity).", true},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(testing::Message() << "slot " << p.slot);
        const ProgramRecord& record = bank->Slot(p.slot);
        EXPECT_EQ(record.magic, p.magic);
        EXPECT_EQ(record.version, kProgramVersion);
        EXPECT_EQ(record.flags, p.flags);
        EXPECT_STREQ(record.name, p.name);
        EXPECT_STREQ(record.description, p.description);
        for (const FactoryField& f : kFactoryFields)
            EXPECT_EQ(FormatWords(record, f.word, f.count), p.isInit ? f.init : f.ruzure) << f.field;
    }
    EXPECT_EQ(currentProgram, 0);
    EXPECT_EQ(std::memcmp(&bank->currentRecord, &bank->Slot(0), sizeof(ProgramRecord)), 0);
}

// GetProgramName returns 1 for the four slots and 0 for any index outside them. The 25-byte buffer
// holds a 24-character name and its NUL.
TEST_F(Bank, NamesAfterConstruction) {
    char name[25];
    const char* expected[] = {"Ruzure ru vez Irevorizu", "Init", "Init", "Init"};
    for (std::int32_t slot = 0; slot < kProgramSlots; ++slot) {
        ASSERT_EQ(bank->GetProgramName(context, name, slot), 1);
        EXPECT_STREQ(name, expected[slot]);
    }
    EXPECT_EQ(bank->GetProgramName(context, name, 4), 0);
    EXPECT_EQ(bank->GetProgramName(context, name, -1), 0);
}

// Without a bank (no memory for one, or after Close) there are no programs: names are empty, a
// selection or a chunk changes nothing, and no chunk is handed out.
TEST(ProgramStateWithoutBank, HasNoProgramsAndChangesNothing) {
    // The buffer is filled with x first so the test can see that an empty name is written: slot 3
    // answers true with "" and slot 4 answers false. SetProgram, LoadChunk and GetChunk leave
    // currentProgram at 0 and editGeneration at 1, and GetChunk hands out no bytes.
    ProgramState state;
    char name[kProgramNameSize];
    std::memset(name, 'x', sizeof name);
    EXPECT_TRUE(state.GetProgramName(name, 3));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(state.GetProgramName(name, 4));
    state.SetProgram(2);
    const std::vector<std::uint8_t> chunk(kChunkSize, 0);
    state.LoadChunk(chunk.data(), static_cast<std::int32_t>(chunk.size()), false, kCurrentSlot);
    EXPECT_EQ(state.currentProgram, 0);
    EXPECT_EQ(state.editGeneration, 1u);
    void* out = nullptr;
    EXPECT_EQ(state.GetChunk(&out, ProgramBank::ChunkScope::kInstance), 0);
}

// LoadFactoryPrograms can also take the two files' bytes directly. A 64-byte buffer that is not a
// program file leaves slot 0, and the current record copied from it, equal to BlankProgram. The
// Init file still fills slot 1, and currentProgram is reset from 2 to 0.
TEST(BankFromFileBytes, SlotsThatCannotBeReadHoldTheBlankProgram) {
    ProgramState context;
    std::int32_t& current = context.currentProgram;
    current = 2;
    std::unique_ptr<ProgramBank> bank(ProgramBank::Create());
    const std::vector<std::uint8_t> init = test::InitFile();
    const std::uint8_t foreign[64] = {'C', 'c', 'n', 'K'};
    bank->LoadFactoryPrograms(context, foreign, sizeof foreign, init.data(), init.size());

    const ProgramRecord blank = BlankProgram();
    EXPECT_EQ(std::memcmp(&bank->Slot(0), &blank, sizeof blank), 0);
    EXPECT_EQ(std::memcmp(&bank->currentRecord, &blank, sizeof blank), 0);
    EXPECT_STREQ(bank->Slot(1).name, "Init");
    EXPECT_EQ(current, 0);
}

//-------------------------------------------------------------------------------------------------
// Program selection
//-------------------------------------------------------------------------------------------------

TEST_F(Bank, EditsOfTheCurrentProgramSurviveAProgramSwitch) {
    // The edit goes straight into currentRecord, and switching away writes it back into slot 0, so
    // selecting slot 0 again restores 42. Each of the two switches adds one edit: 1 + 2 = 3.
    bank->currentRecord.dryLevel = 42.0f;  // as the editor writes it back
    bank->SetProgram(context, 1);
    EXPECT_EQ(currentProgram, 1);
    EXPECT_STREQ(bank->currentRecord.name, "Init");
    bank->SetProgram(context, 0);
    EXPECT_EQ(bank->currentRecord.dryLevel, 42.0f);
    EXPECT_EQ(bank->Slot(0).dryLevel, 42.0f);
    EXPECT_EQ(editGeneration, 3u);
}

// Selecting the slot that is already current, while the engine already runs it, only counts as an
// edit. No update flags are set and freeze is left as it was.
TEST_F(Bank, SetProgramToCurrentSlotOnlyBumpsGenerationWhenTheEngineRunsIt) {
    StoreRequest(requests.freeze, 1);
    bank->SetProgram(context, 0);
    EXPECT_EQ(editGeneration, 2u);
    EXPECT_TRUE(NothingRequested());
    EXPECT_EQ(requests.freeze, 1);

    // After a chunk load into another slot the engine runs that one: selecting the current slot
    // brings the engine back to it.
    requests.programIndex = 2;
    // programIndex now names slot 2 while slot 0 is current, so the same call must ask for a full
    // update and point the engine back at slot 0.
    bank->SetProgram(context, 0);
    EXPECT_TRUE(FullUpdateRequested());
    EXPECT_EQ(requests.programIndex, 0);
}

// Freeze is cleared when the selected program has no feedback (halfLife 0) and kept when it has
// feedback. Each selection of a different slot asks for a full update at the new index.
TEST_F(Bank, SelectingAProgramWithoutFeedbackClearsFreeze) {
    StoreRequest(requests.freeze, 1);
    bank->SetProgram(context, 1);  // "Init": halfLife 0
    EXPECT_EQ(requests.freeze, 0);
    EXPECT_TRUE(FullUpdateRequested());
    EXPECT_EQ(requests.programIndex, 1);

    StoreRequest(requests.freeze, 1);
    bank->SetProgram(context, 0);  // halfLife 6.5: freeze stays
    EXPECT_EQ(requests.freeze, 1);
    EXPECT_EQ(requests.programIndex, 0);
}

// Indices past the last slot, whether negative or far out, change nothing: no edit is counted, no
// program is selected and nothing is requested.
TEST_F(Bank, SetProgramOutsideTheBankIsIgnored) {
    for (std::int32_t slot : {4, -1, 1000}) bank->SetProgram(context, slot);
    EXPECT_EQ(editGeneration, 1u);
    EXPECT_EQ(currentProgram, 0);
    EXPECT_TRUE(NothingRequested());
}

// SetProgramName keeps the first 24 of the 30 characters, writes them to both currentRecord and
// slot 0, and counts one edit.
TEST_F(Bank, ProgramNameIsCutTo24Characters) {
    bank->SetProgramName(context, "abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
    EXPECT_EQ(editGeneration, 2u);
    char name[25];
    ASSERT_EQ(bank->GetProgramName(context, name, 0), 1);
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvwx");
    EXPECT_STREQ(bank->currentRecord.name, "abcdefghijklmnopqrstuvwx");
    EXPECT_STREQ(bank->Slot(0).name, "abcdefghijklmnopqrstuvwx");

    bank->SetProgramName(context, "Short");
    // The whole field is compared, so every byte after the NUL of "Short" must be zero rather than
    // left over from the longer name.
    const char expected[kProgramNameSize] = "Short";
    EXPECT_EQ(std::memcmp(bank->currentRecord.name, expected, kProgramNameSize), 0) << "no old name behind the NUL";
}

//-------------------------------------------------------------------------------------------------
// Chunks
//-------------------------------------------------------------------------------------------------

TEST_F(Bank, LoadChunkIntoTheCurrentSlot) {
    // A non-silent load into kCurrentSlot replaces currentRecord and slot 0 and asks for a full
    // update at index 0. It clears freeze because the loaded program has halfLife 0, counts one
    // edit and asks the editor for one refresh.
    ProgramRecord loaded = bank->Slot(1);  // "Init"
    std::strcpy(loaded.name, "Loaded");
    StoreRequest(requests.freeze, 1);
    const std::vector<std::uint8_t> chunk = ChunkOf(loaded);
    bank->LoadChunk(context, chunk.data(), chunk.size(), false, kCurrentSlot);

    EXPECT_STREQ(bank->currentRecord.name, "Loaded");
    EXPECT_STREQ(bank->Slot(0).name, "Loaded");
    EXPECT_TRUE(FullUpdateRequested());
    EXPECT_EQ(requests.freeze, 0) << "halfLife 0";
    EXPECT_EQ(requests.programIndex, 0);
    EXPECT_EQ(editGeneration, 2u);
    EXPECT_EQ(refresh.count, 1);
}

// A silent load into slot 2 fills only that slot, yet programIndex switches the engine to it.
// currentRecord stays as it was and the editor gets no refresh.
TEST_F(Bank, LoadChunkIntoANamedSlotSwitchesTheEngineToIt) {
    ProgramRecord loaded = bank->Slot(0);
    std::strcpy(loaded.name, "Into two");
    const std::vector<std::uint8_t> chunk = ChunkOf(loaded);
    bank->LoadChunk(context, chunk.data(), chunk.size(), true, 2);

    EXPECT_STREQ(bank->Slot(2).name, "Into two");
    EXPECT_STREQ(bank->currentRecord.name, "Ruzure ru vez Irevorizu") << "slot 2 is not current";
    EXPECT_TRUE(FullUpdateRequested());
    EXPECT_EQ(requests.programIndex, 2);
    EXPECT_EQ(refresh.count, 0) << "silent";
}

// A chunk shorter than a program, or no data at all, is dropped before anything else happens. A
// full-size chunk aimed at no slot, or with the lowest bit of its first byte flipped, still asks
// for one refresh each (three in all). None of these stores anything, counts an edit or requests
// an update.
TEST_F(Bank, LoadChunkIgnoresTinyForeignAndMisdirectedChunks) {
    ProgramRecord loaded = bank->Slot(1);
    std::vector<std::uint8_t> chunk = ChunkOf(loaded);

    bank->LoadChunk(context, chunk.data(), 16, false, kCurrentSlot);
    bank->LoadChunk(context, nullptr, chunk.size(), false, kCurrentSlot);
    EXPECT_EQ(refresh.count, 0) << "too short: not even a refresh";

    bank->LoadChunk(context, chunk.data(), chunk.size(), false, 7);  // no such slot
    bank->LoadChunk(context, chunk.data(), chunk.size(), false, -2);
    chunk[0] ^= 1;                                                   // foreign magic
    bank->LoadChunk(context, chunk.data(), chunk.size(), false, kCurrentSlot);
    EXPECT_EQ(refresh.count, 3);

    EXPECT_EQ(editGeneration, 1u);
    EXPECT_TRUE(NothingRequested());
    EXPECT_STREQ(bank->currentRecord.name, "Ruzure ru vez Irevorizu");
}

// A program-scope GetChunk returns 880 bytes equal to WriteProgramChunk of currentRecord, and
// counts no edit. Each bank has its own output buffer, and a null out pointer gets 0.
TEST_F(Bank, GetChunkReturnsTheCurrentProgramInTheInstancesOwnBuffer) {
    bank->currentRecord.wetLevel = 12.0f;
    void* out = nullptr;
    ASSERT_EQ(bank->GetChunk(context, &out, ProgramBank::ChunkScope::kProgram), 880);
    const std::vector<std::uint8_t> expected = ChunkOf(bank->currentRecord);
    EXPECT_EQ(std::memcmp(out, expected.data(), kChunkSize), 0);
    EXPECT_EQ(editGeneration, 1u) << "reading is not an edit";

    std::unique_ptr<ProgramBank> other(ProgramBank::Create());
    void* otherOut = nullptr;
    other->GetChunk(context, &otherOut, ProgramBank::ChunkScope::kProgram);
    EXPECT_NE(out, otherOut);
    EXPECT_EQ(bank->GetChunk(context, nullptr, ProgramBank::ChunkScope::kProgram), 0);
}

// The chunk of a whole instance is the program chunk byte for byte, then the trailer with the
// freeze and bypass requests; the program chunk never carries them.
TEST_F(Bank, TheInstanceChunkIsTheProgramFollowedByTheSettings) {
    // 904 bytes: the program chunk, then a trailer that ReadInstanceTrailer accepts, carrying
    // freeze and bypass as 1. Asking for the program scope afterwards still gives 880 bytes.
    const std::vector<std::uint8_t> instance = InstanceChunkWithSettingsOn();
    ASSERT_EQ(instance.size(), 904u);
    EXPECT_EQ(std::memcmp(instance.data(), ChunkOf(bank->currentRecord).data(), kChunkSize), 0);
    InstanceSettings settings;
    ASSERT_EQ(ReadInstanceTrailer(instance.data(), instance.size(), settings), TrailerReadResult::kRead);
    EXPECT_EQ(settings.freeze, 1);
    EXPECT_EQ(settings.bypass, 1);
    void* out = nullptr;
    EXPECT_EQ(bank->GetChunk(context, &out, ProgramBank::ChunkScope::kProgram), 880);
}

// A host's load of an instance chunk brings the settings back after the program; the editor's
// loads (silent), loads into another slot and chunks without a sound trailer leave them alone.
TEST_F(Bank, OnlyAHostsLoadIntoThePlayingProgramTakesTheSettings) {
    // Every case starts with freeze and bypass off. Only a non-silent load of all 904 bytes into
    // the current slot, named as kCurrentSlot or as 0, turns them back on. A silent load, another
    // slot, a chunk cut to 880 or 900 bytes, or a trailer with freeze 2 leaves them off, while the
    // program itself still loads.
    const std::vector<std::uint8_t> on = InstanceChunkWithSettingsOn();
    ASSERT_EQ(on.size(), 904u);
    std::vector<std::uint8_t> damaged = on;
    damaged[kInstanceTrailerOffset + 16] = 2;  // freeze 2: no switch value (and the check fails)

    const struct {
        const char* what;
        const std::vector<std::uint8_t>* chunk;
        std::size_t size;
        bool silent;
        std::int32_t slot;
        std::uint8_t settingsAfter;  // both requests, from off
    } cases[] = {
        {"host, current slot", &on, 904, false, kCurrentSlot, 1},
        {"host, the current slot named", &on, 904, false, 0, 1},
        {"editor (silent)", &on, 904, true, kCurrentSlot, 0},
        {"host, another slot", &on, 904, false, 2, 0},
        {"program chunk", &on, 880, false, kCurrentSlot, 0},
        {"trailer cut", &on, 900, false, kCurrentSlot, 0},
        {"trailer damaged", &damaged, 904, false, kCurrentSlot, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreRequest(requests.freeze, 0);
        StoreRequest(requests.bypass, 0);
        bank->LoadChunk(context, c.chunk->data(), c.size, c.silent, c.slot);
        // A negative slot in these cases stands for the current program, slot 0 here.
        EXPECT_STREQ(bank->Slot(c.slot < 0 ? 0 : c.slot).name, "Ruzure ru vez Irevorizu") << "the program loads";
        EXPECT_EQ(LoadRequest(requests.freeze), c.settingsAfter);
        EXPECT_EQ(LoadRequest(requests.bypass), c.settingsAfter);
    }

    // Freeze needs feedback: a program without it comes back with freeze off, bypass on.
    std::vector<std::uint8_t> noFeedback = on;
    const float zero = 0.0f;
    // halfLife is zeroed at its byte offset in the chunk, so the loaded program has no feedback.
    // Freeze comes back off even though the trailer says 1, while bypass still comes back on.
    std::memcpy(noFeedback.data() + ChunkOffsetOfWord(int(NEVIK_PROGRAM_WORD(halfLife))), &zero, 4);
    bank->LoadChunk(context, noFeedback.data(), noFeedback.size(), false, kCurrentSlot);
    EXPECT_EQ(LoadRequest(requests.freeze), 0);
    EXPECT_EQ(LoadRequest(requests.bypass), 1);
}

// StoreProgram writes slot 3 and counts one edit, but with slot 0 still current it leaves the
// update requests clear.
TEST_F(Bank, StoreProgramIntoAnotherSlotLeavesTheEngineAlone) {
    const std::vector<std::uint8_t> chunk = ChunkOf(bank->Slot(0));
    bank->StoreProgram(context, chunk.data(), chunk.size(), 3);
    EXPECT_STREQ(bank->Slot(3).name, "Ruzure ru vez Irevorizu");
    EXPECT_TRUE(NothingRequested());
    EXPECT_EQ(editGeneration, 2u);
}

// What the bank stores and selects is mended (program_ranges.h): chunks from the host, program
// files, and a slot written behind the bank's back (the engine's array) once it is selected.
TEST_F(Bank, StoredChunksAndFilesAndSelectedProgramsAreMadePlayable) {
    // A NaN output gain, a negative-infinite highcut and an oversized drive must not survive into
    // a stored slot. A non-silent load into the current slot and a silent load into slot 2 both
    // mend them: the first two become the Init program's values and drive is clamped to 50.
    ProgramRecord damaged = bank->Slot(0);
    damaged.outputGain = std::numeric_limits<float>::quiet_NaN();
    damaged.highcut = -std::numeric_limits<float>::infinity();
    damaged.drive = 1e30f;
    const std::vector<std::uint8_t> chunk = ChunkOf(damaged);

    bank->LoadChunk(context, chunk.data(), chunk.size(), false, kCurrentSlot);
    bank->LoadChunk(context, chunk.data(), chunk.size(), true, 2);
    const ProgramRecord* const mended[] = {&bank->currentRecord, &bank->Slot(0), &bank->Slot(2)};
    for (const ProgramRecord* record : mended) {
        EXPECT_EQ(record->outputGain, 1.0f) << "Init's";
        EXPECT_EQ(record->highcut, 50001.0f) << "Init's";
        EXPECT_EQ(record->drive, 50.0f) << "the largest drive";
    }

    // A program file goes through the same mending when LoadProgramFile stores it in slot 3.
    std::uint8_t file[kProgramFileSize];
    ASSERT_EQ(EncodeProgramFile(file, sizeof file, damaged), kProgramFileSize);
    ASSERT_EQ(bank->LoadProgramFile(context, file, sizeof file, 3), ProgramFileResult::kOk);
    EXPECT_EQ(bank->Slot(3).drive, 50.0f);

    // Records gives write access to the slots without going through the bank. A NaN lowcut written
    // there is mended once slot 1 is selected, becoming 500, the Init program's value.
    bank->Records()[1].lowcut = std::numeric_limits<float>::quiet_NaN();
    bank->SetProgram(context, 1);
    EXPECT_EQ(bank->currentRecord.lowcut, 500.0f);
}

}  // namespace
}  // namespace nevik
