#pragma once
// The running test's name, and folders named after it: tests run alone, in any order and side by
// side.

#include <filesystem>
#include <string>

// "Suite.Name" of the running test, a parameterised test's "/" made "-".
std::string RunningTestName();

// `parent`/<running test's name>, emptied and made.
std::filesystem::path FreshFolderOfRunningTest(const std::filesystem::path& parent);
