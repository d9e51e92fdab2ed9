#include "dsp/ZeTrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Distance in units in the last place between two finite floats of the same sign or near zero.
int64_t ulps (float a, float b)
{
    const auto ordered = [] (float x) {
        int32_t i;
        std::memcpy (&i, &x, sizeof i);
        return i < 0 ? (int64_t) INT32_MIN - i : (int64_t) i;
    };
    const int64_t d = ordered (a) - ordered (b);
    return d < 0 ? -d : d;
}

std::vector<float> evenlySpaced (float from, float to, int count)
{
    std::vector<float> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = from + (to - from) * (float) i / (float) (count - 1);
    return x;
}

struct TrigCase
{
    const char* name;
    bool tangent;
    float from, to;
    int64_t maximumUlps;
};

void PrintTo (const TrigCase& c, std::ostream* os) { *os << c.name; }

class ZeTrigRange : public ::testing::TestWithParam<TrigCase>
{
};
} // namespace

TEST_P (ZeTrigRange, AgreesWithTheLibraryWithinAFewUnitsInTheLastPlace)
{
    const auto c = GetParam();
    const auto x = evenlySpaced (c.from, c.to, 200003);
    std::vector<float> y (x.size());
    (c.tangent ? ZeTrig::tangent : ZeTrig::sine) (x.data(), y.data(), (int) x.size());

    int64_t worst = 0;
    size_t differing = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float expected = c.tangent ? std::tan (x[i]) : std::sin (x[i]);
        // Near a zero of the sine the units shrink; what the oscillators need there is the
        // absolute accuracy: as many units as elsewhere, counted at 1e-3 (1.16e-10 each).
        if (! c.tangent && std::abs (expected) < 1.0e-3f)
        {
            ASSERT_NEAR (y[i], expected, (float) c.maximumUlps * 1.17e-10f) << x[i];
            continue;
        }
        const int64_t u = ulps (y[i], expected);
        worst = std::max (worst, u);
        differing += u != 0 ? 1 : 0;
    }
    EXPECT_LE (worst, c.maximumUlps);
    // Most values agree to the last bit.
    EXPECT_LT ((double) differing / (double) x.size(), 0.5);
}

INSTANTIATE_TEST_SUITE_P (Ranges, ZeTrigRange,
                          ::testing::Values (TrigCase { "sine over one turn", false, 0.0f, 6.2831855f, 1 },
                                             TrigCase { "sine of small angles", false, 0.0f, 0.01f, 1 },
                                             TrigCase { "sine over a turn either way", false, -6.2831855f, 6.2831855f, 1 },
                                             TrigCase { "sine over a thousand turns either way", false, -6283.0f, 6283.0f, 2 },
                                             // The phaser's angles: break frequencies up to 3200 Hz at 8 kHz.
                                             TrigCase { "tangent up to 1.26", true, 0.0f, 1.2566371f, 3 },
                                             TrigCase { "tangent of small angles", true, 1.0e-4f, 0.05f, 3 }));

TEST (ZeTrig, EveryCountAndInPlace)
{
    // Runs of 1 to 9 values, in place: the tail after the groups of four is computed too.
    for (int count = 1; count <= 9; ++count)
    {
        std::vector<float> x ((size_t) count);
        for (int i = 0; i < count; ++i)
            x[(size_t) i] = 0.3f + 0.7f * (float) i;
        auto y = x;
        ZeTrig::sine (y.data(), y.data(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_LE (ulps (y[(size_t) i], std::sin (x[(size_t) i])), 1) << count << " " << i;
    }
}

TEST (ZeTrig, NaNAndInfinityGiveNaN)
{
    const float x[4] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1.0f };
    float s[4], t[4];
    ZeTrig::sine (x, s, 4);
    ZeTrig::tangent (x, t, 4);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (std::isnan (s[i])) << i;
        EXPECT_TRUE (std::isnan (t[i])) << i;
    }
    EXPECT_LE (ulps (s[3], std::sin (1.0f)), 1);
}
