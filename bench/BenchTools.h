#pragma once
// Timing helpers shared by the benchmarks: wall-clock milliseconds, a peer's
// median time net of a baseline command, processor or wall-clock seconds
// per call, the process's resident memory and its peak, an operation's best
// time with its peak memory, and the photo-like test image.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using TBenchClock = std::chrono::steady_clock;

inline double Milliseconds(TBenchClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TBenchClock::now() - start).count();
}

// Milliseconds of one run, its output discarded.
inline double TimedCommand(const std::string& command)
{
    const TBenchClock::time_point start = TBenchClock::now();
    (void)std::system((command + " >/dev/null 2>&1").c_str());
    return Milliseconds(start);
}

// The median of `command` less `baseline` over `runs` pairs run back to
// back, so that the tool's start and the machine's load of the moment
// cancel out.
inline double MedianNetTime(const std::string& command, const std::string& baseline, int runs)
{
    std::vector<double> net;
    for (int i = 0; i < runs; ++i) {
        const double base = TimedCommand(baseline);
        net.push_back(TimedCommand(command) - base);
    }
    std::nth_element(net.begin(), net.begin() + net.size() / 2, net.end());
    return std::max(0.0, net[net.size() / 2]);
}

// The processor time this thread has used, in seconds: on a shared machine
// the wall clock also counts the time other programs take.
inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Wall-clock seconds: for work that hands rows to other threads, whose time
// this thread's processor clock leaves out.
inline double WallSeconds() { return std::chrono::duration<double>(TBenchClock::now().time_since_epoch()).count(); }

// Seconds per call of `operation` by `clock`, over calls using about a tenth
// of a second; the first call, which may fill caches, is not counted.
inline double SecondsPerCall(const std::function<void()>& operation, double (*clock)() = ThreadSeconds)
{
    operation();
    int calls = 0;
    const double start = clock();
    double spent = 0;
    while (spent < 0.1) {
        operation();
        ++calls;
        spent = clock() - start;
    }
    return spent / calls;
}

// Resident memory: the current figure ("VmRSS") and the peak since the last
// ResetPeakMemory ("VmHWM"), in bytes.
inline int64_t StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atoll(line.c_str() + field.size() + 1) * 1024;
    return 0;
}

inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct TTimeAndPeak {
    double Milliseconds = 1e300;
    // Resident memory above what the process held before the run.
    double Megabytes = 0;
};

// `prepare` (not measured) makes what `work` uses; the best time and the
// largest peak of the runs.
inline TTimeAndPeak BestTimeAndPeak(const std::function<void()>& prepare, const std::function<void()>& work,
                                    int32_t runs)
{
    TTimeAndPeak measure;
    for (int32_t run = 0; run < runs; ++run) {
        prepare();
        ResetPeakMemory();
        const int64_t before = StatusBytes("VmRSS");
        const TBenchClock::time_point start = TBenchClock::now();
        work();
        measure.Milliseconds = std::min(measure.Milliseconds, Milliseconds(start));
        measure.Megabytes = std::max(measure.Megabytes, (StatusBytes("VmHWM") - before) / 1e6);
    }
    return measure;
}

// Runs a shell command without its output; false when it failed.
inline bool QuietCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A photo-like PPM made with ImageMagick's plasma and noise, once: a file
// already there is kept. False when it cannot be made.
inline bool MakePhotoPpm(const std::string& ppm, int32_t width, int32_t height)
{
    if (std::filesystem::exists(ppm))
        return true;
    std::printf("making the %dx%d test image once...\n", width, height);
    std::fflush(stdout);
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height);
    return QuietCommand("convert -limit memory 4GiB -limit map 4GiB -seed 42 -size " + geometry +
                        " plasma:fractal -depth 8 -seed 7 -attenuate 0.6 +noise Gaussian ppm:" + ppm + ".part") &&
        QuietCommand("mv " + ppm + ".part " + ppm);
}
