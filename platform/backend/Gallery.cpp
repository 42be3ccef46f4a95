/*
 * Runs the gallery. Pages and library start-ups register into function-local lists, and
 * TGalleryLibraries starts and finishes the libraries around the run. CaptureGalleryPages shows
 * each chosen page, captures the desktop and saves the form's area with the current image writer.
 * It then compares each sentinel pixel with the captured screen. The input helpers inject one
 * event at a time through the installed window system, pumping messages after each so the page
 * handles it before the next.
 */
#include "platform/backend/Gallery.h"

#include "platform/backend/X11Desktop.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Application.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/WindowSystem.h"

namespace {

// A function-local static, so registrations made from other files' static initialisers find it
// constructed whatever their order.
std::vector<TGalleryPage>& Pages()
{
    static std::vector<TGalleryPage> pages;
    return pages;
}

constexpr TPoint PagePosition{20, 20};

struct TImageWriterChoice {
    std::string Extension = "bmp";
    // The default writer saves the shot with TBitmap's own SaveToFile under the extension "bmp".
    TGalleryImageWriter Writer = [](TBitmap& shot, const std::string& file) { shot.SaveToFile(file); };
};

TImageWriterChoice& ImageWriter()
{
    static TImageWriterChoice choice;
    return choice;
}

// Reads a pixel of the 32-bit capture, stored blue, green, red. A point off the screen reads as
// CLR_INVALID.
TColor ScreenPixel(TBitmap& screen, TPoint p)
{
    if (!PtInRect(Rect(0, 0, screen.Width(), screen.Height()), p))
        return CLR_INVALID;
    const uint8_t* px = screen.ScanLine(p.Y) + 4 * p.X;
    return RGB(px[2], px[1], px[0]);
}

std::string SaveCapture(TBitmap& screen, const TRect& area, const std::string& file)
{
    // The form's bounds are clipped to the screen. A form wholly off screen still yields a 1×1
    // bitmap to hand to the writer.
    TRect clipped = IntersectRect(area, Rect(0, 0, screen.Width(), screen.Height()));
    TBitmap shot(std::max(clipped.Width(), 1), std::max(clipped.Height(), 1), pf24bit);
    TCanvas target(&shot);
    TCanvas source(&screen);
    target.BitBlt(0, 0, clipped.Width(), clipped.Height(), &source, clipped.Left, clipped.Top, SRCCOPY);
    ImageWriter().Writer(shot, file);
    return file;
}

TGalleryResult CapturePage(TX11Desktop& desktop, const TGalleryPage& page, const std::string& directory)
{
    TGalleryResult result;
    result.Page = page.Name;
    std::unique_ptr<TCustomForm> form = page.Create();
    // Every page is shown at the same screen place, at its own size.
    form->SetBounds(PagePosition.X, PagePosition.Y, form->Width(), form->Height());
    form->Show();
    // Messages are pumped so that showing, and then posing, take effect before the capture.
    Application()->ProcessMessages();
    if (page.Pose) {
        page.Pose(*form);
        Application()->ProcessMessages();
    }
    // Everything once more, now that the window is surely mapped.
    form->AddPresentRect(Rect(0, 0, form->Width(), form->Height()));
    form->PresentChanges();
    std::unique_ptr<TBitmap> screen = desktop.CaptureScreen();
    result.ScreenshotFile =
        SaveCapture(*screen, form->BoundsRect(), directory + "/gallery-" + page.Name + "." + ImageWriter().Extension);
    for (const TGallerySentinel& sentinel : page.Sentinels) {
        // The expected colour is converted into the same RGB form ScreenPixel returns. A mismatch
        // reads, for example, "(10, 5): expected $FF0000 got $00FF00".
        TColor expected = ColorToPixelRGB(sentinel.Expected);
        TColor got = ScreenPixel(*screen, form->ClientToScreen(sentinel.ClientPoint));
        if (got != expected)
            result.Mismatches.push_back(Format("(%d, %d): expected $%06X got $%06X", sentinel.ClientPoint.X,
                                               sentinel.ClientPoint.Y, expected, got));
    }
    // Cancels any drag the pose left going before the form is destroyed.
    if (TControl* dragged = CurrentDragControl())
        dragged->EndDrag(false);
    // Destroys the form and pumps messages so its window is gone before the next page is shown.
    form.reset();
    Application()->ProcessMessages();
    return result;
}

} // namespace

bool SetGalleryImageWriter(const std::string& extension, TGalleryImageWriter writer)
{
    // Replaces any earlier writer and extension. It returns true so the call can initialise a
    // static bool.
    ImageWriter() = {extension, std::move(writer)};
    return true;
}

std::unique_ptr<TForm> NewGalleryForm(int32_t width, int32_t height, TColor color)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, width, height);
    form->SetColor(color);
    return form;
}

namespace {

void Inject(const TInputEvent& event)
{
    WindowSystem().InjectInput(event);
    Application()->ProcessMessages();
}

} // namespace

void InjectMouse(TInputKind kind, TPoint screen)
{
    TInputEvent event;
    event.Kind = kind;
    event.Position = screen;
    Inject(event);
}

void InjectShortcut(uint16_t virtualKey)
{
    // Ctrl goes down before the key and comes up after it. Each of the four events is injected and
    // pumped in turn.
    for (const auto& [kind, key] : {std::pair{TInputKind::KeyDown, VK_CONTROL},
                                    {TInputKind::KeyDown, virtualKey},
                                    {TInputKind::KeyUp, virtualKey},
                                    {TInputKind::KeyUp, VK_CONTROL}}) {
        TInputEvent event;
        event.Kind = kind;
        event.VirtualKey = key;
        Inject(event);
    }
}

void InjectDrag(TPoint from, TPoint to)
{
    InjectMouse(TInputKind::MouseMove, from);
    InjectMouse(TInputKind::MouseDown, from);
    // The middle move, two drag thresholds to the right, makes the press become a drag even when
    // `to` lies close to `from`.
    InjectMouse(TInputKind::MouseMove, {from.X + 2 * DefaultDragThreshold, from.Y});
    InjectMouse(TInputKind::MouseMove, to);
}

bool RegisterGalleryPage(TGalleryPage page)
{
    Pages().push_back(std::move(page));
    return true;
}

const std::vector<TGalleryPage>& GalleryPages() { return Pages(); }

namespace {

std::vector<TGalleryStartup>& Startups()
{
    static std::vector<TGalleryStartup> startups;
    return startups;
}

} // namespace

bool RegisterGalleryStartup(TGalleryStartup startup)
{
    Startups().push_back(std::move(startup));
    return true;
}

TGalleryLibraries::TGalleryLibraries()
{
    for (const TGalleryStartup& startup : Startups())
        startup.Start();
}

TGalleryLibraries::~TGalleryLibraries()
{
    // Finishes the libraries in reverse order of registration.
    for (auto startup = Startups().rbegin(); startup != Startups().rend(); ++startup)
        startup->Finish();
}

std::vector<TGalleryResult> CaptureGalleryPages(TX11Desktop& desktop, const std::string& directory,
                                                const std::string& onlyPage)
{
    std::vector<TGalleryResult> results;
    // Pages are captured in registration order. The name filter uses SameText.
    for (const TGalleryPage& page : Pages())
        if (onlyPage.empty() || SameText(onlyPage, page.Name))
            results.push_back(CapturePage(desktop, page, directory));
    return results;
}
