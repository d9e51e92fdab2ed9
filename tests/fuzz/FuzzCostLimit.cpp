#include "FuzzCostLimit.h"

#include "FuzzSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
using fuzzsupport::costLimit;

// The whole process's processor time: user and system, every thread (work a reader hands to
// another thread counts too), none of the time other programs have the cores.
double processorSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

double timedRun (const std::uint8_t* data, std::size_t size)
{
    const double start = processorSeconds();
    fuzzsupport::testOneInput (data, size);
    return processorSeconds() - start;
}

const fuzzsupport::CostAllowance& allowance()
{
    return fuzzsupport::isSearching() ? costLimit.search : costLimit.whole;
}

const char* checksName()
{
    return fuzzsupport::isSearching() ? "search checks" : "every check";
}

// The time per megabyte is reported for inputs of this size and more: below it, most of an input's
// time is what every input costs.
constexpr std::size_t largeInput = 256 * 1024;

// How near the run's inputs came to their limits, printed when the run ends.
struct Record
{
    long inputs = 0;
    std::size_t largest = 0;
    std::size_t nearestBytes = 0;
    double nearestSeconds = 0.0;
    double nearestShare = -1.0;
    double mostPerMegabyte = -1.0;
} record;

void report()
{
    const auto& a = allowance();
    std::fprintf (stderr, "vardo fuzz time (%s): %ld inputs up to %zu bytes; ", checksName(), record.inputs,
                  record.largest);
    std::fprintf (stderr,
                  "nearest its limit: %zu bytes in %.1f ms, %.1f%% of the %.0f ms its size allows "
                  "(%.0f ms + %.0f ms per MB)",
                  record.nearestBytes, 1.0e3 * record.nearestSeconds, 100.0 * record.nearestShare,
                  1.0e3 * a.limitFor (record.nearestBytes), 1.0e3 * a.fixedSeconds, 1.0e3 * a.secondsPerMegabyte);
    if (record.mostPerMegabyte >= 0.0)
        std::fprintf (stderr, "; most per MB from %zu kB on: %.0f ms", largeInput / 1024,
                      1.0e3 * record.mostPerMegabyte);
    std::fprintf (stderr, "\n");
}

void keep (std::size_t size, double seconds, double limit)
{
    if (record.inputs++ == 0)
        std::atexit (report);

    if (size > record.largest)
        record.largest = size;
    if (seconds / limit > record.nearestShare)
    {
        record.nearestShare = seconds / limit;
        record.nearestBytes = size;
        record.nearestSeconds = seconds;
    }
    if (size >= largeInput)
    {
        const double perMegabyte = seconds / ((double) size / 1.0e6);
        if (perMegabyte > record.mostPerMegabyte)
            record.mostPerMegabyte = perMegabyte;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& a = allowance();
    const double limit = a.limitFor (size);

    double seconds = timedRun (data, size);
    if (seconds > limit)
    {
        const double again = timedRun (data, size);
        if (again > limit)
        {
            std::fprintf (stderr,
                          "vardo fuzz: %s, %s: an input of %zu bytes took %.0f ms of processor time, "
                          "and %.0f ms run again: ",
                          program_invocation_short_name, checksName(), size, 1.0e3 * seconds, 1.0e3 * again);
            std::fprintf (stderr, "more than the %.0f ms its size allows (%.0f ms + %.0f ms per MB x %.3f MB); ",
                          1.0e3 * limit, 1.0e3 * a.fixedSeconds, 1.0e3 * a.secondsPerMegabyte, (double) size / 1.0e6);
            std::fprintf (stderr, "a reader's time grows faster than its input\n");
            std::abort();
        }
        seconds = again;
    }

    keep (size, seconds, limit);
    return 0;
}
