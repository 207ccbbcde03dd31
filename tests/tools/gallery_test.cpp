// The preview gallery's figures on signals of known answer, its dry sources, and its page: names
// that cannot leave the gallery folder, text that cannot break out of the markup.

#include "gallery_measure.h"
#include "gallery_page.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>

namespace nevikhost {
namespace {

// The sample rate of the synthetic signals; every octave band fits below 0.45 times this rate.
constexpr double kRate = 44100;

// White noise decaying by 60 dB in `t60` seconds, stereo, starting `delaySeconds` after frame 0,
// after an optional dry impulse of 1.0 at frame 0.
AudioData DecayingNoise(double t60, double seconds, double delaySeconds = 0.005, double dry = 0.0) {
    AudioData audio;
    audio.sampleRate = kRate;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    audio.channels.assign(2, std::vector<float>(frames, 0.0f));
    // A xorshift generator with a fixed seed makes every call produce the same samples; one state
    // feeds both channels alternately, so the two channels differ.
    std::uint32_t state = 12345;
    // With the default 5 ms delay, 0.005 × 44100 = 220.5, so frames 0..219 are silent.
    const auto start = static_cast<std::size_t>(delaySeconds * kRate);
    for (std::size_t i = start; i < frames; ++i) {
        // At i − start = t60 × kRate the exponent is −3, so the amplitude has fallen by a factor
        // of 1000, which is 60 dB; for t60 = 1 s, 0.5 s in, it is 30 dB down from the 0.1 start.
        const double envelope = 0.1 * std::pow(10.0, -3.0 * double(i - start) / kRate / t60);
        for (std::vector<float>& channel : audio.channels) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // state / 2^31 − 1 maps the 32-bit state onto [−1, 1), which the envelope then scales.
            channel[i] = static_cast<float>(envelope * (double(state) / 2147483648.0 - 1.0));
        }
    }
    // The dry impulse is added at frame 0, which comes before the delayed noise begins, so it
    // stands alone.
    for (std::vector<float>& channel : audio.channels)
        channel[0] += static_cast<float>(dry);
    return audio;
}

// "NNN-word-word": three or more digits, then words of lower-case letters and digits joined by
// single dashes.
bool IsSafeFolderName(const std::string& name) {
    // Requires at least three leading digits, then a dash, then at least one more character.
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        ++digits;
    if (digits < 3 || digits + 1 >= name.size() || name[digits] != '-')
        return false;
    // Starting `previous` at '-' rejects a dash right after the number's dash, and the final check
    // rejects a trailing dash; so "007-dub-delay-3-8" passes, while "001--x", "001-x-" and "12-a"
    // fail.
    char previous = '-';
    for (std::size_t i = digits + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '-' ? previous == '-' : !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
        previous = c;
    }
    return previous != '-';
}

// Every value of src="..." and href="..." in `html`.
std::vector<std::string> LinkTargets(const std::string& html) {
    // Each key begins with a space, so an attribute such as data-src is not matched; all src
    // values are collected before any href value, not in document order.
    std::vector<std::string> targets;
    for (const char* attribute : {" src=\"", " href=\""}) {
        const std::string key = attribute;
        for (std::size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + 1)) {
            const std::size_t from = at + key.size();
            targets.push_back(html.substr(from, html.find('"', from) - from));
        }
    }
    return targets;
}

// ---- Decay -----------------------------------------------------------------------------------

TEST(GalleryDecay, EveryBandFindsTheT60OfADecayingNoise) {
    // In the last case the 6 s decay is rendered for only 2 s, so the signal stops while still
    // about 20 dB down.
    const struct {
        double t60, seconds, dry;
        bool truncated;
    } kCases[] = {
        {0.3, 1.0, 0.0, false},
        {1.0, 3.0, 0.0, false},
        {2.5, 6.0, 1.0, false},  // a dry impulse at full scale does not count as decay
        {6.0, 2.0, 0.0, true},   // the render ends first: a lower bound, flagged
    };
    for (const auto& c : kCases) {
        const DecayAnalysis decay = AnalyseDecay(DecayingNoise(c.t60, c.seconds, 0.005, c.dry), 0.002, 100);
        ASSERT_EQ(decay.bands.size(), kOctaveBands) << "every band fits below 0.45 times 44.1 kHz";
        for (const BandDecay& band : decay.bands) {
            SCOPED_TRACE(testing::Message() << "T60 " << c.t60 << " band " << band.centreHz);
            ASSERT_TRUE(band.measured);
            EXPECT_EQ(band.truncated, c.truncated);
            if (c.truncated) {
                // A truncated render can only underestimate the decay time, so only an upper bound
                // is checked.
                EXPECT_LT(band.t60Seconds, c.t60);
            } else {
                // The tolerance is 6% plus 10 ms; for a t60 of 1.0 s it accepts 0.93 to 1.07 s.
                EXPECT_NEAR(band.t60Seconds, c.t60, 0.06 * c.t60 + 0.01);
            }
            // The energy decay curve is normalised to start at 0 dB.
            EXPECT_NEAR(band.edcDb.front(), 0.0f, 0.01f);
            EXPECT_GE(band.edcDb.size(), 100u);
        }
        EXPECT_TRUE(decay.broadband.measured);
        // The signal is generated again rather than reused; the generator is deterministic, so the
        // samples are identical.
        const double midBand = MidBandT60(DecayingNoise(c.t60, c.seconds, 0.005, c.dry), 0.002);
        if (c.truncated) {
            EXPECT_LT(midBand, c.t60);
        } else {
            EXPECT_NEAR(midBand, c.t60, 0.06 * c.t60 + 0.01) << "the mid band, after the dry impulse";
        }
    }
}

// A dry impulse alone (the "Init" program) decays not at all after it; a single echo decays only
// as fast as the octave filters ring; two echoes fall in steps, which no straight line fits.
TEST(GalleryDecay, ADryImpulseOrAFewEchoesGiveNoT60) {
    // Keeps only the impulse at frame 0 by zeroing every later sample.
    AudioData dryOnly = DecayingNoise(1.0, 1.0, 0.005, 1.0);
    for (std::vector<float>& channel : dryOnly.channels)
        std::fill(channel.begin() + 1, channel.end(), 0.0f);
    // The single echo lands at frame 4851 (0.11 s); the two echoes land at frames 1323 and 11025.
    AudioData echo = dryOnly, echoes = dryOnly;
    for (std::vector<float>& channel : echo.channels)
        channel[static_cast<std::size_t>(0.11 * kRate)] = 0.7f;
    for (std::vector<float>& channel : echoes.channels) {
        channel[static_cast<std::size_t>(0.03 * kRate)] = 0.5f;
        channel[static_cast<std::size_t>(0.25 * kRate)] = 0.05f;
    }
    for (const AudioData* response : {&dryOnly, &echo, &echoes}) {
        const DecayAnalysis decay = AnalyseDecay(*response, 0.002, 100);
        // Only the bare impulse counts as a silent tail; the echoes leave sound after it.
        EXPECT_EQ(decay.silentTail, response == &dryOnly);
        EXPECT_EQ(decay.bands.size(), kOctaveBands);
        EXPECT_FALSE(decay.broadband.measured);
        for (const BandDecay& band : decay.bands)
            EXPECT_FALSE(band.measured) << band.centreHz << " Hz: " << band.t60Seconds;
        // An unmeasured decay is shown as an en dash.
        EXPECT_EQ(FormatT60(decay.broadband), "\u2013");
    }
    for (const AudioData* response : {&dryOnly, &echoes})
        EXPECT_EQ(FormatSeconds(MidBandT60(*response, 0.002)), "\u2013") << "no mid-band T60 without a decay";
}

TEST(GalleryDecay, BandsAboveTheRateAreLeftOut) {
    AudioData low = DecayingNoise(0.5, 1.0);
    // At 22050 Hz the limit is 0.45 × 22050 = 9922.5 Hz, below the 8 kHz octave's upper edge of
    // about 11.3 kHz, so exactly one band drops out.
    low.sampleRate = 22050;  // 8 kHz's upper edge lies beyond 0.45 times the rate
    EXPECT_EQ(AnalyseDecay(low, 0.002, 10).bands.size(), kOctaveBands - 1);
}

// ---- Other figures ---------------------------------------------------------------------------

// The ring is the collection's measure (measures_test.cpp) from 50 ms on; a tail too short to
// reach 50 ms, or rounding dust after a dry impulse, shows none.
TEST(GalleryFigures, TailRingIsTheCollectionsMeasureAndNoneForAMissingTail) {
    // The gallery wrapper must give exactly the same value as the collection's measure when that
    // measure starts at kLateTailFromSeconds × kRate frames.
    const AudioData smooth = DecayingNoise(1.0, 2.0);
    double smoothDb = 0;
    ASSERT_TRUE(LateTailRingDb(smooth, smoothDb));
    EXPECT_EQ(smoothDb, nevik::measures::LateTailRingDb(smooth.channels[0], smooth.channels[1], kRate,
                                                        static_cast<std::size_t>(kLateTailFromSeconds * kRate)));
    EXPECT_LT(smoothDb, 8.0);
    double unused = 0;
    // A 0.05 s render is 2205 frames and ends before the 50 ms start.
    EXPECT_FALSE(LateTailRingDb(DecayingNoise(0.01, 0.05), unused)) << "a tail that ends before 50 ms";
    AudioData dust = DecayingNoise(1.0, 2.0, 0.005, 1.0);  // the dry impulse, then rounding dust
    // After the impulse, every seventh sample becomes 1e-20 and the rest become zero, leaving
    // nothing with a real level.
    for (std::vector<float>& channel : dust.channels)
        for (std::size_t i = 1; i < channel.size(); ++i)
            channel[i] = (i % 7 == 0) ? 1e-20f : 0.0f;
    EXPECT_FALSE(LateTailRingDb(dust, unused)) << unused;
}

TEST(GalleryFigures, EchoDensityIsEarlyForNoiseAndNeverForSparseEchoes) {
    double seconds = 0;
    ASSERT_TRUE(EchoDensityTime(DecayingNoise(1.0, 1.0), 0.002, seconds));
    EXPECT_LT(seconds, 0.04);
    AudioData echoes;
    echoes.sampleRate = kRate;
    // An impulse every 4410 frames (0.1 s), ten in one second, with silence between them.
    echoes.channels.assign(2, std::vector<float>(static_cast<std::size_t>(kRate), 0.0f));
    for (std::size_t i = 0; i < echoes.frames(); i += static_cast<std::size_t>(0.1 * kRate))
        echoes.channels[0][i] = echoes.channels[1][i] = 0.5f;
    EXPECT_FALSE(EchoDensityTime(echoes, 0.002, seconds));
    // A faint dense residue before the first echo (-100 dB) is no density heard.
    AudioData residue = DecayingNoise(1.0, 1.0, 0.0);
    for (std::vector<float>& channel : residue.channels)
        for (float& v : channel)
            v *= 1e-5f;
    for (std::size_t i = static_cast<std::size_t>(0.1 * kRate); i < echoes.frames(); ++i)
        residue.channels[0][i] = residue.channels[1][i] = echoes.channels[0][i];
    EXPECT_FALSE(EchoDensityTime(residue, 0.002, seconds)) << seconds;
    // A dry impulse and dust after it (the "Init" program).
    AudioData dryAndDust = residue;
    for (std::vector<float>& channel : dryAndDust.channels) {
        std::fill(channel.begin() + static_cast<std::ptrdiff_t>(0.1 * kRate), channel.end(), 0.0f);
        channel[0] = 1.0f;
    }
    EXPECT_FALSE(EchoDensityTime(dryAndDust, 0.002, seconds)) << seconds;
}

// ---- Dry sources -----------------------------------------------------------------------------

TEST(GallerySources, PinkNoiseHasTheAskedLevelAndIndependentChannels) {
    const AudioData pink = MakePinkNoise(kRate, 2.0, -20.0);
    ASSERT_EQ(pink.channels.size(), 2u);
    // The RMS level must be within 0.01 dB of the requested −20 dBFS.
    EXPECT_NEAR(RmsDbfs(pink, 0), -20.0, 0.01);
    double correlation = 0, energy = 0;
    for (std::size_t i = 0; i < pink.frames(); ++i) {
        correlation += double(pink.channels[0][i]) * double(pink.channels[1][i]);
        energy += double(pink.channels[0][i]) * double(pink.channels[0][i]);
    }
    // The cross-correlation normalised by channel 0's energy must stay below 0.1.
    EXPECT_LT(std::fabs(correlation / energy), 0.1);
    EXPECT_EQ(MakePinkNoise(kRate, 2.0, -20.0).channels, pink.channels) << "the same samples on every run";
}

TEST(GallerySources, DrumPhrasePeaksBelowFullScaleAndEndsInSilence) {
    const AudioData drums = MakeDrumPhrase(48000);
    ASSERT_EQ(drums.channels.size(), 2u);
    // 240000 frames is 5 s at 48 kHz.
    EXPECT_EQ(drums.frames(), 240000u);
    float peak = 0;
    for (const std::vector<float>& channel : drums.channels)
        for (float v : channel)
            peak = std::max(peak, std::fabs(v));
    // A peak of 0.708 is about −3 dBFS.
    EXPECT_NEAR(peak, 0.708f, 0.001f);
    EXPECT_GT(RmsDbfs(drums, 0), -30.0);
    // 4 × 48000 + 24000 = 216000 frames, which is 4.5 s, so this measures only the last half
    // second.
    EXPECT_LT(RmsDbfs(drums, 4 * 48000 + 24000), -100.0) << "the last half second is silent";
    EXPECT_NE(drums.channels[0], drums.channels[1]) << "the hats lean right";
    EXPECT_EQ(MakeDrumPhrase(48000).channels, drums.channels);
}

// ---- Names and escaping ----------------------------------------------------------------------

TEST(GalleryPage, EscapeHtmlReplacesTheFiveMarkupCharacters) {
    // "&amp;" is escaped again rather than passed through, and non-ASCII text is left unchanged.
    const struct {
        const char* text;
        const char* escaped;
    } kCases[] = {
        {"Plain Hall 2", "Plain Hall 2"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"&amp;", "&amp;amp;"},
        {"T60 \u2265 4 s", "T60 \u2265 4 s"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

// The position is zero-padded to three digits and widens for 1000; names are lower-cased, each run
// of other characters becomes one dash, dashes at the ends are dropped, an empty or dots-only name
// becomes "program", and the long name is cut to 40 characters after the number.
TEST(GalleryPage, FolderNamesStayInsideTheGalleryAndAreUnique) {
    const struct {
        std::size_t position;
        const char* name;
        const char* folder;
    } kCases[] = {
        {7, "Dub Delay 3/8", "007-dub-delay-3-8"},
        {12, "Ambience Squeeze 4:1", "012-ambience-squeeze-4-1"},
        {1, "../../etc/passwd", "001-etc-passwd"},
        {2, "..", "002-program"},
        {3, "", "003-program"},
        {4, "\xC3\x9C" "ber Raum", "004-ber-raum"},
        {1000, "A", "1000-a"},
        {5, "An Extremely Long Program Name That Goes On And On", "005-an-extremely-long-program-name-that-goes"},
    };
    std::set<std::string> seen;
    for (const auto& c : kCases) {
        const std::string folder = ProgramFolderName(c.position, c.name);
        EXPECT_EQ(folder, c.folder) << c.name;
        EXPECT_TRUE(IsSafeFolderName(folder)) << folder;
        // No two cases may produce the same folder.
        EXPECT_TRUE(seen.insert(folder).second) << folder;
    }
    EXPECT_NE(ProgramFolderName(1, "Hall"), ProgramFolderName(2, "Hall"));
}

// Only the listed references are decoded; "&amp;" is left as it is.
TEST(GalleryPage, LibraryNamesAreDecodedAsTheLibraryEncodesThem) {
    EXPECT_EQ(DecodeLibraryName("Echo 1&#47;4 Note"), "Echo 1/4 Note");
    EXPECT_EQ(DecodeLibraryName("&lt;A&gt; &#58; &#34;B&#34; &#124; &#92;&#63;&#42;"), "<A> : \"B\" | \\?*");
    EXPECT_EQ(DecodeLibraryName("Salt &amp; Pepper & more"), "Salt &amp; Pepper & more") << "only the nine references";
    EXPECT_EQ(DecodeLibraryName("[Legacy Presets]"), "[Legacy Presets]");
}

// ---- Page ------------------------------------------------------------------------------------

GalleryProgram ProgramOf(const std::string& category, const std::string& name, const std::string& description,
                         std::size_t position) {
    GalleryProgram p;
    p.category = category;
    p.name = name;
    p.description = description;
    p.folder = ProgramFolderName(position, name);
    // Every file sits under the program's folder, which is the folder/file shape the link check
    // below expects.
    p.recordings = {{"Impulse", p.folder + "/impulse.ogg"}, {"Drums", p.folder + "/drums.ogg"}};
    p.spectrogramPath = p.folder + "/spectrogram.png";
    p.decayPlotPath = p.folder + "/decay.svg";
    p.spectrogramWidth = 483;
    p.spectrogramHeight = 259;
    // A real analysis, so the page has measured figures to show.
    p.figures.decay = AnalyseDecay(DecayingNoise(0.5, 1.0), 0.002, 50);
    return p;
}

TEST(GalleryPage, IndexListsEveryProgramUnderItsCategoryWithItsTextEscaped) {
    GalleryPage page;
    page.title = "Gallery";
    page.sources = {{"Impulse", "sources/impulse.ogg"}};
    page.categories = {"Reverb (natural)", "[Legacy Presets]"};
    page.programs = {ProgramOf("Reverb (natural)", "Hall & Co", "Large <b>and</b> \"dark\"", 0),
                     ProgramOf("Reverb (natural)", "Room", "Small.", 1),
                     ProgramOf("[Legacy Presets]", "Old <Plate>", "Legacy: 'v4' layout", 2)};
    const std::string html = IndexHtml(page);

    // The raw markup from the names and descriptions must not appear unescaped.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<Plate>"), std::string::npos);
    EXPECT_NE(html.find("<h3 class=\"name\">Hall &amp; Co</h3>"), std::string::npos);
    EXPECT_NE(html.find("Large &lt;b&gt;and&lt;/b&gt; &quot;dark&quot;"), std::string::npos);
    EXPECT_NE(html.find("Legacy: &#39;v4&#39; layout"), std::string::npos);
    // Categories in the given order, each program after its own heading and before the next.
    const std::size_t natural = html.find("<h2>Reverb (natural)</h2>"), legacy = html.find("<h2>[Legacy Presets]</h2>");
    ASSERT_LT(natural, legacy);
    for (const char* name : {"Hall &amp; Co", "Room"}) {
        EXPECT_GT(html.find(name, natural), natural);
        EXPECT_LT(html.find(name, natural), legacy);
    }
    EXPECT_GT(html.find("Old &lt;Plate&gt;"), legacy);
    // Nothing from outside: no scripts, no absolute addresses; every file named relative.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("://"), std::string::npos);
    std::size_t files = 0;
    for (const std::string& target : LinkTargets(html)) {
        // Fragment links within the page are not files and are skipped.
        if (target.front() == '#')
            continue;
        ++files;
        const std::size_t slash = target.find('/');
        ASSERT_NE(slash, std::string::npos) << target;
        const std::string folder = target.substr(0, slash), file = target.substr(slash + 1);
        EXPECT_TRUE(folder == "sources" || IsSafeFolderName(folder)) << target;
        EXPECT_TRUE(file == "impulse.ogg" || file == "drums.ogg" || file == "spectrogram.png" || file == "decay.svg")
            << target;
    }
    // 1 + 3 × 4 = 13 file links.
    EXPECT_EQ(files, 1u + 3u * 4u) << "a source, and per program two recordings and two pictures";
}

TEST(GalleryPage, DecayPlotDrawsOneLinePerBandAndEscapesTheName) {
    const DecayAnalysis decay = AnalyseDecay(DecayingNoise(0.5, 1.0), 0.002, 50);
    const std::string svg = DecayPlotSvg(decay, "A<B>&C", 483, 259);
    // rfind at position 0 returning 0 means the SVG starts with this opening tag.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"483\" height=\"259\"", 0), 0u);
    // The document must end with the 7 characters of "</svg>\n".
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    std::size_t lines = 0;
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1))
        ++lines;
    EXPECT_EQ(lines, kOctaveBands);
    EXPECT_NE(svg.find("A&lt;B&gt;&amp;C"), std::string::npos);
    // The fourth band, bands[3], is labelled 1 kHz, followed by its formatted T60.
    EXPECT_NE(svg.find("1 kHz  " + FormatT60(decay.bands[3])), std::string::npos);
}

}  // namespace
}  // namespace nevikhost
