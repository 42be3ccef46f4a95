#include "engine/transcode/StreamFailures.h"

#include "engine/options/FFmpegOpt.h"
#include "platform/core/Strings.h"

void TStreamFailures::NoteInput(const TInputStream* ist, const std::string& text) { inputs_.try_emplace(ist, text); }

void TStreamFailures::NoteOutput(const TOutputStream* ost, const std::string& text) { outputs_.try_emplace(ost, text); }

void TStreamFailures::NoteDecodeFailure(const TInputStream* ist, const std::string& text)
{
    NoteInput(ist, text);
    ++decodes_[ist].Failed;
}

std::string TStreamFailures::DecodeRateCause() const
{
    // The ffmpeg tool's default "max_error_rate": a decoder that gave a third
    // of what it was given read a damaged source; one that gave less failed.
    for (const auto& [ist, decodes] : decodes_) {
        const int64_t all = decodes.Given + decodes.Failed;
        if (decodes.Failed * 3 > all * 2)
            return Format("Decoding failed on %lld of %lld frames: %s", static_cast<long long>(decodes.Failed),
                          static_cast<long long>(all), inputs_.at(ist).c_str());
    }
    return {};
}

std::string TStreamFailures::CauseFor(const TOutputStream* ost, const TInputStream* source, bool written) const
{
    if (const auto own = outputs_.find(ost); own != outputs_.end())
        return own->second;
    return written ? std::string() : InputCauseFor(ost, source);
}

std::string TStreamFailures::InputCauseFor(const TOutputStream* ost, const TInputStream* source) const
{
    if (std::string cause = CauseOf(source); !cause.empty())
        return cause;
    if (!ost->Filter || !ost->Filter->Graph)
        return {};
    for (const auto& input : ost->Filter->Graph->Inputs)
        if (std::string cause = CauseOf(input->Ist); !cause.empty())
            return cause;
    return {};
}

std::string TStreamFailures::CauseOf(const TInputStream* source) const
{
    if (const auto failure = inputs_.find(source); failure != inputs_.end())
        return failure->second;
    // Only where the gate never opened: a stream that wrote nothing after it
    // did (a clip past its end) had whole pictures to give.
    const auto withheld = withheld_.find(source);
    const auto decoded = decodes_.find(source);
    if (withheld != withheld_.end() && decoded != decodes_.end() && withheld->second == decoded->second.Given)
        return Format("all %lld pictures of its source came before a key picture and are not whole",
                      static_cast<long long>(withheld->second));
    return {};
}
