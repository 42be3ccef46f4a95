#pragma once
// The end of a process that exit() ends, for the tests of what threads that still run then reach.
// A thread waits at a gate of the end where it is about to reach what a program's end may have
// destroyed; the end opens its gates only once it has run the exit handlers and destroyed the
// static objects, so that the thread goes on where the harm would lie, every time, and the end
// waits until each thread tells that it got through.

#include "testing/Gate.h"

namespace process_end {

// A gate that the end of this process opens once its static objects are gone, unless someone opened
// it sooner. It lives as long as the process.
TGate& NewGate();

// Makes the end wait, once it opened its gates, until `threads` threads called Passed.
void AwaitPasses(int threads);

// Tells the end that the calling thread got through what it reaches there. A thread that the end let
// go is then held for good, so that it does not run on while the process ends.
void Passed();

} // namespace process_end
