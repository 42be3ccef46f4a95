/*
 * Turns one row's settings into a task of the conversion encoder: input and output options are
 * built from the row, the task is added, and its output file is set. A refused output removes the
 * task, and the loop builds the options again. OutputNameInUse scans the tasks already queued, and
 * MachineJobEnvironment hands that scan to the job builder, so the builder can skip names those
 * tasks hold.
 */
#include "app/ConversionTask.h"

#include "app/FormatTable.h"
#include "app/Messages.h"
#include "engine/EncoderAvailable.h"
#include "engine/FFEncode.h"

bool OutputNameInUse(TCustomEncoder& encoder, const std::string& name)
{
    for (int32_t task = 0; task < encoder.GetTaskCount(); ++task) {
        TOutputOptions output;
        encoder.GetOutputOptions(task, 0, output);
        if (SameOutputName(output.FileName, name))
            return true;
    }
    return false;
}

TJobEnvironment MachineJobEnvironment(TCustomEncoder& encoder)
{
    TJobEnvironment environment;
    environment.ProcessorCount = GetProcessorCount();
    environment.AmrNbAvailable = EncoderAvailable(AmrEncoderName);
    // The lambda holds a reference to the encoder, so the environment must not outlive it.
    environment.OutputNameInUse = [&encoder](const std::string& name) { return OutputNameInUse(encoder, name); };
    environment.AudioAccepted = AudioEncoderAccepts;
    environment.AudioDefaultBitRate = AudioEncoderDefaultBitRate;
    environment.VideoAccepted = VideoEncoderAccepts;
    return environment;
}

// A name another writer took between its choice and the task's hold on it
// is passed over: the task is made again with the next free name.
std::string AddConversionTask(TCustomEncoder& encoder, const TCusOutputOptions& settings,
                              const TJobEnvironment& environment)
{
    std::string refusal;
    std::string refusedName;
    for (;;) {
        TOutputOptions output = BuildOutputOptions(settings, environment);
        // A rebuild that yields the very name just refused means no other name is left, so the
        // loop ends with that refusal instead of repeating.
        if (output.FileName == refusedName)
            return refusal;
        TInputOptions input = BuildInputOptions(settings);
        const int32_t task = encoder.AddTask(input.FileName, &input);
        if (task < 0)
            return MS_ErrorOpen + " " + encoder.LastErrorText;
        if (encoder.SetOutput(task, output.FileName, &output) >= 0)
            return {};
        refusal = MS_ErrorCvt + " " + encoder.LastErrorText;
        encoder.RemoveTask(task);
        refusedName = output.FileName;
    }
}
