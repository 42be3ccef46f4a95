#pragma once
// The scanner service as the acquisition code sees it: a device manager that
// lists devices and opens them, and an open device that takes options and
// delivers frames. The SANE implementation binds libsane at run time; tests
// may put a fake in its place.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The statuses and frame formats keep SANE's numbers.
enum TQkScanStatus : int32_t {
    ssGood = 0,
    ssUnsupported = 1,
    ssCancelled = 2,
    ssDeviceBusy = 3,
    ssInvalid = 4,
    ssEof = 5,
    ssJammed = 6,
    ssNoDocs = 7,
    ssCoverOpen = 8,
    ssIOError = 9,
    ssNoMem = 10,
    ssAccessDenied = 11,
};

enum TQkScanFrameFormat : int32_t {
    sfGray = 0,
    sfRGB = 1,
    sfRed = 2,
    sfGreen = 3,
    sfBlue = 4,
};

struct TQkScanDeviceInfo {
    std::string Name;
    std::string Vendor;
    std::string Model;
    std::string Type;
    friend bool operator==(const TQkScanDeviceInfo&, const TQkScanDeviceInfo&) = default;
};

// What the device announces for the frame it is about to send; Lines is -1
// when the device does not know (hand scanners).
struct TQkScanFrameParams {
    int32_t Format = sfGray;
    bool LastFrame = true;
    int32_t BytesPerLine = 0;
    int32_t PixelsPerLine = 0;
    int32_t Lines = 0;
    int32_t Depth = 8;
};

class IQkScanDevice {
public:
    virtual ~IQkScanDevice() = default;
    // Converts the text by the option's type; "" when the device took it,
    // else why not.
    virtual std::string SetOption(const std::string& name, const std::string& value) = 0;
    virtual TQkScanStatus Start() = 0;
    virtual TQkScanStatus GetParameters(TQkScanFrameParams& params) = 0;
    virtual TQkScanStatus Read(uint8_t* buffer, int32_t maxLength, int32_t& length) = 0;
    virtual void Cancel() = 0;
    // The resolution the device uses now, in dots an inch; 0 when unknown.
    virtual int32_t Resolution(bool vertical) = 0;
    virtual std::string StatusText(TQkScanStatus status) = 0;
    // Whether the chosen source is a document feeder, which ends a batch
    // with "no documents".
    virtual bool FeederSelected() = 0;
};

// The most a scan asks a device's read for: few calls to the scanner
// process for a page, in a buffer that stays in the processor's cache.
constexpr int32_t ScanReadBlock = 128 << 10;

// Asked while a call to a device waits: true when the scan is cancelled.
using TQkScanCancel = std::function<bool()>;

class IQkScanDeviceManager {
public:
    virtual ~IQkScanDeviceManager() = default;
    virtual std::vector<TQkScanDeviceInfo> Devices() = 0;
    // Nullptr with `error` set when the device cannot be opened. A call of
    // the device, or the opening, that `cancelled` finds cancelled ends at
    // once, even when the device does not answer.
    virtual std::unique_ptr<IQkScanDevice> Open(const std::string& name, std::string& error,
                                                const TQkScanCancel& cancelled) = 0;
};

// The library the SANE service is loaded from; tests change it.
extern std::string& SaneLibraryName;
// The program the SANE service runs in (tools/ScannerProcess.cpp), the
// build's by default.
extern std::string& ScannerProgram;
// The SANE service lists devices in a process of its own, and each open
// device runs in one of its own, so that a backend that crashes or hangs
// ends the scan and not the program, and two devices never share a
// backend's state: each call waits at most this long for its answer, then
// the process is ended and the scan fails with the reason.
extern std::chrono::milliseconds ScanCallLimit;
// Nullptr when the library is missing or does not start.
std::unique_ptr<IQkScanDeviceManager> CreateSaneDeviceManager();
// The library's shut-down: ends the SANE service's listing now; devices
// open keep scanning until they close. Managers made before it list no
// devices and open none afterwards.
void ShutdownSaneService();
