/*
 * Runs shell commands for the tests: ShellOutput and CommandOutput read what popen's pipe gives,
 * and RunTool keeps only whether system reported status 0.
 */
#include "testing/Commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The command's standard output and its status as pclose gives it; -1 when it could not start.
std::string CommandOutputAndStatus(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    // Appends by the count fread returned, so zero bytes in the output survive.
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    status = pclose(pipe);
    return output;
}

} // namespace

std::string ShellOutput(const std::string& command)
{
    int status = 0;
    return CommandOutputAndStatus(command, status);
}

std::string CommandOutput(const std::string& command)
{
    int status = 0;
    std::string output = CommandOutputAndStatus(command, status);
    // ADD_FAILURE and EXPECT_EQ mark the test failed but let it go on, and the output is still
    // returned.
    if (status == -1)
        ADD_FAILURE() << "cannot run " << command;
    else
        EXPECT_EQ(status, 0) << command;
    return output;
}

bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
