#pragma once

// A real FFT of one power-of-two size on FFTW (single precision), with spectra in the split form
// the convolution's kernels read: the real parts of bins 0 .. size/2 - 1, then their imaginary
// parts, with the real Nyquist bin kept in the place of bin 0's imaginary part (zero for a real
// signal). Transforms are unscaled: inverse (forward (x)) is size x x.
//
// Threads. One object per size lives as long as the process and is shared by every user; it is
// immutable once made, and FFTW runs one plan on several threads at once when each brings its own
// buffers. Making a plan is not thread-safe in FFTW, so `forSize` plans under a lock; it is never
// called on the audio thread, which only runs plans fetched beforehand.
//
// Allocation. FFTW's buffered solvers allocate working memory inside every run once a buffer
// passes 64 KiB. The plans here are made out of place on 64-byte aligned buffers with
// FFTW_NO_BUFFERING, which keeps those solvers out, and with FFTW_ESTIMATE, so the same size
// always gets the same plan and the same rounding. The tests run every size the convolution uses
// under the allocation counter.
class ZeRealFft
{
public:
    static constexpr int smallestSize = 64;
    static constexpr int largestSize = 65536;

    // The transform of the given size (a power of two within the limits above), planned at the
    // first request. Allocates then; never call it on the audio thread.
    static const ZeRealFft& forSize (int size);

    ~ZeRealFft();
    ZeRealFft (const ZeRealFft&) = delete;
    ZeRealFft& operator= (const ZeRealFft&) = delete;

    int size() const noexcept { return length; }
    // Floats of the `work` buffer each transform needs (its own for every thread).
    int workSize() const noexcept { return length + 2; }

    // Every buffer on a 64-byte boundary. time: size samples, left as they are; spectrum: size
    // floats in the split form.
    void forward (const float* time, float* work, float* spectrum) const noexcept;
    // spectrum: size floats in the split form, left as they are; time: size samples.
    void inverse (const float* spectrum, float* work, float* time) const noexcept;

private:
    explicit ZeRealFft (int size);

    int length;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};
