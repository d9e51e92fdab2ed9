// An import of impulse responses as the player starts one in the cabinet panel, measured from the
// outside: how long until the panel lists what it copied and tells what it left, how long the
// message thread stood still at most, the peak resident memory the import added and the bytes the
// process read meanwhile.
//
//   vardo_ir_import_probe --make FOLDER      a folder of one response and two long takes
//                                            (1.5 GB and 1.0 GB, 48 kHz stereo 24-bit, data on
//                                            the disk, not sparse), as a recorder leaves them
//   vardo_ir_import_probe FOLDER             imports FOLDER into the IRs folder of a fresh HOME
//   vardo_ir_import_probe FOLDER MS          the same, and closes the panel MS milliseconds after
//                                            the import began, as a window closes: how long closing
//                                            takes
//
// The files of FOLDER are dropped from the page cache first, so every run reads them from the disk.

#include "editor/CabComponent.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"
#include "BenchHome.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

long long procField (const char* file, const char* name)
{
    std::ifstream in (file);
    std::string line;
    const std::string prefix = std::string (name) + ":";
    while (std::getline (in, line))
        if (line.rfind (prefix, 0) == 0)
            return std::stoll (line.substr (prefix.size()));
    return -1;
}

// A WAV header of 48 kHz, two channels of 24 bits, for `dataBytes` of sound.
std::vector<char> takeHeader (std::uint32_t dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (dataBytes + 36));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 6);
    out.writeShort (6);
    out.writeShort (24);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    const auto* data = static_cast<const char*> (out.getData());
    return { data, data + out.getDataSize() };
}

bool writeTake (const fs::path& path, std::uint32_t dataBytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    const auto header = takeHeader (dataBytes);
    out.write (header.data(), (std::streamsize) header.size());
    std::vector<char> block (1 << 20);
    juce::Random random (7);
    for (auto& b : block)
        b = (char) random.nextInt (256);
    for (std::uint32_t left = dataBytes; left > 0 && out;)
    {
        const auto n = std::min<std::uint32_t> (left, (std::uint32_t) block.size());
        out.write (block.data(), n);
        left -= n;
    }
    return (bool) out;
}

int make (const fs::path& folder)
{
    fs::create_directories (folder);
    {
        std::ofstream good (folder / "Cab 4x12.wav", std::ios::binary | std::ios::trunc);
        good.write (factoryIrData[0], (std::streamsize) factoryIrSizes[0]);
    }
    const bool made = writeTake (folder / "Take 1.wav", 1500000000u) && writeTake (folder / "Take 2.wav", 1000000000u);
    std::printf ("%s %s\n", made ? "made" : "could not make", folder.c_str());
    return made ? 0 : 1;
}

void dropFromCache (const fs::path& folder)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
    {
        const int fd = ::open (it->path().c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync (fd);
        ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close (fd);
    }
}

// The longest time between two ticks of a 5 ms timer: how long the message thread was held.
struct StallMeter : juce::Timer
{
    Clock::time_point last = Clock::now();
    double longestMs = 0.0;

    void timerCallback() override
    {
        const auto now = Clock::now();
        longestMs = std::max (longestMs, std::chrono::duration<double, std::milli> (now - last).count());
        last = now;
    }
};

int import (const fs::path& folder, int closeAfterMs)
{
    ScopedBenchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    int result = 1;
    {
        ZePluginAudioProcessor processor;
        auto panel = std::make_unique<CabComponent> (processor);
        auto& cab = *panel;
        std::vector<juce::String> told;
        cab.tellPlayer = [&] (const juce::String& heading, const juce::String&) { told.push_back (heading); };

        dropFromCache (folder);
        const auto residentBefore = procField ("/proc/self/status", "VmRSS");
        const auto peakBefore = procField ("/proc/self/status", "VmHWM");
        const auto readBefore = procField ("/proc/self/io", "rchar");

        StallMeter stalls;
        stalls.startTimer (5);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        const auto start = Clock::now();
        stalls.last = start;
        cab.importIrFiles (juce::File (folder.string()));
        const double callMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        // Once the import is over, whether it ran on this thread or another, the list shows what
        // it copied and what it left behind is told.
        const auto copied = processor.irFolder.getChildFile (folder.filename().string()).getChildFile ("Cab 4x12.wav");
        if (closeAfterMs >= 0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (closeAfterMs);
            const auto closing = Clock::now();
            panel.reset();
            std::printf ("closing the panel %d ms after the import began took %.0f ms\n", closeAfterMs,
                         std::chrono::duration<double, std::milli> (Clock::now() - closing).count());
            return 0;
        }
        while (told.empty() && ! cab.getIrFiles().contains (copied.getFullPathName()) && Clock::now() - start < std::chrono::minutes (10))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        const double totalMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        stalls.timerCallback();
        stalls.stopTimer();

        const auto peakAfter = procField ("/proc/self/status", "VmHWM");
        const auto readAfter = procField ("/proc/self/io", "rchar");
        std::printf ("until told: %.0f ms; the import call itself: %.0f ms; message thread held at most %.0f ms\n", totalMs, callMs,
                     stalls.longestMs);
        std::printf ("peak resident: %lld MB before, %lld MB after (resident before the import %lld MB); read: %lld kB\n",
                     peakBefore / 1024, peakAfter / 1024, residentBefore / 1024, (readAfter - readBefore) / 1000);
        std::printf ("response copied: %s\n", copied.existsAsFile() ? "yes" : "no");
        for (const auto& heading : told)
            std::printf ("told: %s\n", heading.toRawUTF8());
        result = copied.existsAsFile() ? 0 : 1;
    }
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "--make")
        return make (fs::absolute (argv[2]));
    if (argc == 2 || argc == 3)
        return import (fs::absolute (argv[1]), argc == 3 ? std::atoi (argv[2]) : -1);

    std::fprintf (stderr, "usage: %s --make FOLDER | FOLDER [MS]\n", argv[0]);
    return 2;
}
