// program_file_writer.cpp: the writers of the older chunk layouts and of the program-file header.
//
// [SECTION] Undoing the migration   from the current record to the fields an old layout stores
// [SECTION] Layouts                 the byte layouts 0x4000 to 0xC000
// [SECTION] Program file            the 60-byte header

#include "program_file_writer.h"

#include <cstring>

#include "program/program_chunk.h"

namespace nevik {
namespace {

constexpr std::uint32_t kFileIdentifier = 0x3C9B5001;
constexpr std::uint32_t kPluginVersion = 770;
constexpr std::uint32_t kEarlyPluginVersion = 1;
constexpr std::size_t kFileHeaderSize = 60;
constexpr std::size_t kLegacySize = 1024;
constexpr std::uint32_t kOldInnerFeedbackBit = 0x01;    // one of bits 0x0F, moved to 0x1000 by step G
constexpr std::uint32_t kOldTapOutputBits[3] = {0x100, 0x200, 0x400};  // moved to tapOutputGain by step G

// =====================================================================================
// [SECTION] Undoing the migration
// =====================================================================================

bool Fail(std::string& error, const char* reason) {
    error = reason;
    return false;
}

// `old` receives the record as the old layout stores it. The checks mirror the reader's steps
// H, G, F, E, D, C, B, A: whatever a step sets must already hold in `record`.
bool UndoMigration(const ProgramRecord& record, std::uint32_t version, ProgramRecord& old, std::string& error) {
    old = record;
    if (record.version != kProgramVersion || (record.flags & kFlagLegacyLowBits) != 0)
        return Fail(error, "the record is not a current record");
    if (version <= 0xC000) {  // H
        if (record.lfo[0].inverterDepth != 0 || record.lfo[1].inverterDepth != 0 || record.envInverterDepth != 0)
            return Fail(error, "inverter depths need version 0xD000");
    }
    if (version <= 0xB000) {  // G
        if (record.flags & (kFlagEmphasisMask | 0x400)) return Fail(error, "emphasis needs version 0xC000");
        bool anyTap = false;
        old.flags &= ~std::uint32_t(kFlagTapOutputs | kFlagInnerFeedback);
        for (int j = 0; j < kNumTaps; ++j) {
            const float gain = record.tapOutputGain[j];
            if (gain != 0.0f && gain != 1.0f) return Fail(error, "tap output gains other than 0 or 100 % need 0xC000");
            if (gain == 1.0f) old.flags |= kOldTapOutputBits[j], anyTap = true;
        }
        if (anyTap != ((record.flags & kFlagTapOutputs) != 0))
            return Fail(error, "tapOutputs must be on exactly when a tap output gain is 100 %");
        if (record.flags & kFlagInnerFeedback) old.flags |= kOldInnerFeedbackBit;
        old.beta = -record.beta;
        old.theta = -record.theta;
    }
    if (version <= 0xA000) {  // F
        if (record.flags & (kFlagFiltersBeforeOutput | kFlagDiagramOnly))
            return Fail(error, "filters before output needs version 0xB000");
        const bool tapsImplied = (record.flags & (kFlagCrossMixing | kFlagInnerFeedback)) != 0;
        if (tapsImplied != ((record.flags & kFlagMultitap) != 0))
            return Fail(error, "before 0xB000 multitap is on exactly with cross mixing or inner feedback");
        old.flags &= ~std::uint32_t(kFlagMultitap);
    }
    if (version <= 0x9000) {  // E
        if (!(record.flags & kFlagSwapRowsColumns)) return Fail(error, "before 0xA000 swapRowsColumns is always on");
        old.flags &= ~std::uint32_t(kFlagSwapRowsColumns);
        for (int k = 0; k < kNumLines; ++k) {
            old.tap1Position[k] = record.tap3Position[k];
            old.tap3Position[k] = record.tap1Position[k];
        }
    }
    if (version <= 0x8000 && record.support != 0) return Fail(error, "support needs version 0x9000");  // D
    if (version <= 0x7000) {  // C
        const LfoSettings& second = record.lfo[1];
        if (second.period != 1.0f || second.shape != 0 || second.delayDepth != 0 || second.spread != 0)
            return Fail(error, "LFO2 needs version 0x8000");
        for (const LfoSettings& lfo : record.lfo)
            if (lfo.decayDepth != 0 || lfo.outputDepth != 0 || lfo.shift != 0)
                return Fail(error, "decay and output depths and shift need version 0x8000");
    }
    if (version <= 0x6000 && record.lfo[0].shape != 0) return Fail(error, "LFO shapes need version 0x7000");  // B
    if (version <= 0x5000 && (record.inputGain != 1.0f || record.outputGain != 1.0f))  // A
        return Fail(error, "input and output gain need version 0x6000");
    return true;
}

// =====================================================================================
// [SECTION] Layouts
// =====================================================================================

class ChunkBuilder {
public:
    explicit ChunkBuilder(const ProgramRecord& record) : source(record) {
        static_assert(sizeof(ProgramRecord) == sizeof(words));
        std::memcpy(words, &record, sizeof words);
    }
    void U32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // Record words first..last (inclusive), little-endian.
    void Words(int first, int last) {
        for (int w = first; w <= last; ++w) U32(words[w]);
    }
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    void Name() { bytes.insert(bytes.end(), source.name, source.name + kProgramNameSize); }
    void Description() {
        bytes.insert(bytes.end(), source.description, source.description + kProgramDescriptionSize);
    }
    void Header(std::uint32_t version) {
        U32(source.magic);
        U32(version);
        U32(source.flags);
    }
    // Pads with zeros (or checks) up to `offset`, for the fixed offsets of the legacy layout.
    void At(std::size_t offset) {
        if (bytes.size() < offset) Zeros(offset - bytes.size());
    }
    std::vector<std::uint8_t> bytes;

private:
    const ProgramRecord& source;
    std::uint32_t words[kProgramWords];
};

// Versions 0x5000 to 0xC000: name; 11-12; 13-29; 30-54; [skip 12]; LFO blocks; envelope; [2 words
// over 78-79]; vectors and gains; description.
void WriteNumberedLayout(ChunkBuilder& out, std::uint32_t version) {
    out.Name();
    out.Words(11, 12);
    out.Words(13, 29);
    out.Words(30, 54);
    if (version != 0xC000) out.Zeros(12);
    if (version >= 0x8000) {
        out.Words(55, 61);
        out.Words(63, 69);
    } else {
        out.Words(55, version == 0x7000 ? 58 : 57);
    }
    out.Words(71, 79);
    if (version >= 0x9000) out.Words(78, 79);  // the two words that replace support and envInverterDepth
    out.Words(80, version == 0xC000 ? 100 : version == 0x5000 ? 95 : 97);
    out.Description();
}

// Version 0x4000: fixed offsets, everything between them ignored by the reader (written as 0).
void WriteLegacyLayout(ChunkBuilder& out) {
    out.Zeros(4);       // 12: ignored
    out.Name();         // 16
    out.Words(11, 12);  // 44: dry, wet
    out.At(64);
    out.Words(13, 29);  // 64: time base to tap 3
    out.At(176);
    out.Words(30, 54);  // 176: half life to theta
    out.At(288);
    out.Words(55, 57);  // 288: LFO1 period, delay depth, spread
    out.Words(71, 79);  // 300: envelope
    out.At(400);
    out.Words(80, 95);  // 400: input and output vectors
    out.At(512);
    out.Description();  // 512
    out.At(kLegacySize);
}

std::size_t LayoutSize(std::uint32_t version) {
    switch (version) {
        case 0x4000: return kLegacySize;
        case 0x5000: return 820;
        case 0x6000: return 828;
        case 0x7000: return 832;
        case 0x8000: return 872;
        case 0x9000:
        case 0xA000:
        case 0xB000:
        case 0xC000:
        case 0xD000: return kChunkSize;
        default: return 0;
    }
}

}  // namespace

bool WriteChunkInVersion(const ProgramRecord& record, std::uint32_t version, std::vector<std::uint8_t>& chunk,
                         std::string& error) {
    const std::size_t size = LayoutSize(version);
    if (size == 0) return Fail(error, "no writer for this chunk version");
    if (version == kProgramVersion) {
        chunk.assign(kChunkSize, 0);
        if (WriteProgramChunk(chunk.data(), chunk.size(), record) != kChunkSize)
            return Fail(error, "the chunk writer refused the record");
        return true;
    }
    ProgramRecord old;
    if (!UndoMigration(record, version, old, error)) return false;
    ChunkBuilder out(old);
    out.Header(version);
    if (version == 0x4000) WriteLegacyLayout(out);
    else WriteNumberedLayout(out, version);
    if (out.bytes.size() != size) return Fail(error, "internal error: layout size");
    chunk = std::move(out.bytes);
    return true;
}

// =====================================================================================
// [SECTION] Program file
// =====================================================================================

std::vector<std::uint8_t> ProgramFileBytes(const ProgramRecord& record, const std::vector<std::uint8_t>& chunk,
                                           FileHeaderStyle style) {
    const bool early = style == FileHeaderStyle::kEarly;
    const auto chunkSize = static_cast<std::uint32_t>(chunk.size());
    // Written at fixed offsets into a buffer of the final size (GCC 12's -O3 flags the growing
    // form with a false stringop-overflow).
    std::vector<std::uint8_t> file(kFileHeaderSize + chunk.size(), 0);
    std::size_t at = 0;
    const auto bytes = [&](const void* data, std::size_t n) {
        std::memcpy(file.data() + at, data, n);
        at += n;
    };
    const auto u32 = [&](std::uint32_t value) {
        for (int i = 3; i >= 0; --i) file[at++] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes("CcnK", 4);
    u32(early ? 0u : chunkSize + 52u);
    bytes("FPCh", 4);
    u32(1);  // format version
    u32(kFileIdentifier);
    u32(early ? kEarlyPluginVersion : kPluginVersion);
    u32(0);  // parameter count
    if (!early) std::memcpy(file.data() + at, record.name, kProgramNameSize);  // early files: no name
    at += kProgramNameSize;
    u32(chunkSize);
    if (!chunk.empty()) bytes(chunk.data(), chunk.size());
    return file;
}

bool ProgramFileForSource(const PresetSource& source, std::vector<std::uint8_t>& file, std::string& error) {
    std::vector<std::uint8_t> chunk;
    if (!WriteChunkInVersion(source.record, source.chunkVersion, chunk, error)) return false;
    file = ProgramFileBytes(source.record, chunk, source.headerStyle);
    return true;
}

}  // namespace nevik
