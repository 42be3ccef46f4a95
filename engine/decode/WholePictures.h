#pragma once
// A decoder that starts inside a group of pictures (a recording cut there, a
// landing before the first key picture, parameter sets found further on and
// handed to it) decodes the pictures before its first key picture from
// references it never had: grey, smeared pictures, neither shown nor
// written. The ffmpeg tool holds the first whole picture over that span.

struct AVCodecContext;
struct AVFrame;

// FFmpeg's H.264 decoder gives no picture after a start until its
// references are whole (an IDR picture, or the refresh from a recovery point
// complete), and every picture from then on, unless told to give damaged
// ones too. Its recovery points are no key pictures.
bool DecoderWithholdsDamagedPictures(const AVCodecContext& codec);

// Passes a video decoder's pictures from its first key picture since the
// start or the last restart on, or all of them where the decoder withholds
// its damaged pictures itself.
class TWholePictureGate {
public:
    void Restart() { open_ = false; }
    bool Passes(const AVCodecContext& codec, const AVFrame& picture);

private:
    bool open_ = false;
};
