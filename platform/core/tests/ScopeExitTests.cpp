#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"

#include "MessageOf.h"

#include <gtest/gtest.h>

#include <string>

TEST(ScopeExit, RunsOnReturnAndOnExceptionInReverseOrder)
{
    std::string trace;
    {
        TScopeExit first([&] { trace += "1"; });
        TScopeExit second([&] { trace += "2"; });
        trace += "body;";
    }
    EXPECT_EQ(trace, "body;21");

    trace.clear();
    EXPECT_THROW(
        {
            TScopeExit first([&] { trace += "1"; });
            TScopeExit second([&] { trace += "2"; });
            throw Exception("fails");
        },
        Exception);
    EXPECT_EQ(trace, "21");
}

TEST(ScopeExit, DismissedCleanupDoesNotRun)
{
    int runs = 0;
    {
        TScopeExit undo([&] { ++runs; });
        undo.Dismiss();
    }
    EXPECT_EQ(runs, 0);
}

// A cleanup's own failure is the scope's failure on a normal exit; while a
// failure unwinds the scope, that first failure is the one the caller sees.
TEST(ScopeExit, CleanupFailurePassesOnlyWhenNothingElseFailed)
{
    EXPECT_EQ(MessageOf<Exception>([] { TScopeExit cleanup([] { throw Exception("cleanup"); }); }), "cleanup");

    bool laterCleanupRan = false;
    EXPECT_EQ(MessageOf<Exception>([&] {
                  TScopeExit later([&] { laterCleanupRan = true; });
                  TScopeExit cleanup([] { throw Exception("cleanup"); });
                  throw Exception("body");
              }),
              "body");
    EXPECT_TRUE(laterCleanupRan);
}

// A scope that ends normally inside a destructor run by unwinding is not
// itself being left by that failure: its cleanup's failure still passes on.
TEST(ScopeExit, ScopeInsideUnwindingCountsOnlyItsOwnFailures)
{
    struct TUnwound {
        std::string& Seen;
        ~TUnwound()
        {
            Seen = MessageOf<Exception>([] { TScopeExit cleanup([] { throw Exception("cleanup"); }); });
        }
    };
    std::string seen;
    EXPECT_EQ(MessageOf<Exception>([&] {
                  TUnwound unwound{seen};
                  throw Exception("body");
              }),
              "body");
    EXPECT_EQ(seen, "cleanup");
}
