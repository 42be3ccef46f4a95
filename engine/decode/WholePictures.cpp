/*
 * Passes decoded pictures once a key picture arrives, or at once when H.264's decoder withholds
 * damaged pictures itself.
 */
#include "engine/decode/WholePictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

bool DecoderWithholdsDamagedPictures(const AVCodecContext& codec)
{
    return codec.codec_id == AV_CODEC_ID_H264 && !(codec.flags & AV_CODEC_FLAG_OUTPUT_CORRUPT) &&
        !(codec.flags2 & AV_CODEC_FLAG2_SHOW_ALL);
}

bool TWholePictureGate::Passes(const AVCodecContext& codec, const AVFrame& picture)
{
    // Once open, the gate stays open until Restart.
    open_ = open_ || picture.key_frame || DecoderWithholdsDamagedPictures(codec);
    return open_;
}
