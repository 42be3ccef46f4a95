// Letting go of an output: closing its I/O, and deleting the file itself
// when the job created it and wrote nothing into it, or the task failed.

#include <sys/stat.h>

#include "engine/FFHandles.h"
#include "engine/UnicodeProtocol.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/transcode/TranscodeRecords.h"
#include "platform/core/Files.h"

extern "C" {
#include <libavformat/avformat.h>
}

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

bool TOutputFile::CloseFile()
{
    if (!OwnCtx || (Ctx->oformat->flags & AVFMT_NOFILE) || !Ctx->pb)
        return true;
    CloseOutputIO(&Ctx->pb);
    const std::string fileName = FromFFmpegFileName(Ctx->url);
    const bool reachable = FileIdentityOf(fileName) == Identity;
    if (Created && reachable && (Discard || FileSizeOf(fileName) == 0))
        DeleteFile(fileName);
    return reachable;
}
