// A program ends by exit() from an event handler while other views still load their pictures on
// workers, which hand their progress to the views as the process ends: it ends with the status it
// asked for, whether the application owns the views' form or nobody frees it, and whether the
// handler runs once its load has ended or while the load's worker waits for it to take the
// picture over.

#include <gtest/gtest.h>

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

namespace view_program_end {

enum class TFormOwner { Application, Nobody };
enum class THandler { FinishWork, ImageChange };

struct TProgramEnd {
    TFormOwner Owner;
    THandler Handler;
};

constexpr int EndStatus = 4;
constexpr int32_t ViewCount = 12;
// The first byte of a picture whose load ends at once; the others load until they are stopped.
constexpr char SmallPicture = 'S';

// Opened as the program ends: the large loads report their progress from then on, as loads in
// full flight do. Left to the process's end, as the workers that wait on it are.
TGate& EndGate()
{
    static auto& gate = *new TGate;
    return gate;
}

// Stands for the reader of a picture: a large one reports its progress from the program's end
// until the load is stopped.
void ReadStandIn(TQkReadRequest& request)
{
    request.Bitmap.Allocate(4, 4, qk24RGB);
    char first = 0;
    request.Stream.ReadBuffer(&first, 1);
    if (first == SmallPicture)
        return;
    EndGate().Wait();
    for (int32_t row = 0; !IsAborting(request.Progress); ++row)
        request.Progress.OnProgress(request.Progress.Sender, row % 100);
}

void EndTheProgram()
{
    EndGate().Open();
    std::exit(EndStatus);
}

// Twelve views of a form load on workers; the first whose load ends ends the program from its
// handler while the other eleven load.
[[noreturn]] void ExitWhileViewsLoad(TProgramEnd end)
{
    InstallBrelvixIOStartup();
    auto* backend = new THeadlessBackend(TSize{1024, 768});
    InstallWindowSystem(*backend);
    LibraryStaticInit();
    // The library's start-up fills the format table: the stand-in takes the reader's place after it.
    FormatRow(ioBMP).Read = ReadStandIn;
    TForm* form = nullptr;
    if (end.Owner == TFormOwner::Application)
        Application()->CreateForm(form);
    else
        form = new TForm(nullptr);
    for (int32_t index = 0; index < ViewCount; ++index) {
        auto* view = new TBrelvixView(form);
        view->SetParent(form);
        view->GetIO().SetAsynchronous(true);
        view->SetOnProgress([](TObject*, int32_t) {});
        if (end.Handler == THandler::FinishWork)
            view->SetOnFinishWork([](TObject*) { EndTheProgram(); });
        else if (index == 0)
            view->OnImageChange = [](TObject*) { EndTheProgram(); };
        TStringStream picture(index == 0 ? std::string(1, SmallPicture) : "L");
        view->GetIO().LoadFromStreamFormat(picture, ioBMP);
    }
    form->Show();
    for (;;)
        Application()->HandleMessage();
}

} // namespace view_program_end

using namespace view_program_end;

class ViewProgramEnd : public ::testing::TestWithParam<TProgramEnd> {};

// The end meets the other loads at a different point each time: enough runs to meet the points
// where the process's end reaches what they use.
TEST_P(ViewProgramEnd, ExitFromAHandlerWhileViewsLoadEndsWithItsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < 6; ++run)
        EXPECT_EXIT(ExitWhileViewsLoad(GetParam()), ::testing::ExitedWithCode(EndStatus), "") << run;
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
