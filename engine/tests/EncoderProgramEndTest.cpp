// A program ends by exit() from a handler of its encoder while a conversion runs: the progress and
// preview handlers run while the task's worker waits for them, the end notice while the next task
// converts. The encoder, a component of the application's form or a static, is freed as the process
// ends, and the program ends with the status it asked for.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/FFEncode.h"
#include "engine/binding/FFLoad.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/WindowSystem.h"
#include "testing/TestFolders.h"

namespace encoder_program_end {

enum class THandler { Progress, PreviewBitmap, EndOfTheFirstTask };
enum class TOwner { ApplicationForm, Static };

struct TProgramEnd {
    THandler Handler;
    TOwner Owner;
};

constexpr int EndStatus = 5;
constexpr const char* EndlessVideo = "testsrc=size=64x48:rate=25";
constexpr const char* ShortVideo = "testsrc=duration=0.2:size=64x48:rate=25";

VIDArarozo& MakeEncoder(TOwner owner)
{
    if (owner == TOwner::Static) {
        static VIDArarozo encoder(nullptr);
        return encoder;
    }
    TForm* form = nullptr;
    Application()->CreateForm(form);
    return *new VIDArarozo(form);
}

void AddConversion(VIDArarozo& encoder, const std::string& source, const std::string& output)
{
    TInputOptions input;
    InitInputOptions(input);
    input.Options = "-f lavfi";
    const int32_t task = encoder.AddTask(source, &input);
    TOutputOptions options;
    InitOutputOptions(options);
    options.Options = "-c:v mpeg4 -an";
    if (task < 0 || encoder.SetOutput(task, output, &options) < 0) {
        std::fprintf(stderr, "%s\n", encoder.LastErrorText.c_str());
        std::_Exit(2);
    }
}

void ExitFromTheHandler(VIDArarozo& encoder, THandler handler)
{
    switch (handler) {
    case THandler::Progress: encoder.OnProgress = [](TObject*, PProgressInfo) { std::exit(EndStatus); }; break;
    case THandler::PreviewBitmap:
        encoder.SetPreviewBitmap(true);
        encoder.OnPreviewBitmap = [](TObject*, const TPreviewInfo&) { std::exit(EndStatus); };
        break;
    case THandler::EndOfTheFirstTask:
        encoder.OnTerminate = [](TObject*, const TTerminateInfo& info) {
            if (info.TaskIndex == 0)
                std::exit(EndStatus);
        };
        break;
    }
}

// The program's main: a batch converted one task at a time until a handler ends the program.
[[noreturn]] void ExitFromAHandlerMidConversion(TProgramEnd end, const std::string& folder)
{
    auto* backend = new THeadlessBackend(TSize{1024, 768});
    // The desktop's clock stands still: the first preview is due once it has moved on.
    backend->TestClock().AdvanceMs(1000);
    InstallWindowSystem(*backend);
    VIDArarozo& encoder = MakeEncoder(end.Owner);
    if (end.Handler == THandler::EndOfTheFirstTask)
        AddConversion(encoder, ShortVideo, folder + "first.avi");
    AddConversion(encoder, EndlessVideo, folder + "endless.avi");
    ExitFromTheHandler(encoder, end.Handler);
    encoder.StartTask(1);
    for (;;)
        Application()->HandleMessage();
}

class EncoderProgramEnd : public ::testing::TestWithParam<TProgramEnd> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader.LoadLibraries(AllLibraries)) << FFLoader.LastErrorText(); }
};

TEST_P(EncoderProgramEnd, ExitFromAHandlerWhileAConversionRunsEndsWithItsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TestFolder folder;
    EXPECT_EXIT(ExitFromAHandlerMidConversion(GetParam(), folder.Path() + "/"), ::testing::ExitedWithCode(EndStatus),
                "");
}

std::string EndName(const ::testing::TestParamInfo<TProgramEnd>& end)
{
    const char* handler = end.param.Handler == THandler::Progress ? "Progress"
        : end.param.Handler == THandler::PreviewBitmap            ? "PreviewBitmap"
                                                                  : "EndOfTheFirstTask";
    return std::string(handler) + (end.param.Owner == TOwner::Static ? "OfAStatic" : "OfTheApplicationsForm");
}

INSTANTIATE_TEST_SUITE_P(Handlers, EncoderProgramEnd,
                         ::testing::Values(TProgramEnd{THandler::Progress, TOwner::ApplicationForm},
                                           TProgramEnd{THandler::Progress, TOwner::Static},
                                           TProgramEnd{THandler::PreviewBitmap, TOwner::ApplicationForm},
                                           TProgramEnd{THandler::EndOfTheFirstTask, TOwner::ApplicationForm}),
                         EndName);

} // namespace encoder_program_end
