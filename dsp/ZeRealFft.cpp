#include "dsp/ZeRealFft.h"

#include "dsp/ZeAlignedFloats.h"

#include <fftw3.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace
{
// Serialises every use of FFTW's planner in this library. The planner is also made thread-safe
// for the whole process, for hosts that load other plug-ins planning on the same shared FFTW.
std::mutex& fftPlannerLock()
{
    static std::mutex lock;
    return lock;
}

bool isFftSize (int n) noexcept { return n > 0 && (n & (n - 1)) == 0; }

constexpr unsigned fftPlanFlags = FFTW_ESTIMATE | FFTW_NO_BUFFERING;
} // namespace

const ZeRealFft& ZeRealFft::forSize (int size)
{
    if (! isFftSize (size) || size < smallestSize || size > largestSize)
        throw std::invalid_argument ("FFT size must be a power of two within the supported range");

    // The lock is made before the table, so it outlives the table's destruction at exit, which
    // destroys the plans under it.
    auto& planner = fftPlannerLock();
    static std::map<int, std::unique_ptr<ZeRealFft>> transforms;

    const std::lock_guard<std::mutex> lock (planner);
    auto& slot = transforms[size];
    if (slot == nullptr)
        slot.reset (new ZeRealFft (size));
    return *slot;
}

ZeRealFft::ZeRealFft (int size) : length (size)
{
    static const bool threadSafe = []
    {
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void) threadSafe;

    // Planned on buffers of the alignment every caller uses: FFTW picks its SIMD code by the
    // alignment of the buffers it plans on and runs the plan on any buffers aligned alike.
    ZeAlignedFloats time ((std::size_t) size), work ((std::size_t) size + 2);
    auto* complexWork = reinterpret_cast<fftwf_complex*> (work.data());

    forwardPlan = fftwf_plan_dft_r2c_1d (size, time.data(), complexWork, fftPlanFlags);
    // The inverse may overwrite its input, which is the caller's work buffer.
    inversePlan = fftwf_plan_dft_c2r_1d (size, complexWork, time.data(), fftPlanFlags | FFTW_DESTROY_INPUT);

    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        if (forwardPlan != nullptr)
            fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
        if (inversePlan != nullptr)
            fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
        throw std::runtime_error ("FFTW could not plan an unbuffered real transform");
    }
}

ZeRealFft::~ZeRealFft()
{
    const std::lock_guard<std::mutex> lock (fftPlannerLock());
    fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
}

void ZeRealFft::forward (const float* time, float* work, float* spectrum) const noexcept
{
    // FFTW leaves the input of an out-of-place real-to-complex transform untouched.
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan), const_cast<float*> (time),
                           reinterpret_cast<fftwf_complex*> (work));

    const int half = length / 2;
    float* re = spectrum;
    float* im = spectrum + half;
    for (int k = 0; k < half; ++k)
    {
        re[k] = work[2 * k];
        im[k] = work[2 * k + 1];
    }
    im[0] = work[length]; // the Nyquist bin, real; bin 0's imaginary part is zero
}

void ZeRealFft::inverse (const float* spectrum, float* work, float* time) const noexcept
{
    const int half = length / 2;
    const float* re = spectrum;
    const float* im = spectrum + half;
    for (int k = 0; k < half; ++k)
    {
        work[2 * k] = re[k];
        work[2 * k + 1] = im[k];
    }
    work[1] = 0.0f;
    work[length] = im[0];
    work[length + 1] = 0.0f;

    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan), reinterpret_cast<fftwf_complex*> (work), time);
}
