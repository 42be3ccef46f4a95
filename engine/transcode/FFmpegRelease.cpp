// An output's file: tried when the output is set and made only as its task
// starts writing, so that a task waiting in a batch holds no file on disk
// should the process end before it runs; closed once, and deleted when the
// job made it and wrote nothing into it, or the task failed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/FFHandles.h"
#include "engine/UnicodeProtocol.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/transcode/TranscodeRecords.h"
#include "platform/core/Files.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Whether the name is written through the file protocol.
bool IsFileName(const char* url)
{
    const char* protocol = IsUnicodeName(url) ? "file" : av::avio_find_protocol_name(url);
    return protocol && std::strcmp(protocol, "file") == 0;
}

bool IsRegularFile(const std::string& fileName)
{
    struct stat info;
    return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether a file that exists could be written, found without truncating it:
// a task that never starts leaves it as it was. 0 or FFmpeg's error.
int TryExistingFile(const std::string& fileName)
{
    const int descriptor = open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return AVERROR(errno);
    close(descriptor);
    return 0;
}

// Not a join segment's, whose context is output 0's, nor a format's that
// writes no file.
bool HasFileOfItsOwn(const TOutputFile& file) { return file.OwnCtx && !(file.Ctx->oformat->flags & AVFMT_NOFILE); }

} // namespace

void TOutputContextClose::operator()(AVFormatContext* Context) const
{
    if (!(Context->oformat->flags & AVFMT_NOFILE) && Context->pb)
        CloseOutputIO(&Context->pb);
    av::avformat_free_context(Context);
}

TFileIdentity FileIdentityOf(const std::string& FileName)
{
    struct stat info {};
    if (::stat(FileName.c_str(), &info) != 0)
        return {};
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

TOutputFile::~TOutputFile() { CloseFile(); }

int TOutputFile::TryFile()
{
    if (!HasFileOfItsOwn(*this))
        return 0;
    if (!IsFileName(Ctx->url))
        return OpenFile();
    const std::string fileName = FromFFmpegFileName(Ctx->url);
    if (IsRegularFile(fileName))
        return TryExistingFile(fileName);
    if (FileExists(fileName))
        return OpenFile();
    // The protocol's options stay in Opts for the opening that writes.
    TDictionaryPtr options;
    if (av::av_dict_copy(InOut(options), Opts.get(), 0) < 0)
        return AVERROR(ENOMEM);
    AVIOContext* trial = nullptr;
    const int result = OpenOutputIO(&trial, Ctx->url, AVIO_FLAG_WRITE, &Ctx->interrupt_callback, InOut(options));
    if (result < 0)
        return result;
    CloseOutputIO(&trial);
    DeleteFile(fileName);
    return 0;
}

int TOutputFile::OpenFile()
{
    if (!HasFileOfItsOwn(*this) || Ctx->pb)
        return 0;
    const std::string fileName = FromFFmpegFileName(Ctx->url);
    Created = !FileExists(fileName);
    const int result = OpenOutputIO(&Ctx->pb, Ctx->url, AVIO_FLAG_WRITE, &Ctx->interrupt_callback, InOut(Opts));
    if (result >= 0)
        Identity = FileIdentityOf(fileName);
    return result;
}

bool TOutputFile::CloseFile()
{
    if (!HasFileOfItsOwn(*this) || !Ctx->pb)
        return true;
    CloseOutputIO(&Ctx->pb);
    const std::string fileName = FromFFmpegFileName(Ctx->url);
    const bool reachable = FileIdentityOf(fileName) == Identity;
    if (Created && reachable && (Discard || FileSizeOf(fileName) == 0))
        DeleteFile(fileName);
    return reachable;
}
