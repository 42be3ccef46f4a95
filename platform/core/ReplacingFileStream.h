#pragma once
// Writes a file as a whole or not at all. The bytes go to a new file beside the target, which takes
// the target's place only at Commit(); until then it has no name where the file system allows and
// /proc is there to name it by, so that a process killed while it writes leaves nothing behind, and
// a stream destroyed without a commit removes its new file. A write that fails part-way (a full
// disk, a refused image, an exception) therefore leaves an existing target byte-identical and
// creates nothing where there was nothing.
//
// The new file keeps what the old one is beyond its bytes: its owner, group, permissions, ACL and
// extended attributes. Where a new file cannot stand for the target (a hard link, which would be
// split from its other names; a folder the user cannot write; another user's file, whose owner only
// root could give the new one; a group, ACL or attribute the new file cannot take), the bytes gather
// in a nameless file of the temporary folder (TMPDIR, else /tmp) and Commit() copies them into the
// target in place, as other programs write it: writing into the target directly would lose its old
// contents to a writer that refuses the image half-way, while this way what fails before the commit
// still leaves the target as it was.

#include <string>

#include "platform/core/Streams.h"

class TReplacingFileStream : public THandleStream {
public:
    // Raises EFCreateError "Cannot create file \"%s\". %s" when the target is a folder, exists but
    // cannot be written, is a loop of symbolic links, or its folder cannot take the new file.
    explicit TReplacingFileStream(const std::string& fileName);
    ~TReplacingFileStream() override;

    // Answers what was written, as a file stream does; a write that falls short (a full disk)
    // keeps the commit from replacing the target.
    int64_t Write(const void* buffer, int64_t count) override;

    // Flushes the new file to the disk and puts it in the target's place. Raises EWriteError "Cannot write file
    // \"%s\". %s" when that fails or an earlier write fell short, leaving the target as it was
    // (in place, only a disk that fills during the copy can cut it); the stream is then finished
    // either way.
    void Commit();

    // The name the caller gave.
    const std::string& FileName() const { return fileName_; }
    // "Cannot write file \"%s\". %s" with the system's reason for the first write that fell short
    // (a full disk, a file-size limit); empty while every write went through whole.
    std::string WriteFailure() const;

private:
    // A descriptor closed with its owner.
    class THandle {
    public:
        THandle() = default;
        THandle(const THandle&) = delete;
        THandle& operator=(const THandle&) = delete;
        ~THandle() { Close(); }
        int Get() const { return fd_; }
        void Reset(int fd);
        // The system's reason when closing fails, else 0.
        int Close();

    private:
        int fd_ = -1;
    };

    void OpenBeside();
    void OpenInPlace();
    // The error of the copy into the target, 0 when it went through.
    int CopyIntoTarget();
    int CommitBeside();
    int NameUnnamedFile();
    void Discard();

    std::string fileName_;
    // Where the bytes land: the end of any chain of symbolic links, so that a link keeps pointing at
    // the new content instead of being replaced by a plain file.
    std::string target_;
    std::string temporary_;
    // The target, open for writing, when the bytes go into it in place.
    THandle inPlace_;
    // The reason the first short write gave (0 while every write was whole).
    int writeError_ = 0;
};
