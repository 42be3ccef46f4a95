#pragma once
// Shell commands run from the tests and the benchmarks: peers' output as the oracle, tools that
// make or check files.

#include <string>

// What the command printed on its standard output, whatever its exit status.
std::string ShellOutput(const std::string& command);

// What a reference tool printed; the running test fails when the tool cannot be started or ends
// with a non-zero status.
std::string CommandOutput(const std::string& command);

// Whether the command succeeded, its output discarded.
bool RunTool(const std::string& command);
