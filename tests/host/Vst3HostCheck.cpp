// Loads VARDO.vst3 through JUCE's VST3 hosting, as a DAW would: checks identity, parameters and
// programs, prepares at several rates and block sizes, processes audio, round-trips the state
// into a second instance, and does what the public plug-in validators and real hosts do: the
// state-restoration check with parameters left at in-between values, rate and block-size changes
// in random order with audio between them, the bus arrangements and the program changes around a
// state restore in the order a real host makes them (through the plug-in's own VST3 interfaces),
// and the editor opened and closed while audio runs on another thread (which needs a display:
// ctest runs it on a virtual one). Exits non-zero when any check failed.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wsign-conversion", "-Wzero-as-null-pointer-constant", "-Wextra-semi",
                                     "-Wnon-virtual-dtor", "-Wpedantic")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
int failures = 0;

void check (bool condition, const juce::String& what)
{
    std::cout << (condition ? "ok    " : "FAIL  ") << what << std::endl;
    if (! condition)
        ++failures;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// A 220 Hz sine in the first channel from sample `start` on, silence in the second.
void fillWithSine (juce::AudioBuffer<float>& buffer, double rate, int start)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (double) (start + i) / rate;
        buffer.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        buffer.setSample (1, i, 0.0f);
    }
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats,
                                                 const juce::PluginDescription& description,
                                                 double rate, int block)
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, rate, block, error);
    if (instance == nullptr)
        std::cout << "load error: " << error << std::endl;
    return instance;
}

void processAndCheck (juce::AudioPluginInstance& plugin, double rate, int block)
{
    plugin.setPlayConfigDetails (2, 2, rate, block);
    plugin.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    bool finite = true, copied = true;
    double energy = 0.0;
    const int blocks = (int) std::ceil (rate / block); // one second

    for (int b = 0; b < blocks; ++b)
    {
        fillWithSine (buffer, rate, b * block);
        plugin.processBlock (buffer, midi);

        for (int i = 0; i < block; ++i)
        {
            const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
            finite = finite && std::isfinite (l) && std::isfinite (r);
            copied = copied && l == r;
            energy += (double) l * l;
        }
    }
    plugin.releaseResources();

    const auto where = juce::String (rate) + " Hz, " + juce::String (block) + " samples";
    check (finite, "finite output at " + where);
    check (copied, "first input copied to both outputs at " + where);
    check (energy > 1.0, "signal passes at " + where);
}

// The product's own parameters, without those the wrapper adds (bypass, program, one per MIDI
// controller and channel).
std::vector<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* p : plugin.getParameters())
    {
        const auto name = p->getName (100);
        if (name != "Bypass" && name != "Program" && ! name.startsWith ("MIDI CC "))
            result.push_back (p);
    }
    return result;
}

// A two-state parameter, as a host sees it: two steps.
bool isSwitch (const juce::AudioProcessorParameter& p)
{
    return p.isDiscrete() && p.getNumSteps() == 2;
}

// Blocks of a 220 Hz sine through the plug-in at its prepared rate (bypassed: as a host runs them
// while its bypass is on); false when the output held anything that is not a finite number.
bool processBlocks (juce::AudioPluginInstance& plugin, double rate, int block, int blocks, bool bypassed = false)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    bool finite = true;
    for (int b = 0; b < blocks; ++b)
    {
        fillWithSine (buffer, rate, b * block);
        if (bypassed)
            plugin.processBlockBypassed (buffer, midi);
        else
            plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }
    return finite;
}

std::vector<float> hostReadings (const std::vector<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;
    for (auto* p : parameters)
        values.push_back (p->getValue());
    return values;
}

// Sets a parameter as a host does, and lets the value reach the plug-in: a block carries it to
// the processor, the message loop to the edit controller.
void setAndDeliver (juce::AudioPluginInstance& plugin, const std::vector<std::pair<juce::AudioProcessorParameter*, float>>& values)
{
    for (const auto& [parameter, value] : values)
        parameter->setValueNotifyingHost (value);
    processBlocks (plugin, 48000.0, 512, 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// What a host reads after a state restore, for a switch left at an in-between value: exactly the
// restored position. Two switches first, as a player's host leaves them; then every parameter at
// odd values, as the public validators do (save, disturb, restore, compare with what a freshly
// loaded instance reads from the same state).
void checkStateRestoration (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                            juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (48000.0, 512);

    auto* comp = findParameter (plugin, "IsCompOn");
    auto* reverb = findParameter (plugin, "IsReverbOn");
    check (comp != nullptr && reverb != nullptr && isSwitch (*comp) && isSwitch (*reverb), "switches found, two steps each");
    if (comp == nullptr || reverb == nullptr)
        return;

    setAndDeliver (plugin, { { comp, 0.0f }, { reverb, 1.0f } });
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    setAndDeliver (plugin, { { comp, 0.3f }, { reverb, 0.7f } });
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    check (comp->getValue() == 0.0f, "a switch left at 0.3 reads exactly 0 after a restore (" + juce::String (comp->getValue()) + ")");
    check (reverb->getValue() == 1.0f, "a switch left at 0.7 reads exactly 1 after a restore (" + juce::String (reverb->getValue()) + ")");

    const auto parameters = productParameters (plugin);
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> odd, disturbed;
    int switches = 0;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        if (isSwitch (*p))
        {
            // Half of them disturbed to the other position, half within the same one.
            const bool on = (switches % 2) == 1;
            odd.push_back ({ p, on ? 0.7f : 0.3f });
            disturbed.push_back ({ p, (switches % 4) < 2 ? (on ? 0.9f : 0.1f) : (on ? 0.2f : 0.8f) });
            ++switches;
        }
        else
        {
            const auto fraction = (float) std::fmod ((double) i * 0.6180339887, 1.0);
            odd.push_back ({ p, 0.05f + 0.9f * fraction });
            disturbed.push_back ({ p, 0.95f - 0.9f * fraction });
        }
    }
    check (switches == 29, "29 switches (" + juce::String (switches) + ")");

    setAndDeliver (plugin, odd);
    plugin.getStateInformation (state);

    auto fresh = load (formats, description, 48000.0, 512);
    check (fresh != nullptr, "fresh instance for the reference reading");
    if (fresh == nullptr)
        return;
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    const auto reference = hostReadings (productParameters (*fresh));

    setAndDeliver (plugin, disturbed);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    const auto restored = hostReadings (parameters);

    int wrongSwitches = 0, wrongOthers = 0;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (isSwitch (*parameters[i]))
        {
            const float expected = odd[i].second > 0.5f ? 1.0f : 0.0f;
            if (restored[i] != expected || reference[i] != expected)
            {
                ++wrongSwitches;
                std::cout << "      " << parameters[i]->getName (100) << ": set " << odd[i].second << ", restored " << restored[i]
                          << ", fresh " << reference[i] << std::endl;
            }
        }
        else if (std::abs (restored[i] - reference[i]) > 1.0e-4f)
        {
            ++wrongOthers;
            std::cout << "      " << parameters[i]->getName (100) << ": restored " << restored[i] << ", fresh " << reference[i] << std::endl;
        }
    }
    check (wrongSwitches == 0, "every switch reads its restored position exactly (" + juce::String (wrongSwitches) + " wrong)");
    check (wrongOthers == 0, "every other parameter reads what a fresh instance reads (" + juce::String (wrongOthers) + " wrong)");

    fresh.reset();
    plugin.releaseResources();
}

// A reference to a VST3 object, released when the holder goes.
template <typename Interface>
class Vst3Ref
{
public:
    Vst3Ref() = default;
    explicit Vst3Ref (Interface* objectToTake) : object (objectToTake) {}
    Vst3Ref (Vst3Ref&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
    Vst3Ref& operator= (Vst3Ref&& other) noexcept
    {
        std::swap (object, other.object);
        return *this;
    }
    Vst3Ref (const Vst3Ref&) = delete;
    Vst3Ref& operator= (const Vst3Ref&) = delete;
    ~Vst3Ref()
    {
        if (object != nullptr)
            object->release();
    }

    Interface* get() const noexcept { return object; }
    Interface* operator->() const noexcept { return object; }

private:
    Interface* object = nullptr;
};

template <typename Interface>
Vst3Ref<Interface> queryFrom (Steinberg::FUnknown* source)
{
    void* result = nullptr;
    if (source == nullptr || source->queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
        return {};
    return Vst3Ref<Interface> (static_cast<Interface*> (result));
}

// The hosted plug-in's VST3 component, as JUCE's hosting holds it.
Steinberg::Vst::IComponent* hostedComponent (juce::AudioPluginInstance& plugin)
{
    struct Finder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    plugin.getExtensions (finder);
    return finder.component;
}

// The plug-in's own VST3 interfaces beside JUCE's hosting of it: the hosted component, its audio
// processor, and an edit controller of the plug-in's controller class connected to the component.
// Through them a check calls the plug-in exactly in the order a particular host does.
class DirectVst3
{
public:
    DirectVst3 (juce::AudioPluginInstance& plugin, const juce::File& bundle)
        : component (hostedComponent (plugin))
    {
        if (component == nullptr)
            return;
        component->addRef();
        processor = queryFrom<Steinberg::Vst::IAudioProcessor> (component);

        // The module JUCE loaded: opened again only to reach its factory.
        const auto binaries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        if (binaries.isEmpty())
            return;
        module = dlopen (binaries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        using GetFactory = Steinberg::IPluginFactory* (*)();
        const auto getFactory = module != nullptr ? reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory")) : nullptr;
        if (getFactory == nullptr)
            return;
        Vst3Ref<Steinberg::IPluginFactory> factory (getFactory());

        Steinberg::TUID controllerClass {};
        void* created = nullptr;
        if (component->getControllerClassId (controllerClass) != Steinberg::kResultOk
            || factory->createInstance (controllerClass, Steinberg::Vst::IEditController::iid, &created) != Steinberg::kResultOk)
            return;
        controller = Vst3Ref<Steinberg::Vst::IEditController> (static_cast<Steinberg::Vst::IEditController*> (created));
        controller->initialize (nullptr);
        controllerPoint = queryFrom<Steinberg::Vst::IConnectionPoint> (controller.get());
        componentPoint = queryFrom<Steinberg::Vst::IConnectionPoint> (component);
        if (controllerPoint.get() == nullptr || componentPoint.get() == nullptr)
            return;
        controllerPoint->connect (componentPoint.get());

        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == Steinberg::kResultOk
                && (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0)
            {
                programParameter = info.id;
                programSteps = info.stepCount;
            }
        }
    }

    ~DirectVst3()
    {
        if (controllerPoint.get() != nullptr && componentPoint.get() != nullptr)
            controllerPoint->disconnect (componentPoint.get());
        if (controller.get() != nullptr)
            controller->terminate();
        controllerPoint = {};
        componentPoint = {};
        controller = {};
        processor = {};
        if (component != nullptr)
            component->release();
        if (module != nullptr)
            dlclose (module);
    }

    DirectVst3 (const DirectVst3&) = delete;
    DirectVst3& operator= (const DirectVst3&) = delete;

    bool isValid() const { return processor.get() != nullptr && controller.get() != nullptr && programSteps > 0; }

    // As a host's program list does: through the controller's program-change parameter.
    void chooseProgram (int program)
    {
        controller->setParamNormalized (programParameter, (double) program / (double) programSteps);
    }

    juce::MemoryBlock getState()
    {
        Vst3Ref<Steinberg::MemoryStream> stream (new Steinberg::MemoryStream());
        juce::MemoryBlock state;
        if (component->getState (stream.get()) == Steinberg::kResultOk)
            state.append (stream->getData(), (size_t) stream->getSize());
        return state;
    }

    // The component's state first, then the controller's, as hosts restore.
    void restore (const juce::MemoryBlock& state)
    {
        Vst3Ref<Steinberg::MemoryStream> stream (new Steinberg::MemoryStream (const_cast<void*> (state.getData()),
                                                                              (Steinberg::TSize) state.getSize()));
        component->setState (stream.get());
        stream->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (stream.get());
    }

    bool arrange (Steinberg::Vst::SpeakerArrangement input, Steinberg::Vst::SpeakerArrangement output)
    {
        return processor->setBusArrangements (&input, 1, &output, 1) == Steinberg::kResultTrue;
    }

    Steinberg::Vst::SpeakerArrangement arrangement (bool input)
    {
        Steinberg::Vst::SpeakerArrangement result = 0;
        processor->getBusArrangement (input ? Steinberg::Vst::kInput : Steinberg::Vst::kOutput, 0, result);
        return result;
    }

private:
    Steinberg::Vst::IComponent* component = nullptr;
    void* module = nullptr;
    Vst3Ref<Steinberg::Vst::IAudioProcessor> processor;
    Vst3Ref<Steinberg::Vst::IEditController> controller;
    Vst3Ref<Steinberg::Vst::IConnectionPoint> controllerPoint, componentPoint;
    Steinberg::Vst::ParamID programParameter = 0;
    Steinberg::int32 programSteps = 0;
};

// A parameter's value in a component state, in its own range; NaN when the state lacks it.
double valueInState (const juce::MemoryBlock& state, const juce::String& id)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return param->getDoubleAttribute ("value");
    return std::nan ("");
}

int programNumber (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    return -1;
}

// What the host does with the plug-in's audio meanwhile.
enum class Blocks
{
    played,
    bypassed,
    none // activated, never run: a switched-off insert
};

// Runs blocks until the plug-in's state holds the value (for a few seconds at most).
bool playUntil (juce::AudioPluginInstance& plugin, DirectVst3& direct, const juce::String& id, double value,
                Blocks blocks = Blocks::played)
{
    for (int i = 0; i < 300; ++i)
    {
        if (valueInState (direct.getState(), id) == value)
            return true;
        if (blocks != Blocks::none)
            processBlocks (plugin, 48000.0, 512, 1, blocks == Blocks::bypassed);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return valueInState (direct.getState(), id) == value;
}

// A host that puts the plug-in on a mono track asks for a mono input (Ardour 7.3 then still hands
// over both channels of the bus, which the framework's VST3 wrapper answers with silence): the
// plug-in refuses and keeps its stereo input. Stereo in and out stays accepted.
void checkBusArrangements (juce::AudioPluginInstance& plugin, const juce::File& bundle)
{
    DirectVst3 direct (plugin, bundle);
    check (direct.isValid(), "the plug-in's own VST3 interfaces reached");
    if (! direct.isValid())
        return;

    using namespace Steinberg::Vst::SpeakerArr;
    check (! direct.arrange (kMono, kStereo), "a mono input is refused");
    check (direct.arrangement (true) == kStereo && direct.arrangement (false) == kStereo, "the buses stay stereo after the refusal");
    check (direct.arrange (kStereo, kStereo), "stereo in and out is accepted");
}

// A fresh instance at 48 kHz in blocks of 512, with its own VST3 interfaces reached: `use` gets
// both (instance, interfaces) when they work.
template <typename Use>
void withFreshInstance (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                        const juce::File& bundle, Use&& use)
{
    auto plugin = load (formats, description, 48000.0, 512);
    if (plugin == nullptr)
        return;
    DirectVst3 direct (*plugin, bundle);
    check (direct.isValid(), "the plug-in's own VST3 interfaces reached");
    if (direct.isValid())
        use (*plugin, direct);
}

// A component state saved with the second amplifier channel.
juce::MemoryBlock stateWithSecondChannel (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                                          const juce::File& bundle)
{
    juce::MemoryBlock saved;
    auto source = load (formats, description, 48000.0, 512);
    if (source == nullptr)
        return saved;
    source->prepareToPlay (48000.0, 512);
    setAndDeliver (*source, { { findParameter (*source, "Ch1orCh2"), 1.0f } });
    {
        DirectVst3 direct (*source, bundle);
        saved = direct.getState();
    }
    source->releaseResources();
    check (valueInState (saved, "ch1orCh2") == 1.0, "a state saved with the second channel");
    return saved;
}

// Ardour 7.3, opening a session, activates the plug-in, sends the program it remembers through the
// program-change parameter and then restores the state (component, then controller), all before
// the first block. Replayed that way, or just after the state, the program leaves the state as
// saved; chosen while the host plays, it performs, each time.
void checkProgramsAroundARestore (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                                  const juce::File& bundle, const juce::MemoryBlock& saved)
{
    for (const bool programFirst : { true, false })
    {
        const juce::String order (programFirst ? "the program replayed before the state, as Ardour 7.3 opens a session"
                                               : "the program replayed after the state");
        withFreshInstance (formats, description, bundle, [&] (juce::AudioPluginInstance& plugin, DirectVst3& direct)
        {
            const int ampCh = programNumber (plugin, "Amp Ch");
            const int compressor = programNumber (plugin, "Compressor");

            plugin.prepareToPlay (48000.0, 512);
            if (programFirst)
                direct.chooseProgram (ampCh);
            direct.restore (saved);
            if (! programFirst)
                direct.chooseProgram (ampCh);
            processBlocks (plugin, 48000.0, 512, 4);

            // Programs perform in the order they come: once the player's Compressor shows, the
            // replayed program would have switched the channel too.
            direct.chooseProgram (compressor);
            check (playUntil (plugin, direct, "isCompOn", 1.0), order + ": a program chosen while playing performs");
            check (valueInState (direct.getState(), "ch1orCh2") == 1.0, order + ": the channel stays as saved");

            direct.chooseProgram (ampCh);
            check (playUntil (plugin, direct, "ch1orCh2", 0.0), order + ": Amp Ch chosen then switches the channel");
            direct.chooseProgram (ampCh);
            check (playUntil (plugin, direct, "ch1orCh2", 1.0), order + ": and back when chosen again");
            plugin.releaseResources();
        });
    }
}

// A program the player chooses while the host bypasses the plug-in performs, once: bypassed from
// its first block, or restored from a session and then bypassed. So does one chosen at an instance
// the host activated and never runs (once the time a restore would take in the same go is over).
void checkProgramsWhileBypassed (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                                 const juce::File& bundle, const juce::MemoryBlock& saved)
{
    struct Case
    {
        const char* name;
        bool restored;
        Blocks blocks;
    };
    const Case cases[] = { { "bypassed from the first block", false, Blocks::bypassed },
                           { "restored from a session, then bypassed", true, Blocks::bypassed },
                           { "activated and never run", false, Blocks::none } };

    for (const auto& c : cases)
    {
        withFreshInstance (formats, description, bundle, [&] (juce::AudioPluginInstance& plugin, DirectVst3& direct)
        {
            plugin.prepareToPlay (48000.0, 512);
            if (c.restored)
                direct.restore (saved);
            if (c.blocks == Blocks::bypassed)
                processBlocks (plugin, 48000.0, 512, 4, true);

            // Programs perform in the order they come: once the Compressor shows, Amp Ch has
            // performed as often as it ever will.
            const double channel = valueInState (direct.getState(), "ch1orCh2");
            direct.chooseProgram (programNumber (plugin, "Amp Ch"));
            direct.chooseProgram (programNumber (plugin, "Compressor"));
            check (playUntil (plugin, direct, "isCompOn", 1.0, c.blocks), juce::String (c.name) + ": the programs perform");
            check (valueInState (direct.getState(), "ch1orCh2") == 1.0 - channel,
                   juce::String (c.name) + ": Amp Ch switched the channel once");
            plugin.releaseResources();
        });
    }
}

// Rates and block sizes in the order a seeded random walk picks them, sometimes with a release in
// between, every stage on and the tuner analysing, audio after each step.
void checkRateAndBlockChanges (juce::AudioPluginInstance& plugin, juce::int64 seed)
{
    const double rates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
    const int blocks[] = { 1, 2, 3, 7, 16, 31, 64, 100, 128, 257, 441, 512, 1000, 1024, 2048, 4096, 8192 };

    std::vector<std::pair<juce::AudioProcessorParameter*, float>> allOn;
    for (auto* p : productParameters (plugin))
        if (isSwitch (*p) && p->getName (100) != "IsTunerMuted")
            allOn.push_back ({ p, 1.0f });
    if (auto* page = findParameter (plugin, "FxVisible"))
        allOn.push_back ({ page, 0.0f });
    plugin.prepareToPlay (48000.0, 512);
    setAndDeliver (plugin, allOn);

    juce::Random random (seed);
    int steps = 0, failedSteps = 0;
    for (; steps < 40; ++steps)
    {
        const double rate = rates[random.nextInt ((int) std::size (rates))];
        const int block = blocks[random.nextInt ((int) std::size (blocks))];
        if (random.nextBool())
            plugin.releaseResources();

        // Without setPlayConfigDetails first: the hosted instance would take the new size as its
        // current one and skip the plug-in's set-up while it is active.
        plugin.prepareToPlay (rate, block);
        // At least 4096 samples, and a few blocks of every size.
        if (! processBlocks (plugin, rate, block, juce::jmax (3, 4096 / block)))
        {
            ++failedSteps;
            std::cout << "      not finite at " << rate << " Hz, " << block << " samples" << std::endl;
        }
    }
    plugin.releaseResources();
    check (failedSteps == 0, juce::String (steps) + " random rate and block changes (seed " + juce::String (seed) + "), finite output after each");
}

// The editor opened and closed on the message thread, again and again, while another thread
// keeps processing as a host's audio thread does.
void checkEditorWhileAudioRuns (juce::AudioPluginInstance& plugin)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        check (false, "a display for the editor (run under xvfb-run)");
        return;
    }

    plugin.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> processed { 0 };
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            if (! processBlocks (plugin, 48000.0, 256, 1))
                finite = false;
            ++processed;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    int opened = 0, fullSize = 0, sawAudioWhileOpen = 0;
    for (int round = 0; round < 5; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            break;

        {
            juce::DocumentWindow window ("VARDO", juce::Colours::black, 0);
            window.setContentNonOwned (editor.get(), true);
            window.setVisible (true);
            ++opened;
            if (editor->getWidth() >= 806 && editor->getHeight() >= 620)
                ++fullSize;

            // Shown for a third of a second, long enough for the editor's timers and painting,
            // and until the audio thread has gone on for a while (with a deadline: a stalled
            // thread fails below rather than hanging here).
            const int before = processed.load();
            const auto shownUntil = juce::Time::getMillisecondCounter() + 330;
            for (int i = 0; i < 500 && (processed.load() < before + 20 || juce::Time::getMillisecondCounter() < shownUntil); ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            if (processed.load() >= before + 20)
                ++sawAudioWhileOpen;

            window.clearContentComponent();
        }
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    stop = true;
    audio.join();
    plugin.releaseResources();

    check (opened == 5, "editor opened and closed 5 times while audio runs (" + juce::String (opened) + ")");
    check (fullSize == opened, "the editor's own size, at least 806 x 620, each time");
    check (sawAudioWhileOpen == opened, "audio went on while the editor was open");
    check (finite.load(), "finite output on the audio thread throughout");
}

// A bare virtual display has no window manager, and nobody has created the window-manager atoms
// that JUCE only looks up (WM_PROTOCOLS, WM_STATE, _NET_WM_STATE ...): its windows would then set
// properties named by atom 0 and die of a BadAtom error. Created before JUCE connects, as any
// desktop's window manager would have done. The connection stays open while JUCE's does: the
// display forgets its atoms whenever its last client leaves.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    Display* display;
};

// VmHWM (peak) and VmRSS (now) of this process in KiB.
std::pair<long, long> residentKiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    long peak = 0, now = 0;
    while (std::getline (status, line))
    {
        std::istringstream fields (line);
        std::string key;
        long value = 0;
        fields >> key >> value;
        if (key == "VmHWM:")
            peak = value;
        else if (key == "VmRSS:")
            now = value;
    }
    return { peak, now };
}

// --memory: one instance at 48 kHz / 512, a few seconds of a guitar-range sine through it, and the
// resident memory at each step. No checks; for the benchmark notes.
int reportMemory (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description, double seconds)
{
    const auto show = [] (const char* when) {
        const auto [peak, now] = residentKiB();
        std::cout << when << ": VmHWM " << peak << " KiB, VmRSS " << now << " KiB" << std::endl;
    };

    show ("before loading");
    auto plugin = load (formats, description, 48000.0, 512);
    if (plugin == nullptr)
        return 1;
    show ("after loading");

    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    show ("after prepare");

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int blocks = (int) std::ceil (seconds * 48000.0 / 512.0);
    for (int b = 0; b < blocks; ++b)
    {
        fillWithSine (buffer, 48000.0, b * 512);
        plugin->processBlock (buffer, midi);
    }
    show ("after processing");

    plugin->releaseResources();
    plugin.reset();
    show ("after unloading");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const bool memory = argc >= 2 && juce::String (argv[1]) == "--memory";
    const int bundleArgument = memory ? 2 : 1;
    if (argc <= bundleArgument)
    {
        std::cerr << "usage: vardo_vst3_host path/to/VARDO.vst3 [seed]\n"
                     "       vardo_vst3_host --memory path/to/VARDO.vst3 [seconds]" << std::endl;
        return 2;
    }

    const WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juce;
    auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[bundleArgument]);

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::VST3PluginFormat vst3;
    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, bundle.getFullPathName());
    check (found.size() == 1, "one plug-in in " + bundle.getFileName());
    if (found.isEmpty())
        return 1;

    const auto& description = *found[0];
    if (memory)
        return reportMemory (formats, description, argc > 3 ? juce::String (argv[3]).getDoubleValue() : 5.0);

    check (description.name == "VARDO", "name is VARDO (" + description.name + ")");
    check (description.manufacturerName == "ZELK", "vendor is ZELK (" + description.manufacturerName + ")");
    check (description.version == "1.3.4", "version 1.3.4 (" + description.version + ")");
    check (description.category.contains ("Fx") && description.category.contains ("Distortion"),
           "category Fx|Distortion (" + description.category + ")");
    check (! description.isInstrument, "an effect, not an instrument");

    auto plugin = load (formats, description, 48000.0, 512);
    check (plugin != nullptr, "instance created");
    if (plugin == nullptr)
        return 1;

    check (plugin->acceptsMidi(), "accepts MIDI");
    check (plugin->getNumPrograms() == 21, "21 programs (" + juce::String (plugin->getNumPrograms()) + ")");
    check (plugin->getProgramName (0) == "Default", "program 0 is Default");
    check (plugin->getProgramName (20) == "Tap Tempo", "program 20 is Tap Tempo");

    // The wrapper adds bypass and program parameters and, so MIDI controllers reach the plug-in
    // in every host, one parameter per controller and channel.
    int named = 0;
    for (auto* p : plugin->getParameters())
    {
        const auto name = p->getName (100);
        if (name != "Bypass" && name != "Program" && ! name.startsWith ("MIDI CC "))
            ++named;
    }
    check (named == 85, "85 product parameters (" + juce::String (named) + " besides the wrapper's)");
    check (plugin->getParameters()[0]->getName (100) == "InputGaindB", "first parameter InputGaindB");
    check (findParameter (*plugin, "ReverbLevel") != nullptr, "ReverbLevel is listed");

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 32, 128, 512, 1024 })
            processAndCheck (*plugin, rate, block);

    // State round trip into a second instance.
    auto* level = findParameter (*plugin, "ReverbLevel");
    auto* drive = findParameter (*plugin, "OdDrive");
    check (level != nullptr && drive != nullptr, "parameters found by name");
    if (level == nullptr || drive == nullptr)
        return 1;

    level->setValueNotifyingHost (0.73f);
    drive->setValueNotifyingHost (0.21f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    check (state.getSize() > 9, "state saved (" + juce::String ((int) state.getSize()) + " bytes)");

    auto second = load (formats, description, 48000.0, 512);
    check (second != nullptr, "second instance created");
    if (second == nullptr)
        return 1;

    second->setStateInformation (state.getData(), (int) state.getSize());
    check (std::abs (findParameter (*second, "ReverbLevel")->getValue() - 0.73f) < 0.006f, "ReverbLevel restored");
    check (std::abs (findParameter (*second, "OdDrive")->getValue() - 0.21f) < 0.006f, "OdDrive restored");
    second.reset();

    checkBusArrangements (*plugin, bundle);
    checkStateRestoration (formats, description, *plugin);
    const auto secondChannel = stateWithSecondChannel (formats, description, bundle);
    checkProgramsAroundARestore (formats, description, bundle, secondChannel);
    checkProgramsWhileBypassed (formats, description, bundle, secondChannel);
    checkRateAndBlockChanges (*plugin, argc > 2 ? juce::String (argv[2]).getLargeIntValue() : 20240616);
    checkEditorWhileAudioRuns (*plugin);

    plugin.reset();

    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
