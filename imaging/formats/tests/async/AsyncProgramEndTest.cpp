// A program may end, by exit() or by returning from main (which calls it),
// while a load handed to a worker still reads or waits to hand its picture
// to the main thread. No main loop will run that hand-over: the program's
// end must not wait for it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "RecordingView.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/MainThread.h"
#include "platform/ui/Form.h"

namespace async_program_end {

// Where the load is when the program ends.
enum class TLoadStage { Reading, HandingOver };

// Starts an asynchronous load into a view of a form, all of them left to
// the process's end as a program that ends without freeing them leaves
// them, waits until the load is at `stage` and ends the process.
[[noreturn]] void EndWithALoadInFlight(TLoadStage stage)
{
    auto* form = new TForm(nullptr);
    auto* view = new TRecordingView();
    view->SetParent(form);
    auto* io = new TBrelvixIO(nullptr);
    io->SetAttachedBrelvix(view);
    io->SetAsynchronous(true);
    auto* atStage = new TGate();
    auto* blocked = new TGate();
    FormatRow(ioBMP).Read = [=](TQkReadRequest& request) {
        request.Bitmap.Allocate(5, 3, qk24RGB);
        if (stage != TLoadStage::Reading)
            return;
        // The process's end frees this reader: nothing of it is read once
        // the end may have begun.
        TGate& never = *blocked;
        atStage->Open();
        never.Wait();
    };
    // The worker's first call to the main thread is the hand-over of the
    // view's window, then of the picture.
    SetWakeMainThreadHook([=] { atStage->Open(); });
    TStringStream source("BM");
    io->LoadFormatFromStream(source, ioBMP);
    atStage->Wait();
    std::exit(0);
}

} // namespace async_program_end

using namespace async_program_end;

class AsyncProgramEnd : public FormatsTest, public ::testing::WithParamInterface<TLoadStage> {
protected:
    void SetUp() override
    {
        InstallWindowSystem(backend);
        FormatsTest::SetUp();
    }
    void TearDown() override
    {
        FormatsTest::TearDown();
        UninstallWindowSystem();
    }

    THeadlessBackend backend;
};

TEST_P(AsyncProgramEnd, AProgramEndingWithALoadInFlightEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWithALoadInFlight(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, AsyncProgramEnd, ::testing::Values(TLoadStage::Reading, TLoadStage::HandingOver),
                         [](const ::testing::TestParamInfo<TLoadStage>& stage) {
                             return std::string(stage.param == TLoadStage::Reading ? "WhileReading"
                                                                                   : "WhileHandingOver");
                         });
