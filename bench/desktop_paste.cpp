// Another program's long copy pasted from the desktop's clipboard as the program pastes it
// (through the SDL backend's clipboard), against `xclip -o` taking the same selection,
// alternated in one run on the display in DISPLAY (run it under xvfb-run). The copies: 15 MB of
// text held by xclip, which hands it out in pieces as large as the server takes; 15 MB held by a
// Tk program (when `wish` is there), which hands it out in pieces of 4,000 bytes or so; and 8 MB
// held by a program that hands it out in pieces of 4 KiB. Beside each clipboard read, the same
// paste into the text editing control (the text read and inserted, not drawn). Prints each
// run's times and the median ratios (ours / xclip's).
//   desktop_paste [runs]

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchTools.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "platform/backend/SdlBackend.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/WindowSystem.h"

// Last: Xlib's macros clash with names above.
#include <X11/Xlib.h>

namespace {

// Numbered lines, two characters of each not ASCII, as a long document has.
std::string LongText(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 64);
    for (size_t line = 0; text.size() < bytes; ++line)
        text += "line " + std::to_string(line) + " of a long pasted text \xC3\xA9\xE4\xB8\xAD\n";
    text.resize(bytes);
    return text;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Serves the clipboard as a Tk program does.
const char* TkOwner = R"(set file [open [lindex $argv 0]]
fconfigure $file -encoding utf-8
clipboard clear
clipboard append [read $file]
)";

// Taking the clipboard with a window of the benchmark's own ends the owner before.
Window TakeClipboard(Display* display)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), window, CurrentTime);
    XSync(display, False);
    return window;
}

// Starts `command` in the background and waits until it holds the clipboard; its process id, 0
// when it does not take the clipboard.
pid_t StartOwner(Display* display, const std::string& command)
{
    const Window ours = TakeClipboard(display);
    FILE* started = popen((command + " >/dev/null 2>&1 & echo $!").c_str(), "r");
    pid_t owner = 0;
    if (started == nullptr || std::fscanf(started, "%d", &owner) != 1)
        owner = 0;
    if (started != nullptr)
        pclose(started);
    bool held = false;
    for (int tries = 0; owner > 0 && !held && tries < 1000; ++tries) {
        const Window holder = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
        held = holder != None && holder != ours;
        if (!held)
            usleep(10000);
    }
    XDestroyWindow(display, ours);
    XSync(display, False);
    return held ? owner : 0;
}

struct TCopy {
    const char* Name;
    size_t Bytes;
    // Serves the file named after it.
    std::string Command;
};

// Milliseconds of `paste`, or a negative value when `pasted` then is not the copied text.
template <typename Paste, typename Pasted>
double TimedPaste(const Paste& paste, const Pasted& pasted, const std::string& text)
{
    const TBenchClock::time_point start = TBenchClock::now();
    paste();
    const double spent = Milliseconds(start);
    return pasted() == text ? spent : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    TSdlBackend backend;
    InstallWindowSystem(backend);
    const std::string folder = "/tmp/desktop_paste-" + std::to_string(getpid());
    const std::string tkScript = folder + ".tcl";
    std::ofstream(tkScript) << TkOwner;
    const bool withTk = std::system("command -v wish > /dev/null") == 0;
    std::vector<TCopy> copies = {{"xclip", 15'000'000, "exec xclip -quiet -selection clipboard < "}};
    if (withTk)
        copies.push_back({"Tk", 15'000'000, "exec wish " + tkScript + " "});
    copies.push_back({"pieces", 8'000'000, std::string("exec ") + INCR_CLIPBOARD_OWNER + " "});
    const std::string peer = "xclip -o -selection clipboard";
    TQkTextControl control(nullptr);
    int status = 0;
    for (const TCopy& copy : copies) {
        const std::string text = LongText(copy.Bytes);
        const std::string file = folder + ".txt";
        std::ofstream(file, std::ios::binary) << text;
        const std::string command = copy.Command + file + (copy.Name == std::string("pieces") ? " 4096" : "");
        const pid_t owner = StartOwner(display, command);
        if (owner == 0) {
            std::fprintf(stderr, "%s does not take the clipboard\n", copy.Name);
            status = 1;
            continue;
        }
        std::vector<double> readRatios;
        std::vector<double> pasteRatios;
        for (int run = 0; run < runs; ++run) {
            std::string taken;
            const double read =
                TimedPaste([&taken] { taken = Clipboard()->AsText(); }, [&taken] { return taken; }, text);
            const double theirs = TimedCommand(peer);
            const double pasted = TimedPaste(
                [&control] {
                    control.SetContent({});
                    control.PasteFromClipboard();
                },
                [&control] { return control.Text(); }, text);
            if (read < 0 || pasted < 0) {
                std::fprintf(stderr, "%s: the paste is not the text copied\n", copy.Name);
                status = 1;
                break;
            }
            std::printf("%-6s %2zu MB run %d: clipboard read %7.1f ms, text control paste %7.1f ms, "
                        "xclip -o %7.1f ms\n",
                        copy.Name, copy.Bytes / 1'000'000, run + 1, read, pasted, theirs);
            readRatios.push_back(read / theirs);
            pasteRatios.push_back(pasted / theirs);
        }
        if (!readRatios.empty())
            std::printf("%-6s median ratio to xclip -o: clipboard read %.2f, text control paste %.2f\n", copy.Name,
                        Median(readRatios), Median(pasteRatios));
        kill(owner, SIGTERM);
        std::remove(file.c_str());
    }
    XDestroyWindow(display, TakeClipboard(display));
    XCloseDisplay(display);
    std::remove(tkScript.c_str());
    UninstallWindowSystem();
    return status;
}
