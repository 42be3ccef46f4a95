#pragma once
// What an ordinary user meets, for the tests of file permissions that CI runs as root: the work
// runs in a child process that has given up root for the user nobody.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// False when this process cannot become another user (it is not root); the test then skips.
bool CanActAsNobody();

// Runs `work` as nobody, with `groups` as its only groups, in a child process, and answers what
// `work` returned (0 to 125), or -1 when the child could not drop its rights or ended otherwise.
// The child runs nothing but `work` before it exits; its temporary folder is /tmp, which every
// user reaches, whatever TMPDIR names.
int RunAsNobody(const std::vector<gid_t>& groups, const std::function<int()>& work);

// The user and group ids that RunAsNobody takes.
constexpr uid_t NobodyUser = 65534;
constexpr gid_t NobodyGroup = 65534;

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
