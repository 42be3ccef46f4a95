#pragma once
// Memory that runs short as under `ulimit -v`: while it stands, the process's address space is
// held to what it used when it was set and `room` bytes more. The limit is the whole process's:
// it is for a death test's child. The sanitizers reserve terabytes of address space for their
// shadow memory, so that under them no limit can be set (AddressSpaceCanBeLimited).

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ADDRESS_SPACE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ADDRESS_SPACE_SANITIZED 1
#endif
#endif
#ifdef ADDRESS_SPACE_SANITIZED
constexpr bool AddressSpaceCanBeLimited = false;
#else
constexpr bool AddressSpaceCanBeLimited = true;
#endif

class TAddressSpaceLimit {
public:
    explicit TAddressSpaceLimit(size_t room)
    {
        size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        ::getrlimit(RLIMIT_AS, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + room;
        set_ = ::setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~TAddressSpaceLimit()
    {
        if (set_)
            ::setrlimit(RLIMIT_AS, &previous_);
    }
    TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
    TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;

    // False when the system refused the limit.
    bool Set() const { return set_; }

private:
    rlimit previous_{};
    bool set_ = false;
};
