/*
 * Reads the header information of a WMF or EMF file. The stream is loaded into a metafile object,
 * and its size becomes a single 8-bit, three-sample image at the default resolution with no colour
 * map.
 */
#include "imaging/formats/metafile/QkMetafileImport.h"

#include "imaging/core/QkSettings.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkFormatRows.h"
#include "platform/gfx/Metafile.h"

bool LoadMetafile(TStream& stream, TMetafile& metafile)
{
    try {
        metafile.LoadFromStream(stream);
        return true;
    } catch (const EInvalidGraphic&) {
        return false;
    }
}

void SetMetafileParams(TIOParamsVals& params, int32_t width, int32_t height, bool enhanced)
{
    params.FileName.clear();
    params.FileType = enhanced ? ioEMF : ioWMF;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    params.Width = params.StoredWidth = width;
    params.Height = params.StoredHeight = height;
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
    params.FreeColorMap();
    params.SetImageCount(1);
}

void ReadMetafileParams(TQkReadRequest& request, bool enhanced)
{
    TMetafile metafile;
    // A file of the other kind (an EMF asked for as WMF, or the reverse) aborts just as a load
    // failure does.
    if (LoadMetafile(request.Stream, metafile) && metafile.Enhanced() == enhanced)
        SetMetafileParams(request.Params, metafile.Width(), metafile.Height(), metafile.Enhanced());
    else
        SetAborting(request.Progress);
}
