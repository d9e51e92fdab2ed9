#pragma once

// A device type that opens no hardware: it reports fixed names, channels, rates and buffer sizes,
// can refuse to open, and counts what the device pages ask of it. Its devices call no audio
// callbacks; starting one only announces the start. A device can go away as a JACK client does
// when its server quits, and the type can list only what its last scan found, as JACK's does.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <functional>
#include <memory>

namespace fake
{
struct DeviceSetup
{
    juce::StringArray inputDevices { "Fake In A", "Fake In B" };
    juce::StringArray outputDevices { "Fake Out A", "Fake Out B" };
    juce::StringArray inputChannels { "In 1", "In 2" };
    juce::StringArray outputChannels { "Out 1", "Out 2", "Out 3", "Out 4" };
    juce::Array<double> rates { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    juce::Array<int> bufferSizes { 16, 32, 48, 64, 480, 1024, 2048 };
    int defaultBufferSize = 64;
    bool hasControlPanel = false;
    bool controlPanelResult = true;
    // Returns an error text to refuse an open with these settings.
    std::function<juce::String (double rate, int bufferSize)> refuseOpen;
    // Devices that open without an error but with no channels, as an ALSA device of a card that
    // is gone does, and devices whose open fails with an error.
    juce::StringArray unreachableDevices;
    juce::StringArray refusedDevices;
    // The type lists the names above as its last scan found them, not as they are now.
    bool listsWhatWasScanned = false;

    // What happened, for the tests to look at.
    int opens = 0;
    int closes = 0;
    int controlPanelShown = 0;
    int scans = 0;
};

class Device : public juce::AudioIODevice
{
public:
    Device (std::shared_ptr<DeviceSetup> s, const juce::String& outputName, const juce::String& inputName, const juce::String& typeName)
        : juce::AudioIODevice (outputName.isNotEmpty() ? outputName : inputName, typeName),
          setup (std::move (s)), outName (outputName), inName (inputName)
    {
    }

    ~Device() override { close(); }

    juce::StringArray getOutputChannelNames() override { return isReachable (outName) ? setup->outputChannels : juce::StringArray(); }
    juce::StringArray getInputChannelNames() override { return isReachable (inName) ? setup->inputChannels : juce::StringArray(); }
    juce::Array<double> getAvailableSampleRates() override { return setup->rates; }
    juce::Array<int> getAvailableBufferSizes() override { return setup->bufferSizes; }
    int getDefaultBufferSize() override { return setup->defaultBufferSize; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int bufferSize) override
    {
        close();
        if (gone)
            return "No JACK client running";
        if (setup->refusedDevices.contains (outName) || setup->refusedDevices.contains (inName))
            return "Device refused";
        if (setup->refuseOpen != nullptr)
            if (auto error = setup->refuseOpen (rate, bufferSize); error.isNotEmpty())
                return error;

        // Only channels the device has can be active.
        activeIns = ins;
        activeIns.setRange (getInputChannelNames().size(), activeIns.getHighestBit() + 1, false);
        activeOuts = outs;
        activeOuts.setRange (getOutputChannelNames().size(), activeOuts.getHighestBit() + 1, false);
        currentRate = rate;
        currentBufferSize = bufferSize;
        opened = true;
        ++setup->opens;
        return {};
    }

    void close() override
    {
        stop();
        if (opened)
            ++setup->closes;
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (! opened || callback == nullptr)
            return;
        running = callback;
        running->audioDeviceAboutToStart (this);
    }

    void stop() override
    {
        if (auto* callback = std::exchange (running, nullptr))
            callback->audioDeviceStopped();
    }

    bool isPlaying() override { return running != nullptr && ! failed; }

    // As an ALSA device whose card goes: it stops playing and tells no one.
    void failSilently() { failed = true; }

    // As a JACK client whose server quits: the callback hears that the device stopped, the device
    // closes, and it can never open again; it stays the device manager's current device.
    void goAway()
    {
        gone = true;
        close();
        currentRate = 0.0;
        currentBufferSize = 0;
    }

    // Delivers one block to the running callback, as the device's audio thread would.
    void runBlock (const float* const* ins, int numIns, float* const* outs, int numOuts, int numSamples)
    {
        if (running != nullptr)
            running->audioDeviceIOCallbackWithContext (ins, numIns, outs, numOuts, numSamples, {});
    }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBufferSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return setup->hasControlPanel; }

    bool showControlPanel() override
    {
        ++setup->controlPanelShown;
        return setup->controlPanelResult;
    }

    const juce::String& getOutputName() const { return outName; }
    const juce::String& getInputName() const { return inName; }

private:
    bool isReachable (const juce::String& name) const { return name.isNotEmpty() && ! setup->unreachableDevices.contains (name); }

    std::shared_ptr<DeviceSetup> setup;
    juce::String outName, inName;
    juce::BigInteger activeIns, activeOuts;
    double currentRate = 0.0;
    int currentBufferSize = 0;
    bool opened = false, gone = false, failed = false;
    juce::AudioIODeviceCallback* running = nullptr;
};

class DeviceType : public juce::AudioIODeviceType
{
public:
    // A type without separate inputs and outputs (like ASIO) uses the output list for both.
    DeviceType (const juce::String& name, bool separateInputsAndOutputs, std::shared_ptr<DeviceSetup> s)
        : juce::AudioIODeviceType (name), separate (separateInputsAndOutputs), setup (std::move (s))
    {
    }

    void scanForDevices() override
    {
        ++setup->scans;
        scannedInputs = setup->inputDevices;
        scannedOutputs = setup->outputDevices;
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        if (setup->listsWhatWasScanned)
            return wantInputNames && separate ? scannedInputs : scannedOutputs;
        return wantInputNames && separate ? setup->inputDevices : setup->outputDevices;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        auto* fakeDevice = dynamic_cast<Device*> (device);
        if (fakeDevice == nullptr)
            return -1;
        const auto& name = asInput && separate ? fakeDevice->getInputName() : fakeDevice->getOutputName();
        return getDeviceNames (asInput).indexOf (name);
    }

    bool hasSeparateInputsAndOutputs() const override { return separate; }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
    {
        return new Device (setup, outputDeviceName, separate ? inputDeviceName : outputDeviceName, getTypeName());
    }

private:
    bool separate;
    std::shared_ptr<DeviceSetup> setup;
    juce::StringArray scannedInputs, scannedOutputs;
};

// A server such as JACK quits: its clients go (the manager's current device among them), and a
// scan finds no device. Then it starts again and lists its devices as before.
inline void serverQuits (DeviceSetup& setup, juce::AudioDeviceManager& manager)
{
    setup.inputDevices.clear();
    setup.outputDevices.clear();
    if (auto* d = dynamic_cast<Device*> (manager.getCurrentAudioDevice()))
        d->goAway();
}

inline void serverStarts (DeviceSetup& setup)
{
    const DeviceSetup fresh;
    setup.inputDevices = fresh.inputDevices;
    setup.outputDevices = fresh.outputDevices;
}

// True when there is a display to put windows on (tests run under Xvfb in CI).
//
// A bare X server without a window manager lacks some of the window-manager atoms JUCE sets on
// its windows, which is an X error. The standalone program ignores such errors through JUCE's own
// handler, which JUCE installs only in a standalone program; the test process gets the same
// treatment here, else Xlib's default handler would end it.
inline bool hasDisplay()
{
    const bool available = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    static const bool handlerInstalled = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            if (auto setHandler = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (handlerInstalled);
    return available;
}
} // namespace fake
