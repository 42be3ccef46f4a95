#pragma once
// The engine's own rotation filter, "nativerotate=<degrees>": rotates each
// picture about its centre into the smallest upright box, fills the uncovered
// corners, and takes every output sample from the nearest input sample.
// Multiples of 90 degrees are exact turns that keep every sample.
// libavfilter 5.1 cannot register outside filters, so the filter-graph
// builder runs this as a stage of its own between two libavfilter graphs.

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;

// The formats the stage accepts, in order of preference; ends with NONE.
extern const AVPixelFormat RotatePixelFormats[];
bool IsRotatePixelFormat(AVPixelFormat Format);

// Placement of the rotated picture; sine, cosine and translation are kept in
// single precision, as the sampling loops use them.
struct TRotateGeometry {
    int32_t Angle = 0; // degrees, clockwise on screen
    float SinX = 0;
    float CosX = 1;
    float TransX = 0;
    float TransY = 0;
    int32_t OutW = 0;
    int32_t OutH = 0;
};

TRotateGeometry RotateGeometry(int32_t Angle, int32_t Width, int32_t Height);

// Clockwise quarter turns (0 to 3) of an angle in degrees that is a multiple
// of 90; -1 for any other angle.
int32_t QuarterTurns(int32_t Angle);

// A picture turned by quarter turns or mirrored: output (x, y) shows input
// (u, v) = Transpose ? (y, x) : (x, y), mirrored to (Width - 1 - u) and to
// (Height - 1 - v) as asked.
struct TPictureTurn {
    bool Transpose = false;
    bool MirrorX = false;
    bool MirrorY = false;
    bool Turns() const { return Transpose || MirrorX || MirrorY; }
};

// Turn by clockwise quarter turns; for one, out(x, y) = in(y, Height - 1 - x).
TPictureTurn ClockwiseTurn(int32_t Count);

// One plane of a turned picture. HSub and VSub are the plane's subsampling
// shifts against the picture's size; Bytes is the size of one sample.
struct TTurnedPlane {
    const uint8_t* In = nullptr;
    ptrdiff_t InLinesize = 0;
    uint8_t* Out = nullptr;
    ptrdiff_t OutLinesize = 0;
    int32_t HSub = 0;
    int32_t VSub = 0;
    int32_t Bytes = 1;
};

// Writes every sample of the plane of the turned Width x Height picture (the
// input's size). Each output sample is the input sample under its top-left
// picture position, so a plane subsampled alike in both directions is turned
// exactly.
void TurnPlane(const TTurnedPlane& Plane, const TPictureTurn& Turn, int32_t Width, int32_t Height);

// The filter's argument: whole degrees, 45 when empty. False for any other text.
bool ParseRotateAngle(const std::string& Argument, int32_t& Angle);

// Plane pointers and line sizes of one picture; plane 3 is alpha when present.
struct TRotatePlanes {
    const uint8_t* const* Data;
    const int* Linesize;
};

struct TRotateFormat {
    int32_t HSub = 0; // chroma shifts
    int32_t VSub = 0;
    bool HasAlpha = false;
};

// Fill values per plane: Y, U, V, A.
constexpr uint8_t RotateFill[4] = {16, 128, 128, 0};

// Writes every sample of the OutW x OutH output (chroma planes of rounded-up
// size). Source indices are clamped to their planes.
void RotatePicture(const TRotateGeometry& Geometry, const TRotateFormat& Format, const uint8_t* const* InData,
                   const int* InLinesize, int32_t InWidth, int32_t InHeight, uint8_t* const* OutData,
                   const int* OutLinesize);

// One configured rotation between two graphs.
class TRotateStage {
public:
    // 0, or -22 for a format the stage does not take.
    int32_t Configure(int32_t Angle, int32_t Width, int32_t Height, AVPixelFormat Format);
    const TRotateGeometry& Geometry() const { return geometry_; }
    AVPixelFormat Format() const { return format_; }
    // Out receives a new picture with In's properties; 0 or a negative FFmpeg code.
    int32_t Process(const AVFrame* In, AVFrame* Out) const;

private:
    TRotateGeometry geometry_;
    TRotateFormat planes_;
    AVPixelFormat format_ = AV_PIX_FMT_NONE;
    int32_t inWidth_ = 0;
    int32_t inHeight_ = 0;
};

// True once libavfilter is bound: filter descriptions may then use
// "nativerotate". Without it: false when Silent, else raises Exception.
bool RegisterRotateFilter(bool Silent);
