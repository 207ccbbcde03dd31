// bench_main.cpp: runs the benchmarks and prints the summary tables.
//
// Index
//   [SECTION] Summary reporter
//   [SECTION] main
//
// The console shows Google Benchmark's usual lines; after the last benchmark the summary
// reporter prints two tables, each with the targets its rows are held to:
//   audio    for each contender, CPU nanoseconds per stereo sample and its ratio to each peer
//   editor   for each page, each edit tab and sub-page (its heaviest frame) and each of the
//            impulse preview's frames, CPU microseconds per frame and the ratio to Dear ImGui's
//            demo window
//   collection  the factory programs (Collection/...): the median and the worst program, the
//            default program, then every program, costliest first, each with its ratio to the
//            peers (tools/run-bench.sh --programs runs these and the peers alone)
// A table none of whose rows ran is left out. Only ratios within one run mean anything: the
// machine is shared and absolute times drift from run to run. With --benchmark_repetitions the
// tables use the fastest repetition of each (see MinimumOf).

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <map>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "collection_programs.h"

namespace nevik::bench {
namespace {

// ============================================================================================
// [SECTION] Summary reporter
// ============================================================================================

// printf into a string; the attribute lets the compiler check every call's arguments.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char text[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Within this margin above a target a ratio is called borderline: repetitions on this shared
// machine scatter by a few percent even at their minimum.
constexpr double kNoiseMargin = 0.03;

const char* Verdict(double ratio, double maxRatio) {
    if (ratio <= maxRatio) return "met";
    return ratio <= maxRatio * (1.0 + kNoiseMargin) ? "borderline (within measurement noise)" : "MISSED";
}

struct Target {
    const char* row;        // contender
    const char* reference;  // the row it is compared with
    double maxRatio;        // row / reference must not exceed this
};

// The engine's cost targets, as ratios measured in one run.
constexpr Target kTargets[] = {
    {kStaticReverbName, kZitaRev1Name, 0.5},
    {kModulatedReverbName, kZitaRev1Name, 0.6},
    {kHeavyMultitapName, kZitaRev1Name, 1.0},
    {kSilenceAfterBurstName, kStaticReverbName, 1.0},   // no denormal slowdown
};

constexpr const char* kRows[] = {
    kZitaRev1Name, kFreeverbName, kStaticReverbName, kModulatedReverbName, kHeavyMultitapName, kSilenceAfterBurstName,
    kShimmerPitchName, kSaturatingBoxName,
};

// The editor's targets: no page costs more per frame than the ImGui demo window.
constexpr Target kFrameTargets[] = {
    {kSummaryPageName, kImGuiDemoName, 1.0},     {kEditorPageName, kImGuiDemoName, 1.0},
    {kLibraryPageName, kImGuiDemoName, 1.0},     {kCalculatorPageName, kImGuiDemoName, 1.0},
    {kInformationPageName, kImGuiDemoName, 1.0}, {kSettingsPageName, kImGuiDemoName, 1.0},
};

// The heaviest frame of any edit tab may cost twice the demo window: it simulates 8192 samples
// of the network for the impulse preview besides drawing.
constexpr double kTabFrameTarget = 2.0;

// The factory collection's targets, against zita-rev1: every program, the median program and the
// default program of a new instance.
constexpr double kCollectionWorstTarget = 1.5;
constexpr double kCollectionMedianTarget = 0.3;
constexpr double kCollectionDefaultTarget = 0.7;

constexpr const char* kFrameRows[] = {
    kImGuiDemoName,      kSummaryPageName,     kEditorPageName,   kLibraryPageName,
    kCalculatorPageName, kInformationPageName, kSettingsPageName,
};

class SummaryReporter final : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}   // plain text: the output is usually kept in a log

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            auto counter = run.counters.find(kPerSampleCounter);
            if (counter == run.counters.end()) counter = run.counters.find(kPerFrameCounter);
            if (counter == run.counters.end()) continue;
            const bool minimum = run.run_type == Run::RT_Aggregate && run.aggregate_name == kMinimumStatistic;
            if (run.run_type == Run::RT_Aggregate && !minimum) continue;
            Entry& entry = entries_[run.run_name.function_name];   // without "/process_time"
            if (minimum || !entry.fromMinimum) {
                entry.seconds = counter->second.value;
                entry.fromMinimum = minimum;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        bool allMinimum = !entries_.empty();
        for (const auto& entry : entries_) allMinimum = allMinimum && entry.second.fromMinimum;
        const char* which = allMinimum ? "fastest repetition" : "single run";
        if (AnyMeasured(kRows)) {
            out << Format("\nCPU time per stereo sample, 48 kHz, %d-frame blocks, %s (ratios valid within this run)\n\n",
                          kBlockFrames, which);
            out << Format("%-40s %10s %12s %12s\n", "contender", "ns/sample", "x zita-rev1", "x freeverb");
            for (const char* row : kRows) {
                const auto it = entries_.find(row);
                if (it == entries_.end()) {
                    out << Format("%-40s %10s\n", row, "not run");
                    continue;
                }
                out << Format("%-40s %10.2f %12s %12s\n", row, it->second.seconds * 1e9,
                              RatioText(row, kZitaRev1Name).c_str(), RatioText(row, kFreeverbName).c_str());
            }
            PrintTargets(out, kTargets);
        }
        PrintCollection(out, which);
        if (AnyMeasured(kFrameRows)) {
            out << Format("\nCPU time per frame, %d x %d, Mesa rasterizing on the calling thread, %s "
                          "(ratios valid within this run)\n\n",
                          kFrameWidth, kFrameHeight, which);
            out << Format("%-40s %10s %12s\n", "frame", "us/frame", "x ImGui demo");
            PrintFrameRows(out, kFrameRows);
            if (AnyMeasured(kEditorTabNames)) {
                out << "\nedit tabs, their heaviest frame (the preview captures and simulates 8192 samples)\n";
                PrintFrameRows(out, kEditorTabNames);
            }
            if (AnyMeasured(kPreviewPhaseNames)) {
                out << "\nthe impulse preview's frames alone (no drawing)\n";
                PrintFrameRows(out, kPreviewPhaseNames);
            }
            PrintTargets(out, kFrameTargets);
            for (const char* row : kEditorTabNames) PrintTarget(out, Target{row, kImGuiDemoName, kTabFrameTarget});
        }
        out.flush();
    }

private:
    struct Entry {
        double seconds = 0.0;       // per stereo sample or per frame, as the row's counter says
        bool fromMinimum = false;   // the minimum over repetitions, not a single run
    };

    template <std::size_t N>
    bool AnyMeasured(const char* const (&rows)[N]) const {
        for (const char* row : rows)
            if (entries_.count(row) != 0) return true;
        return false;
    }

    // One line per row: microseconds per frame and the ratio to the demo window.
    template <std::size_t N>
    void PrintFrameRows(std::ostream& out, const char* const (&rows)[N]) const {
        for (const char* row : rows) {
            const auto it = entries_.find(row);
            if (it == entries_.end()) {
                out << Format("%-40s %10s\n", row, "not run");
                continue;
            }
            out << Format("%-40s %10.1f %12s\n", row, it->second.seconds * 1e6, RatioText(row, kImGuiDemoName).c_str());
        }
    }

    template <std::size_t N>
    void PrintTargets(std::ostream& out, const Target (&targets)[N]) const {
        out << "\ntargets\n";
        for (const Target& target : targets) PrintTarget(out, target);
    }
    void PrintTarget(std::ostream& out, const Target& target) const {
        const double ratio = Ratio(target.row, target.reference);
        if (ratio < 0.0) {
            out << Format("  %-38s <= %.1f x %-20s not measured\n", target.row, target.maxRatio, target.reference);
            return;
        }
        out << Format("  %-38s <= %.1f x %-20s %6.3f  %s\n", target.row, target.maxRatio, target.reference, ratio,
                      Verdict(ratio, target.maxRatio));
    }

    // row / reference, or -1 when either was not measured.
    double Ratio(const char* row, const char* reference) const {
        const auto a = entries_.find(row);
        const auto b = entries_.find(reference);
        if (a == entries_.end() || b == entries_.end() || b->second.seconds <= 0.0) return -1.0;
        return a->second.seconds / b->second.seconds;
    }
    std::string RatioText(const char* row, const char* reference) const {
        const double ratio = Ratio(row, reference);
        return ratio < 0.0 ? std::string("-") : Format("%.3f", ratio);
    }

    // The collection table: the factory programs' median and worst, the default program, then
    // every program from the costliest down. Left out when no program ran.
    void PrintCollection(std::ostream& out, const char* which) const {
        std::vector<std::pair<double, std::string>> programs;   // seconds per sample, name
        for (const auto& [name, entry] : entries_) {
            if (name.rfind(kCollectionPrefix, 0) == 0 && name != kDefaultProgramName)
                programs.emplace_back(entry.seconds, name);
        }
        const bool hasDefault = entries_.count(kDefaultProgramName) != 0;
        if (programs.empty() && !hasDefault) return;
        std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

        out << Format("\nFactory collection: %zu programs, CPU time per stereo sample, 48 kHz, %d-frame blocks, "
                      "noise, %s (ratios valid within this run)\n\n",
                      programs.size(), kBlockFrames, which);
        const int width = static_cast<int>(NameWidth(programs));
        out << Format("%-*s %10s %12s %12s\n", width, "program", "ns/sample", "x zita-rev1", "x freeverb");
        // The median of an even count is the mean of the middle two.
        double median = 0.0;
        if (!programs.empty()) {
            const std::size_t n = programs.size();
            median = n % 2 ? programs[n / 2].first : (programs[n / 2 - 1].first + programs[n / 2].first) / 2.0;
            PrintCollectionRow(out, width, "median", median);
            PrintCollectionRow(out, width, ("worst: " + programs.front().second).c_str(), programs.front().first);
        }
        if (hasDefault)
            PrintCollectionRow(out, width, kDefaultProgramName, entries_.at(kDefaultProgramName).seconds);
        out << "\nevery program, costliest first\n";
        for (const auto& [seconds, name] : programs) PrintCollectionRow(out, width, name.c_str(), seconds);

        out << "\ntargets\n";
        const double zita = Seconds(kZitaRev1Name);
        auto printTarget = [&](const char* row, double seconds, double maxRatio) {
            if (zita <= 0.0 || seconds <= 0.0) {
                out << Format("  %-38s <= %.1f x %-20s not measured\n", row, maxRatio, kZitaRev1Name);
                return;
            }
            const double ratio = seconds / zita;
            out << Format("  %-38s <= %.1f x %-20s %6.3f  %s\n", row, maxRatio, kZitaRev1Name, ratio,
                          Verdict(ratio, maxRatio));
        };
        printTarget("every factory program (the worst)", programs.empty() ? 0.0 : programs.front().first,
                    kCollectionWorstTarget);
        printTarget("the median factory program", median, kCollectionMedianTarget);
        printTarget(kDefaultProgramName, hasDefault ? entries_.at(kDefaultProgramName).seconds : 0.0,
                    kCollectionDefaultTarget);
    }

    void PrintCollectionRow(std::ostream& out, int width, const char* row, double seconds) const {
        out << Format("%-*s %10.2f %12s %12s\n", width, row, seconds * 1e9, RatioText(seconds, kZitaRev1Name).c_str(),
                      RatioText(seconds, kFreeverbName).c_str());
    }

    // Wide enough for the longest row label (at least the other tables' 40 columns).
    static std::size_t NameWidth(const std::vector<std::pair<double, std::string>>& programs) {
        std::size_t width = 40;
        for (const auto& program : programs) width = std::max(width, program.second.size());
        if (!programs.empty()) width = std::max(width, programs.front().second.size() + 7);   // "worst: "
        return width;
    }

    // Seconds per sample of `row`, or 0 when it was not measured.
    double Seconds(const char* row) const {
        const auto it = entries_.find(row);
        return it == entries_.end() ? 0.0 : it->second.seconds;
    }
    std::string RatioText(double seconds, const char* reference) const {
        const double peer = Seconds(reference);
        return peer <= 0.0 ? std::string("-") : Format("%.3f", seconds / peer);
    }

    std::map<std::string, Entry> entries_;
};

}  // namespace
}  // namespace nevik::bench

// ============================================================================================
// [SECTION] main
// ============================================================================================

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    nevik::bench::RegisterPeerBenchmarks();
#if NEVIK_BENCH_WITH_ENGINE
    nevik::bench::RegisterEngineBenchmarks();
    nevik::bench::RegisterCollectionBenchmarks();
#else
    std::printf("The engine is not part of this build (NEVIK_BENCH_ENGINE is off): peers only.\n");
#endif
#if NEVIK_BENCH_WITH_EDITOR
    nevik::bench::RasterizeOnCallingThread();
    nevik::bench::RegisterImGuiBenchmarks();
    nevik::bench::RegisterEditorBenchmarks();
#else
    std::printf("The editor is not part of this build (NEVIK_BENCH_EDITOR is off): no frame benchmarks.\n");
#endif

    nevik::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#if NEVIK_BENCH_WITH_EDITOR
    nevik::bench::ReleaseEditorBenchmarks();
    nevik::bench::ReleaseImGuiBenchmarks();
#endif
    benchmark::Shutdown();
    return 0;
}
