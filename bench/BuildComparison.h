#pragma once
// A bench held against builds of the same bench over other commits: each
// case runs in a process of its own, which prints one line of named figures
// ending with "bytes HASH", the fingerprint of the bytes it left (as
// "cold 12.5 warm 3.1 bytes 9f3a..."); the programs take turns for several
// rounds, and each case gets one row of the programs' medians, the first
// program's ratios to each other one, and whether every run left the same
// bytes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct TBuildsCase {
    std::string Name;
    // Appended to each program's command line.
    std::string Arguments;
};

namespace build_comparison {

// Every run of one program on one case.
struct TCaseRuns {
    // One list a figure, in the order the line gives them.
    std::vector<std::vector<double>> Figures;
    std::vector<unsigned long long> Bytes;
};

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `command` and adds the figures and the fingerprint of the line it
// printed; nothing when it printed none.
inline void AddRun(const std::string& command, TCaseRuns& runs)
{
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr)
        return;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, output) != nullptr;
    pclose(output);
    std::istringstream words(read ? line : "");
    std::vector<double> figures;
    std::string name, value;
    while (words >> name >> value) {
        if (name != "bytes") {
            figures.push_back(std::stod(value));
            continue;
        }
        runs.Figures.resize(std::max(runs.Figures.size(), figures.size()));
        for (size_t i = 0; i < figures.size(); ++i)
            runs.Figures[i].push_back(figures[i]);
        runs.Bytes.push_back(std::stoull(value, nullptr, 16));
        return;
    }
}

inline double MedianOf(const TCaseRuns& runs, size_t figure)
{
    return figure < runs.Figures.size() ? Median(runs.Figures[figure]) : 0;
}

inline bool SameBytes(const std::vector<TCaseRuns>& programs)
{
    std::vector<unsigned long long> bytes;
    for (const TCaseRuns& runs : programs)
        bytes.insert(bytes.end(), runs.Bytes.begin(), runs.Bytes.end());
    return !bytes.empty() &&
        std::all_of(bytes.begin(), bytes.end(), [&](unsigned long long b) { return b == bytes[0]; });
}

} // namespace build_comparison

// Prints the header line, then one row a case: for each program the medians
// of its `figures` figures, then the first program's ratios to each other
// one in the first `ratioFigures` of them. `figureNames` heads each
// program's columns and `ratioNames` the ratios.
inline void CompareBuilds(const std::vector<std::string>& programs, const std::vector<TBuildsCase>& cases,
                          int32_t rounds, size_t figures, size_t ratioFigures, const char* figureNames,
                          const char* ratioNames)
{
    using namespace build_comparison;
    std::printf("%-28s", "case");
    for (const std::string& program : programs)
        std::printf(" | %s: %s", program.c_str(), figureNames);
    std::printf(" | this build's ratios (%s) to each other | bytes\n", ratioNames);
    for (const TBuildsCase& c : cases) {
        std::vector<TCaseRuns> runs(programs.size());
        for (int32_t round = 0; round < rounds; ++round)
            for (size_t p = 0; p < programs.size(); ++p)
                AddRun(programs[p] + c.Arguments, runs[p]);
        std::printf("%-28s", c.Name.c_str());
        for (const TCaseRuns& program : runs) {
            std::printf(" |");
            for (size_t figure = 0; figure < figures; ++figure)
                std::printf(" %8.1f", MedianOf(program, figure));
        }
        std::printf(" |");
        for (size_t p = 1; p < programs.size(); ++p)
            for (size_t figure = 0; figure < ratioFigures; ++figure)
                std::printf(" %5.2f", MedianOf(runs[0], figure) / MedianOf(runs[p], figure));
        std::printf(" | %s\n", SameBytes(runs) ? "same" : "DIFFER");
        std::fflush(stdout);
    }
}
