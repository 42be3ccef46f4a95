#include "engine/transcode/EncoderRoom.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/binding/AVUtilStubs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
}

namespace {

// x264 gives back only its own context when its open runs out of memory: the threads it started
// wait for good and the pictures it took stay taken, so every later task of the process finds that
// much less and fails too. What its open takes of the address space, measured with Debian 12's
// x264 (0.164) at its default settings from 1280 x 720 to 3840 x 2160 and 1 to 16 threads, is about
// 11 MB and 5.6 pictures, and 18 MB and 7.6 pictures for each thread, a picture being one of the
// encoder's size and format; how much more it takes beside that varies from run to run, with the
// threads' stacks and the allocator's arenas. An open that fits no more than that is refused:
// it fails more often than not, and costs every task after it.
constexpr double FixedMB = 10.7;
constexpr double FixedPictures = 5.57;
constexpr double ThreadMB = 17.7;
constexpr double ThreadPictures = 7.64;
constexpr double MB = 1024.0 * 1024.0;
// x264 runs at most this many threads.
constexpr int32_t MostThreads = 128;

bool KeepsWhatAFailedOpenMade(const AVCodec& encoder)
{
    return std::strcmp(encoder.name, "libx264") == 0 || std::strcmp(encoder.name, "libx264rgb") == 0;
}

// The threads the "threads" option asks for; where it leaves the count to the encoder ("auto",
// 0, none), as few as x264 then takes: no more than the processors, nor than one for every two
// rows of 16 lines.
int32_t ThreadCount(const AVCodecContext& context, const AVDictionary* options)
{
    const AVDictionaryEntry* entry = av::av_dict_get(options, "threads", nullptr, 0);
    const int32_t asked = entry ? std::atoi(entry->value) : 0;
    if (asked > 0)
        return std::min(asked, MostThreads);
    const auto processors = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp((context.height + 15) / 32, 1, processors);
}

// Whether `bytes` more of the address space can be had now: a mapping that is never touched costs
// no memory, but counts against the address-space limit and where the system grants no more than
// it has.
bool AddressSpaceHolds(double bytes)
{
    if (bytes >= static_cast<double>(SIZE_MAX / 2))
        return false;
    const auto size = static_cast<size_t>(bytes);
    void* trial = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (trial == MAP_FAILED)
        return false;
    munmap(trial, size);
    return true;
}

} // namespace

bool RoomToOpenEncoder(const AVCodec& encoder, const AVCodecContext& context, const AVDictionary* options)
{
    if (!KeepsWhatAFailedOpenMade(encoder) || context.width <= 0 || context.height <= 0)
        return true;
    const int picture = av::av_image_get_buffer_size(context.pix_fmt, context.width, context.height, 1);
    if (picture < 0)
        return true;
    const double threads = ThreadCount(context, options);
    const double need = (FixedMB * MB + FixedPictures * picture) + threads * (ThreadMB * MB + ThreadPictures * picture);
    return AddressSpaceHolds(need);
}
