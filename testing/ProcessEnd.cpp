#include "testing/ProcessEnd.h"

#include <memory>
#include <mutex>
#include <vector>

namespace process_end {

namespace {

struct TEnd {
    std::mutex Lock;
    std::vector<std::unique_ptr<TGate>> Gates;
    int AwaitedPasses = 0;
    int Passes = 0;
    bool Ending = false;
    TGate AllPassed;
    TGate Never;
};

// Made on first use and never destroyed: the end reads it after every static object is gone.
TEnd& End()
{
    static auto& end = *new TEnd;
    return end;
}

// One of the program's finalisers, which the system runs once exit() has run every exit handler,
// the destructors of all static objects among them: a handler of atexit() would run before the
// destructors of the statics made before it was registered.
[[gnu::destructor]] void OpenTheGatesOnceTheStaticsAreGone()
{
    TEnd& end = End();
    {
        const std::lock_guard<std::mutex> lock(end.Lock);
        end.Ending = true;
        for (const std::unique_ptr<TGate>& gate : end.Gates)
            gate->Open();
        if (end.Passes >= end.AwaitedPasses)
            end.AllPassed.Open();
    }
    end.AllPassed.Wait();
}

} // namespace

TGate& NewGate()
{
    TEnd& end = End();
    const std::lock_guard<std::mutex> lock(end.Lock);
    return *end.Gates.emplace_back(std::make_unique<TGate>());
}

void AwaitPasses(int threads)
{
    TEnd& end = End();
    const std::lock_guard<std::mutex> lock(end.Lock);
    end.AwaitedPasses = threads;
}

void Passed()
{
    TEnd& end = End();
    bool ending = false;
    {
        const std::lock_guard<std::mutex> lock(end.Lock);
        ending = end.Ending;
        if (++end.Passes >= end.AwaitedPasses)
            end.AllPassed.Open();
    }
    if (ending)
        end.Never.Wait();
}

} // namespace process_end
