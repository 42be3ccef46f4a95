#include "engine/transcode/StreamFailures.h"

#include "engine/options/FFmpegOpt.h"

void TStreamFailures::NoteInput(const TInputStream* ist, const std::string& text) { inputs_.try_emplace(ist, text); }

void TStreamFailures::NoteOutput(const TOutputStream* ost, const std::string& text) { outputs_.try_emplace(ost, text); }

std::string TStreamFailures::CauseFor(const TOutputStream* ost, const TInputStream* source, bool written) const
{
    if (const auto own = outputs_.find(ost); own != outputs_.end())
        return own->second;
    return written ? std::string() : InputCauseFor(ost, source);
}

std::string TStreamFailures::InputCauseFor(const TOutputStream* ost, const TInputStream* source) const
{
    if (const auto fromSource = inputs_.find(source); fromSource != inputs_.end())
        return fromSource->second;
    if (!ost->Filter || !ost->Filter->Graph)
        return {};
    for (const auto& input : ost->Filter->Graph->Inputs)
        if (const auto fed = inputs_.find(input->Ist); fed != inputs_.end())
            return fed->second;
    return {};
}
