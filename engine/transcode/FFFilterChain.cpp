/*
 * Turns one filter description into one or more libavfilter graphs, builds and configures them in
 * order, and moves frames between them through the engine's rotation stage. SplitRotateChain cuts
 * the description at its top-level rotation filters into parts that alternate text, rotation,
 * text, and so on. Build makes one graph per text part. The first graph is linked outward by the
 * caller's LinkSource and the last by LinkSink. A graph that ends before a rotation gets a
 * buffersink, and a graph that starts after one gets a buffer source. A rotation part is
 * configured from the sink of the graph before it, so that graph must already be configured. After
 * frames are fed, Pump drains each stage's sink into the next stage's source.
 */
#include "engine/transcode/FFFilterChain.h"

#include <cerrno>

#include "engine/FFLog.h"
#include "engine/binding/AVFilterStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "platform/core/Strings.h"

namespace {

struct TFilterToken {
    std::string Text;
    bool Linear = true; // no labels, and the token ends with ',' or the text
};

// An empty or all-whitespace string gives an empty string.
std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The description's filters at top level, with quotes and escapes kept.
std::vector<TFilterToken> TopLevelFilters(const std::string& text, bool& linear)
{
    // Starts with one empty token so text before the first separator has a place. An empty
    // description gives one empty token, and two separators in a row give an empty token between
    // them.
    std::vector<TFilterToken> tokens(1);
    linear = true;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash and the character after it are copied together and both skipped, so an
        // escaped comma or quote neither splits nor toggles. A backslash at the very end falls
        // through as a plain character.
        if (c == '\\' && i + 1 < text.size()) {
            tokens.back().Text += text.substr(i++, 2);
            continue;
        }
        // The quote itself is kept in the token text; only its toggling matters here.
        if (c == '\'')
            quoted = !quoted;
        // Separators are not kept. A ';' joins separate chains, so the description is no longer
        // one linear chain.
        if (!quoted && (c == ',' || c == ';')) {
            if (c == ';')
                linear = false;
            tokens.emplace_back();
            continue;
        }
        // An opening bracket outside quotes is a pad label; for example, "[in]scale" makes the
        // description non-linear.
        if (!quoted && c == '[')
            linear = false;
        tokens.back().Text += c;
    }
    return tokens;
}

// The filter name of a token: labels dropped, up to "=" or the instance "@".
std::string FilterName(const std::string& token)
{
    // Characters inside brackets are dropped by depth. For example, "[a]nativerotate=90[b]"
    // becomes "nativerotate=90", then "nativerotate".
    std::string bare;
    int depth = 0;
    for (const char c : token) {
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (depth == 0)
            bare += c;
    }
    bare = Trimmed(bare);
    // "scale@s1=640:-1" gives "scale". When neither "=" nor "@" appears, the whole trimmed text is
    // kept.
    return Trimmed(bare.substr(0, bare.find_first_of("=@")));
}

std::string RotationArgument(const std::string& token)
{
    // The argument is everything after the first '='; "nativerotate=90" gives "90". With no '='
    // the result is empty, and ParseRotateAngle judges it.
    const size_t equals = token.find('=');
    return equals == std::string::npos ? std::string() : Trimmed(token.substr(equals + 1));
}

bool IsRgb(int format)
{
    const AVPixFmtDescriptor* descriptor = av::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    // An unknown format has no descriptor and counts as not RGB.
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
}

// The range a scaler gives the pictures it converts to `format`.
AVColorRange ScaledRange(int format)
{
    const AVPixFmtDescriptor* descriptor = av::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    if (!descriptor)
        return AVCOL_RANGE_UNSPECIFIED;
    // Full range goes to RGB formats, formats of at most two components (grey, grey with alpha)
    // and names beginning "yuvj". yuv420p has three components and no "yuvj" prefix, so it gets
    // MPEG (limited) range.
    const bool full = (descriptor->flags & AV_PIX_FMT_FLAG_RGB) || descriptor->nb_components <= 2 ||
        std::string(descriptor->name).starts_with("yuvj");
    return full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
}

// Whether a scaler's pictures leave it as they came: same size, same format.
bool PassesThrough(const AVFilterContext* scaler)
{
    const AVFilterLink* in = scaler->inputs[0];
    const AVFilterLink* out = scaler->outputs[0];
    return in->w == out->w && in->h == out->h && in->format == out->format;
}

} // namespace

// `filter` is moved along each first input's source until it reaches a filter with no connected
// input. Only scale filters that change size or format are collected, so a scaler that passes
// pictures through is skipped.
std::vector<const AVFilterContext*> ConvertingScalers(const AVFilterContext*& filter)
{
    std::vector<const AVFilterContext*> scalers;
    while (filter->nb_inputs > 0 && filter->inputs[0]) {
        filter = filter->inputs[0]->src;
        // The output count is checked before PassesThrough reads outputs[0].
        if (std::string(filter->filter->name) == "scale" && filter->nb_outputs > 0 && !PassesThrough(filter))
            scalers.push_back(filter);
    }
    return scalers;
}

TColourDescription ScaledColours(const AVFilterContext* scaler, TColourDescription colours)
{
    const int in = scaler->inputs[0]->format;
    const int out = scaler->outputs[0]->format;
    int64_t range = AVCOL_RANGE_UNSPECIFIED;
    // The result of the lookup is ignored: if the option cannot be read, range stays unspecified
    // and the format decides it.
    av::av_opt_get_int(const_cast<AVFilterContext*>(scaler), "out_range", AV_OPT_SEARCH_CHILDREN, &range);
    colours.Range = range != AVCOL_RANGE_UNSPECIFIED ? static_cast<AVColorRange>(range) : ScaledRange(out);
    // An RGB output takes the RGB matrix. YUV made from RGB gets no matrix, and YUV from YUV keeps
    // the incoming one. Primaries, transfer and chroma location always pass through unchanged.
    if (IsRgb(out))
        colours.Matrix = AVCOL_SPC_RGB;
    else if (IsRgb(in))
        colours.Matrix = AVCOL_SPC_UNSPECIFIED;
    return colours;
}

int32_t SetPixelFormatList(AVFilterContext* Sink, const AVPixelFormat* Formats)
{
    size_t count = 0;
    // The terminator is not counted, so two formats give a blob of 2 * sizeof(AVPixelFormat)
    // bytes. A list without AV_PIX_FMT_NONE would be read past its end.
    while (Formats[count] != AV_PIX_FMT_NONE)
        ++count;
    return av::av_opt_set_bin(Sink, "pix_fmts", reinterpret_cast<const uint8_t*>(Formats),
                              static_cast<int>(count * sizeof(*Formats)), AV_OPT_SEARCH_CHILDREN);
}

int32_t SplitRotateChain(const std::string& Description, std::vector<TChainPart>& Parts, std::string& Error)
{
    Parts.clear();
    bool linear = true;
    const std::vector<TFilterToken> tokens = TopLevelFilters(Description, linear);
    bool hasRotation = false;
    for (const TFilterToken& token : tokens)
        hasRotation |= FilterName(token.Text) == RotateFilterName;
    // With no rotation the description goes through untouched as one part, even when it is not
    // linear.
    if (!hasRotation) {
        Parts.push_back({Description, false, 0});
        return 0;
    }
    // A rotation is refused if any ';' or label appears anywhere in the description.
    if (!linear) {
        Error = Format("Filter \"%s\" can be used only in a linear filter chain, not in \"%s\"", RotateFilterName,
                       Description.c_str());
        return AVERROR(EINVAL);
    }
    std::string pending;
    // An empty piece becomes "null", so a rotation at the start, at the end or next to another
    // rotation still has a graph on each side. For example, "nativerotate=90" gives "null",
    // rotation 90, "null".
    const auto flush = [&] { Parts.push_back({pending.empty() ? "null" : pending, false, 0}); };
    for (const TFilterToken& token : tokens) {
        if (FilterName(token.Text) != RotateFilterName) {
            // Text filters are joined back with ',' after trimming.
            pending += (pending.empty() ? "" : ",") + Trimmed(token.Text);
            continue;
        }
        TChainPart rotation{"", true, 0};
        if (!ParseRotateAngle(RotationArgument(token.Text), rotation.Angle)) {
            Error = Format("Invalid angle \"%s\" for filter \"%s\"", RotationArgument(token.Text).c_str(),
                           RotateFilterName);
            return AVERROR(EINVAL);
        }
        // The text before the rotation is pushed first, keeping the parts in description order.
        flush();
        pending.clear();
        Parts.push_back(rotation);
    }
    // Pushes the text after the last rotation, or "null" when nothing follows it.
    flush();
    return 0;
}

TFilterChain::~TFilterChain()
{
    for (TStage& stage : graphs_)
        av::avfilter_graph_free(&stage.Graph);
}

// Only the engine's own refusals pass through here; library failures return their codes with
// ErrorText left as it was.
int32_t TFilterChain::Fail(int32_t Code, const std::string& Text)
{
    errorText_ = Text;
    Logger()->Log(nullptr, llError, Text);
    return Code;
}

int32_t TFilterChain::NewGraph(const std::string& SwsOptions, const std::string& SwrOptions)
{
    TStage stage;
    stage.Graph = av::avfilter_graph_alloc();
    if (!stage.Graph)
        return AVERROR(ENOMEM);
    // The stage goes into graphs_ before any option is set, so on a later failure the destructor
    // still frees the graph.
    graphs_.push_back(stage);
    // A value libavfilter does not take ("auto") leaves its default, as in the ffmpeg tool.
    if (!threads_.empty())
        av::av_opt_set(stage.Graph, "threads", threads_.c_str(), 0);
    if (!SwsOptions.empty())
        stage.Graph->scale_sws_opts = av::av_strdup(SwsOptions.c_str());
    if (!SwrOptions.empty())
        return av::av_opt_set(stage.Graph, "aresample_swr_opts", SwrOptions.c_str(), 0);
    return 0;
}

int32_t TFilterChain::ParseOnePad(AVFilterGraph* Graph, const std::string& Filters, AVFilterInOut*& Inputs,
                                  AVFilterInOut*& Outputs)
{
    const int32_t result = av::avfilter_graph_parse2(Graph, Filters.c_str(), &Inputs, &Outputs);
    if (result < 0)
        return result;
    // Exactly one unconnected input and one unconnected output are required. On failure the pad
    // lists stay set, and Build frees them.
    if (!Inputs || Inputs->next || !Outputs || Outputs->next) {
        av::av_log(nullptr, AV_LOG_ERROR, "Simple filtergraph \"%s\" does not have exactly one input and output.\n",
                   Filters.c_str());
        return AVERROR(EINVAL);
    }
    return 0;
}

int32_t TFilterChain::LinkRotationSink(TStage& Stage, AVFilterInOut* Pad, int32_t Index)
{
    const AVFilter* sinkFilter = av::avfilter_get_by_name("buffersink");
    const std::string name = Format("rotation %d input", Index);
    int32_t result =
        av::avfilter_graph_create_filter(&Stage.RotationSink, sinkFilter, name.c_str(), nullptr, nullptr, Stage.Graph);
    if (result < 0)
        return result;
    // The sink is limited to the formats the rotation accepts before it is linked, so configuring
    // the graph negotiates one of them.
    result = SetPixelFormatList(Stage.RotationSink, RotatePixelFormats);
    if (result < 0)
        return result;
    return av::avfilter_link(Pad->filter_ctx, Pad->pad_idx, Stage.RotationSink, 0);
}

int32_t TFilterChain::LinkRotationSource(TStage& Stage, const TStage& Previous, AVFilterInOut* Pad, int32_t Index)
{
    // The sink's size, time base and rates exist only once Previous's graph is configured. The
    // picture size and format come from the configured rotation, not from the sink.
    AVFilterContext* sink = Previous.RotationSink;
    const TRotateGeometry& g = Previous.Rotation.Geometry();
    const AVRational tb = av::av_buffersink_get_time_base(sink);
    const AVRational sar = av::av_buffersink_get_sample_aspect_ratio(sink);
    const AVRational rate = av::av_buffersink_get_frame_rate(sink);
    std::string args =
        Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", g.OutW, g.OutH,
               static_cast<int>(Previous.Rotation.Format()), tb.num, tb.den, sar.num, sar.den ? sar.den : 1);
    if (rate.num && rate.den)
        args += Format(":frame_rate=%d/%d", rate.num, rate.den);
    const std::string name = Format("rotation %d output", Index);
    int32_t result = av::avfilter_graph_create_filter(&Stage.Source, av::avfilter_get_by_name("buffer"), name.c_str(),
                                                      args.c_str(), nullptr, Stage.Graph);
    if (result < 0)
        return result;
    return av::avfilter_link(Stage.Source, 0, Pad->filter_ctx, Pad->pad_idx);
}

int32_t TFilterChain::Build(const std::string& Description, const std::string& SwsOptions,
                            const std::string& SwrOptions, const TPadLinker& LinkSource, const TPadLinker& LinkSink)
{
    std::vector<TChainPart> parts;
    std::string error;
    if (SplitRotateChain(Description, parts, error) < 0)
        return Fail(AVERROR(EINVAL), error);
    int32_t rotations = 0;
    for (const TChainPart& part : parts) {
        // SplitRotateChain always puts a text part before a rotation, so graphs_.back() is the
        // stage just built and configured. Its sink's negotiated size and format configure that
        // stage's rotation.
        if (part.Rotation) {
            TStage& previous = graphs_.back();
            const int32_t w = av::av_buffersink_get_w(previous.RotationSink);
            const int32_t h = av::av_buffersink_get_h(previous.RotationSink);
            const auto format = static_cast<AVPixelFormat>(av::av_buffersink_get_format(previous.RotationSink));
            if (previous.Rotation.Configure(part.Angle, w, h, format) < 0)
                return Fail(AVERROR(EINVAL),
                            Format("Filter \"%s\" cannot rotate a %dx%d picture", RotateFilterName, w, h));
            continue;
        }
        int32_t result = NewGraph(SwsOptions, SwrOptions);
        if (result < 0)
            return result;
        TStage& stage = graphs_.back();
        AVFilterInOut* inputs = nullptr;
        AVFilterInOut* outputs = nullptr;
        result = ParseOnePad(stage.Graph, part.Filters, inputs, outputs);
        // The first graph takes the caller's source. Later graphs take a buffer fed by the
        // previous stage; `rotations` still holds that stage's number, so graph 2 gets "rotation 1
        // output" to match "rotation 1 input".
        if (result >= 0)
            result = graphs_.size() == 1 ? LinkSource(stage.Graph, inputs)
                                         : LinkRotationSource(stage, graphs_[graphs_.size() - 2], inputs, rotations);
        // Only the last text part reaches the caller's sink. Earlier parts get a rotation sink
        // numbered from 1.
        const bool last = &part == &parts.back();
        if (result >= 0)
            result = last ? LinkSink(stage.Graph, outputs) : LinkRotationSink(stage, outputs, ++rotations);
        // Both pad lists are freed on every path, after the links that used them.
        av::avfilter_inout_free(&inputs);
        av::avfilter_inout_free(&outputs);
        // Each graph is configured within its own iteration so the next rotation part can read its
        // sink.
        if (result >= 0)
            result = av::avfilter_graph_config(stage.Graph, nullptr);
        if (result < 0)
            return result;
    }
    return 0;
}

std::vector<const AVFilterContext*> TFilterChain::ConvertingScalers(const AVFilterContext*& filter) const
{
    std::vector<const AVFilterContext*> scalers;
    // Walks the graphs from last to first. After one graph, `filter` holds that graph's source,
    // and it then moves to the previous stage's rotation sink to continue the walk there. The
    // rotation itself is never collected, and at the end `filter` holds the first graph's source.
    for (size_t stage = graphs_.size(); stage-- > 0;) {
        const std::vector<const AVFilterContext*> found = ::ConvertingScalers(filter);
        scalers.insert(scalers.end(), found.begin(), found.end());
        if (stage > 0)
            filter = graphs_[stage - 1].RotationSink;
    }
    return scalers;
}

int32_t TFilterChain::MoveFrames(TStage& From, TStage& To, AVFrame* Frame, AVFrame* Rotated)
{
    for (;;) {
        int32_t result = av::av_buffersink_get_frame_flags(From.RotationSink, Frame, 0);
        // EAGAIN means nothing is waiting now; returning 0 lets the caller feed more frames.
        if (result == AVERROR(EAGAIN))
            return 0;
        // End of stream is passed on once: a null frame ends the next source, and EndSent makes
        // later EOFs return 0.
        if (result == AVERROR_EOF) {
            if (To.EndSent)
                return 0;
            To.EndSent = true;
            return av::av_buffersrc_add_frame_flags(To.Source, nullptr, AV_BUFFERSRC_FLAG_PUSH);
        }
        if (result < 0)
            return result;
        result = From.Rotation.Process(Frame, Rotated);
        // The sink frame is released whether or not rotation worked, so both frames are empty for
        // the next round.
        av::av_frame_unref(Frame);
        if (result >= 0)
            result = av::av_buffersrc_add_frame_flags(To.Source, Rotated, AV_BUFFERSRC_FLAG_PUSH);
        av::av_frame_unref(Rotated);
        if (result < 0)
            return result;
    }
}

int32_t TFilterChain::Pump()
{
    // A single graph has nothing between graphs to move.
    if (!Split())
        return 0;
    AVFrame* frame = av::av_frame_alloc();
    AVFrame* rotated = av::av_frame_alloc();
    // On a failed allocation both frames are still freed; freeing a null frame does nothing.
    int32_t result = (frame && rotated) ? 0 : AVERROR(ENOMEM);
    // Stages go in order. Pushing into stage i+1 runs that graph at once, so frames reaching its
    // rotation sink are drained in the same call.
    for (size_t i = 0; result >= 0 && i + 1 < graphs_.size(); ++i)
        result = MoveFrames(graphs_[i], graphs_[i + 1], frame, rotated);
    av::av_frame_free(&frame);
    av::av_frame_free(&rotated);
    return result;
}
