#include "testing/Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

int RunAsNobody(const std::vector<gid_t>& groups, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const bool dropped =
            ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(NobodyGroup) == 0 && ::setuid(NobodyUser) == 0;
        // _exit: the parent's buffers and handlers are not the child's to flush or run.
        ::_exit(dropped ? work() : 126);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 125)
        return -1;
    return WEXITSTATUS(status);
}

bool CanActAsNobody(const std::string& folder)
{
    return ::geteuid() == 0 && RunAsNobody({}, [&folder] { return ::access(folder.c_str(), X_OK) == 0 ? 0 : 1; }) == 0;
}
