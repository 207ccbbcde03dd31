// time_base_test.cpp: the header's time base: note values, mode steps and the value box.

#include "editor/time_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "neviklib/ui-im-main.h"

namespace nevik {
namespace {

// Builds a zeroed record in the given time-base mode. The mode bits are cleared from otherFlags
// before the mode is shifted in, so a caller may pass every other bit set without disturbing the
// mode. timeBase holds seconds in the seconds and frequency modes and a note index in tempo mode,
// as the cases below show.
ProgramRecord RecordIn(std::uint32_t mode, float timeBase, std::uint32_t otherFlags = 0) {
    ProgramRecord record{};
    record.flags = (otherFlags & ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask)) | (mode << kTimeBaseModeShift);
    record.timeBase = timeBase;
    return record;
}

TEST(TempoNotes, TextsChoiceListAndWholeNotesAgree) {
    // "~1/1" reads as 1/1: the "~" only marks the longest value as approximate.
    for (int i = 0; i < kTempoNoteCount; ++i) {
        const char* text = kTempoNoteTexts[i];
        if (text[0] == '~') ++text;
        char* slash = nullptr;
        // strtod stops at the '/' and leaves slash there; the second strtod reads the denominator.
        // The quotient must equal the table's whole-note fraction exactly, e.g. "3/16" gives
        // 0.1875.
        const double numerator = std::strtod(text, &slash);
        ASSERT_EQ(*slash, '/') << kTempoNoteTexts[i];
        EXPECT_EQ(numerator / std::strtod(slash + 1, nullptr), kTempoNoteWholeNotes[i]) << kTempoNoteTexts[i];
    }
    // '~', the thirteen texts NUL-separated, a lone "~" and the end of the literal.
    const char* choice = kTempoNoteChoices;
    ASSERT_EQ(*choice++, '~');
    for (int i = 0; i < kTempoNoteCount; ++i) {
        EXPECT_STREQ(choice, kTempoNoteTexts[i]);
        choice += std::strlen(choice) + 1;
    }
    EXPECT_STREQ(choice, "~");
    // choice points at the lone "~"; two bytes on, past it and its terminator, is exactly the end
    // of the array, so nothing follows the list.
    EXPECT_EQ(choice + 2, kTempoNoteChoices + sizeof kTempoNoteChoices);
    // The value box shows each index's text, the leading "~" of the first one included.
    for (int i = 0; i < kTempoNoteCount; ++i) {
        char text[64];
        EXPECT_STREQ(NumberDragText(kTempoNoteChoices, static_cast<float>(i), text, sizeof text, nullptr),
                     kTempoNoteTexts[i]);
    }
}

TEST(TempoNotes, NearestNoteAtTheHostTempo) {
    struct Case {
        double seconds, tempoBpm;
        int index;
    };
    // At 120 BPM a whole note lasts 2 s, so a quarter is 0.5 s and 3/16 is 0.375 s. 0.4375 lies
    // exactly halfway and goes to the longer note, index 4, while 0.4370 is nearer 3/16. Times
    // beyond the longest note give index 0, and times below the shortest, or any time at tempo 0,
    // give 12. Each note's own time maps back to it even at an uneven tempo such as 97.3 BPM.
    const Case cases[] = {
        {0.5, 120, 4},       // a quarter note: "1/4"
        {10.0, 120, 0},      // 5 whole notes: "~1/1"
        {2.0, 120, 0},       // one whole note
        {0.001, 120, 12},    // shorter than 1/64
        {0.0, 120, 12},
        {1.5, 120, 1},       // 3/4
        {0.4375, 120, 4},    // exactly between 1/4 and 3/16: the longer one
        {0.4370, 120, 5},
        {0.375, 120, 5},     // 3/16
        {1.0, 60, 4},        // a quarter note at 60 BPM
        {0.5, 0, 12},        // no tempo yet: no time fits a note but the shortest
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestTempoNote(c.seconds, c.tempoBpm), c.index) << c.seconds << " s at " << c.tempoBpm;

    // Every note's own time finds that note at any tempo.
    for (double tempoBpm : {60.0, 97.3, 120.0, 200.0})
        for (int i = 0; i < kTempoNoteCount; ++i)
            EXPECT_EQ(NearestTempoNote(TempoNoteSeconds(static_cast<float>(i), tempoBpm), tempoBpm), i) << tempoBpm;
}

TEST(TempoNotes, SecondsOfANoteIndex) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        float index;
        double tempoBpm, seconds;
    };
    // The index is rounded half up and held to 0 to 12 before the lookup, and NaN reads as index
    // 0. So 3.4 becomes index 3, 0.75 s at 120 BPM, and 3.5 becomes 4, 0.5 s. With tempo 0 the
    // result is infinite.
    const Case cases[] = {
        {4.0f, 120, 0.5},   {0.0f, 120, 2.0},    {12.0f, 120, 0.03125}, {4.0f, 60, 1.0},
        {3.6f, 120, 0.5},   {3.4f, 120, 0.75},   // rounded to the nearest index
        {3.5f, 120, 0.5},                        // halves up
        {-1.0f, 120, 2.0},  {40.0f, 120, 0.03125},  // held to the table
        {std::nanf(""), 120, 2.0},
        {4.0f, 0, kInf},                         // tempo 0: as the engine plays it
    };
    for (const Case& c : cases) EXPECT_EQ(TempoNoteSeconds(c.index, c.tempoBpm), c.seconds) << c.index;
}

TEST(TimeBaseSelector, StepsModesAndConvertsAtTheTempo) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        float timeBase;
        int step;
        std::uint32_t newMode;
        float newTimeBase;
    };
    // A step of +1 goes seconds, frequency, tempo, seconds, and -1 the other way. Between seconds
    // and frequency timeBase is kept, since both store seconds. Into tempo, the time becomes its
    // nearest note index at 120 BPM (0.5 s to 4); out of tempo, the index becomes its seconds (4
    // to 0.5 s). Mode 3 steps as seconds would.
    const Case cases[] = {
        {"seconds, left click: frequency, unchanged", 0, 0.5f, +1, 1, 0.5f},
        {"seconds, right click: tempo", 0, 0.5f, -1, 2, 4.0f},
        {"frequency, left click: tempo", 1, 0.5f, +1, 2, 4.0f},
        {"frequency, right click: seconds, unchanged", 1, 0.01f, -1, 0, 0.01f},
        {"tempo, left click: seconds", 2, 4.0f, +1, 0, 0.5f},
        {"tempo, right click: frequency", 2, 4.0f, -1, 1, 0.5f},
        {"long time to tempo", 0, 10.0f, -1, 2, 0.0f},
        {"short time to tempo", 0, 0.001f, -1, 2, 12.0f},
        {"whole note to seconds", 2, 0.0f, +1, 0, 2.0f},
        {"stored mode 3, left click: frequency", 3, 0.5f, +1, 1, 0.5f},
        {"stored mode 3, right click: tempo from seconds", 3, 0.5f, -1, 2, 4.0f},
    };
    constexpr std::uint32_t kOtherFlags = ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask);
    for (const Case& c : cases) {
        // Each case runs with no other flags and with all of them set, to show that a step
        // rewrites only the mode bits.
        for (std::uint32_t others : {0u, kOtherFlags}) {
            ProgramRecord record = RecordIn(c.mode, c.timeBase, others);
            EXPECT_TRUE(StepTimeBaseMode(record, c.step, 120.0)) << c.name;
            EXPECT_EQ(TimeBaseModeOf(record), c.newMode) << c.name;
            EXPECT_EQ(record.timeBase, c.newTimeBase) << c.name;
            EXPECT_EQ(record.flags & kOtherFlags, others) << c.name << ": only bits 6-7 change";
        }
    }
}

// A step of 0 returns false and leaves mode and timeBase as they were, in all four modes including
// 3.
TEST(TimeBaseSelector, NoStepKeepsEverything) {
    for (std::uint32_t mode = 0; mode < 4; ++mode) {
        ProgramRecord record = RecordIn(mode, 0.3f);
        EXPECT_FALSE(StepTimeBaseMode(record, 0, 120.0));
        EXPECT_EQ(TimeBaseModeOf(record), mode);
        EXPECT_EQ(record.timeBase, 0.3f);
    }
}

// 0.5 s becomes index 4 and index 4 becomes 0.5 s again, so a trip through tempo mode does not
// drift a quarter-note time at 120 BPM.
TEST(TimeBaseSelector, QuarterNoteRoundTripIsExact) {
    ProgramRecord record = RecordIn(kTimeBaseSeconds, 0.5f);
    StepTimeBaseMode(record, -1, 120.0);
    EXPECT_EQ(record.timeBase, 4.0f);
    EXPECT_STREQ(kTempoNoteTexts[static_cast<int>(record.timeBase)], "1/4");
    StepTimeBaseMode(record, +1, 120.0);
    EXPECT_EQ(TimeBaseModeOf(record), kTimeBaseSeconds);
    EXPECT_EQ(record.timeBase, 0.5f);
}

// DescribeTimeBaseBox picks the box by mode and StoreTimeBaseBoxResult writes the edited value
// back. Seconds are shown and stored as they are, on a logarithmic range from 1e-6 to 1 s.
// Frequency shows 1/timeBase on 1 Hz to 1 MHz, the reciprocal of the seconds range, and stores
// 1/value, so 1000 Hz stores 0.001 s.
TEST(TimeBaseBox, ShowsAndStoresByMode) {
    ProgramRecord seconds = RecordIn(kTimeBaseSeconds, 0.25f);
    TimeBaseBox box = DescribeTimeBaseBox(seconds);
    EXPECT_TRUE(box.shown);
    EXPECT_STREQ(box.format, "#s");
    EXPECT_EQ(box.value, 0.25f);
    EXPECT_EQ(box.minimum, 0.000001f);
    EXPECT_EQ(box.maximum, 1.0f);
    EXPECT_TRUE(box.logarithmic);
    StoreTimeBaseBoxResult(seconds, 0.125f);
    EXPECT_EQ(seconds.timeBase, 0.125f);

    ProgramRecord frequency = RecordIn(kTimeBaseFrequency, 0.01f);
    box = DescribeTimeBaseBox(frequency);
    EXPECT_STREQ(box.format, "#Hz");
    EXPECT_FLOAT_EQ(box.value, 100.0f);  // 0.01 s shows as 100 Hz
    EXPECT_EQ(box.minimum, 1.0f);
    EXPECT_EQ(box.maximum, 1000000.0f);
    StoreTimeBaseBoxResult(frequency, 1000.0f);
    EXPECT_FLOAT_EQ(frequency.timeBase, 0.001f);

    ProgramRecord tempo = RecordIn(kTimeBaseTempo, 6.0f);
    box = DescribeTimeBaseBox(tempo);
    // The tempo box uses the choice list itself as its format, compared as a pointer, and edits
    // the index linearly from 0 to 12.
    EXPECT_EQ(box.format, kTempoNoteChoices);
    EXPECT_STREQ(box.unitText, "note");
    EXPECT_EQ(box.value, 6.0f);
    EXPECT_EQ(box.minimum, 0.0f);
    EXPECT_EQ(box.maximum, 12.0f);
    EXPECT_FALSE(box.logarithmic);
    StoreTimeBaseBoxResult(tempo, 9.0f);
    EXPECT_EQ(tempo.timeBase, 9.0f);

    // Mode 3 has no box: it is hidden with an empty unit text, and a stored result is ignored,
    // leaving timeBase at 0.5.
    ProgramRecord none = RecordIn(3, 0.5f);
    box = DescribeTimeBaseBox(none);
    EXPECT_FALSE(box.shown);
    EXPECT_STREQ(box.unitText, "");
    StoreTimeBaseBoxResult(none, 0.1f);
    EXPECT_EQ(none.timeBase, 0.5f);
}

}  // namespace
}  // namespace nevik
