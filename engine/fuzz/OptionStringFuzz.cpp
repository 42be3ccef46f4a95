// libFuzzer target: the option strings and preset texts of one input or
// output, which the engine takes from any caller. Every string either parses
// or is refused, with a negative code or with the engine's own exception, as
// the encoder component's operations take them. The input is the option
// string; after a NUL byte comes the preset text, and the first byte's low
// bit picks the output's options instead of the input's.
//
// Options that reach beyond the string are left out: "progress" opens its
// URL for writing, the preset-file options read any file they name, and
// "vhook" loads a library (the job here takes it as a no-op).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/FFLog.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/binding/FFLoad.h"
#include "engine/options/FFmpegOpt.h"
#include "platform/core/Exceptions.h"
#include "platform/core/fuzz/FuzzHeapCap.h"

namespace {

class TOptionFuzzJob : public TCustomFFmpegOpt {
public:
    int32_t OptVHook(TOptionsContext*, const std::string&, const std::string&) override { return 0; }
    int32_t OptVideoHookBitsPixel(TOptionsContext*, const std::string&, const std::string&) override { return 0; }
};

bool ReachesOutside(const std::string& text)
{
    for (const char* option : {"progress", "apre", "vpre", "spre", "fpre"})
        if (text.find(option) != std::string::npos)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!FFLoader.LoadLibraries(AllLibraries))
        std::abort();
    // Every message is formatted and delivered, as to a converter that logs.
    Logger()->SetTriggerEventInMainThread(false);
    Logger()->SetLogLevel(llDebug);
    Logger()->SetOnLog([](TObject*, int32_t, TLogLevel, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (ReachesOutside(text))
        return 0;
    const size_t split = text.find('\0');
    const std::string options = text.substr(0, split);
    const std::string presets = split == std::string::npos ? "" : text.substr(split + 1);
    {
        TOptionFuzzJob job;
        TOptionsContext context{};
        job.InitOptionsContext(&context);
        try {
            job.ParseOptions(&context, options, data[0] & 1 ? "output file" : "input file", presets);
        } catch (const Exception&) {}
        job.FreeOptionsContext(&context);
    }
    // Process-wide settings an option may change go back, so each input runs alike.
    av::av_max_alloc(INT32_MAX);
    av::av_force_cpu_flags(-1);
    Logger()->ApplyFFmpegLevel();
    return 0;
}
