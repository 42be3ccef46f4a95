// A program ends by exit() from an event handler while other views still load their pictures on
// workers, which allocate their pictures and hand their progress to the views as the process ends:
// it ends with the status it asked for, whether the application owns the views' form or nobody
// frees it, and whether the handler runs once its load has ended or while the load's worker waits
// for it to take the picture over.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "imaging/core/QkStartup.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/QkFormatRows.h"
#include "imaging/views/BrelvixView.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/Streams.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/WindowSystem.h"
#include "testing/Gate.h"
#include "testing/ProcessEnd.h"

namespace view_program_end {

enum class TFormOwner { Application, Nobody };
enum class THandler { FinishWork, ImageChange };

struct TProgramEnd {
    TFormOwner Owner;
    THandler Handler;
};

constexpr int EndStatus = 4;
constexpr int32_t ViewCount = 12;
constexpr int32_t PictureRows = 100;
// The byte a picture whose load ends at once starts with; the others start with the letter of their
// view's index, from 'A'.
constexpr char SmallPicture = 'S';

// Where each view's load waits before it reads its picture: the process's end opens it once its
// static objects are gone, and the view opens it as it goes, since it then stops its load.
TGate* LoadGates[ViewCount];

// Opened once every large load waits at its gate. Left to the process's end, as the loads that wait.
std::atomic<int32_t> loadsAtTheirGates{0};
TGate& AllLoadsWaiting()
{
    static auto& gate = *new TGate;
    return gate;
}

// A view whose going lets its load go on, as the application's end, which frees the view, stops it:
// the load runs on while the view stops it and waits for it, before any of the view's destructors.
class TEndingView : public TBrelvixView {
public:
    TEndingView(TComponent* owner, TGate& load) : TBrelvixView(owner), load_(load) {}

protected:
    void Destroying() override
    {
        load_.Open();
        TBrelvixView::Destroying();
    }

private:
    TGate& load_;
};

// Stands for the reader of a picture: a large one waits at its view's gate, then allocates its
// picture and reports the progress of each row until its load is stopped.
void ReadStandIn(TQkReadRequest& request)
{
    char first = 0;
    request.Stream.ReadBuffer(&first, 1);
    if (first != SmallPicture) {
        if (++loadsAtTheirGates == ViewCount - 1)
            AllLoadsWaiting().Open();
        LoadGates[first - 'A']->Wait();
    }
    request.Bitmap.Allocate(4, PictureRows, qk24RGB);
    if (first == SmallPicture)
        return;
    for (int32_t row = 0; row < PictureRows && !IsAborting(request.Progress); ++row)
        request.Progress.OnProgress(request.Progress.Sender, row);
    process_end::Passed();
}

void EndTheProgramOnceAllLoadsWait()
{
    AllLoadsWaiting().Wait();
    std::exit(EndStatus);
}

// Twelve views of a form load on workers; the first, whose load ends at once, ends the program from
// its handler once the other eleven wait to read.
[[noreturn]] void ExitWhileViewsLoad(TProgramEnd end)
{
    // Made first, as a program that sets up its application object before anything else: the end of
    // the application, which frees its forms and so stops their views' loads, comes after the end of
    // everything made later.
    Application();
    InstallBrelvixIOStartup();
    auto* backend = new THeadlessBackend(TSize{1024, 768});
    InstallWindowSystem(*backend);
    // After the start-up, which registers the formats' own readers.
    LibraryStaticInit();
    FormatRow(ioBMP).Read = ReadStandIn;
    TForm* form = nullptr;
    if (end.Owner == TFormOwner::Application)
        Application()->CreateForm(form);
    else
        form = new TForm(nullptr);
    process_end::AwaitPasses(ViewCount - 1);
    for (int32_t index = 0; index < ViewCount; ++index) {
        LoadGates[index] = &process_end::NewGate();
        auto* view = new TEndingView(form, *LoadGates[index]);
        view->SetParent(form);
        view->GetIO().SetAsynchronous(true);
        view->SetOnProgress([](TObject*, int32_t) {});
        if (index == 0 && end.Handler == THandler::FinishWork)
            view->SetOnFinishWork([](TObject*) { EndTheProgramOnceAllLoadsWait(); });
        else if (index == 0)
            view->OnImageChange = [](TObject*) { EndTheProgramOnceAllLoadsWait(); };
        TStringStream picture(std::string(1, index == 0 ? SmallPicture : static_cast<char>('A' + index)));
        view->GetIO().LoadFromStreamFormat(picture, ioBMP);
    }
    form->Show();
    for (;;)
        Application()->HandleMessage();
}

} // namespace view_program_end

using namespace view_program_end;

class ViewProgramEnd : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(ViewProgramEnd, ExitFromAHandlerWhileViewsLoadEndsWithItsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileViewsLoad(GetParam()), ::testing::ExitedWithCode(EndStatus), "");
}

INSTANTIATE_TEST_SUITE_P(Owners, ViewProgramEnd,
                         ::testing::Values(TProgramEnd{TFormOwner::Application, THandler::FinishWork},
                                           TProgramEnd{TFormOwner::Nobody, THandler::FinishWork},
                                           TProgramEnd{TFormOwner::Application, THandler::ImageChange},
                                           TProgramEnd{TFormOwner::Nobody, THandler::ImageChange}),
                         [](const ::testing::TestParamInfo<TProgramEnd>& end) {
                             return std::string(end.param.Owner == TFormOwner::Application ? "OwnedByTheApplication"
                                                                                           : "LeftToTheEnd") +
                                 (end.param.Handler == THandler::FinishWork ? "" : "EndingWhileTheLoadWaits");
                         });
