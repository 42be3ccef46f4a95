/*
 * Runs work in a forked child that drops its groups, then its group, then its user, and reports
 * the work's exit code to the parent; TNobodysFolder makes a world-readable temporary folder for
 * such children.
 */
#include "testing/Unprivileged.h"

#include "testing/RunningTest.h"

#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

int RunAsUser(uid_t user, gid_t group, const std::vector<gid_t>& groups, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Groups and group are set before the user: once setuid has given up root, the other calls
        // are refused.
        const bool dropped =
            ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0;
        ::unsetenv("TMPDIR");
        // _exit: the parent's buffers and handlers are not the child's to flush or run.
        ::_exit(dropped ? work() : 126);
    }
    int status = 0;
    // Codes above 125 count as failures, 126 being the child's own for rights it could not drop,
    // so work must return 0 to 125; a child ended by a signal also gives -1.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 125)
        return -1;
    return WEXITSTATUS(status);
}

int RunAsNobody(const std::vector<gid_t>& groups, const std::function<int()>& work)
{
    return RunAsUser(NobodyUser, NobodyGroup, groups, work);
}

bool CanActAsNobody()
{
    return ::geteuid() == 0 && RunAsNobody({}, [] { return 0; }) == 0;
}

TNobodysFolder::TNobodysFolder()
{
    std::string name = "/tmp/" + RunningTestName() + "-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr || ::chmod(name.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make a folder in /tmp for the user nobody");
    path_ = name;
}

TNobodysFolder::~TNobodysFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
