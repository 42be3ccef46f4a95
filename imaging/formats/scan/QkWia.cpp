/*
 * Scans pages through the scanner service: the device list is mirrored in Items, and Acquire opens
 * the item at ItemIndex, applies ScanOptions and repeats ScanPage. ScanPage starts each frame,
 * reads it into a TQkScanPage and hands the finished bitmap, with the device's resolutions, to
 * TransferCallback. A feeder batch repeats pages until the feeder reports no documents. Every
 * failure leaves its reason in LastError, and the open device is cancelled before it is released.
 */
#include "imaging/formats/scan/QkWia.h"

#include <memory>

#include "imaging/formats/scan/QkScanPage.h"

void TWiaEventCallBack::ImageEventCallback(TQkWiaEventKind kind)
{
    // Kinds outside the weTreeUpdated to weItemDeleted range, and a callback with no owner, are
    // ignored.
    if (wia_ == nullptr || kind < weTreeUpdated || kind > weItemDeleted)
        return;
    wia_->LastEvent = kind;
    if (wia_->OnDeviceEvent)
        wia_->OnDeviceEvent(wia_);
}

TQkWia::TQkWia(TBrelvixIO* owner) : TQkWia(owner, CreateSaneDeviceManager()) {}

TQkWia::TQkWia(TBrelvixIO* owner, std::unique_ptr<IQkScanDeviceManager> manager)
    : ServiceInitialized(manager != nullptr), DeviceManager(std::move(manager)), Owner(owner)
{
    // Without a service no events are raised.
    if (DeviceManager)
        EventCallback = std::make_unique<TWiaEventCallBack>(this);
}

TQkWia::~TQkWia()
{
    EventCallback.reset();
    ClearItems();
    DeviceManager.reset();
}

void TQkWia::ClearItems() { Items.clear(); }

void TQkWia::RefreshItems()
{
    std::vector<TQkScanDeviceInfo> devices;
    if (DeviceManager)
        devices = DeviceManager->Devices();
    // Items is rebuilt, and weTreeUpdated raised, only when the list changed in size or in any
    // device's fields, so items stay in place across a refresh that finds no change.
    bool changed = devices.size() != Items.size();
    for (size_t i = 0; !changed && i < devices.size(); ++i)
        changed = !(devices[i] == Items[i]->Device);
    if (!changed)
        return;
    ClearItems();
    for (TQkScanDeviceInfo& device : devices)
        Items.push_back(std::make_unique<TQkWiaItem>(TQkWiaItem{std::move(device)}));
    if (EventCallback)
        EventCallback->ImageEventCallback(weTreeUpdated);
}

bool TQkWia::Fail(const std::string& text)
{
    LastError = text;
    return false;
}

bool TQkWia::Acquire()
{
    LastError.clear();
    const bool succeeded = ScanPages();
    // Whatever the device reported, a failure seen while CancelCallback says cancelled is reported
    // as "cancelled".
    if (!succeeded && CancelCallback && CancelCallback())
        LastError = "cancelled";
    return succeeded;
}

bool TQkWia::ScanPages()
{
    if (!DeviceManager)
        return Fail("no scanner service");
    if (ItemIndex < 0 || size_t(ItemIndex) >= Items.size())
        return Fail("no scanner at index " + std::to_string(ItemIndex));
    const std::string& name = Items[size_t(ItemIndex)]->Device.Name;
    std::string error;
    std::unique_ptr<IQkScanDevice> device = DeviceManager->Open(name, error, CancelCallback);
    if (!device)
        return Fail(name + ": " + error);
    if (!ApplyOptions(*device))
        return false;
    // Without a feeder, or without ScanAllPages, only one page is scanned.
    const bool batch = ScanAllPages && device->FeederSelected();
    bool succeeded = true;
    // Delivered continues a batch; "no documents" after one or more pages ends it in success, but
    // before any page it fails with the device's text; any other outcome ends in failure.
    for (int32_t pages = 0;; ++pages) {
        const TPageOutcome outcome = ScanPage(*device);
        if (outcome == TPageOutcome::Delivered && batch)
            continue;
        // A feeder batch ends when the feeder is empty.
        if (outcome == TPageOutcome::NoDocuments && pages > 0)
            LastError.clear();
        else
            succeeded = outcome == TPageOutcome::Delivered;
        break;
    }
    // The device is cancelled on success and on failure alike, ending its scan before it is
    // released.
    device->Cancel();
    return succeeded;
}

bool TQkWia::ApplyOptions(IQkScanDevice& device)
{
    for (int32_t i = 0; i < ScanOptions.Count(); ++i) {
        const std::string line = ScanOptions.Strings(i);
        // Each line is name=value; a line without '=' is taken whole as the name with an empty
        // value, and the first refused option stops the rest.
        const size_t equals = line.find('=');
        const std::string name = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        const std::string error = device.SetOption(name, value);
        if (!error.empty())
            return Fail("option " + name + ": " + error);
    }
    return true;
}

TQkWia::TPageOutcome TQkWia::ScanPage(IQkScanDevice& device)
{
    TQkScanPage page;
    do {
        const TQkScanStatus status = device.Start();
        // "No documents" means an empty feeder only before the page's first frame; in a later pass
        // of a three-pass page it is a failure.
        if (status == ssNoDocs && page.FramesBegun() == 0) {
            LastError = device.StatusText(status);
            return TPageOutcome::NoDocuments;
        }
        if (status != ssGood) {
            DeviceFailed(device, status);
            return TPageOutcome::Failed;
        }
        if (!ReadFrame(device, page))
            return TPageOutcome::Failed;
    } while (!page.Complete());
    std::unique_ptr<TQkBitmap> bitmap = page.TakeBitmap();
    if (!bitmap) {
        Fail(page.LastError());
        return TPageOutcome::Failed;
    }
    if (TransferCallback)
        TransferCallback(*bitmap, device.Resolution(false), device.Resolution(true));
    return TPageOutcome::Delivered;
}

bool TQkWia::DeviceFailed(IQkScanDevice& device, TQkScanStatus status)
{
    Fail(device.StatusText(status));
    device.Cancel();
    return false;
}

bool TQkWia::ReadFrame(IQkScanDevice& device, TQkScanPage& page)
{
    TQkScanFrameParams params;
    const TQkScanStatus status = device.GetParameters(params);
    if (status != ssGood)
        return DeviceFailed(device, status);
    if (!page.BeginFrame(params)) {
        device.Cancel();
        return Fail(page.LastError());
    }
    const int64_t expected = page.ExpectedBytes();
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(ScanReadBlock);
    for (int64_t received = 0;;) {
        int32_t length = 0;
        const TQkScanStatus read = device.Read(buffer.get(), ScanReadBlock, length);
        if (read == ssEof)
            break;
        if (read != ssGood)
            return DeviceFailed(device, read);
        // A length outside 0 to ScanReadBlock is refused before Append, so the page never reads
        // past the buffer.
        if (length < 0 || length > ScanReadBlock || !page.Append(buffer.get(), size_t(length))) {
            device.Cancel();
            return Fail(length < 0 || length > ScanReadBlock ? "the device returned a bad length" : page.LastError());
        }
        received += length;
        // Example: with 36,000,000 bytes expected and 9,000,000 received, percent is 25; frames of
        // unknown length report 0 throughout, and a false from ProgressCallback cancels the scan.
        const int32_t percent = expected > 0 ? int32_t(received * 100 / expected) : 0;
        if (ProgressCallback && !ProgressCallback(percent)) {
            device.Cancel();
            return Fail("cancelled");
        }
    }
    if (!page.EndFrame()) {
        device.Cancel();
        return Fail(page.LastError());
    }
    return true;
}
