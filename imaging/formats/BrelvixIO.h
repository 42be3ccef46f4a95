#pragma once
// The input/output component: one image (its own, a view's, a TImage's or a
// caller's bitmap) and one parameters object, loaded and saved in every
// registered format through the filters' rows. Every load and save ends
// with progress 100, then OnFinishWork (a save by name sends the 100 before
// the new file replaces the old), and reports failure through Aborting.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/core/QkAttachment.h"
#include "imaging/core/QkBrelvixIOInterface.h"
#include "imaging/core/QkView.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatRows.h"
#include "imaging/formats/QkIOPreviewsDialog.h"
#include "imaging/formats/async/QkIOWorkers.h"
#include "imaging/formats/print/QkPrintPreviewParams.h"
#include "platform/core/Components.h"

class TFont;
class TForm;
class TGraphic;
class TImage;
class TQkAviReader;
struct TQkAviStreamInfo;
class TQkDirectShow;
class TQkTWainParams;
class TQkWia;
class TQkWideFileStream;
class TReplacingFileStream;
class TStream;
struct TPsDocument;
struct TPdfDocument;

// Sender, the acquired image; setting `handled` keeps it from the component.
using TQkAcquireBitmapEvent = std::function<void(TObject* sender, TQkBitmap& bitmap, bool& handled)>;

// The unit in which the library's dialogs show sizes and margins.
enum TQkDialogsMeasureUnit : uint8_t { qkduInches, qkduCentimeters };

// What the acquisition code knows of an acquired image beside its pixels.
struct TQkAcquiredParams {
    int32_t DpiX = 0;
    int32_t DpiY = 0;
};

class TBrelvixIO : public TComponent, public IBrelvixIO {
public:
    explicit TBrelvixIO(TComponent* owner);
    // `Create` without owner, then SetAttachedQkBitmap(bitmap).
    static std::unique_ptr<TBrelvixIO> CreateFromBitmap(TQkBitmap* bitmap);
    ~TBrelvixIO() override;

    // Writes the trailer of the pending multi-page PostScript document, if
    // any, and closes its stream.
    void ClosePSFile();
    // Writes the pending multi-page PDF document, if any, with the
    // component's parameters, and closes its stream.
    void ClosePdfFile();

    TIOParamsVals& Params() { return *params_; }
    // Nil only after SetAttachedQkBitmap(nullptr) with nothing attached. On
    // the worker of a load, the picture the load decodes, which the main
    // thread takes over, leaving it empty, when the load succeeded; during
    // a load on the caller's thread into an image whose storage refuses some
    // formats, the picture the load reads (ReadThroughPicture).
    TQkBitmap* Bitmap();
    bool OwnsBitmap() const { return attachment_.OwnsBitmap(); }
    TBitmap* AttachedTBitmap() { return attachment_.LegacyBitmap(); }

    // The outcome of the last operation; setting it from OnProgress stops
    // the filter at its next unit, as a cancel.
    bool Aborting() const { return aborting_; }
    void SetAborting(bool value)
    {
        aborting_ = value;
        cancelled_ = value;
    }
    // Why the last save failed, when its writer or the file said: a size
    // the format cannot hold, a full disk; "cancelled" after a cancel. Empty
    // after a save that succeeded, or that failed without a reason.
    const std::string& SaveLastError() const { return saveLastError_; }
    // Why the last load failed: an image past one of the library's limits,
    // or vector objects reaching past it, names the limit and its size; a
    // shortage of memory says so, and whether the picture the load was
    // replacing is gone; "cancelled" after a cancel; a reader that failed
    // without saying why, the format it could not read. Empty after a load
    // that succeeded, or that could not start (no name, no format).
    const std::string& LoadLastError() const { return loadLastError_; }

    // With a view that provides its own bitmap attached, loads and saves
    // then run on worker threads and return at once (functions answer -1);
    // progress, finish and refresh reach the view as posted messages. A
    // stream load's worker reads the file behind a file stream through a
    // handle of its own, and a copy of any other stream from its position
    // (LoadFromBuffer's, of the caller's block); the caller's stream is left
    // after the bytes the load takes: after the data of a stream header, else
    // at its end. A stream save writes into the caller's stream before it
    // returns.
    bool Asynchronous() const { return asynchronous_; }
    void SetAsynchronous(bool value) { asynchronous_ = value; }
    bool InWorkerThread() const { return workers_->InWorkerThread(); }
    // Returns when no worker is left. With `abort` it first cancels every
    // operation handed off so far, the one running included, however
    // recently it was handed off: an operation waiting for its turn is
    // skipped, the running one stops at its next unit, and a save so
    // stopped keeps the old file and says "cancelled"; Aborting is set even
    // when nothing was left to stop. The destructor, and the attached
    // view's, cancel the loads that way but let the saves end. Calls that
    // run on the caller's thread (parameters-only reads, refusals, a
    // component that is not asynchronous) wait without cancelling before
    // they begin, so that they never stop or clear an operation on a
    // worker. A load on a worker shows its picture only when it succeeded: a
    // cancelled or failed one leaves the picture as it was.
    void WaitWorkerThreads(bool abort) { workers_->Wait(abort); }

    TQkView* AttachedBrelvix() const { return attachment_.View(); }
    void SetAttachedBrelvix(TQkView* view);
    TImage* AttachedTImage() const { return attachment_.Image(); }
    void SetAttachedTImage(TImage* image);
    // Ignored for nil while a view or TImage is attached.
    void SetAttachedQkBitmap(TQkBitmap* bitmap);

    TColor Background() const;
    void SetBackground(TColor value);
    bool NativePixelFormat() const { return params_->NativePixelFormat; }
    void SetNativePixelFormat(bool value) { params_->NativePixelFormat = value; }
    // TIFF, PCX and JPEG stream saves write a 12-byte header; TIFF and PCX
    // stream loads expect one.
    bool StreamHeaders() const { return streamHeaders_; }
    void SetStreamHeaders(bool value) { streamHeaders_ = value; }
    bool AutoAdjustDPI() const { return autoAdjustDpi_; }
    void SetAutoAdjustDPI(bool value) { autoAdjustDpi_ = value; }
    bool FilteredAdjustDPI() const { return filteredAdjustDpi_; }
    void SetFilteredAdjustDPI(bool value) { filteredAdjustDpi_ = value; }
    bool BWByThreshold() const { return bwByThreshold_; }
    void SetBWByThreshold(bool value);

    // The preview dialog's language, options, form size and font (copied).
    TMsgLanguage MsgLanguage() const { return msgLanguage_; }
    void SetMsgLanguage(TMsgLanguage value) { msgLanguage_ = value; }
    TIOPreviewsParams PreviewsParams() const { return previewsParams_; }
    void SetPreviewsParams(TIOPreviewsParams value) { previewsParams_ = value; }
    bool SimplifiedParamsDialogs() const { return simplifiedParamsDialogs_; }
    void SetSimplifiedParamsDialogs(bool value) { simplifiedParamsDialogs_ = value; }
    TFont* PreviewFont() const { return previewFont_.get(); }
    void SetPreviewFont(const TFont* font);
    TQkDialogsMeasureUnit DialogsMeasureUnit() const { return dialogsMeasureUnit_; }
    void SetDialogsMeasureUnit(TQkDialogsMeasureUnit value) { dialogsMeasureUnit_ = value; }

    TQkProgressEvent OnProgress;
    std::function<void(TObject* sender)> OnFinishWork;
    // Called with the preview dialog's form before it is shown.
    std::function<void(TObject* sender, TForm* previewForm)> OnIOPreview;
    // Setting handled replaces the preview dialog.
    std::function<void(TObject* sender, bool& handled)> OnDoPreviews;

    // Loads by the extension's entry ("" sets Aborting).
    void LoadFromFile(const std::string& fileName);
    // Loads as the id's format; an id without an entry sets Aborting.
    void LoadFromFileFormat(const std::string& fileName, int32_t fileType);
    // By content; by extension when the content is not recognised.
    void LoadFromFileAuto(const std::string& fileName);
    // By content from the position.
    void LoadFromStream(TStream& stream);
    // 0 detects.
    void LoadFromStreamFormat(TStream& stream, int32_t fileType);
    // The caller's block, copied only for a worker; 0 detects.
    void LoadFromBuffer(const void* buffer, int64_t size, int32_t fileType);
    void SaveToFile(const std::string& fileName);
    void SaveToStream(TStream& stream, int32_t fileType);

    // The common steps around a built-in format's filter; the loads answer
    // the number of frames or pages the reader found.
    int32_t LoadFormatFromFile(const std::string& fileName, int32_t fileType);
    int32_t LoadFormatFromStream(TStream& stream, int32_t fileType);
    void SaveFormatToFile(const std::string& fileName, int32_t fileType);
    void SaveFormatToStream(TStream& stream, int32_t fileType);

    // The built-in formats' own operations; the GIF and TIFF loads answer
    // the number of frames or pages.
    int32_t LoadTiffFromFile(const std::string& fileName) { return LoadFormatFromFile(fileName, ioTIFF); }
    int32_t LoadTiffFromStream(TStream& stream) { return LoadFormatFromStream(stream, ioTIFF); }
    void SaveTiffToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioTIFF); }
    void SaveTiffToStream(TStream& stream) { SaveFormatToStream(stream, ioTIFF); }
    // Frames 0 to GifImageIndex of an animation composed with their
    // disposal (the last one for an index past the end); a single frame as
    // it is. Answers the frame count.
    int32_t LoadGifFromFile(const std::string& fileName);
    int32_t LoadGifFromStream(TStream& stream);
    void SaveGifToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioGIF); }
    void SaveGifToStream(TStream& stream) { SaveFormatToStream(stream, ioGIF); }
    void LoadJpegFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioJPEG); }
    void LoadJpegFromStream(TStream& stream) { LoadFormatFromStream(stream, ioJPEG); }
    void SaveJpegToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioJPEG); }
    void SaveJpegToStream(TStream& stream) { SaveFormatToStream(stream, ioJPEG); }
    void LoadPcxFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioPCX); }
    void LoadPcxFromStream(TStream& stream) { LoadFormatFromStream(stream, ioPCX); }
    void SavePcxToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioPCX); }
    void SavePcxToStream(TStream& stream) { SaveFormatToStream(stream, ioPCX); }
    void LoadBmpFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioBMP); }
    void LoadBmpFromStream(TStream& stream) { LoadFormatFromStream(stream, ioBMP); }
    void SaveBmpToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioBMP); }
    void SaveBmpToStream(TStream& stream) { SaveFormatToStream(stream, ioBMP); }
    void LoadIcoFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioICO); }
    void LoadIcoFromStream(TStream& stream) { LoadFormatFromStream(stream, ioICO); }
    void SaveIcoToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioICO); }
    void SaveIcoToStream(TStream& stream) { SaveFormatToStream(stream, ioICO); }
    void LoadCurFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioCUR); }
    void LoadCurFromStream(TStream& stream) { LoadFormatFromStream(stream, ioCUR); }
    void LoadPngFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioPNG); }
    void LoadPngFromStream(TStream& stream) { LoadFormatFromStream(stream, ioPNG); }
    void SavePngToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioPNG); }
    void SavePngToStream(TStream& stream) { SaveFormatToStream(stream, ioPNG); }
    void LoadTargaFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioTGA); }
    void LoadTargaFromStream(TStream& stream) { LoadFormatFromStream(stream, ioTGA); }
    void SaveTargaToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioTGA); }
    void SaveTargaToStream(TStream& stream) { SaveFormatToStream(stream, ioTGA); }
    void LoadPnmFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioPXM); }
    void LoadPnmFromStream(TStream& stream) { LoadFormatFromStream(stream, ioPXM); }
    void SavePnmToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioPXM); }
    void SavePnmToStream(TStream& stream) { SaveFormatToStream(stream, ioPXM); }
    void LoadJp2FromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioJP2); }
    void LoadJp2FromStream(TStream& stream) { LoadFormatFromStream(stream, ioJP2); }
    void SaveJp2ToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioJP2); }
    void SaveJp2ToStream(TStream& stream) { SaveFormatToStream(stream, ioJP2); }
    void LoadJ2kFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioJ2K); }
    void LoadJ2kFromStream(TStream& stream) { LoadFormatFromStream(stream, ioJ2K); }
    void SaveJ2kToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioJ2K); }
    void SaveJ2kToStream(TStream& stream) { SaveFormatToStream(stream, ioJ2K); }
    void LoadWbmpFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioWBMP); }
    void LoadWbmpFromStream(TStream& stream) { LoadFormatFromStream(stream, ioWBMP); }
    void SaveWbmpToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioWBMP); }
    void SaveWbmpToStream(TStream& stream) { SaveFormatToStream(stream, ioWBMP); }
    void SavePsToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioPS); }
    void SavePsToStream(TStream& stream) { SaveFormatToStream(stream, ioPS); }
    void SavePdfToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioPDF); }
    void SavePdfToStream(TStream& stream) { SaveFormatToStream(stream, ioPDF); }
    void LoadDcxFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioDCX); }
    void LoadDcxFromStream(TStream& stream) { LoadFormatFromStream(stream, ioDCX); }
    void SaveDcxToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioDCX); }
    void SaveDcxToStream(TStream& stream) { SaveFormatToStream(stream, ioDCX); }
    // With the camera-raw entry unregistered, the format that now owns the
    // extension "RAW" reads the data (0: detected from the contents).
    void LoadCameraRawFromFile(const std::string& fileName);
    void LoadCameraRawFromStream(TStream& stream);
    void LoadRawBitmapFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioRAWBMP); }
    void LoadRawBitmapFromStream(TStream& stream) { LoadFormatFromStream(stream, ioRAWBMP); }
    void LoadPsdFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioPSD); }
    void LoadPsdFromStream(TStream& stream) { LoadFormatFromStream(stream, ioPSD); }
    void SavePsdToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioPSD); }
    void SavePsdToStream(TStream& stream) { SaveFormatToStream(stream, ioPSD); }
    void LoadDicomFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioDICOM); }
    void LoadDicomFromStream(TStream& stream) { LoadFormatFromStream(stream, ioDICOM); }
    void LoadHdpFromFile(const std::string& fileName) { LoadFormatFromFile(fileName, ioHDP); }
    void LoadHdpFromStream(TStream& stream) { LoadFormatFromStream(stream, ioHDP); }
    void SaveHdpToFile(const std::string& fileName) { SaveFormatToFile(fileName, ioHDP); }
    void SaveHdpToStream(TStream& stream) { SaveFormatToStream(stream, ioHDP); }
    // Vector objects, layers, and both (ids 25 to 27): into the attached
    // image view, else (files only) through a temporary view whose
    // flattened layers, with the objects drawn in, become the image.
    void LoadLayeredFromFile(const std::string& fileName, int32_t fileType);
    // Without an attached view of the type's class nothing loads and Aborting
    // is set.
    void LoadLayeredFromStream(TStream& stream, int32_t fileType);

    // Parameters only: no pixels, no progress, never handed to a worker,
    // failures leave FileType 0.
    void ParamsFromFile(const std::string& fileName);
    void ParamsFromFileFormat(const std::string& fileName, int32_t fileType);
    void ParamsFromStream(TStream& stream);
    void ParamsFromStreamFormat(TStream& stream, int32_t fileType);
    void ParamsFromBuffer(const void* buffer, int64_t size, int32_t fileType);

    // The image saved as the id's format, written into a text file as
    // program source: 0 a constant array, 1 hexadecimal literals, 2 Base64;
    // 3 writes a character picture of a 24-bit image instead. Afterwards
    // FileName is the text file's. Nothing to export sets Aborting and
    // leaves the file as it was; errors of the text file go to the caller.
    void ExportToSource(const std::string& fileName, int32_t fileType, uint8_t flavour);

    // Rasterises a metafile picture: both sizes positive as given, one
    // negative keeping the aspect ratio, both negative the picture's own
    // size; the larger side at most 8000 pixels. A zero size changes
    // nothing; an empty picture sets Aborting. With transparency, alpha is
    // 255 only where the picture drew.
    void ImportMetafile(TGraphic& metafile, int32_t width, int32_t height, bool transparency, bool enhanced);
    // A Windows or enhanced metafile read from the file or stream and
    // imported; malformed data sets Aborting.
    void ImportMetafileFromFile(const std::string& fileName, int32_t width, int32_t height, bool transparency);
    void ImportMetafileFromStream(TStream& stream, int32_t width, int32_t height, bool transparency);

    // Resamples the image so that both resolutions equal the larger side's.
    void AdjustDpi();
    // Fills `resized`, allocated at the new size, from the image and its
    // alpha channel; false when a conversion or buffer finds no room.
    bool ResampleForDpi(TQkBitmap& image, TQkBitmap& resized);
    // A resolution below 2 becomes the library default.
    void FixDefaultDpi();
    // False without an image; re-wraps an attached TBitmap. On the worker
    // of a load, gives the load a new picture of its own unless it has one.
    bool PrepareBitmap();

    // Opens an AVI file's first video stream for ReadAVIFrame and answers
    // its frame count; 0 with Aborting set when that fails, nothing open
    // then. A file already open is closed first.
    int32_t OpenAVIFile(const std::string& fileName);
    // Decodes frame `index` of the open file into the image. A dropped frame
    // (an empty chunk) shows the picture of the last frame before it that
    // has one, as a player does. Without a file, for an index out of range,
    // a frame with no picture up to it or one that cannot be decoded, the
    // image stays as it was and Aborting is set.
    void ReadAVIFrame(int32_t index);
    // Waits for a handed-off ReadAVIFrame first.
    void CloseAVIFile();
    // Why the last OpenAVIFile, ReadAVIFrame or AVI load failed; empty after
    // one that succeeded.
    const std::string& AviLastError() const { return aviLastError_; }
    TIOPrintPreviewParams& PrintPreviewParams() { return printPreviewParams_; }

    // Acquisition. One acquired image: unless OnAcquireBitmap handles it,
    // it becomes the component's image, with its size, samples and the
    // given resolution in the parameters; its pixels are taken over where
    // they can be, leaving it empty.
    virtual void DoAcquireBitmap(TQkBitmap& bitmap, const TQkAcquiredParams& acquired);
    TQkAcquireBitmapEvent OnAcquireBitmap;
    // The images acquired since the last ResetCounter.
    int32_t AcquireCounter() const { return acquireCounter_; }
    virtual void ResetCounter() { acquireCounter_ = 0; }
    // Created on first use, owned by the component.
    virtual TQkWia* GetWia();
    virtual TQkDirectShow* GetDirectShow();
    // The video object when one was made, never making it.
    TQkDirectShow* ExistingDirectShow() const { return directShow_.get(); }
    // Gives the scanner's progress to OnProgress; false once Aborting is set.
    bool WiaProgress(int32_t percent);
    // Scans with GetWia()'s device and options; Aborting tells the outcome,
    // the reason is in GetWia()->LastError. Asynchronous kind 11.
    void Acquire();
    TQkTWainParams& TwainParams() { return *twainParams_; }
    void FreeCaptureDirectShow();

    // IBrelvixIO.
    TBitmap* GetTBitmap() override;
    void SetViewDpiX(int32_t dpi) override;
    void SetViewDpiY(int32_t dpi) override;

    virtual void DoProgress(TObject* sender, int32_t percent);
    virtual void DoFinishWork();

    // Loads the image an http, https or ftp address names, detecting its
    // format. Any failure sets Aborting with the reason in UrlLastError;
    // image and parameters stay as they were.
    void LoadFromURL(const std::string& url);
    // Empty: the environment's proxy variables apply.
    std::string UrlProxy;
    // Sent to the proxy only; the address's own credentials go to the server.
    std::string UrlProxyUser;
    std::string UrlProxyPassword;
    // An extra certificate bundle trusted beside the system's.
    std::string UrlCaFile;
    int32_t UrlConnectTimeout = 30;
    // Seconds under 1 byte a second before a transfer fails.
    int32_t UrlStallTimeout = 60;
    int64_t UrlMaxBytes = int64_t(1) << 30;
    const std::string& UrlLastError() const { return urlLastError_; }
    virtual void ApplyDpiToView(int32_t dpiX, int32_t dpiY);
    // The format parameters dialog on the image, for the pages of the set
    // (bit 0 all, bit 1 the current file type's, then one a format). True
    // when closed with OK or handled by OnDoPreviews; false without a
    // dialog, an image or a page to show, or when the image finds no room
    // for the colour the dialog shows.
    virtual bool DoPreviews(uint16_t pages);

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // Hands `operation` (the calling operation with its arguments) to a
    // worker when the component is asynchronous and the caller is not
    // already one of its workers; false when the caller runs it itself,
    // after the operations handed off before it. `skipped` runs in the
    // operation's place when a wait cancels it before it began.
    bool HandedToWorker(TQkIOCallKind kind, std::function<void()> operation, std::function<void()> skipped = nullptr,
                        TQkIOWork work = TQkIOWork::Load);
    // The same for a load of a stream the caller passed in: the worker reads
    // the file behind a file stream through a handle of its own, or a copy
    // of any other stream's bytes from the position up to `end` (-1: its
    // end), and the caller's stream is left after them, so that the caller
    // may reuse or free its stream, or the memory under it, once the call
    // returns. Where memory for the copy is short, the load runs on the
    // caller's thread.
    bool StreamHandedToWorker(TQkIOCallKind kind, TStream& stream, int64_t end,
                              const std::function<void(TStream&)>& operation);
    // The same for a save, which says "cancelled" when a wait skips it.
    bool SaveHandedToWorker(TQkIOCallKind kind, std::function<void()> operation);
    // Clears Aborting as an operation begins. On the caller's thread it
    // first waits for the operations handed to workers, whose flags these
    // are until they end; on a worker, a cancel already asked of it stays.
    void BeginOperation();
    // Tells the attached view that its image changed; on a worker the
    // main thread first takes over the load's picture, unless the load
    // failed or was cancelled meanwhile.
    virtual void RefreshAttachedImage();
    // Makes the attached view create its window; runs in the main thread.
    void AllocateViewHandle();
    // Frame `frameIndex` of the file, which is then closed again.
    virtual void LoadAviFrame(const std::string& fileName, int32_t frameIndex);
    // False with AviLastError set when no picture was read.
    bool ReadAviFrameInto(int32_t index, TBitmap& frame);
    void TakeAviFrame(TBitmap& frame, const TQkAviStreamInfo& info);

    // A multi-page PostScript document still open, with the stream it goes
    // to; both are cleared by ClosePSFile.
    std::unique_ptr<TPsDocument> psDocument_;
    std::unique_ptr<TStream> psStream_;
    // The same for a multi-page PDF document; cleared by ClosePdfFile.
    std::unique_ptr<TPdfDocument> pdfDocument_;
    std::unique_ptr<TStream> pdfStream_;

private:
    // Whether an operation called now goes to a worker.
    bool GoesToWorker() const;
    TQkFilterProgress NewProgress(bool withCallback);
    // The OnFinishWork half of DoFinishWork, from any thread.
    void NotifyFinished();
    // Aborting set, DoFinishWork, then EQkFormatNotSupported.
    [[noreturn]] void NotSupported(int32_t fileType, bool reading);
    // A load or save that cannot start: Aborting set, OnFinishWork once,
    // after the operations handed to workers, whose outcome it replaces.
    void Fail();
    // Opens the file; when that fails, the operation still finishes once
    // before the error goes to the caller.
    std::unique_ptr<TQkWideFileStream> OpenFileOrFinish(const std::string& fileName, uint16_t mode);

    // The attached view's image-view interface, or nullptr.
    IBrelvixView* AttachedImageView() const;
    TQkView* LayeredFileView(int32_t fileType) const;
    bool LoadLayeredFileInto(TQkView& view, const std::string& fileName, int32_t fileType);
    bool LoadObjectsFileInto(TQkView& view, const std::string& fileName);
    // False when there is no memory to draw the objects in.
    bool FlattenTemporaryView(TQkView& view, int32_t fileType);
    // Photoshop documents with an attached image view: the layers go into
    // the view, and a save writes the view's layers over their flattening.
    void ReadPsd(TQkReadRequest& request);
    bool ViewTakesPsdLayers();
    void WritePsd(TQkWriteRequest& request);

    // Loads.
    // Runs a load's reading; false when it ran out of memory or temporary
    // file space: an allocation raised, or a bitmap's pixels could not be had
    // (whatever the reader made of that, the picture is not whole).
    bool ReadsWithinMemory(const std::function<void()>& read);
    // Runs a load's reading into Bitmap(); a shortage ends the load as
    // EndRead does, and anything else it raises still finishes the operation
    // once before it goes to the caller. A load that fails before anything
    // replaced the picture leaves it as it was, its alpha channel included;
    // a new picture comes without the old one's alpha channel. A reader that
    // makes its picture (not the raw one, which fills the picture its caller
    // sized, nor one whose document's layers go into the view) and ends
    // without one fails the load too: its file held no picture.
    void CallReader(const std::function<void()>& read, bool readerMakesPicture = true);
    // The picture a reader fills, as it was before the reader ran
    // (BrelvixIOLoad.cpp).
    class TReadTarget;
    TReadTarget NewReadTarget(bool readerMakesPicture);
    // Ends a reading into `target`: a shortage once the reading had replaced
    // the picture drops it (DropLoadForMemory); a shortage, a reading that
    // gave no picture or any other failure before that leaves the picture as
    // it was.
    void EndRead(TReadTarget& target, bool withinMemory);
    // Runs `load`, a load's reading and showing, keeping the parameters the
    // image's picture came with: a load that failed, was cancelled or raised
    // and left that picture puts them back, and the view its resolution, so
    // that the next save writes the picture as before, not with the sizes,
    // palette or metadata of the file that failed. Where there is no memory
    // to keep them, the load fails without running `load`.
    void KeepingParams(const std::function<void()>& load);
    // A failed load whose reader said nothing says that it was cancelled, or
    // that the data could not be read as the format.
    void NoteLoadFailure(int32_t fileType);
    // A load that ran out of memory fails with the reason, as a refused one
    // does.
    void FailLoadForMemory();
    // The same for a load that reads into the image: what it had read is
    // dropped, since it is not the file's picture and holds the memory that
    // ran out. Where that was the image itself, or its store, and the image
    // `heldPicture` before the load, the reason says that it is gone too.
    void DropLoadForMemory(bool heldPicture);
    void FinishLoad(TQkReadRequest& request, int32_t fileType, const std::string& fileName, bool fileForm);
    int32_t ReadFormat(TStream& stream, int32_t fileType, int64_t byteBudget, const std::string& fileName,
                       bool fileForm, int64_t endPosition);
    // ReadFormat's reading, into Bitmap().
    int32_t ReadFormatInto(TStream& stream, int32_t fileType, int64_t byteBudget, const std::string& fileName,
                           bool fileForm, int64_t endPosition, bool readerMakesPicture);
    int32_t LoadFormatStream(TStream& stream, int32_t fileType, bool expectHeader);
    void LoadInternalFromFile(const std::string& fileName, int32_t fileType);
    void LoadFromStreamEntry(TStream& stream, int32_t fileType, bool detected);
    void LoadExternalFromFile(const std::string& fileName, int32_t fileType, bool catchErrors);
    // An external format's reading, into Bitmap(); with `catchErrors`
    // anything the reader raises fails the load, otherwise it goes to the
    // caller once the operation finished.
    void ReadExternal(TStream& stream, const TQkFileFormatInfo& format, bool catchErrors);
    void LoadExternalFromStream(TStream& stream, int32_t fileType);
    // `fileName` empty for a stream.
    int32_t LoadComposedGif(TStream& stream, const std::string& fileName);
    // LoadComposedGif's reading, into Bitmap().
    int32_t ReadComposedGif(TStream& stream);

    // Saves.
    bool PrepareSave(int32_t fileType, bool convert);
    void FailSave();
    // A save that a cancel stopped says so, unless it knows a reason.
    void NoteCancel();
    // The progress record of a save, through which a writer says why it
    // refused the image.
    TQkFilterProgress SaveProgress();
    // Runs a step of a save: a shortage (as ReadsWithinMemory tells one)
    // fails the save with the reason; anything else it raises still finishes the operation once
    // before it goes to the caller.
    void RunSaveStep(const std::function<void()>& work);
    void FailSaveForMemory();
    void RunWriter(TStream& stream, int32_t fileType);
    void RunExternalWriter(TStream& stream, int32_t fileType);
    // The file form of every save: `write` fills a new file that replaces
    // the named one only when nothing failed, the finishing progress
    // included; then OnFinishWork.
    void SaveWholeFile(const std::string& fileName, int32_t fileType, const std::function<void(TStream&)>& write);
    void KeepWholeFile(TReplacingFileStream& file);
    void WriteWithHeader(TStream& stream, int32_t fileType, const char* signature);
    void SaveExternalToFile(const std::string& fileName, int32_t fileType);
    void SaveExternalToStream(TStream& stream, int32_t fileType);

    void SetUpPreviewsDialog(IQkIOPreviewsDialog& dialog);
    void ImportMetafileStream(TStream& stream, int32_t width, int32_t height, bool transparency);
    // ImportMetafile's drawing into Bitmap().
    void DrawMetafile(TGraphic& metafile, int32_t width, int32_t height, bool transparency, bool enhanced);
    // Always on the caller's thread.
    std::vector<uint8_t> EncodeForExport(int32_t fileType);

    // Parameters only.
    void ReadParamsAs(TStream& stream, int32_t fileType, int64_t skip);
    void ReadParamsFromStream(TStream& stream, int32_t fileType, int64_t skip);

    // The image source.
    void ViewBitmapChanged(bool destroying);
    // From a worker: posts to the window of an attached view that has a
    // parent, its handle made first when needed; false without such a view.
    bool PostToView(uint32_t message, WPARAM wParam);
    void ShowNewImage(bool repaintView);
    // The image takes the picture's pixels over, or a copy of them where its
    // storage cannot take them (a copy that finds no memory leaves it as it
    // was, with Aborting set and the reason in LoadLastError); false, with
    // the same, where its storage keeps no image of the picture's format.
    bool TakeOverPicture(TQkBitmap& picture);
    // Where the reader of a load on the caller's thread writes its picture.
    enum class TReadPlace : uint8_t {
        // Into the image, unless the image's storage refuses some formats
        // (a TBitmap store): then into a picture that takes every format,
        // writing those the store holds into the store itself
        // (TQkBitmap::PlaceInStoreOf) and any other apart.
        ImageOrItsStore,
        // Into the image, or where its storage refuses some formats, into a
        // picture apart from it.
        ImageOrApart,
        // Into a picture apart from the image, always.
        Apart,
    };
    // Runs `load`, a load on the caller's thread whose reader fills
    // Bitmap(), with the reader writing where `place` says; the image takes
    // a picture read apart over as the load shows it (RefreshAttachedImage),
    // and the picture goes when `load` returns.
    void ReadThroughPicture(const std::function<void()>& load, TReadPlace place = TReadPlace::ImageOrItsStore);
    // The headerless raw reader fills the picture its caller sized: the
    // picture it reads into, apart from the image, starts as a copy of the
    // image's. False when the copy finds no room.
    bool StartFromTheImage();

    std::unique_ptr<TIOParamsVals> params_;
    TColor backgroundColor_ = 0;
    bool bwByThreshold_ = true;
    bool streamHeaders_ = false;
    bool autoAdjustDpi_ = false;
    bool filteredAdjustDpi_ = false;
    TMsgLanguage msgLanguage_ = msSystem;
    TIOPreviewsParams previewsParams_;
    TQkDialogsMeasureUnit dialogsMeasureUnit_ = qkduInches;
    bool simplifiedParamsDialogs_ = true;
    std::unique_ptr<TFont> previewFont_;
    // Shared with the filters, which may run on workers.
    std::atomic<bool> aborting_{false};
    // Aborting was set as a cancel (by SetAborting or an aborting wait).
    std::atomic<bool> cancelled_{false};
    // Set once the component is being destroyed: a scan stops then.
    std::atomic<bool> closing_{false};
    std::atomic<bool> asynchronous_{false};
    // Workers read the view under it; only the main thread changes it.
    std::mutex viewLock_;
    TQkAttachment attachment_{this, &viewLock_};
    // Shared with the process's end only, which keeps workers that wait for its handler.
    std::shared_ptr<TQkIOWorkers> workers_ = std::make_shared<TQkIOWorkers>(aborting_, cancelled_);
    std::string urlLastError_;
    std::string saveLastError_;
    std::string loadLastError_;
    std::string aviLastError_;
    // The picture of ReadThroughPicture.
    std::unique_ptr<TQkBitmap> loadPicture_;
    std::unique_ptr<TQkAviReader> aviReader_;
    std::unique_ptr<TQkTWainParams> twainParams_;
    std::unique_ptr<TQkWia> wia_;
    std::unique_ptr<TQkDirectShow> directShow_;
    std::unique_ptr<TQkDirectShow> captureDirectShow_;
    int32_t acquireCounter_ = 0;
    TIOPrintPreviewParams printPreviewParams_;
};

// Publishes the component's properties and events in the class registry.
void RegisterBrelvixIOClass();
