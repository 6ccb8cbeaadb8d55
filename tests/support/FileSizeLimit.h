#pragma once

// Makes writes to regular files fail beyond a size, as a full disk makes them fail: a write that
// crosses the limit stops short and the next one fails with EFBIG ("File too large"). The limit is the
// whole process's, for the object's lifetime; writes to pipes and terminals are not affected.

#include <csignal>
#include <sys/resource.h>

namespace tavrin::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The kernel also raises SIGXFSZ, which would end the test.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        const rlimit limited{bytes, m_previous.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace tavrin::test
