/*
 * Lets FFmpeg open files whose names it cannot take as they stand, by prefixing such names with
 * "unicode:utf8:" and serving them through callbacks over POSIX descriptors. ToFFmpegFileName adds
 * the prefix to image-sequence names that need it, and FromFFmpegFileName strips it off.
 * InstallUnicodeIO swaps a format context's io_open and io_close2 for hooks. The hooks send
 * prefixed names to these callbacks and, when the context's opaque holds a TOwnFiles, send local
 * output files through it; other names go to FFmpeg's own callbacks. A context opened over the
 * callbacks must be closed by CloseInputFile or CloseOutputIO, which flush it, close the
 * descriptor and free the buffer.
 */
#include "engine/UnicodeProtocol.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/binding/AVUtilStubs.h"
#include "platform/core/Strings.h"

namespace {

// IsUnicodeName accepts a name only when at least one character follows this prefix.
constexpr char UnicodePrefix[] = "unicode:utf8:";
constexpr size_t UnicodePrefixLength = sizeof(UnicodePrefix) - 1;
constexpr int IOBufferSize = 32768;

struct TImageExtension {
    AVCodecID CodecId;
    const char* Extension;
};

// Used by IsImageFileName only when ff_guess_image2_codec is not bound; several extensions share
// one codec, and the first matching row wins.
const std::array<TImageExtension, 48> ImageExtensions = {{
    {AV_CODEC_ID_MJPEG, "jpeg"},
    {AV_CODEC_ID_MJPEG, "jpg"},
    {AV_CODEC_ID_MJPEG, "jps"},
    {AV_CODEC_ID_LJPEG, "ljpg"},
    {AV_CODEC_ID_JPEGLS, "jls"},
    {AV_CODEC_ID_PNG, "png"},
    {AV_CODEC_ID_PNG, "pns"},
    {AV_CODEC_ID_PNG, "mng"},
    {AV_CODEC_ID_PPM, "ppm"},
    {AV_CODEC_ID_PPM, "pnm"},
    {AV_CODEC_ID_PGM, "pgm"},
    {AV_CODEC_ID_PGMYUV, "pgmyuv"},
    {AV_CODEC_ID_PBM, "pbm"},
    {AV_CODEC_ID_PAM, "pam"},
    {AV_CODEC_ID_MPEG1VIDEO, "mpg1-img"},
    {AV_CODEC_ID_MPEG2VIDEO, "mpg2-img"},
    {AV_CODEC_ID_MPEG4, "mpg4-img"},
    {AV_CODEC_ID_FFV1, "ffv1-img"},
    {AV_CODEC_ID_RAWVIDEO, "y"},
    {AV_CODEC_ID_RAWVIDEO, "raw"},
    {AV_CODEC_ID_BMP, "bmp"},
    {AV_CODEC_ID_GIF, "gif"},
    {AV_CODEC_ID_TARGA, "tga"},
    {AV_CODEC_ID_TIFF, "tiff"},
    {AV_CODEC_ID_TIFF, "tif"},
    {AV_CODEC_ID_SGI, "sgi"},
    {AV_CODEC_ID_PTX, "ptx"},
    {AV_CODEC_ID_PCX, "pcx"},
    {AV_CODEC_ID_BRENDER_PIX, "pix"},
    {AV_CODEC_ID_SUNRAST, "sun"},
    {AV_CODEC_ID_SUNRAST, "ras"},
    {AV_CODEC_ID_SUNRAST, "rs"},
    {AV_CODEC_ID_SUNRAST, "im1"},
    {AV_CODEC_ID_SUNRAST, "im8"},
    {AV_CODEC_ID_SUNRAST, "im24"},
    {AV_CODEC_ID_SUNRAST, "im32"},
    {AV_CODEC_ID_SUNRAST, "sunras"},
    {AV_CODEC_ID_JPEG2000, "j2c"},
    {AV_CODEC_ID_JPEG2000, "j2k"},
    {AV_CODEC_ID_JPEG2000, "jp2"},
    {AV_CODEC_ID_JPEG2000, "jpc"},
    {AV_CODEC_ID_DPX, "dpx"},
    {AV_CODEC_ID_EXR, "exr"},
    {AV_CODEC_ID_PICTOR, "pic"},
    {AV_CODEC_ID_V210X, "yuv10"},
    {AV_CODEC_ID_XBM, "xbm"},
    {AV_CODEC_ID_XFACE, "xface"},
    {AV_CODEC_ID_XWD, "xwd"},
}};

bool SameAsciiText(const char* a, const char* b) { return LowerCase(a) == LowerCase(b); }

} // namespace

// Returns the codec id, or 0 for a name that is not an image. Only the text after the last dot is
// compared, case-insensitively: "shot.01.PNG" gives "PNG", which matches "png". A name without a
// dot gives 0.
int32_t IsImageFileName(const char* name)
{
    if (av::ff_guess_image2_codec)
        return av::ff_guess_image2_codec(name);
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return 0;
    for (const TImageExtension& row : ImageExtensions) {
        if (SameAsciiText(dot + 1, row.Extension))
            return row.CodecId;
    }
    return 0;
}

bool NeedsUnicodeName(const std::string& name)
{
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
        const std::string protocol = ":" + name.substr(0, colon) + ":";
        if (std::string(":unicode:stream:gopher:http:pipe:rtp:tcp:udp:").find(protocol) != std::string::npos)
            return false;
    }
    return Utf32ToUtf8(Utf8ToUtf32(name)) != name;
}

bool IsUnicodeName(const char* name)
{
    return std::strlen(name) > UnicodePrefixLength && std::strncmp(name, UnicodePrefix, UnicodePrefixLength) == 0;
}

std::string MakeUnicodeName(const std::string& name) { return UnicodePrefix + name; }

// Drops everything up to and including each of the first two colons, so "unicode:utf8:/tmp/a.png"
// becomes "/tmp/a.png". UnicodeOpen relies on this to turn a prefixed name into a path.
std::string UnicodeNameToWide(const char* name)
{
    std::string text = name;
    for (int i = 0; i < 2; ++i) {
        const size_t colon = text.find(':');
        if (colon != std::string::npos)
            text.erase(0, colon + 1);
    }
    return text;
}

// Only image names are ever prefixed; every other name reaches FFmpeg unchanged.
std::string ToFFmpegFileName(const std::string& name)
{
    if (IsImageFileName(name.c_str()) && NeedsUnicodeName(name))
        return MakeUnicodeName(name);
    return name;
}

std::string FromFFmpegFileName(const char* name)
{
    return IsUnicodeName(name) ? UnicodeNameToWide(name) : std::string(name);
}

// ---------------------------------------------------------------------------
// File callbacks

namespace {

// The opaque file handle is the descriptor itself, cast through intptr_t, so no allocation is
// needed.
int FileDescriptor(void* file) { return static_cast<int>(reinterpret_cast<intptr_t>(file)); }
void* FileOf(int descriptor) { return reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)); }

} // namespace

// A read-write open creates and truncates, as a write-only open does; any other flags open for
// reading only. Every failed open() is reported as AVERROR(ENOENT).
int UnicodeOpen(void** file, const char* name, int flags)
{
    int mode = O_RDONLY;
    if ((flags & AVIO_FLAG_READ_WRITE) == AVIO_FLAG_READ_WRITE)
        mode = O_RDWR | O_CREAT | O_TRUNC;
    else if (flags & AVIO_FLAG_WRITE)
        mode = O_WRONLY | O_CREAT | O_TRUNC;
    std::string path;
    try {
        path = UnicodeNameToWide(name);
    } catch (...) {
        // Reached from FFmpeg's C frames: nothing may unwind into them.
        return AVERROR(ENOMEM);
    }
    const int descriptor = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return AVERROR(ENOENT);
    *file = FileOf(descriptor);
    return 0;
}

// The read is retried on EINTR, and a zero-byte read becomes AVERROR_EOF, which is how avio
// recognises the end of the file.
int UnicodeRead(void* file, uint8_t* buffer, int size)
{
    ssize_t count = 0;
    do
        count = ::read(FileDescriptor(file), buffer, static_cast<size_t>(size));
    while (count < 0 && errno == EINTR);
    if (count < 0)
        return AVERROR(errno);
    return count == 0 ? AVERROR_EOF : static_cast<int>(count);
}

// The I/O context takes any count it is given as the whole buffer written:
// a write cut short (a disk filling up) goes on with the rest, and so meets
// the error that cut it.
int UnicodeWrite(void* file, uint8_t* buffer, int size)
{
    // A zero-byte write would otherwise loop forever, so it becomes EIO; only EINTR is retried.
    for (int written = 0; written < size;) {
        const ssize_t count = ::write(FileDescriptor(file), buffer + written, static_cast<size_t>(size - written));
        if (count > 0)
            written += static_cast<int>(count);
        else if (count == 0)
            return AVERROR(EIO);
        else if (errno != EINTR)
            return AVERROR(errno);
    }
    return size;
}

// AVSEEK_SIZE asks for the file's size, which fstat answers without moving the position.
// AVSEEK_FORCE is masked off so that lseek sees a plain SEEK_SET, SEEK_CUR or SEEK_END.
int64_t UnicodeSeek(void* file, int64_t position, int whence)
{
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(FileDescriptor(file), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
    }
    const off_t result = ::lseek(FileDescriptor(file), position, whence & ~AVSEEK_FORCE);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

int UnicodeClose(void* file) { return ::close(FileDescriptor(file)); }

// ---------------------------------------------------------------------------
// I/O contexts over the callbacks

namespace {

using TIOOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
using TIOClose = int (*)(AVFormatContext*, AVIOContext*);

// FFmpeg's own callbacks, the same for every context, kept at the first install.
TIOOpen defaultIOOpen = nullptr;
TIOClose defaultIOClose = nullptr;

// A context is recognised as one of ours by its read callback, which lets the close paths tell it
// from a context that avio opened.
bool IsUnicodeIO(const AVIOContext* io) { return io && io->read_packet == UnicodeRead; }

// Takes the file: closed with the context, or at once when none can be made.
int OpenIOOverFile(AVIOContext** io, void* file, int flags)
{
    // The context is writable whenever AVIO_FLAG_WRITE is set, a read-write open included.
    auto* buffer = static_cast<unsigned char*>(av::av_malloc(IOBufferSize));
    *io = buffer ? av::avio_alloc_context(buffer, IOBufferSize, (flags & AVIO_FLAG_WRITE) ? 1 : 0, file, UnicodeRead,
                                          UnicodeWrite, UnicodeSeek)
                 : nullptr;
    if (!*io) {
        av::av_free(buffer);
        UnicodeClose(file);
        return AVERROR(ENOMEM);
    }
    return 0;
}

int OpenUnicodeIO(AVIOContext** io, const char* url, int flags)
{
    void* file = nullptr;
    const int result = UnicodeOpen(&file, url, flags);
    return result < 0 ? result : OpenIOOverFile(io, file, flags);
}

// The flush pushes buffered bytes through UnicodeWrite before the descriptor closes. A write error
// recorded in the context takes precedence over a close error. The buffer is freed through the
// context's own pointer, because avio may have replaced the one it was given.
int CloseUnicodeIO(AVIOContext** io)
{
    av::avio_flush(*io);
    const int writeError = (*io)->error;
    const int closeError = UnicodeClose((*io)->opaque) < 0 ? AVERROR(errno) : 0;
    av::av_freep(&(*io)->buffer);
    av::avio_context_free(io);
    return writeError < 0 ? writeError : closeError;
}

// FFmpeg calls these from its C frames: nothing may unwind into them.
int HookedIOOpen(AVFormatContext* context, AVIOContext** io, const char* url, int flags, AVDictionary** options)
{
    // Needs InstallUnicodeIO to have run first, since only it sets defaultIOOpen. With a TOwnFiles
    // in opaque, every local-file output opens through it, prefixed names included.
    try {
        if (context->opaque && (flags & AVIO_FLAG_WRITE) && IsLocalFileName(url))
            return static_cast<TOwnFiles*>(context->opaque)->Open(io, url);
        if (IsUnicodeName(url))
            return OpenUnicodeIO(io, url, flags);
    } catch (...) {
        return AVERROR(ENOMEM);
    }
    return defaultIOOpen(context, io, url, flags, options);
}

int HookedIOClose(AVFormatContext* context, AVIOContext* io)
{
    if (IsUnicodeIO(io))
        return CloseUnicodeIO(&io);
    return defaultIOClose(context, io);
}

} // namespace

// Prefixed names count as local files; for any other name, FFmpeg's protocol lookup decides.
bool IsLocalFileName(const char* url)
{
    const char* protocol = IsUnicodeName(url) ? "file" : av::avio_find_protocol_name(url);
    return protocol && std::strcmp(protocol, "file") == 0;
}

// "file:/tmp/x" becomes "/tmp/x"; a prefixed name is unwrapped first.
std::string LocalFileOf(const char* url)
{
    const std::string name = FromFFmpegFileName(url);
    return name.starts_with("file:") ? name.substr(5) : name;
}

// Creates the file exclusively. If it already exists, it is reopened only when this object made it
// earlier (same device and inode), and it is then truncated; otherwise the open is refused.
// O_NOFOLLOW makes a symlink fail with ELOOP, which is refused too.
int TOwnFiles::Open(AVIOContext** io, const char* url)
{
    const std::string path = LocalFileOf(url);
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno == EEXIST) {
        descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor >= 0 && (!made_.contains(IdentityOf(descriptor)) || ::ftruncate(descriptor, 0) != 0)) {
            ::close(descriptor);
            return Refuse(path);
        }
    }
    if (descriptor < 0)
        return errno == ELOOP ? Refuse(path) : AVERROR(errno);
    made_.insert(IdentityOf(descriptor));
    return OpenDescriptorOutputIO(io, descriptor);
}

// Only the first refused path is kept; every refusal returns AVERROR(EEXIST).
int TOwnFiles::Refuse(const std::string& path)
{
    if (refused_.empty())
        refused_ = path;
    return AVERROR(EEXIST);
}

std::pair<uint64_t, uint64_t> TOwnFiles::IdentityOf(int descriptor)
{
    struct stat info {};
    ::fstat(descriptor, &info);
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The TOwnFiles must outlive every output the context opens, because HookedIOOpen reads it from
// opaque.
void InstallOwnFiles(AVFormatContext* context, TOwnFiles* files)
{
    context->opaque = files;
    InstallUnicodeIO(context);
}

// Installing twice on the same context does nothing. The defaults are taken from the first context
// only, which is why they must be the same for every context.
void InstallUnicodeIO(AVFormatContext* context)
{
    if (context->io_open == HookedIOOpen)
        return;
    if (!defaultIOOpen) {
        defaultIOOpen = context->io_open;
        defaultIOClose = context->io_close2;
    }
    context->io_open = HookedIOOpen;
    context->io_close2 = HookedIOClose;
}

// For a prefixed name, the custom context is opened first and marked AVFMT_FLAG_CUSTOM_IO, so
// avformat leaves pb to the caller. The hooks are installed so that files the demuxer opens in
// turn also go through them. On failure, avformat_open_input frees the context and nulls the
// pointer, so *context ends null and the I/O is closed here.
int OpenInputFile(AVFormatContext** context, const char* url, const AVInputFormat* format, AVDictionary** options)
{
    if (!IsUnicodeName(url))
        return av::avformat_open_input(context, url, format, options);
    AVIOContext* io = nullptr;
    int result = OpenUnicodeIO(&io, url, AVIO_FLAG_READ);
    if (result < 0)
        return result;
    AVFormatContext* input = *context ? *context : av::avformat_alloc_context();
    if (!input) {
        CloseUnicodeIO(&io);
        return AVERROR(ENOMEM);
    }
    input->pb = io;
    input->flags |= AVFMT_FLAG_CUSTOM_IO;
    InstallUnicodeIO(input);
    result = av::avformat_open_input(&input, url, format, options);
    *context = input;
    if (result < 0)
        CloseUnicodeIO(&io);
    return result;
}

// pb and the flags are read before avformat_close_input frees the context. A custom pb is left
// open by avformat, so it is closed afterwards.
void CloseInputFile(AVFormatContext** context)
{
    AVIOContext* io = *context ? (*context)->pb : nullptr;
    const bool ownIO = *context && ((*context)->flags & AVFMT_FLAG_CUSTOM_IO) && IsUnicodeIO(io);
    av::avformat_close_input(context);
    if (ownIO)
        CloseUnicodeIO(&io);
}

// Prefixed names go through the callbacks; other names get avio's own context with the interrupt
// callback and options.
int OpenOutputIO(AVIOContext** io, const char* url, int flags, const AVIOInterruptCB* interrupt, AVDictionary** options)
{
    if (IsUnicodeName(url))
        return OpenUnicodeIO(io, url, flags);
    return av::avio_open2(io, url, flags, interrupt, options);
}

int OpenDescriptorOutputIO(AVIOContext** io, int descriptor)
{
    return OpenIOOverFile(io, FileOf(descriptor), AVIO_FLAG_WRITE);
}

// A null context is accepted and closes nothing.
int CloseOutputIO(AVIOContext** io)
{
    if (!*io)
        return 0;
    if (IsUnicodeIO(*io))
        return CloseUnicodeIO(io);
    return av::avio_closep(io);
}
