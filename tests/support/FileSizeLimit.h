#pragma once

// Writes that fail for real, as on a full disk: while a FileSizeLimit lives,
// no file of this process can grow past the given size, and a write beyond
// it fails with EFBIG (the kernel's file size limit, which binds root too,
// unlike permissions). The signal such a write raises is ignored meanwhile.
// Keep assertions outside its scope: their messages are written to files
// too.

#include <csignal>
#include <sys/resource.h>

namespace tessaly::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_saved = ::getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        if (!m_saved)
            return;
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (!m_saved)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit is in force.
    bool isActive() const { return m_active; }

    // For a child process about to run another program (QProcess's child
    // modifier): the limit and the ignored signal carry over into it.
    static void applyInChild(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }

private:
    bool m_saved = false;
    bool m_active = false;
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace tessaly::test
