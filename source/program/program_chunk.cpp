// program_chunk.cpp: chunk writer, reader and the migration of old chunk versions.
//
// [SECTION] Record words
// [SECTION] Layouts of the versions 0x5000 to 0xD000
// [SECTION] Legacy layout (versions 0x1000 to 0x4000)
// [SECTION] Migration steps
// [SECTION] Version table
// [SECTION] Legacy conversion
// [SECTION] Reader
// [SECTION] Writer

#include "program/program_chunk.h"

#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

#include "base/byte_cursor.h"
#include "base/spin_semaphore.h"

namespace nevik {
namespace {

//-------------------------------------------------------------------------------------------------
// [SECTION] Record words
//-------------------------------------------------------------------------------------------------

// The record is plain memory in host order; a chunk word is decoded from little-endian first and
// then stored as the 32-bit pattern of record word `word` (floats and the int32 shapes alike).
void SetRecordWord(ProgramRecord& record, int word, std::uint32_t value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + std::size_t(word) * 4, &value, 4);
}

std::uint32_t GetRecordWord(const ProgramRecord& record, int word) {
    std::uint32_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + std::size_t(word) * 4, 4);
    return value;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Layouts of the versions 0x5000 to 0xD000
//-------------------------------------------------------------------------------------------------

// A layout lists what follows the 12 header bytes, in order. Word numbers are record words.
enum class PieceKind : std::uint8_t {
    kName,         // 28 bytes into `name`
    kWords,        // record words first..last, 4 bytes each
    kSkip,         // bytes read over and dropped
    kDescription,  // 480 bytes into `description`
};

struct LayoutPiece {
    PieceKind kind;
    std::uint16_t first;  // kWords: first record word
    std::uint16_t count;  // kWords: number of words; kSkip: number of bytes
};

constexpr LayoutPiece Name() { return {PieceKind::kName, 0, 0}; }
constexpr LayoutPiece Words(int first, int last) {
    return {PieceKind::kWords, std::uint16_t(first), std::uint16_t(last - first + 1)};
}
constexpr LayoutPiece Skip(int bytes) { return {PieceKind::kSkip, 0, std::uint16_t(bytes)}; }
constexpr LayoutPiece Description() { return {PieceKind::kDescription, 0, 0}; }

constexpr std::size_t PieceBytes(const LayoutPiece& piece) {
    switch (piece.kind) {
        case PieceKind::kName: return kProgramNameSize;
        case PieceKind::kWords: return std::size_t(piece.count) * 4;
        case PieceKind::kSkip: return piece.count;
        case PieceKind::kDescription: return kProgramDescriptionSize;
    }
    return 0;
}

template <std::size_t N>
constexpr std::size_t LayoutBytes(const std::array<LayoutPiece, N>& layout) {
    std::size_t bytes = kChunkHeaderSize;
    for (const LayoutPiece& piece : layout) bytes += PieceBytes(piece);
    return bytes;
}

constexpr std::array kLayoutD000{Name(), Words(11, 100), Description()};

// 0xC000: the two words after the envelope block overwrite `support` and `envInverterDepth`.
constexpr std::array kLayoutC000{Name(),         Words(11, 12), Words(13, 29), Words(30, 54), Words(55, 61),
                                 Words(63, 69),  Words(71, 79), Words(78, 79), Words(80, 100), Description()};

// 0x9000, 0xA000, 0xB000
constexpr std::array kLayoutB000{Name(),        Words(11, 12), Words(13, 29), Words(30, 54),
                                 Skip(12),      Words(55, 61), Words(63, 69), Words(71, 79),
                                 Words(78, 79), Words(80, 97), Description()};

constexpr std::array kLayout8000{Name(),        Words(11, 12), Words(13, 29), Words(30, 54), Skip(12),
                                 Words(55, 61), Words(63, 69), Words(71, 79), Words(80, 97), Description()};

constexpr std::array kLayout7000{Name(),   Words(11, 12), Words(13, 29), Words(30, 54), Skip(12),
                                 Words(55, 58), Words(71, 79), Words(80, 97), Description()};

constexpr std::array kLayout6000{Name(),   Words(11, 12), Words(13, 29), Words(30, 54), Skip(12),
                                 Words(55, 57), Words(71, 79), Words(80, 97), Description()};

constexpr std::array kLayout5000{Name(),   Words(11, 12), Words(13, 29), Words(30, 54), Skip(12),
                                 Words(55, 57), Words(71, 79), Words(80, 95), Description()};

static_assert(LayoutBytes(kLayoutD000) == kChunkSize);
static_assert(LayoutBytes(kLayoutC000) == 880 && LayoutBytes(kLayoutB000) == 880);
static_assert(LayoutBytes(kLayout8000) == 872 && LayoutBytes(kLayout7000) == 832);
static_assert(LayoutBytes(kLayout6000) == 828 && LayoutBytes(kLayout5000) == 820);

//-------------------------------------------------------------------------------------------------
// [SECTION] Legacy layout (versions 0x1000 to 0x4000)
//-------------------------------------------------------------------------------------------------

// The legacy chunks are prepared in a scratch area and then read from these fixed offsets
// (version 0x4000 offsets; the gaps between the pieces are ignored bytes).
struct LegacyPiece {
    std::uint16_t offset;
    LayoutPiece piece;
};

constexpr std::array kLegacyLayout{
    //          offset  contents
    LegacyPiece{0, Words(0, 2)},      // magic, version, flags
    LegacyPiece{16, Name()},          // name
    LegacyPiece{44, Words(11, 12)},   // dryLevel, wetLevel
    LegacyPiece{64, Words(13, 29)},   // timeBase .. tap3Position
    LegacyPiece{176, Words(30, 54)},  // halfLife .. theta
    LegacyPiece{288, Words(55, 57)},  // lfo 0: period, delayDepth, spread
    LegacyPiece{300, Words(71, 79)},  // envelope
    LegacyPiece{400, Words(80, 95)},  // inputVector, outputVector
    LegacyPiece{512, Description()},  // description (moved here from 544 in 0x1000 to 0x3000)
};

// Offsets the preparation of the oldest versions works on.
constexpr std::size_t kLegacyLineHalfLife = 240;  // 4 floats, the later lineHalfLife
constexpr std::size_t kLegacyMidCenter = 256;
constexpr std::size_t kLegacyMidQ = 260;
constexpr std::size_t kLegacyMidStretch = 264;
constexpr std::size_t kLegacyPhi = 268;
constexpr std::size_t kLegacyTheta = 272;
constexpr std::size_t kLegacyOldPhi = 132;        // 0x1000 and 0x2000 kept phi and theta here
constexpr std::size_t kLegacyOldTheta = 136;
constexpr std::size_t kLegacyFlags = 8;
constexpr std::size_t kLegacyDescription = 512;
constexpr std::size_t kLegacyOldDescription = 544;

//-------------------------------------------------------------------------------------------------
// [SECTION] Migration steps
//-------------------------------------------------------------------------------------------------

// Each step takes a record of one version to the next; a chunk starts at the step of its version
// and runs every later step.

// 0x5000 -> 0x6000: the input and output gains appear.
void MigrateAddGains(ProgramRecord& r) {
    r.inputGain = 1.0f;
    r.outputGain = 1.0f;
}

// 0x6000 -> 0x7000: LFO1 gets a shape.
void MigrateAddFirstLfoShape(ProgramRecord& r) { r.lfo[0].shape = kShapeSine; }

// 0x7000 -> 0x8000: the second LFO and the decay, output and shift depths appear.
void MigrateAddSecondLfo(ProgramRecord& r) {
    r.lfo[1].period = 1.0f;
    r.lfo[1].shape = kShapeSine;
    r.lfo[1].delayDepth = 0.0f;
    r.lfo[1].spread = 0.0f;
    for (LfoSettings& lfo : r.lfo) {
        lfo.decayDepth = 0.0f;
        lfo.outputDepth = 0.0f;
        lfo.shift = 0.0f;
    }
}

// 0x8000 -> 0x9000: `support` appears.
void MigrateAddSupport(ProgramRecord& r) { r.support = 0.0f; }

// 0x9000 -> 0xA000: taps 1 and 3 trade places; the matrix gains its row and column swap.
void MigrateSwapOuterTaps(ProgramRecord& r) {
    for (int line = 0; line < kNumLines; ++line) std::swap(r.tap1Position[line], r.tap3Position[line]);
    r.flags |= kFlagSwapRowsColumns;
}

// 0xA000 -> 0xB000: the structure bits are redefined; the old cross-mixing and low bits meant
// what is now `multitap`.
void MigrateRedefineStructureFlags(ProgramRecord& r) {
    const bool wasMultitap = (r.flags & (kFlagCrossMixing | kFlagLegacyLowBits)) != 0;
    r.flags &= ~std::uint32_t(kFlagFiltersBeforeOutput | kFlagDiagramOnly | kFlagTapOutputs | kFlagMultitap);
    if (wasMultitap) r.flags |= kFlagMultitap;
}

// 0xB000 -> 0xC000: the three tap-output bits become gains; the low bits become inner feedback;
// beta and theta change sign.
void MigrateTapOutputGains(ProgramRecord& r) {
    constexpr std::uint32_t kOldTapBits[kNumTaps] = {0x100, 0x200, 0x400};
    constexpr std::uint32_t kOldTapMask = 0x700;
    for (int tap = 0; tap < kNumTaps; ++tap) r.tapOutputGain[tap] = (r.flags & kOldTapBits[tap]) ? 1.0f : 0.0f;
    if (r.flags & kOldTapMask)
        r.flags |= kFlagTapOutputs;
    else
        r.flags &= ~std::uint32_t(kFlagTapOutputs);
    r.flags &= ~kOldTapMask;
    if (r.flags & kFlagLegacyLowBits) r.flags |= kFlagInnerFeedback;
    r.flags &= ~std::uint32_t(kFlagLegacyLowBits);
    r.beta = -r.beta;
    r.theta = -r.theta;
}

// 0xC000 -> 0xD000: the inverter depths appear.
void MigrateAddInverterDepths(ProgramRecord& r) {
    r.lfo[0].inverterDepth = 0.0f;
    r.lfo[1].inverterDepth = 0.0f;
    r.envInverterDepth = 0.0f;
    r.version = kProgramVersion;
}

using MigrationStep = void (*)(ProgramRecord&);

// Applied in this order.
constexpr MigrationStep kMigrationSteps[] = {
    MigrateAddGains,                // A  entered by 0x5000 and the legacy versions
    MigrateAddFirstLfoShape,        // B  entered by 0x6000
    MigrateAddSecondLfo,            // C  entered by 0x7000
    MigrateAddSupport,              // D  entered by 0x8000
    MigrateSwapOuterTaps,           // E  entered by 0x9000
    MigrateRedefineStructureFlags,  // F  entered by 0xA000
    MigrateTapOutputGains,          // G  entered by 0xB000
    MigrateAddInverterDepths,       // H  entered by 0xC000
};
constexpr int kStepCount = int(std::size(kMigrationSteps));
enum : int { kStepA, kStepB, kStepC, kStepD, kStepE, kStepF, kStepG, kStepH, kNoStep };
static_assert(kNoStep == kStepCount);

// Preparation of the legacy chunks in the scratch area, also a chain (versions 0x1000 to 0x3000
// enter it; 0x4000 needs none).
struct LegacyScratch;
void PrepareFilterDefaults(LegacyScratch& s);
void PrepareMatrixAngles(LegacyScratch& s);
void PrepareMoveDescription(LegacyScratch& s);

using LegacyPreparation = void (*)(LegacyScratch&);
constexpr LegacyPreparation kLegacyPreparations[] = {
    PrepareFilterDefaults,   // 1  entered by 0x1000
    PrepareMatrixAngles,     // 2  entered by 0x2000
    PrepareMoveDescription,  // 3  entered by 0x3000
};
enum : int { kPrepFilters, kPrepAngles, kPrepDescription, kNoPrep };

//-------------------------------------------------------------------------------------------------
// [SECTION] Version table
//-------------------------------------------------------------------------------------------------

struct ChunkVersion {
    std::uint32_t version;
    std::uint32_t size;                    // bytes of a whole chunk of this version
    std::span<const LayoutPiece> layout;   // empty: legacy, read through the scratch area
    int firstPreparation;                  // legacy only: first entry of kLegacyPreparations
    int firstStep;                         // first entry of kMigrationSteps
};

constexpr ChunkVersion kChunkVersions[] = {
    // version  size  layout       legacy preparation  migration
    {0xD000, 880, kLayoutD000, kNoPrep, kNoStep},
    {0xC000, 880, kLayoutC000, kNoPrep, kStepH},
    {0xB000, 880, kLayoutB000, kNoPrep, kStepG},
    {0xA000, 880, kLayoutB000, kNoPrep, kStepF},
    {0x9000, 880, kLayoutB000, kNoPrep, kStepE},
    {0x8000, 872, kLayout8000, kNoPrep, kStepD},
    {0x7000, 832, kLayout7000, kNoPrep, kStepC},
    {0x6000, 828, kLayout6000, kNoPrep, kStepB},
    {0x5000, 820, kLayout5000, kNoPrep, kStepA},
    {0x4000, 1024, {}, kNoPrep, kStepA},
    {0x3000, 1056, {}, kPrepDescription, kStepA},
    {0x2000, 544, {}, kPrepAngles, kStepA},
    {0x1000, 544, {}, kPrepFilters, kStepA},
};

const ChunkVersion* FindChunkVersion(std::uint32_t version) {
    for (const ChunkVersion& entry : kChunkVersions)
        if (entry.version == version) return &entry;
    return nullptr;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Legacy conversion
//-------------------------------------------------------------------------------------------------

// The process-wide scratch area of the legacy conversion, guarded by conversionLock.
// `valid` marks the bytes that hold chunk data or values the preparation supplied; the reader
// takes a field only when all its bytes are valid, so a short chunk leaves the target's fields
// beyond its end as they were. The area is cleared before each conversion, so no bytes of an
// earlier conversion (another instance's description, say) can reach a record.
struct LegacyScratch {
    std::uint8_t bytes[kLegacyScratchSize];
    std::uint8_t valid[kLegacyScratchSize];  // 1: holds chunk data or a supplied value
};

SpinSemaphore conversionLock;
LegacyScratch legacyScratch;

void PutLegacyFloat(LegacyScratch& s, std::size_t offset, float value) {
    ByteWriter(s.bytes + offset, 4).WriteU32LE(std::bit_cast<std::uint32_t>(value));
    std::memset(s.valid + offset, 1, 4);
}

void CopyLegacyBytes(LegacyScratch& s, std::size_t to, std::size_t from, std::size_t n) {
    std::memmove(s.bytes + to, s.bytes + from, n);
    std::memmove(s.valid + to, s.valid + from, n);
}

// 0x1000: the later per-line half lives and the mid-band filter did not exist yet.
void PrepareFilterDefaults(LegacyScratch& s) {
    for (int line = 0; line < kNumLines; ++line) PutLegacyFloat(s, kLegacyLineHalfLife + std::size_t(line) * 4, 1.0f);
    PutLegacyFloat(s, kLegacyMidCenter, 100.0f);
    PutLegacyFloat(s, kLegacyMidQ, 1.0f);
    PutLegacyFloat(s, kLegacyMidStretch, 1.0f);
}

// 0x1000 and 0x2000: phi and theta lived elsewhere, the low flag bits meant cross mixing, and
// there was no description. The conversion supplies the empty description: the scratch area is
// zero beyond the copied chunk, so all 480 bytes are NUL.
void PrepareMatrixAngles(LegacyScratch& s) {
    CopyLegacyBytes(s, kLegacyPhi, kLegacyOldPhi, 4);
    CopyLegacyBytes(s, kLegacyTheta, kLegacyOldTheta, 4);
    if (s.valid[kLegacyFlags] && s.valid[kLegacyFlags + 3]) {
        std::uint32_t flags;
        ByteReader(s.bytes + kLegacyFlags, 4).ReadU32LE(flags);
        if (flags & kFlagLegacyLowBits) flags |= kFlagCrossMixing;
        ByteWriter(s.bytes + kLegacyFlags, 4).WriteU32LE(flags);
    }
    std::memset(s.bytes + kLegacyOldDescription, 0, kProgramDescriptionSize);
    std::memset(s.valid + kLegacyOldDescription, 1, kProgramDescriptionSize);
}

// 0x1000 to 0x3000: the description sat 32 bytes later.
void PrepareMoveDescription(LegacyScratch& s) {
    CopyLegacyBytes(s, kLegacyDescription, kLegacyOldDescription, kProgramDescriptionSize);
}

bool LegacyRangeValid(const LegacyScratch& s, std::size_t offset, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!s.valid[offset + i]) return false;
    return true;
}

void ReadLegacyLayout(const LegacyScratch& s, ProgramRecord& target) {
    for (const LegacyPiece& entry : kLegacyLayout) {
        const LayoutPiece& piece = entry.piece;
        std::size_t offset = entry.offset;
        switch (piece.kind) {
            case PieceKind::kWords:
                for (int word = piece.first; word < piece.first + piece.count; ++word, offset += 4) {
                    std::uint32_t value;
                    if (LegacyRangeValid(s, offset, 4) && ByteReader(s.bytes + offset, 4).ReadU32LE(value))
                        SetRecordWord(target, word, value);
                }
                break;
            case PieceKind::kName:
                for (std::size_t i = 0; i < kProgramNameSize; ++i)
                    if (s.valid[offset + i]) target.name[i] = char(s.bytes[offset + i]);
                break;
            case PieceKind::kDescription:
                for (std::size_t i = 0; i < kProgramDescriptionSize; ++i)
                    if (s.valid[offset + i]) target.description[i] = char(s.bytes[offset + i]);
                break;
            case PieceKind::kSkip: break;
        }
    }
}

// Returns false when the chunk was shorter than its version's size.
bool ConvertLegacyChunk(const ChunkVersion& entry, ProgramRecord& target, const std::uint8_t* data, std::size_t size) {
    LegacyScratch& s = legacyScratch;
    const std::size_t copied = size < entry.size ? size : entry.size;
    std::memset(s.bytes, 0, sizeof s.bytes);
    std::memset(s.valid, 0, sizeof s.valid);
    std::memcpy(s.bytes, data, copied);
    std::memset(s.valid, 1, copied);

    for (int prep = entry.firstPreparation; prep < kNoPrep; ++prep) kLegacyPreparations[prep](s);
    ReadLegacyLayout(s, target);
    target.version = 0x5000;  // the legacy layout holds what version 0x5000 holds
    return copied == entry.size;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Reader
//-------------------------------------------------------------------------------------------------

// Reads the pieces in order; stops at the first field the data does not hold whole (a name or
// description is taken as far as the data goes). Returns false when it stopped early.
bool ReadLayout(std::span<const LayoutPiece> layout, ByteReader& reader, ProgramRecord& target) {
    for (const LayoutPiece& piece : layout) {
        switch (piece.kind) {
            case PieceKind::kWords:
                for (int word = piece.first; word < piece.first + piece.count; ++word) {
                    std::uint32_t value;
                    if (!reader.ReadU32LE(value)) return false;
                    SetRecordWord(target, word, value);
                }
                break;
            case PieceKind::kSkip:
                if (!reader.Skip(piece.count)) return false;
                break;
            case PieceKind::kName:
                if (reader.ReadBytesUpTo(target.name, kProgramNameSize) != kProgramNameSize) return false;
                break;
            case PieceKind::kDescription:
                if (reader.ReadBytesUpTo(target.description, kProgramDescriptionSize) != kProgramDescriptionSize)
                    return false;
                break;
        }
    }
    return true;
}

}  // namespace

ChunkReadResult ReadProgramChunk(ProgramRecord& target, const std::uint8_t* data, std::size_t size) {
    SpinGuard guard(conversionLock, kUnboundedAttempts);
    ByteReader reader(data, size);

    std::uint32_t header[3];
    for (int word = 0; word < 3; ++word) {
        if (!reader.ReadU32LE(header[word])) return ChunkReadResult::kNoHeader;
        SetRecordWord(target, word, header[word]);
    }
    const ChunkVersion* entry = FindChunkVersion(header[1]);
    if (!entry) return ChunkReadResult::kUnknownVersion;

    const bool whole =
        entry->layout.empty() ? ConvertLegacyChunk(*entry, target, data, size) : ReadLayout(entry->layout, reader, target);
    for (int step = entry->firstStep; step < kStepCount; ++step) kMigrationSteps[step](target);

    // Outside data need not be NUL-terminated; everything that shows these texts relies on it.
    target.name[kProgramNameSize - 1] = '\0';
    target.description[kProgramDescriptionSize - 1] = '\0';
    return whole ? ChunkReadResult::kRead : ChunkReadResult::kTruncated;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Writer
//-------------------------------------------------------------------------------------------------

std::size_t WriteProgramChunk(std::uint8_t* buffer, std::size_t capacity, const ProgramRecord& record) {
    if (!buffer || capacity < kChunkSize) return 0;
    ByteWriter writer(buffer, capacity);
    writer.WriteU32LE(record.magic);
    writer.WriteU32LE(record.version);
    writer.WriteU32LE(record.flags);
    for (const LayoutPiece& piece : kLayoutD000) {
        switch (piece.kind) {
            case PieceKind::kName: writer.WriteBytes(record.name, kProgramNameSize); break;
            case PieceKind::kWords:
                for (int word = piece.first; word < piece.first + piece.count; ++word)
                    writer.WriteU32LE(GetRecordWord(record, word));
                break;
            case PieceKind::kDescription: writer.WriteBytes(record.description, kProgramDescriptionSize); break;
            case PieceKind::kSkip: break;
        }
    }
    return writer.Position();
}

}  // namespace nevik
