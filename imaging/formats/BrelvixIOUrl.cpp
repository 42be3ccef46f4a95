/*
 * Downloads a URL into memory using the component's proxy, certificate, timeout and size settings,
 * then loads the bytes as an image through LoadFromStream. A failed download or an unreadable body
 * leaves its reason in urlLastError_.
 */
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/url/QkUrlDownload.h"
#include "platform/core/Streams.h"

void TBrelvixIO::LoadFromURL(const std::string& url)
{
    if (HandedToWorker(TQkIOCallKind::Url, [this, url] { LoadFromURL(url); }))
        return;
    // A failure before must not stop this transfer at its first read.
    BeginOperation();
    TQkDownloadOptions options;
    options.Proxy = UrlProxy;
    options.ProxyUser = UrlProxyUser;
    options.ProxyPassword = UrlProxyPassword;
    options.CaFile = UrlCaFile;
    options.ConnectTimeoutSeconds = UrlConnectTimeout;
    options.StallTimeoutSeconds = UrlStallTimeout;
    options.MaxBytes = UrlMaxBytes;
    options.Progress = [this](int32_t percent) { DoProgress(this, percent); };
    // The transfer is given the component's abort flag, so it shares the state that a cancel sets.
    options.Aborting = &aborting_;
    TMemoryStream body;
    urlLastError_.clear();
    if (!DownloadUrl(url, body, options, urlLastError_)) {
        Fail();
        return;
    }
    body.SetPosition(0);
    LoadFromStream(body);
    // The download succeeded, so the only failure left is in the load, and that gets a reason of
    // its own.
    if (aborting_)
        urlLastError_ = "The downloaded data could not be read as an image";
}
