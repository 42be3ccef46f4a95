// Converts files through the encoder component, exactly as the converter
// application drives it, one task at a time in one batch, and prints each
// progress report and each task's result.
//   engine_convert <input> "<input options>" <output> "<output options>" [<input> ...]
// The exit code is 0 only when every task finished without an error. Timing it
// against the ffmpeg tool on the same options compares the engine's speed.
// A first SIGINT or SIGTERM stops the task as the converter's Cancel does,
// keeping what was converted, as the ffmpeg tool does on a signal; a second
// one ends the harness at once.

#include <csignal>
#include <cstdio>
#include <string>

#include "engine/FFEncode.h"
#include "platform/core/Files.h"
#include "platform/core/HeldNames.h"
#include "platform/core/MainThread.h"

namespace {

volatile std::sig_atomic_t stopAsked = 0;

// A second signal ends the harness at once: the names held for the tasks
// not yet started go now.
void AskStop(int)
{
    stopAsked = 1;
    RemoveHeldNames();
}

void StopOnFirstSignal()
{
    struct sigaction action {};
    action.sa_handler = AskStop;
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || (argc - 1) % 4 != 0) {
        std::fprintf(stderr, "usage: %s <input> \"<input options>\" <output> \"<output options>\" [<input> ...]\n",
                     argv[0]);
        return 2;
    }
    StopOnFirstSignal();
    VIDArarozo encoder(nullptr);
    if (!encoder.LibrariesLoaded() && !encoder.LoadLibraries(ExtractFilePath(argv[0]) + "LibAV")) {
        std::fprintf(stderr, "Can not load library! %s\n", encoder.LastErrorText.c_str());
        return 1;
    }
    for (int first = 1; first < argc; first += 4) {
        TInputOptions input;
        InitInputOptions(input);
        input.Options = argv[first + 1];
        const int32_t task = encoder.AddTask(argv[first], &input);
        TOutputOptions output;
        InitOutputOptions(output);
        output.Options = argv[first + 3];
        if (task < 0 || encoder.SetOutput(task, argv[first + 2], &output) < 0) {
            std::fprintf(stderr, "%s\n", encoder.LastErrorText.c_str());
            return 1;
        }
    }
    bool allDone = false, failed = false;
    encoder.OnProgress = [](TObject*, PProgressInfo p) {
        std::printf(
            "progress segment=%d frame=%d fps=%d q=%.1f bitrate=%.1fkbit/s size=%lld time=%lldus duration=%lldus\n",
            p->SegmentIndex, p->FrameNumber, p->Fps, p->Quality, p->BitRate, static_cast<long long>(p->TotalSize),
            static_cast<long long>(p->CurrentTime), static_cast<long long>(p->Duration));
    };
    encoder.OnTerminate = [&](TObject*, const TTerminateInfo& info) {
        if (info.TaskIndex < 0) {
            allDone = true;
            return;
        }
        failed = failed || info.Exception || !info.Finished;
        std::printf("task %d: finished=%d exception=%d %s\n", info.TaskIndex, info.Finished, info.Exception,
                    info.ExceptionMessage.c_str());
    };
    encoder.StartTask(1);
    bool stopped = false;
    while (!allDone) {
        CheckSynchronize(20);
        if (stopAsked && !stopped) {
            encoder.Stop(false);
            stopped = true;
        }
    }
    return failed ? 1 : 0;
}
