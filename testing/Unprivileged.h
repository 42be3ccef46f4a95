#pragma once
// What an ordinary user meets, for the tests of file permissions that CI runs as root: the work
// runs in a child process that has given up root for the user nobody.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// False when this process cannot become another user (it is not root); the test then skips.
bool CanActAsNobody();

// Runs `work` as `user` of primary group `group`, with `groups` as its other groups, in a child
// process, and answers what `work` returned (0 to 125), or -1 when the child could not drop its
// rights or ended otherwise. The child runs nothing but `work` before it exits; its temporary
// folder is /tmp, which every user reaches, whatever TMPDIR names. The user needs no account:
// files and processes take any id.
int RunAsUser(uid_t user, gid_t group, const std::vector<gid_t>& groups, const std::function<int()>& work);
// RunAsUser as nobody.
int RunAsNobody(const std::vector<gid_t>& groups, const std::function<int()>& work);

// The user and group ids that RunAsNobody takes.
constexpr uid_t NobodyUser = 65534;
constexpr gid_t NobodyGroup = 65534;
// An ordinary user other than nobody, with a group of her own, for files that another user is
// given to share.
constexpr uid_t OrdinaryUser = 4000;
constexpr gid_t OrdinaryGroup = 4000;

// A fresh folder of the running test that nobody can reach wherever the build tree lies (a clone
// below a private folder): it is made in /tmp, open to all to read, and removed with this object.
class TNobodysFolder {
public:
    TNobodysFolder();
    ~TNobodysFolder();
    TNobodysFolder(const TNobodysFolder&) = delete;
    TNobodysFolder& operator=(const TNobodysFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
