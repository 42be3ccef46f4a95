// The text editing control's paste and deletion of a long run: 200,000
// characters pasted before 200,000 others against the same paste at the
// end, and a 200,000-character selection deleted from the front against the
// same deletion at the end. An edit in front must move the text after it
// once, not once per character, so each ratio stays a small factor.
//
// Times are this thread's processor milliseconds, the fastest of a few
// rounds: other programs on a shared machine only ever add time.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "BenchTools.h"
#include "imaging/views/textedit/QkTextControl.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Clipboard.h"

namespace {

constexpr int32_t RunLength = 200000;
constexpr int Rounds = 3;

// The fastest of the rounds of `operation`, each after its own `prepare`.
double FastestMs(const std::function<void()>& prepare, const std::function<void()>& operation)
{
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        prepare();
        const double start = ThreadSeconds();
        operation();
        best = std::min(best, (ThreadSeconds() - start) * 1000);
    }
    return best;
}

void PrintPair(const char* what, double front, double end)
{
    std::printf("%-32s in front %9.2f ms   at the end %9.2f ms   ratio %.2f\n", what, front, end,
                front / std::max(end, 1e-3));
}

} // namespace

int main()
{
    THeadlessDesktop desktop;
    TQkTextControl control(nullptr);
    const std::string text(RunLength, 'a');
    Clipboard()->SetAsText(std::string(RunLength, 'b'));

    const auto pasteAt = [&](int32_t caret) {
        return FastestMs(
            [&] {
                control.SetContent({text, {}, {}});
                control.SetCaretIndex(caret);
            },
            [&] { control.PasteFromClipboard(); });
    };
    PrintPair("paste of 200,000 characters", pasteAt(0), pasteAt(RunLength));

    const auto deleteFrom = [&](int32_t start) {
        return FastestMs(
            [&] {
                control.SetContent({text + text, {}, {}});
                control.SetSelection(start, start + RunLength);
            },
            [&] { control.DeleteSelection(); });
    };
    PrintPair("deletion of 200,000 characters", deleteFrom(0), deleteFrom(RunLength));
    return 0;
}
