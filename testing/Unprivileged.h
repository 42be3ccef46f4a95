#pragma once
// What an ordinary user meets, for the tests of file permissions that CI runs as root: the work
// runs in a child process that has given up root for the user nobody.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// False when this process cannot become another user (it is not root), or when that user cannot
// reach `folder` (a build tree below a private folder); the test then skips.
bool CanActAsNobody(const std::string& folder);

// Runs `work` as nobody, with `groups` as its only groups, in a child process, and answers what
// `work` returned (0 to 125), or -1 when the child could not drop its rights or ended otherwise.
// The child runs nothing but `work` before it exits.
int RunAsNobody(const std::vector<gid_t>& groups, const std::function<int()>& work);

// The user and group ids that RunAsNobody takes.
constexpr uid_t NobodyUser = 65534;
constexpr gid_t NobodyGroup = 65534;
