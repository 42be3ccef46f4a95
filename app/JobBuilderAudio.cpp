#include "app/JobBuilderAudio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/CodecChoices.h"
#include "app/OptionText.h"
#include "platform/core/Strings.h"

namespace {

// kbit/s tried when the automatic bit rate is refused: the usual steps, MPEG
// audio's and AC-3's among them, whose encoders take no other.
constexpr std::array<double, 22> BitRateSteps{8,   16,  24,  32,  40,  48,  56,  64,  80,  96,  112,
                                              128, 144, 160, 192, 224, 256, 320, 384, 448, 512, 640};
// Hz tried when no bit rate works at the automatic sample rate.
constexpr std::array<double, 9> SampleRateSteps{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

std::string AudioCodecOf(const TCusOutputOptions& settings, const TAudioTarget& target,
                         const TJobEnvironment& environment)
{
    const std::string chosen = AudioCodecOfDisplayName(settings.AudioEncoder);
    // Without AMR-NB the 3GP muxer's own audio codec is missing; AAC takes its place.
    if (chosen.empty() && target.Dotted == ".3gp" && !environment.AmrNbAvailable)
        return "aac";
    return chosen;
}

double ChosenBitRate(const TCusOutputOptions& settings)
{
    const double chosen = StrToFloatDef(settings.AudioBitRate, 0);
    return std::isfinite(chosen) && chosen > 0 ? chosen : 0;
}

// The source's bit rate in kbit/s; 0 when it states none.
int32_t SourceBitRate(const TCusOutputOptions& settings)
{
    return settings.SourceAudioBitRate > 1000 ? settings.SourceAudioBitRate / 1000 : 0;
}

double AudioBitRateOf(const TCusOutputOptions& settings, const TAudioTarget& target)
{
    if (const double chosen = ChosenBitRate(settings); chosen > 0)
        return chosen;
    if (target.Dotted == ".3gp")
        return 12.2;
    if (const int32_t source = SourceBitRate(settings); source > 0)
        return source;
    return 64;
}

std::string SampleRateOf(const TCusOutputOptions& settings, const TAudioTarget& target)
{
    if (target.Dotted == ".3gp")
        return "8000";
    if (!settings.SampleRate.empty())
        return settings.SampleRate;
    if (target.Dotted == ".flv")
        return "44100";
    return settings.SourceSampleRate >= 1 ? IntToStr(settings.SourceSampleRate) : "44100";
}

std::string ChannelsOf(const TCusOutputOptions& settings, const TAudioTarget& target)
{
    if (target.Dotted == ".3gp")
        return "1";
    return settings.Channels >= 1 ? IntToStr(settings.Channels) : std::string();
}

// The first choice, then, when it is automatic, the steps nearest to it first.
template <size_t N>
std::vector<double> Candidates(double first, bool automatic, const std::array<double, N>& steps)
{
    std::vector<double> values{first};
    if (!automatic)
        return values;
    std::vector<double> others(steps.begin(), steps.end());
    std::erase(others, first);
    std::stable_sort(others.begin(), others.end(),
                     [first](double a, double b) { return std::abs(a - first) < std::abs(b - first); });
    values.insert(values.end(), others.begin(), others.end());
    return values;
}

// The chosen channels; when automatic, the source's as they are, then the
// stereo downmix for a source with more than two.
std::vector<int32_t> ChannelCandidates(const TCusOutputOptions& settings, const std::string& channels)
{
    if (!channels.empty())
        return {StrToIntDef(channels, 0)};
    if (settings.SourceChannels > 2)
        return {settings.SourceChannels, 2};
    return {settings.SourceChannels};
}

// What may be tried, each list led by the first choice.
struct TAudioCandidates {
    std::vector<double> Rates;
    std::vector<int32_t> Channels;
    std::vector<double> BitRates;
};

// The first choices, with the accepted values where they differ.
TAudioChoices AcceptedAt(const TAudioChoices& first, const TAudioCandidates& candidates, double rate, int32_t count,
                         double bitRate)
{
    TAudioChoices accepted = first;
    if (rate != candidates.Rates.front())
        accepted.SampleRate = ShortestDecimal(rate);
    if (count != candidates.Channels.front())
        accepted.Channels = IntToStr(count);
    if (bitRate != candidates.BitRates.front())
        accepted.BitRate = ShortestDecimal(bitRate);
    return accepted;
}

// The bit rates to try after the first choice, nearest first. Where the
// source states no bit rate, the first choice was a guess, and the bit rate
// the encoder sets by itself for the channels (`own`, kbit/s) comes first:
// it carries them.
std::vector<double> LaterBitRates(const std::vector<double>& bitRates, double own)
{
    std::vector<double> later(bitRates.begin() + 1, bitRates.end());
    if (own > 0 && own != bitRates.front()) {
        std::erase(later, own);
        later.insert(later.begin(), own);
    }
    return later;
}

// The first settings the encoder opens with and carries, keeping the sample
// rate over the channels and the channels over the bit rate; the first
// choices when it takes none, so that the task reports the refusal.
TAudioChoices AcceptedChoices(const TCusOutputOptions& settings, const TAudioTarget& target,
                              const TJobEnvironment& environment, const TAudioChoices& first)
{
    const bool automaticBitRate = ChosenBitRate(settings) == 0;
    const TAudioCandidates candidates{
        Candidates(StrToFloatDef(first.SampleRate, 0), settings.SampleRate.empty(), SampleRateSteps),
        ChannelCandidates(settings, first.Channels),
        Candidates(StrToFloatDef(first.BitRate, 0), automaticBitRate, BitRateSteps)};
    const bool guessed = automaticBitRate && SourceBitRate(settings) == 0 && environment.AudioDefaultBitRate;
    TAudioTrial trial{first.Codec, target.Format, target.FileName};
    const auto accepted = [&](double bitRate) {
        trial.BitRate = std::llround(bitRate * 1000);
        return environment.AudioAccepted(trial);
    };
    for (const double rate : candidates.Rates)
        for (const int32_t count : candidates.Channels) {
            trial.SampleRate = static_cast<int32_t>(rate);
            trial.Channels = count;
            if (accepted(candidates.BitRates.front()))
                return AcceptedAt(first, candidates, rate, count, candidates.BitRates.front());
            const double own = guessed ? static_cast<double>(environment.AudioDefaultBitRate(trial)) / 1000 : 0;
            for (const double bitRate : LaterBitRates(candidates.BitRates, own))
                if (accepted(bitRate))
                    return AcceptedAt(first, candidates, rate, count, bitRate);
        }
    return first;
}

} // namespace

TAudioChoices AudioChoicesOf(const TCusOutputOptions& settings, const TAudioTarget& target,
                             const TJobEnvironment& environment)
{
    TAudioChoices first;
    first.BitRate = ShortestDecimal(AudioBitRateOf(settings, target));
    first.Channels = ChannelsOf(settings, target);
    first.SampleRate = SampleRateOf(settings, target);
    first.Codec = AudioCodecOf(settings, target, environment);
    // 3GP's audio is fixed by the profile; a source without known audio
    // channels leaves nothing to try.
    if (!environment.AudioAccepted || target.Dotted == ".3gp" || settings.SourceChannels < 1)
        return first;
    return AcceptedChoices(settings, target, environment, first);
}
