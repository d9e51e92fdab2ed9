#pragma once

// The guard against readers whose time grows faster than their input. Every input's processor
// time is judged against a limit for its own size, fixed + per megabyte x size: wide enough that
// a reader whose time grows with the input never reaches it, on a busy machine and under the
// sanitizers, while one whose time grows with the square of the input passes it at the formats'
// bounds. Judging each input on its own size keeps the verdict independent of which sizes a
// search happens to pick, and processor time keeps it independent of what else the machine runs.
//
// Each target defines its allowances and testOneInput; LLVMFuzzerTestOneInput (FuzzCostLimit.cpp)
// runs testOneInput, times it, and stops the run with the input's size, its time and the limit
// when an input goes over it twice in a row (a reader does the same work again; the first run of
// a process may also pay for what it builds once).

#include <cstddef>
#include <cstdint>

namespace fuzzsupport
{
struct CostAllowance
{
    double fixedSeconds;
    double secondsPerMegabyte;

    double limitFor (std::size_t bytes) const { return fixedSeconds + secondsPerMegabyte * (double) bytes / 1.0e6; }
};

// search: the checks a search runs on every input (VARDO_FUZZ_SEARCH=1); whole: every check, as
// the corpus check after the search, ctest and a repeated input run them.
struct CostLimit
{
    CostAllowance search;
    CostAllowance whole;
};

// Defined by each target.
extern const CostLimit costLimit;
int testOneInput (const std::uint8_t* data, std::size_t size);
} // namespace fuzzsupport
