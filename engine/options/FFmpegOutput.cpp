// Opening an output file of a job: the output context, the streams chosen
// by "map" or automatically, attachments, "t"/"to", metadata, chapters and
// the muxer options.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/UnicodeProtocol.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFilterStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/options/FFmpegOpt.h"
#include "engine/options/OutputFileSupport.h"
#include "engine/options/StreamRank.h"
#include "engine/transcode/FFFilterGraphs.h"
#include "engine/transcode/TranscodeUtils.h"
#include "platform/core/Strings.h"

namespace {

// Undoes a failed opening: drops the output streams from FirstStream on
// (unbinding the filter outputs that fed them) and the output-file records
// from FirstFile on.
void AbandonOutput(TCustomFFmpegOpt& Job, int32_t FirstStream, int32_t FirstFile)
{
    // Each filter output bound to a dropped stream is cleared before the drop below, so none keeps
    // pointing at a removed stream. A cleared output counts as free again, because MapLinkLabel
    // and MapComplexFilterOutputs skip only outputs whose Ost is set.
    for (int32_t i = FirstStream; i < Job.OutputStreamCount(); ++i) {
        const TOutputStream* stream = Job.OutputStream(i);
        for (const auto& graph : Job.FilterGraphs)
            for (const auto& output : graph->Outputs)
                if (output->Ost == stream)
                    output->Ost = nullptr;
    }
    // Streams are dropped before file records; both counts were taken when the opening began.
    Job.DropOutputStreams(FirstStream);
    Job.DropOutputFiles(FirstFile);
}

// An output being opened: released again unless the opening succeeds. It
// owns the context until the output's record takes it, and closes it last.
class TOpeningOutput {
public:
    // The counts taken here mark where this output's records start: every stream and file appended
    // after this point is what AbandonOutput removes.
    explicit TOpeningOutput(TCustomFFmpegOpt& Job)
        : job(Job), firstStream(Job.OutputStreamCount()), firstFile(Job.OutputFileCount())
    {}
    TOpeningOutput(const TOpeningOutput&) = delete;
    TOpeningOutput& operator=(const TOpeningOutput&) = delete;
    // Runs on every early return and on an exception in OpenOutputFile, because kept is set only
    // as the last step of a successful opening.
    ~TOpeningOutput()
    {
        if (!kept)
            AbandonOutput(job, firstStream, firstFile);
    }
    // Stores the message as the job's last error, logs it, and returns -1 so callers can write
    // `return out.Fail(...)`.
    int32_t Fail(const std::string& Message)
    {
        job.LastErrorText = Message;
        Logger()->Log(&job, llError, Message);
        return -1;
    }
    TCustomFFmpegOpt& job;
    // Holds the context from its allocation until AppendOutputFile moves it into the record; after
    // that move it is empty, while `context` still points at the same object.
    TOutputContextPtr owned;
    AVFormatContext* context = nullptr; // the context being filled, owned here or by the record
    // SetCopyFlags and CopyDefaultMetadata start their scans here, so they touch only this
    // output's streams.
    const int32_t firstStream;
    const int32_t firstFile;
    bool kept = false;
};

// LargestVideo compares the muxer's avformat_query_codec answer for its default video codec with
// this tag.
constexpr uint32_t AttachedPictureTag = MKTAG('A', 'P', 'I', 'C');

// A negative OnlyFile accepts streams of every input file; a joining output passes 0.
bool InChosenFile(const TInputStream* Stream, int32_t OnlyFile)
{
    return OnlyFile < 0 || Stream->FileIndex == OnlyFile;
}

// The first of the best-ranked streams of the type, -1 when none ranks.
template <typename Ranking>
int32_t BestRanked(TCustomFFmpegOpt& job, int32_t onlyFile, AVMediaType type, Ranking rankOf)
{
    // `best` starts as a default rank that a stream must outrank to be chosen, so a stream ranking
    // no higher than that is never picked. A later stream whose rank only equals the best one does
    // not replace it.
    TStreamRank best;
    int32_t chosen = -1;
    for (int32_t i = 0; i < job.InputStreamCount(); ++i) {
        const TInputStream* ist = job.InputStream(i);
        if (!InChosenFile(ist, onlyFile) || ist->St->codecpar->codec_type != type)
            continue;
        const TStreamRank rank = rankOf(ist->St);
        if (!Outranks(rank, best))
            continue;
        best = rank;
        chosen = i;
    }
    return chosen;
}

// An attached picture ranks last unless the output takes nothing else.
int32_t LargestVideo(TCustomFFmpegOpt& job, const AVOutputFormat* format, int32_t onlyFile)
{
    // `onlyPictures` holds when the query's answer equals AttachedPictureTag.
    const int query = av::avformat_query_codec(format, format->video_codec, 0);
    const bool onlyPictures = static_cast<uint32_t>(query) == AttachedPictureTag;
    return BestRanked(job, onlyFile, AVMEDIA_TYPE_VIDEO, [onlyPictures](const AVStream* st) {
        // With onlyPictures, a stream that is not a picture gets the default rank and can never be
        // chosen. Other streams rank by CarriedPackets, then by width times height, computed in 64
        // bits; a 1920x1080 stream scores 2,073,600.
        const bool picture = st->disposition & AV_DISPOSITION_ATTACHED_PIC;
        if (onlyPictures && !picture)
            return TStreamRank{};
        if (picture && !onlyPictures)
            return TStreamRank{false, 1};
        return TStreamRank{CarriedPackets(st), int64_t(st->codecpar->width) * st->codecpar->height};
    });
}

int32_t MostChannels(TCustomFFmpegOpt& job, int32_t onlyFile)
{
    // Same first-of-best scan as LargestVideo, with AudioStreamRank as the ranking.
    return BestRanked(job, onlyFile, AVMEDIA_TYPE_AUDIO, AudioStreamRank);
}

int32_t FirstSubtitle(TCustomFFmpegOpt& Job, int32_t OnlyFile)
{
    // No ranking here: the lowest-indexed subtitle stream of the allowed files wins.
    for (int32_t i = 0; i < Job.InputStreamCount(); ++i) {
        const TInputStream* ist = Job.InputStream(i);
        if (InChosenFile(ist, OnlyFile) && ist->St->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            return i;
    }
    return -1;
}

// The text after the last '/', else after the last '\', else the whole name.
const char* AttachmentTagName(const char* Name)
{
    // A '/' anywhere wins over any backslash: "C:\\fonts/x\\y.ttf" gives "x\\y.ttf", while
    // "a\\b.ttf" gives "b.ttf".
    const char* slash = std::strrchr(Name, '/');
    if (!slash)
        slash = std::strrchr(Name, '\\');
    return slash ? slash + 1 : Name;
}

// Unlabelled outputs of complex graphs become streams of this output and
// keep automatic selection from adding one of their type.
void MapComplexFilterOutputs(TCustomFFmpegOpt& Job, TOptionsContext* Context, AVFormatContext* Output)
{
    // Outputs already bound, outputs without a pad template, and labelled outputs are skipped;
    // labelled ones are reached only through a map's link label.
    for (const auto& graph : Job.FilterGraphs) {
        for (const auto& output : graph->Outputs) {
            TOutputFilter* filter = output.get();
            if (filter->Ost || !filter->OutTmp || filter->OutTmp->name)
                continue;
            // Setting the disable flag also makes MapStreams skip mapped input streams of that
            // type, because its TypeDisabled check reads the same Context flags. Types other than
            // these three set no flag but are still bound.
            switch (PadType(filter->OutTmp, false)) {
            case AVMEDIA_TYPE_VIDEO: Context->VideoDisable = 1; break;
            case AVMEDIA_TYPE_AUDIO: Context->AudioDisable = 1; break;
            case AVMEDIA_TYPE_SUBTITLE: Context->SubtitleDisable = 1; break;
            default: break;
            }
            Job.InitOutputFilter(filter, Context, Output);
        }
    }
}

// Takes the first unbound output whose label matches exactly. A label already bound by an earlier
// map or an earlier output is treated the same as an unknown one.
bool MapLinkLabel(TCustomFFmpegOpt& Job, TOpeningOutput& Out, TOptionsContext* Context, const char* Label)
{
    for (const auto& graph : Job.FilterGraphs) {
        for (const auto& output : graph->Outputs) {
            TOutputFilter* filter = output.get();
            if (filter->Ost || !filter->OutTmp || !filter->OutTmp->name ||
                std::strcmp(filter->OutTmp->name, Label) != 0)
                continue;
            Job.InitOutputFilter(filter, Context, Out.context);
            return true;
        }
    }
    Out.Fail(Format("Output with label \"%s\" does not exist in any defined filter graph, or was already used "
                    "elsewhere.",
                    Label));
    return false;
}

// A new output stream of the input stream's type, or nil for a type that
// cannot be mapped.
TOutputStream* NewStreamOfType(TCustomFFmpegOpt& Job, TOptionsContext* Context, AVFormatContext* Output,
                               int32_t SourceIndex)
{
    // A null result makes MapStreams fail with "unsupported type".
    switch (Job.InputStreams[SourceIndex]->St->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: return Job.NewVideoStream(Context, Output, SourceIndex);
    case AVMEDIA_TYPE_AUDIO: return Job.NewAudioStream(Context, Output, SourceIndex);
    case AVMEDIA_TYPE_SUBTITLE: return Job.NewSubtitleStream(Context, Output, SourceIndex);
    case AVMEDIA_TYPE_DATA: return Job.NewDataStream(Context, Output, SourceIndex);
    case AVMEDIA_TYPE_ATTACHMENT: return Job.NewAttachmentStream(Context, Output, SourceIndex);
    default: return nullptr;
    }
}

// Maps are handled in their listed order, so the output's streams follow that order. The first
// failure stops the scan; the streams already added are undone by the TOpeningOutput destructor.
bool MapStreams(TCustomFFmpegOpt& Job, TOpeningOutput& Out, TOptionsContext* Context, bool Join)
{
    for (const TStreamMap& map : Context->StreamMaps) {
        if (map.Disabled)
            continue;
        if (!map.LinkLabel.empty()) {
            if (!MapLinkLabel(Job, Out, Context, map.LinkLabel.c_str()))
                return false;
            continue;
        }
        // The input stream is found by the file's first stream index plus the map's stream index:
        // with IstIndex 3 and stream 2, this gives input stream 5.
        const int32_t source = Job.InputFiles[map.FileIndex]->IstIndex + map.StreamIndex;
        const TInputStream* ist = Job.InputStream(source);
        // When joining, only streams of input file 0 get output streams here. Streams of a
        // disabled type are skipped without an error.
        if ((Join && ist->FileIndex != 0) || TypeDisabled(Context, ist->St->codecpar->codec_type))
            continue;
        TOutputStream* ost = NewStreamOfType(Job, Context, Out.context, source);
        if (!ost) {
            Out.Fail(Format("Cannot map stream #%d:%d - unsupported type.", map.FileIndex, map.StreamIndex));
            return false;
        }
        // The sync stream is found the same way, from the map's sync file and stream indices.
        ost->SyncIst = Job.InputStream(Job.InputFiles[map.SyncFileIndex]->IstIndex + map.SyncStreamIndex);
    }
    return true;
}

bool AddAttachment(TCustomFFmpegOpt& Job, TOpeningOutput& Out, TOptionsContext* Context, const char* Name)
{
    // ReadStartTime is set before the open and again before the read, the two steps that run with
    // ReadInterruptCallback attached.
    Job.ReadStartTime = av::av_gettime();
    AVIOContext* in = nullptr;
    if (OpenOutputIO(&in, ToFFmpegFileName(Name).c_str(), AVIO_FLAG_READ, &Job.ReadInterruptCallback, nullptr) < 0) {
        Out.Fail(Format("Could not open attachment file %s.", Name));
        return false;
    }
    const int64_t size = av::avio_size(in);
    // A zero size, or a size the IO context cannot report, fails here.
    if (size <= 0) {
        CloseOutputIO(&in);
        Out.Fail(Format("Could not get size of the attachment %s.", Name));
        return false;
    }
    // The bound keeps size plus padding within an int, as extradata_size is an int. av_mallocz
    // zeroes the padding: a 100-byte file gets 100 + AV_INPUT_BUFFER_PADDING_SIZE bytes, with
    // extradata_size set to 100.
    auto* data = size < INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE
        ? static_cast<uint8_t*>(av::av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE))
        : nullptr;
    if (!data) {
        CloseOutputIO(&in);
        Out.Fail(Format("Attachment %s too large to fit into memory.", Name));
        return false;
    }
    Job.ReadStartTime = av::av_gettime();
    av::avio_read(in, data, static_cast<int>(size));
    CloseOutputIO(&in);

    TOutputStream* ost = nullptr;
    try {
        ost = Job.NewAttachmentStream(Context, Out.context, -1);
    } catch (...) {
        av::av_free(data);
        throw;
    }
    // The attachment carries no packets: its whole content is the stream's extradata. A non-empty
    // AttachmentFilename is what SetCopyFlags tests.
    ost->StreamCopy = 0;
    ost->Finished = 1;
    ost->AttachmentFilename = Name;
    AVCodecParameters* par = ost->St->codecpar;
    par->extradata = data;
    par->extradata_size = static_cast<int>(size);
    // AV_DICT_DONT_OVERWRITE keeps a "filename" tag already on the stream.
    av::av_dict_set(&ost->St->metadata, "filename", AttachmentTagName(Name), AV_DICT_DONT_OVERWRITE);
    return true;
}

// A "flags" codec option, for every stream or for the streams its
// specifier matches, also reaches the copied streams and attachments.
bool SetCopyFlags(TCustomFFmpegOpt& Job, TOpeningOutput& Out, TOptionsContext* Context)
{
    // AV_DICT_IGNORE_SUFFIX returns the first key beginning with "flags", so only one such entry
    // is used.
    const AVDictionaryEntry* flags =
        av::av_dict_get(Context->Group->CodecOpts.get(), "flags", nullptr, AV_DICT_IGNORE_SUFFIX);
    if (!flags)
        return true;
    for (int32_t i = Out.firstStream; i < Job.OutputStreamCount(); ++i) {
        TOutputStream* ost = Job.OutputStream(i);
        if (!ost->StreamCopy && ost->AttachmentFilename.empty())
            continue;
        // "flags" applies to all streams, and "flags:a" tests the specifier "a" against each
        // stream. A specifier error (a negative match) counts as no match, and a key such as
        // "flagsx" applies nowhere.
        const bool applies = flags->key[5] == 0 ||
            (flags->key[5] == ':' && MatchStreamSpecifier(Out.context, ost->St, flags->key + 6) == 1);
        if (applies && av::av_opt_set(ost->EncCtx, "flags", flags->value, 0) < 0) {
            Out.Fail("failed to set flags");
            return false;
        }
    }
    return true;
}

// The file a name stands for, with links and "." or ".." resolved; empty for
// names that are not plain files (devices, network addresses, pipes).
std::string ResolvedFilePath(const std::string& Name)
{
    std::string path = FromFFmpegFileName(Name.c_str());
    if (path.rfind("file:", 0) == 0)
        path.erase(0, 5);
    const size_t colon = path.find(':');
    if (path.empty() || (colon != std::string::npos && path.find('/') > colon))
        return std::string();
    std::error_code error;
    // weakly_canonical also accepts a path whose last parts do not exist yet, as a new output's
    // path usually does; any error yields an empty result.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::string() : resolved.string();
}

// Writing over an input destroys it while it is still being read.
int32_t InputNamedBy(const TCustomFFmpegOpt& Job, const std::string& FileName)
{
    // When the output resolves to no plain file, no input can clash with it, and the check is
    // skipped.
    const std::string output = ResolvedFilePath(FileName);
    if (output.empty())
        return -1;
    for (int32_t i = 0; i < Job.InputFileCount(); ++i) {
        const AVFormatContext* input = Job.InputFiles[i]->Ctx.get();
        // Inputs whose format opens no file are skipped, since they have no path to compare.
        if (input->iformat->flags & AVFMT_NOFILE)
            continue;
        if (ResolvedFilePath(input->url) == output)
            return i;
    }
    return -1;
}

void ApplyStopTime(TCustomFFmpegOpt& Job, TOptionsContext* Context)
{
    // INT64_MAX means the option was not given.
    if (Context->StopTime == INT64_MAX)
        return;
    if (Context->RecordingTime != INT64_MAX) {
        Context->StopTime = INT64_MAX;
        Logger()->Log(&Job, llWarning, "-t and -to cannot be used together; using -t.");
    } else if (Context->StopTime <= Context->StartTime) {
        Context->StopTime = INT64_MAX;
        Logger()->Log(&Job, llWarning, "-to value smaller than -ss; ignoring -to.");
    } else {
        // With -ss 10 s and -to 25 s, the length becomes 15 s in AV_TIME_BASE units. This runs
        // before AppendOutputFile copies RecordingTime into the record.
        Context->RecordingTime = Context->StopTime - Context->StartTime;
    }
}

bool MapMetadata(TCustomFFmpegOpt& Job, TOpeningOutput& Out, TOptionsContext* Context)
{
    for (const TSpecifierOpt& entry : Context->MetadataMaps) {
        char* rest = nullptr;
        // A value such as "1:s:0" gives file 1, and `rest` points at ":s:0". A negative index
        // selects no input: `input` stays null.
        const int32_t file = static_cast<int32_t>(std::strtol(entry.Value.Str.c_str(), &rest, 0));
        if (file >= Job.InputFileCount()) {
            Out.Fail(Format("Invalid input file index %d while processing metadata maps", file));
            return false;
        }
        // Steps over the one separator after the number, so CopyMetadata receives "s:0".
        const char* inputSpec = *rest ? rest + 1 : rest;
        AVFormatContext* input = file >= 0 ? Job.InputFiles[file]->Ctx.get() : nullptr;
        if (Job.CopyMetadata(entry.Specifier.c_str(), inputSpec, Context, Out.context, input) < 0)
            return false;
    }
    return true;
}

bool MapChapters(TCustomFFmpegOpt& Job, TOpeningOutput& Out, TOptionsContext* Context, TOutputFile* File)
{
    // INT32_MAX means no chapter source was given: the first input that has chapters is used. For
    // example, when input 0 has none and input 1 has three, input 1 is chosen. Any other index
    // past the last input is an error.
    if (Context->ChaptersInputFile >= Job.InputFileCount()) {
        if (Context->ChaptersInputFile != INT32_MAX) {
            Out.Fail(Format("Invalid input file index %d in chapter mapping.", Context->ChaptersInputFile));
            return false;
        }
        Context->ChaptersInputFile = -1;
        for (int32_t i = 0; i < Job.InputFileCount() && Context->ChaptersInputFile < 0; ++i)
            if (Job.InputFiles[i]->Ctx->nb_chapters)
                Context->ChaptersInputFile = i;
    }
    // A negative index, given or left by the search, copies no chapters.
    if (Context->ChaptersInputFile < 0)
        return true;
    const int32_t result =
        CopyChapters(Job.InputFile(Context->ChaptersInputFile), File, !Context->MetadataChaptersManual);
    if (result < 0)
        Out.Fail(GetErrorText(Out.context->url, result));
    return result >= 0;
}

void CopyDefaultMetadata(TCustomFFmpegOpt& Job, TOptionsContext* Context, AVFormatContext* Output, int32_t FirstStream)
{
    // Global tags from input 0 are added without overwriting, so tags set earlier by MapMetadata
    // win. "duration" is removed when -t shortens the output, and "creation_time" is always
    // removed.
    if (!Context->MetadataGlobalManual && Job.InputFileCount() > 0) {
        av::av_dict_copy(&Output->metadata, Job.InputFiles[0]->Ctx->metadata, AV_DICT_DONT_OVERWRITE);
        if (Context->RecordingTime != INT64_MAX)
            av::av_dict_set(&Output->metadata, "duration", nullptr, 0);
        av::av_dict_set(&Output->metadata, "creation_time", nullptr, 0);
    }
    if (Context->MetadataStreamsManual)
        return;
    for (int32_t i = FirstStream; i < Job.OutputStreamCount(); ++i) {
        TOutputStream* ost = Job.OutputStream(i);
        // Streams without a source input stream have no tags to inherit; this includes attachments
        // read from files.
        if (ost->SourceIndex < 0)
            continue;
        av::av_dict_copy(&ost->St->metadata, Job.InputStreams[ost->SourceIndex]->St->metadata, AV_DICT_DONT_OVERWRITE);
    }
}

bool SetMetadataEntry(TCustomFFmpegOpt& Job, TOpeningOutput& Out, const TSpecifierOpt& Entry)
{
    AVFormatContext* oc = Out.context;
    const char* text = Entry.Value.Str.c_str();
    const char* equals = std::strchr(text, '=');
    if (!equals) {
        Out.Fail(Format("No \"=\" character in metadata string %s.", text));
        return false;
    }
    const std::string key(text, equals - text);
    // "title=" gives a null value, which makes av_dict_set delete the key. Text that starts with
    // '=' gives an empty key.
    const char* value = *(equals + 1) ? equals + 1 : nullptr;
    char type = 'g';
    const char* streamSpec = "";
    int32_t index = 0;
    // `type` starts as 'g'; ParseMetaType may change it and may fill streamSpec or index.
    if (Job.ParseMetaType(Entry.Specifier.c_str(), type, streamSpec, index) < 0)
        return false;
    switch (type) {
    case 's':
        for (unsigned i = 0; i < oc->nb_streams; ++i) {
            const int32_t match = MatchStreamSpecifier(oc, oc->streams[i], streamSpec);
            // A specifier error stops at the first stream and discards every stream tag set so
            // far.
            if (match < 0) {
                Out.Fail(GetErrorText("check_stream_specifier", match));
                return false;
            }
            if (match > 0)
                av::av_dict_set(&oc->streams[i]->metadata, key.c_str(), value, 0);
        }
        return true;
    case 'c':
        // The index is checked against the output's own chapters, which MapChapters has already
        // copied; this is why chapters are mapped before these entries.
        if (index < 0 || static_cast<unsigned>(index) >= oc->nb_chapters) {
            Out.Fail(Format("Invalid chapter index %d in metadata specifier.", index));
            return false;
        }
        av::av_dict_set(&oc->chapters[index]->metadata, key.c_str(), value, 0);
        return true;
    case 'g': av::av_dict_set(&oc->metadata, key.c_str(), value, 0); return true;
    default: Out.Fail(Format("Invalid metadata specifier %s.", Entry.Specifier.c_str())); return false;
    }
}

// The record of an output being opened, appended to the job's list.
TOutputFile* AppendOutputFile(TCustomFFmpegOpt& Job, TOptionsContext* Context, TOutputContextPtr Output)
{
    // From here the record owns the context, and dropping the record in AbandonOutput releases it.
    TOutputFile* file = Job.OutputFiles.emplace_back(std::make_unique<TOutputFile>()).get();
    file->OwnContext(std::move(Output));
    av::av_dict_copy(InOut(file->Opts), Context->Group->FormatOpts.get(), 0);
    // This output's streams are the last ones in the job: with 2 earlier streams and 3 new ones,
    // OstIndex is 5 - 3 = 2.
    file->OstIndex = Job.OutputStreamCount() - static_cast<int32_t>(file->Ctx->nb_streams);
    file->RecordingTime = Context->RecordingTime;
    file->StartTime = Context->StartTime;
    file->LimitFilesize = static_cast<uint64_t>(Context->LimitFileSize);
    file->Shortest = Context->Shortest;
    // The context's duration takes the -t length, or the length derived from -to by ApplyStopTime.
    if (Context->RecordingTime != INT64_MAX)
        file->Ctx->duration = Context->RecordingTime;
    return file;
}

} // namespace

bool TypeDisabled(const TOptionsContext* Context, AVMediaType Type)
{
    // Attachments and other types are never disabled.
    switch (Type) {
    case AVMEDIA_TYPE_VIDEO: return Context->VideoDisable;
    case AVMEDIA_TYPE_AUDIO: return Context->AudioDisable;
    case AVMEDIA_TYPE_SUBTITLE: return Context->SubtitleDisable;
    case AVMEDIA_TYPE_DATA: return Context->DataDisable;
    default: return false;
    }
}

TAutoSelection SelectStreamsAutomatically(TCustomFFmpegOpt& Job, TOptionsContext* Context, AVFormatContext* Output,
                                          int32_t OnlyFile)
{
    TAutoSelection selection;
    const AVOutputFormat* format = Output->oformat;
    // Only types for which the muxer has a default codec are filled. Subtitles are also filled
    // when a subtitle codec was named for this output.
    if (!Context->VideoDisable && format->video_codec != AV_CODEC_ID_NONE)
        selection.Video = LargestVideo(Job, format, OnlyFile);
    if (!Context->AudioDisable && format->audio_codec != AV_CODEC_ID_NONE)
        selection.Audio = MostChannels(Job, OnlyFile);
    const char* subtitleCodec = nullptr;
    TCustomFFmpegOpt::MatchTypeCodecName(Context, Output, "s", subtitleCodec);
    if (!Context->SubtitleDisable && (format->subtitle_codec != AV_CODEC_ID_NONE || subtitleCodec))
        selection.Subtitle = FirstSubtitle(Job, OnlyFile);
    return selection;
}

int32_t TCustomFFmpegOpt::OpenOutputFile(TOptionsContext* Context, const std::string& Options, bool Join,
                                         const std::string& FileName, const std::string& Presets)
{
    // A parse failure returns before TOpeningOutput exists, so nothing needs undoing.
    const int32_t parsed = ParseOptions(Context, Options, "output file", Presets);
    if (parsed < 0)
        return parsed;
    TOpeningOutput out(*this);
    // After one joined output, no further output may be opened. A join also fails when outputs
    // already exist.
    if (JoinMode || (Join && InputFileCount() > 1 && OutputFileCount() > 0))
        return out.Fail("Cannot join more than one output file.");
    // The tool refuses a negative length too; kept, it would end the output before it began.
    if (Context->RecordingTime != INT64_MAX && Context->RecordingTime < 0)
        return out.Fail(Format("Invalid duration specification for \"t\": \"%g\"",
                               static_cast<double>(Context->RecordingTime) / AV_TIME_BASE));
    // Joining is meaningful only when there is more than one input.
    const bool join = Join && InputFileCount() > 1;
    if (const int32_t input = InputNamedBy(*this, FileName); input >= 0)
        return out.Fail(Format("Output %s same as Input #%d - exiting", FileName.c_str(), input));
    // The complex graphs are configured before mapping, so their output pads and types are known
    // to the steps below.
    if (ConfigureComplexFilters() < 0)
        return out.Fail("Error configuring filters.");

    const std::string ffmpegName = ToFFmpegFileName(FileName);
    // A format given with -f forces the muxer; otherwise it is chosen from the name. A success
    // code with no context is reported as ENOMEM.
    int result = av::avformat_alloc_output_context2(
        InOut(out.owned), nullptr, Context->Format ? Context->Format->c_str() : nullptr, ffmpegName.c_str());
    if (result < 0 || !out.owned)
        return out.Fail(GetErrorText(FileName, result < 0 ? result : AVERROR(ENOMEM)));
    AVFormatContext* oc = out.context = out.owned.get();
    oc->interrupt_callback = WriteInterruptCallback;
    if (IsUnicodeName(ffmpegName.c_str()))
        InstallUnicodeIO(oc);
    // The job's Duration keeps the longest -t of all outputs.
    if (Context->RecordingTime != INT64_MAX && Context->RecordingTime > Duration)
        Duration = Context->RecordingTime;

    // Runs before automatic selection, so the disable flags it sets remove those types from the
    // selection.
    MapComplexFilterOutputs(*this, Context, oc);
    if (Context->StreamMaps.empty()) {
        const TAutoSelection selection = SelectStreamsAutomatically(*this, Context, oc, join ? 0 : -1);
        if (selection.Video >= 0)
            NewVideoStream(Context, oc, selection.Video);
        if (selection.Audio >= 0)
            NewAudioStream(Context, oc, selection.Audio);
        if (selection.Subtitle >= 0)
            NewSubtitleStream(Context, oc, selection.Subtitle);
    } else if (!MapStreams(*this, out, Context, join)) {
        return -1;
    }
    // Attachments are added after the mapped streams, so they come last in the output.
    for (const std::string& attachment : Context->Attachments)
        if (!AddAttachment(*this, out, Context, attachment.c_str()))
            return -1;
    if (!SetCopyFlags(*this, out, Context))
        return -1;
    // ApplyStopTime must run before AppendOutputFile, which copies RecordingTime into the record.
    ApplyStopTime(*this, Context);

    TOutputFile* file = AppendOutputFile(*this, Context, std::move(out.owned));

    // Formats that need a number, such as image sequences, require a name that
    // av_filename_number_test accepts.
    if ((oc->oformat->flags & AVFMT_NEEDNUMBER) && !av::av_filename_number_test(oc->url))
        return out.Fail(GetErrorText(FileName, AVERROR(EINVAL)));
    WriteStartTime = av::av_gettime();
    // Overwriting is allowed only when FileOverwrite is set and NoFileOverwrite is not.
    if (const int tried = file->TryFile(FileOverwrite && !NoFileOverwrite); tried < 0)
        return out.Fail(GetErrorText(FileName, tried));
    // Seconds become microseconds: a preload of 0.5 is stored as "500000".
    if (Context->MuxPreload != 0)
        av::av_dict_set(InOut(file->Opts), "preload",
                        Format("%d", static_cast<int>(Context->MuxPreload * AV_TIME_BASE)).c_str(), 0);
    oc->max_delay = static_cast<int>(Context->MuxMaxDelay * AV_TIME_BASE);

    // Explicit metadata maps come first, then chapters, then the defaults, then the -metadata
    // entries. Each later step either overwrites earlier tags or fills only what is still missing.
    if (!MapMetadata(*this, out, Context) || !MapChapters(*this, out, Context, file))
        return -1;
    CopyDefaultMetadata(*this, Context, oc, out.firstStream);
    for (const TSpecifierOpt& entry : Context->Metadata)
        if (!SetMetadataEntry(*this, out, entry))
            return -1;

    // The record appended above is the last one, so its position is the index returned.
    const int32_t index = OutputFileCount() - 1;
    if (join) {
        if (JoinInputs(Context) < 0)
            return -1;
        // Setting JoinMode makes every later call fail at the check near the top.
        JoinMode = true;
    }
    // Only this line keeps the opening; every earlier return undoes it.
    out.kept = true;
    return index;
}
