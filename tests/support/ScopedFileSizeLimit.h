#pragma once

// A writer that fails part way, as one does on a disk that fills up: while this lives, the test
// process may not grow any file beyond `bytes`. A write that crosses the limit writes what fits
// and reports it as written; the next write fails (EFBIG). The signal the system sends at the
// limit is ignored meanwhile, so the write fails instead of ending the process. Nothing but the
// writer under test may write files while it lives (no captured output, no log).

#include <csignal>
#include <sys/resource.h>

namespace testsupport
{
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset (&ignore.sa_mask);
        ::sigaction (SIGXFSZ, &ignore, &previousAction);

        ::getrlimit (RLIMIT_FSIZE, &previousLimit);
        auto limit = previousLimit;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previousLimit);
        ::sigaction (SIGXFSZ, &previousAction, nullptr);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit previousLimit {};
    struct sigaction previousAction {};
};
} // namespace testsupport
