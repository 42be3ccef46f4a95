// An output's file: made as the output is set, an empty placeholder that
// holds its name until the task starts writing into it, so that no other task
// or program takes the name meanwhile; closed once, and deleted when the job
// made it and wrote nothing into it, or the task failed. A task writes only a
// file it made itself: a name another file holds is refused, never cut.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// A name that leads to a device, a pipe or a folder: no file is made for it.
bool IsSpecialFile(const std::string& fileName)
{
    struct stat info;
    return stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The regular file open as `descriptor`; none for anything else.
TFileIdentity IdentityOfOpenFile(int descriptor)
{
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool IsEmptyOpenFile(int descriptor)
{
    struct stat info {};
    return fstat(descriptor, &info) == 0 && info.st_size == 0;
}

int CreateExclusively(const std::string& fileName)
{
    return open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Whether a file the caller asked to replace could be written, found without
// cutting it: a task that never starts leaves it as it was. 0 or FFmpeg's
// error.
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

int TOutputFile::TryFile(bool overwrite)
{
    if (OwnCtx && !overwrite)
        InstallOwnFiles(Ctx, &ownFiles_);
    if (!HasFileOfItsOwn(*this))
        return 0;
    if (!IsLocalFileName(Ctx->url))
        return OpenFile();
    const std::string fileName = LocalFileOf(Ctx->url);
    const int descriptor = CreateExclusively(fileName);
    if (descriptor < 0) {
        const int error = errno;
        if (error == EEXIST && IsSpecialFile(fileName))
            return OpenFile();
        return error == EEXIST && overwrite ? TryExistingFile(fileName) : AVERROR(error);
    }
    Identity = IdentityOfOpenFile(descriptor);
    close(descriptor);
    Created = true;
    heldName_ = THeldName(fileName, Identity.Device, Identity.Inode);
    return 0;
}

int TOutputFile::OpenFile()
{
    if (!HasFileOfItsOwn(*this) || Ctx->pb)
        return 0;
    if (Created)
        return OpenPlaceholder();
    const int result = OpenOutputIO(&Ctx->pb, Ctx->url, AVIO_FLAG_WRITE, &Ctx->interrupt_callback, InOut(Opts));
    if (result >= 0)
        Identity = FileIdentityOf(LocalFileOf(Ctx->url));
    return result;
}

// The placeholder is written only while the name still leads to it, empty as
// it was made; one gone since is made again. A name another file took
// meanwhile is refused.
int TOutputFile::OpenPlaceholder()
{
    const std::string fileName = LocalFileOf(Ctx->url);
    int descriptor = open(fileName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) {
        descriptor = CreateExclusively(fileName);
        if (descriptor >= 0)
            Identity = IdentityOfOpenFile(descriptor);
    }
    if (descriptor < 0)
        return AVERROR(errno == ELOOP ? EEXIST : errno);
    heldName_.Release();
    if (IdentityOfOpenFile(descriptor) != Identity || !IsEmptyOpenFile(descriptor)) {
        close(descriptor);
        Created = false;
        return AVERROR(EEXIST);
    }
    return OpenDescriptorOutputIO(&Ctx->pb, descriptor);
}

void TOutputFile::RemovePlaceholder()
{
    if (!heldName_.Held())
        return;
    heldName_.Release();
    const std::string fileName = LocalFileOf(Ctx->url);
    if (FileIdentityOf(fileName) == Identity && FileSizeOf(fileName) == 0)
        DeleteFile(fileName);
}

bool TOutputFile::CloseFile()
{
    if (!HasFileOfItsOwn(*this))
        return true;
    if (!Ctx->pb) {
        RemovePlaceholder();
        return true;
    }
    CloseOutputIO(&Ctx->pb);
    const std::string fileName = LocalFileOf(Ctx->url);
    const bool reachable = FileIdentityOf(fileName) == Identity;
    if (Created && reachable && (Discard || FileSizeOf(fileName) == 0))
        DeleteFile(fileName);
    return reachable;
}
