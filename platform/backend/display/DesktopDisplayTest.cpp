// Runs under a virtual X display (label "display"): real windows through
// SDL2 and X11, checked on the screen.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/SdlBackend.h"
#include "platform/backend/X11Desktop.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/Application.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/Form.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/tests/DialogLabelShortcuts.h"

// Last: Xlib's macros clash with names above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/backend/X11EventQueue.h"
#include "platform/backend/display/DesktopTools.h"

namespace {

using namespace desktop_tools;

// A window made as menus and drop-down lists are made, or as the drop shadow
// is when layered.
class TPopupProbe : public TWinControl {
public:
    TPopupProbe(TComponent* owner, bool layered) : TWinControl(owner), layered_(layered) {}

protected:
    void CreateParams(TCreateParams& params) override
    {
        TWinControl::CreateParams(params);
        params.Style = WS_POPUP;
        params.ExStyle |= WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | (layered_ ? WS_EX_LAYERED : 0);
    }

private:
    bool layered_;
};

bool OverrideRedirect(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect;
}

TColor ScreenPixel(TBitmap& screen, int32_t x, int32_t y)
{
    const uint8_t* p = screen.ScanLine(y) + 4 * x;
    return RGB(p[2], p[1], p[0]);
}

// A half-transparent white 20 x 10 image, premultiplied.
std::unique_ptr<TBitmap> HalfWhite()
{
    auto image = std::make_unique<TBitmap>(20, 10, pf32bit);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            uint8_t* p = image->ScanLine(y) + 4 * x;
            p[0] = p[1] = p[2] = p[3] = 128;
        }
    return image;
}

// Handles the program's messages until `done` holds, for five seconds at most.
bool PumpUntil(const std::function<bool()>& done)
{
    for (int32_t round = 0; round < 500 && !done(); ++round) {
        Application()->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Shows `form` with that border at those bounds, and its messages handled.
void ShowForm(TForm& form, TFormBorderStyle border, const TRect& bounds)
{
    form.SetBorderStyle(border);
    form.SetBoundsRect(bounds);
    form.Show();
    Application()->ProcessMessages();
}

Window FocusedWindow(Display* display)
{
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    return focus;
}

} // namespace

class DesktopDisplayTest : public ::testing::Test {
protected:
    DesktopDisplayTest() { InstallWindowSystem(backend); }
    ~DesktopDisplayTest() override { UninstallWindowSystem(); }
    // Every test reads the screen through X11: without a server each one
    // fails here instead of reaching for a desktop that is not there.
    void SetUp() override { ASSERT_NE(backend.X11(), nullptr) << "No X server is reachable on this display"; }
    TSdlBackend backend;
};

TEST_F(DesktopDisplayTest, ShapedFormLeavesItsCutCornersToTheDesktop)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(50, 50, 60, 40);
    form.SetColor(clRed);
    form.SetWindowRgn(TRegion::RoundRect(0, 0, 60, 40, 15, 15));
    form.Show();
    // A window manager maps the window once it has taken it in, and one that frames every window
    // (twm) moves it below the frame's title.
    Display* display = static_cast<Display*>(backend.X11()->Display());
    TPoint client;
    const auto shownRed = [&] {
        Window child = 0;
        XTranslateCoordinates(display, TX11Desktop::XWindowOf(*form.NativeWindow()), DefaultRootWindow(display), 0, 0,
                              &client.X, &client.Y, &child);
        return ScreenPixel(*backend.X11()->CaptureScreen(), client.X + 30, client.Y + 20) == clRed;
    };
    ASSERT_TRUE(PumpUntil(shownRed));
    // The root window, or a frame's black, shows through.
    EXPECT_EQ(ScreenPixel(*backend.X11()->CaptureScreen(), client.X, client.Y), clBlack);
}

TEST_F(DesktopDisplayTest, PerPixelAlphaWindowStaysHiddenWithoutACompositor)
{
    ASSERT_FALSE(backend.X11()->CompositorRunning());
    TPopupProbe layered(nullptr, true);
    layered.SetBounds(200, 200, 20, 10);
    layered.UpdateLayered(*HalfWhite(), 255);
    Application()->ProcessMessages();
    auto screen = backend.X11()->CaptureScreen();
    EXPECT_EQ(ScreenPixel(*screen, 205, 205), clBlack);
}

TEST_F(DesktopDisplayTest, WithACompositorThePerPixelAlphaWindowGetsPremultipliedArgb)
{
    // Stand in for a compositing manager by owning its selection.
    Display* display = static_cast<Display*>(backend.X11()->Display());
    Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    XSetSelectionOwner(display, XInternAtom(display, name.c_str(), False), owner, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(backend.X11()->CompositorRunning());

    TPopupProbe layered(nullptr, true);
    layered.SetBounds(300, 300, 20, 10);
    layered.UpdateLayered(*HalfWhite(), 255);
    Application()->ProcessMessages();

    // The window's own pixels (no compositor really blends them here).
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, children[i], &attributes);
        if (attributes.depth != 32 || attributes.x != 300 || attributes.y != 300 || attributes.map_state != IsViewable)
            continue;
        XImage* image = XGetImage(display, children[i], 5, 5, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        EXPECT_EQ(pixel & 0xFFFFFFFFul, 0x80808080ul);
        found = true;
    }
    XFree(children);
    EXPECT_TRUE(found);
    XDestroyWindow(display, owner);
    XSync(display, False);
}

TEST_F(DesktopDisplayTest, DesktopInputReachesTheControls)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(100, 100, 200, 100);
    auto* button = new TButton(&form);
    button->SetBounds(10, 10, 80, 25);
    button->SetParent(&form);
    int32_t clicks = 0;
    std::vector<uint16_t> keys;
    button->OnClick = [&](TObject*) { ++clicks; };
    button->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { keys.push_back(key); };
    form.Show();
    Application()->ProcessMessages();

    uint32_t id = TSdlBackend::SdlWindowId(form.NativeWindow());
    ASSERT_NE(id, 0u);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.x = 20;
    event.motion.y = 20;
    SDL_PushEvent(&event);
    for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event press{};
        press.type = type;
        press.button.windowID = id;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.x = 20;
        press.button.y = 20;
        SDL_PushEvent(&press);
    }
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&key);
    Application()->ProcessMessages();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Focused()); // the press focused it, so the key went there
    EXPECT_EQ(keys, std::vector<uint16_t>{'A'});
}

// SDL turns the signal into its quit event; the program's loop has to end on it rather than keep
// the desktop's windows up until it is killed. A second signal ends the program at once.
TEST_F(DesktopDisplayTest, ATerminationSignalEndsTheMessageLoop)
{
    TForm form(nullptr);
    form.SetBounds(50, 50, 60, 40);
    form.Show();
    Application()->ProcessMessages();
    ASSERT_FALSE(Application()->Terminated());
    std::raise(SIGTERM);
    EXPECT_TRUE(PumpUntil([] { return Application()->Terminated(); }));
    EXPECT_TRUE(Application()->Ending());
    Application()->ResetTerminated();
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

// A hang-up (the terminal the program was started from closed) ends the loop as a termination
// signal does, and a second one ends the program at once; it used to end it at once, with no
// window closed in order. (SDL's handlers are installed once per process: the test runs in a
// process of its own.)
TEST_F(DesktopDisplayTest, AHangUpEndsTheMessageLoopAsATerminationSignalDoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TForm form(nullptr);
            ShowForm(form, bsNone, Rect(50, 50, 110, 90));
            std::raise(SIGHUP);
            if (!PumpUntil([] { return Application()->Terminated() && Application()->Ending(); }))
                std::_Exit(1);
            std::fprintf(stderr, "the loop ended\n");
            std::raise(SIGHUP);
            std::_Exit(2);
        },
        testing::KilledBySignal(SIGHUP), "the loop ended");
}

// SDL waits for the server's word that a window it destroys was unmapped; on a
// connection that broke meanwhile it would wait for ever, spinning. The program
// ends there instead, as the break is reported. (The break is for good: the
// test runs in a process of its own.)
TEST_F(DesktopDisplayTest, AConnectionThatBreaksAsAWindowGoesEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto form = std::make_unique<TForm>(nullptr);
            ShowForm(*form, bsNone, Rect(50, 50, 110, 90));
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            SDL_GetWindowWMInfo(SDL_GetWindowFromID(TSdlBackend::SdlWindowId(form->NativeWindow())), &info);
            shutdown(ConnectionNumber(info.info.x11.display), SHUT_RDWR);
            form.reset();
        },
        testing::ExitedWithCode(1), "X connection to .* broken: the program ends");
}

// The connection breaks while SDL's event pump gives a window the focus, before SDL asks the
// server for the keyboard's state. SDL used to go on with what the failed requests left: keys
// pressed from uninitialised memory, and a null modifier map read, which crashed the program now
// and then as a display went while a dialog came up. The pump is left at once, nothing more comes
// from SDL, and the program's loop ends in order as the loss is reported. (The break is for good:
// the test runs in a process of its own.)
TEST_F(DesktopDisplayTest, AConnectionThatBreaksInsideSdlsEventPumpEndsTheLoopInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TForm first(nullptr);
            ShowForm(first, bsNone, Rect(50, 50, 110, 90));
            TForm second(nullptr);
            ShowForm(second, bsNone, Rect(150, 50, 210, 90));
            SDL_Window* window = SDL_GetWindowFromID(TSdlBackend::SdlWindowId(first.NativeWindow()));
            if (!PumpUntil([&] { return SDL_GetKeyboardFocus() && SDL_GetKeyboardFocus() != window; }))
                std::_Exit(3);
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            SDL_GetWindowWMInfo(window, &info);
            // SDL announces the focus, then asks the server: the connection breaks in between.
            struct TBreak {
                Display* Connection;
                bool Broken = false;
                int32_t EventsAfter = 0;
            } state{info.info.x11.display};
            SDL_AddEventWatch(
                [](void* data, SDL_Event* event) {
                    auto* broken = static_cast<TBreak*>(data);
                    if (broken->Broken) {
                        ++broken->EventsAfter;
                    } else if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        shutdown(ConnectionNumber(broken->Connection), SHUT_RDWR);
                        broken->Broken = true;
                    }
                    return 0;
                },
                &state);
            XEvent focus{};
            focus.xfocus.type = FocusIn;
            focus.xfocus.display = info.info.x11.display;
            focus.xfocus.window = info.info.x11.window;
            focus.xfocus.mode = NotifyNormal;
            focus.xfocus.detail = NotifyNonlinear;
            XPutBackEvent(info.info.x11.display, &focus);
            if (!PumpUntil([] { return Application()->Terminated() && Application()->Ending(); }))
                std::_Exit(4);
            std::_Exit(state.Broken && state.EventsAfter == 0 ? 0 : 5);
        },
        testing::ExitedWithCode(0), "X connection to .* broken: the program ends");
}

// Forms are the window manager's to manage, menus and lists are not; owned
// forms say whose they are, modal ones that they are modal.
TEST_F(DesktopDisplayTest, WindowKindsReachTheWindowManager)
{
    Display* display = static_cast<Display*>(backend.X11()->Display());
    TForm main(nullptr);
    ShowForm(main, bsNone, Bounds(100, 100, 300, 200));
    TForm owned(&main);
    ShowForm(owned, bsDialog, Bounds(150, 150, 120, 80));
    TPopupProbe list(nullptr, true);
    list.SetBounds(120, 120, 60, 60);
    list.Show();
    Application()->ProcessMessages();

    const Window mainWindow = TX11Desktop::XWindowOf(*main.NativeWindow());
    const Window ownedWindow = TX11Desktop::XWindowOf(*owned.NativeWindow());
    EXPECT_FALSE(OverrideRedirect(display, mainWindow));
    EXPECT_FALSE(OverrideRedirect(display, ownedWindow));
    EXPECT_TRUE(OverrideRedirect(display, TX11Desktop::XWindowOf(*list.NativeWindow())));
    Window transientFor = 0;
    EXPECT_TRUE(XGetTransientForHint(display, ownedWindow, &transientFor));
    EXPECT_EQ(transientFor, mainWindow);
    EXPECT_FALSE(XGetTransientForHint(display, mainWindow, &transientFor));
    if (!TX11Desktop::WindowManagerRunning(display))
        return;
    // The window manager takes in the window it frames, not the list.
    EXPECT_TRUE(PumpUntil([&] { return Managed(display, mainWindow); }));
    EXPECT_TRUE(PumpUntil([&] { return Managed(display, ownedWindow); }));
    EXPECT_FALSE(Managed(display, TX11Desktop::XWindowOf(*list.NativeWindow())));
}

// Clicks at a point of a window's client area with real X input.
void ClickAt(Display* display, Window window, int32_t x, int32_t y)
{
    int left = 0;
    int top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &left, &top, &child);
    RunTool({"xdotool", "mousemove", std::to_string(left), std::to_string(top), "click", "1"});
}

// A window of another program's that belongs to `owner` as its modal dialog, shown.
Window ShowModalWindowOf(Display* display, Window owner)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 300, 300, 60, 40, 0, 0, 0);
    XSetTransientForHint(display, window, owner);
    Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&modal), 1);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// Without a window manager nothing but the program hands the keyboard on: a
// closed dialog gives it to its owner, a closed list to the window it served,
// a click to the clicked window or to the modal window that belongs to it. A
// window manager does the same, the same way.
TEST_F(DesktopDisplayTest, TheKeyboardGoesToTheOwnerOfAClosedWindowAndToTheClickedOne)
{
    Display* display = static_cast<Display*>(backend.X11()->Display());
    TForm main(nullptr);
    ShowForm(main, bsNone, Bounds(100, 100, 300, 200));
    const Window mainWindow = TX11Desktop::XWindowOf(*main.NativeWindow());
    const auto focusOn = [&](Window window) { return [=] { return FocusedWindow(display) == window; }; };
    ASSERT_TRUE(PumpUntil(focusOn(mainWindow)));

    TForm dialog(&main);
    ShowForm(dialog, bsDialog, Bounds(150, 150, 120, 80));
    ASSERT_TRUE(PumpUntil(focusOn(TX11Desktop::XWindowOf(*dialog.NativeWindow()))));
    dialog.Hide();
    EXPECT_TRUE(PumpUntil(focusOn(mainWindow))) << "the closed dialog took the keyboard with it";

    TPopupProbe list(nullptr, false);
    list.SetBounds(120, 120, 60, 60);
    list.Show();
    Application()->ProcessMessages();
    list.Hide();
    EXPECT_TRUE(PumpUntil(focusOn(mainWindow))) << "the closed list took the keyboard with it";

    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    ClickAt(display, mainWindow, 50, 50);
    EXPECT_TRUE(PumpUntil(focusOn(mainWindow))) << "the click left the keyboard with nobody";

    const Window modal = ShowModalWindowOf(display, mainWindow);
    ClickAt(display, mainWindow, 50, 50);
    EXPECT_TRUE(PumpUntil(focusOn(modal))) << "the click took the keyboard past the modal window";
    XDestroyWindow(display, modal);
    XSync(display, False);
}

// The underlined letters of the colour and font dialogs' labels, typed on
// the desktop's keyboard, give the keyboard to the control each label names.
TEST_F(DesktopDisplayTest, EachLabelShortcutOfTheColourAndFontDialogsFocusesItsControl)
{
    Display* display = static_cast<Display*>(backend.X11()->Display());
    TShortcutDialogs dialogs;
    for (const TLabelShortcut& shortcut : dialogs.Shortcuts()) {
        const std::string keys = std::string("alt+") + char(std::tolower(shortcut.Letter));
        shortcut.Form->Show();
        const Window window = TX11Desktop::XWindowOf(*shortcut.Form->NativeWindow());
        ASSERT_TRUE(PumpUntil([&] { return FocusedWindow(display) == window; })) << keys;
        ASSERT_EQ(RunTool({"xdotool", "key", keys}), 0);
        EXPECT_TRUE(PumpUntil([&] { return HasKeyboard(shortcut); })) << shortcut.Control->Name() << " by " << keys;
        shortcut.Form->Hide();
        Application()->ProcessMessages();
    }
}

// A window's title and the type of its text in a property of 8-bit items;
// an empty type for none.
std::pair<std::string, std::string> TextProperty(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::pair<std::string, std::string> text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 8 && type != None) {
            char* typeName = XGetAtomName(display, type);
            text = {typeName, std::string(reinterpret_cast<char*>(data), count)};
            XFree(typeName);
        }
        XFree(data);
    }
    return text;
}

// Every reader of a window's title, old (WM_NAME) or new (_NET_WM_NAME),
// reads it as UTF-8 text, as it is first set and when it changes.
TEST_F(DesktopDisplayTest, TitlesAreUtf8TextForEveryReader)
{
    Display* display = static_cast<Display*>(backend.X11()->Display());
    TForm form(nullptr);
    form.SetCaption("视频转换器");
    form.SetBounds(100, 100, 200, 100);
    form.Show();
    Application()->ProcessMessages();
    const Window window = TX11Desktop::XWindowOf(*form.NativeWindow());
    for (const std::string caption : {"视频转换器", "Vardeno 视频 - 2.2"}) {
        form.SetCaption(caption);
        Application()->ProcessMessages();
        for (const char* property : {"WM_NAME", "_NET_WM_NAME"})
            EXPECT_EQ(TextProperty(display, window, property), std::make_pair(std::string("UTF8_STRING"), caption))
                << property;
    }
}

// Under a window manager: its close (Alt+F4, the task bar, wmctrl -c) takes
// the form's own close path; X errors about gone windows end nothing.
TEST_F(DesktopDisplayTest, TheWindowManagersCloseTakesTheFormsClosePath)
{
    Display* display = static_cast<Display*>(backend.X11()->Display());
    if (!TX11Desktop::WindowManagerRunning(display))
        GTEST_SKIP() << "no window manager runs on this display";
    TForm form(nullptr);
    form.SetBounds(100, 100, 200, 150);
    int32_t queries = 0;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        ++queries;
        canClose = false;
    };
    form.Show();
    Application()->ProcessMessages();
    ASSERT_EQ(CloseByWindowManager(display, TX11Desktop::XWindowOf(*form.NativeWindow())), 0);
    PumpUntil([&] { return queries > 0; });
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(form.Visible()); // the form refused
}

// Another program destroying a window (xdotool windowclose) closes its form, a modal one as Cancel;
// SDL tells nothing of it. Letting go of the gone window returns, where SDL waited for ever for the
// server's word that it was unmapped, and the form shown again has a window anew.
TEST_F(DesktopDisplayTest, AWindowAnotherProgramDestroysClosesItsForm)
{
    Display* display = static_cast<Display*>(backend.X11()->Display());
    const auto destroy = [display](TForm& form) {
        XDestroyWindow(display, TX11Desktop::XWindowOf(*form.NativeWindow()));
        XSync(display, False);
    };
    TForm form(nullptr);
    ShowForm(form, bsDialog, Bounds(100, 100, 200, 150));
    destroy(form);
    EXPECT_TRUE(PumpUntil([&] { return !form.Visible(); }));
    EXPECT_EQ(form.NativeWindow(), nullptr);
    form.Show();
    Application()->ProcessMessages();
    ASSERT_NE(form.NativeWindow(), nullptr);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, TX11Desktop::XWindowOf(*form.NativeWindow()), &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);

    TForm dialog(nullptr);
    dialog.SetBorderStyle(bsDialog);
    dialog.SetBoundsRect(Bounds(150, 150, 120, 80));
    dialog.OnActivate = [&](TObject*) { destroy(dialog); };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST_F(DesktopDisplayTest, XErrorsAreLoggedUnlessAboutGoneWindowsAndNeverEndTheProgram)
{
    Display* display = static_cast<Display*>(backend.X11()->Display());
    Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    testing::internal::CaptureStderr();
    backend.X11()->SetShape(gone, {Rect(0, 0, 5, 5)}, false); // the fault once seen as the rotation list opened
    XSync(display, False);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    XCreatePixmap(display, DefaultRootWindow(display), 0, 0, 24); // no pixmap has no size
    XSync(display, False);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("X error: BadValue"), std::string::npos);
}

// Another X client copies after the program did: the program's own formats go with its copy, and a
// paste gives that client's text.
TEST_F(DesktopDisplayTest, AnotherProgramsCopyReplacesTheProgramsOwn)
{
    TForm form(nullptr);
    ShowForm(form, bsNone, Bounds(50, 50, 60, 40));
    const TClipFormat format = RegisterClipboardFormat("DISPLAY TEST FORMAT");
    Clipboard()->SetAsText("ours");
    ASSERT_TRUE(Clipboard()->SetFormatData(format, {1}));
    ASSERT_TRUE(backend.ClipboardOwned());
    // xclip serves its copy in the foreground of a job of its own: its own way to the background
    // did not outlive the shell here.
    ASSERT_EQ(RunTool({"sh", "-c",
                       "command -v xclip > /dev/null || exit 1; "
                       "printf theirs | xclip -quiet -selection clipboard -loops 1 > /dev/null 2>&1 &"}),
              0)
        << "xclip is one of the packages scripts/install-deps installs";
    EXPECT_TRUE(PumpUntil([&] { return !backend.ClipboardOwned(); }));
    EXPECT_FALSE(Clipboard()->HasFormat(format));
    EXPECT_EQ(Clipboard()->AsText(), "theirs");
    // Taking the clipboard back ends xclip, should the paste not have.
    Clipboard()->SetAsText("");
}

// Another X client's copy longer than the server takes in one request comes in pieces: a paste
// takes it whole, or, asked for less, nothing.
TEST_F(DesktopDisplayTest, ALongCopyOfAnotherProgramPastesWhole)
{
    TForm form(nullptr);
    ShowForm(form, bsNone, Bounds(50, 50, 60, 40));
    // 2,000,000 characters, two of each line not ASCII.
    std::u32string text;
    for (size_t i = 0; text.size() < 2000000; ++i) {
        const std::string line = std::to_string(i) + " ";
        text.append(line.begin(), line.end());
        text += U"\u00E9\u4E2D\n";
    }
    text.resize(2000000);
    const std::string bytes = Utf32ToUtf8(text);
    char file[] = "/tmp/long-copy-XXXXXX";
    const int descriptor = mkstemp(file);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(descriptor);
    Clipboard()->SetAsText("ours");
    // Two requests: the whole text, then one for less, refused at the length xclip announces.
    ASSERT_EQ(RunTool({"sh", "-c",
                       std::string("xclip -quiet -selection clipboard -loops 2 < ") + file + " > /dev/null 2>&1 &"}),
              0);
    EXPECT_TRUE(PumpUntil([&] { return !backend.ClipboardOwned(); }));
    unlink(file);
    EXPECT_TRUE(Clipboard()->AsText() == bytes);
    EXPECT_EQ(Clipboard()->AsTextUpTo(bytes.size() - 1), std::nullopt);
    Clipboard()->SetAsText("");
}

// Another X client that hands its copy out in pieces of its own size: a paste takes them all; one
// that ends in the middle of them leaves a paste of nothing that says why.
TEST_F(DesktopDisplayTest, APasteOfACopyInPiecesTakesThemAllOrSaysWhyNot)
{
    TForm form(nullptr);
    ShowForm(form, bsNone, Bounds(50, 50, 60, 40));
    std::string text;
    for (size_t i = 0; text.size() < 100000; ++i)
        text += std::to_string(i) + " \u00E9\u4E2D\n";
    char file[] = "/tmp/pieces-copy-XXXXXX";
    const int descriptor = mkstemp(file);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, text.data(), text.size()), ssize_t(text.size()));
    close(descriptor);
    const auto copyInPieces = [&](const std::string& piecesBeforeEnding) {
        Clipboard()->SetAsText("ours");
        ASSERT_EQ(RunTool({"sh", "-c",
                           std::string(INCR_CLIPBOARD_OWNER) + " " + file + " 4096 " + piecesBeforeEnding +
                               " > /dev/null 2>&1 &"}),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return !backend.ClipboardOwned(); }));
    };
    copyInPieces("");
    EXPECT_TRUE(Clipboard()->AsText() == text);
    copyInPieces("3");
    try {
        Clipboard()->AsText();
        ADD_FAILURE() << "a paste of nothing without a reason";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(),
                  "Cannot paste the clipboard's text: the program that copied it ended before sending all of it");
    }
    unlink(file);
    Clipboard()->SetAsText("");
}

// What a broken connection still holds is dropped, and the queue takes
// events as before, from the entries the dropped ones freed.
TEST_F(DesktopDisplayTest, DroppedEventsLeaveTheQueueSound)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xproperty.type = PropertyNotify;
    event.xproperty.window = DefaultRootWindow(display);
    for (int i = 0; i < 3; ++i)
        XPutBackEvent(display, &event);
    ASSERT_EQ(XEventsQueued(display, QueuedAlready), 3);
    DropQueuedEvents(display);
    EXPECT_EQ(XEventsQueued(display, QueuedAlready), 0);

    event.xproperty.atom = XA_WM_NAME;
    XPutBackEvent(display, &event);
    XEvent next{};
    XNextEvent(display, &next);
    EXPECT_EQ(next.xproperty.atom, XA_WM_NAME);
    XCloseDisplay(display);
}
