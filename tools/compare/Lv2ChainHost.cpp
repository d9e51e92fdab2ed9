// Runs a chain of LV2 plug-ins over a WAV file in fixed blocks and prints the real-time factor of
// the chain (seconds of audio per second of this thread's CPU time, and per second of the whole
// process's CPU time), in the same form as vardo_render, so the two can be put side by side.
//
//   lv2_chain_host [--rate 48000] [--block 128] [--warmup 1] --input di.wav [--output out.wav]
//                  PLUGIN [PLUGIN ...]
//
// PLUGIN is a plug-in URI, optionally followed by control values: URI,symbol=value,symbol=value.
// Every other control input keeps its default.
//
// The host offers what plug-ins that do their loading off the audio thread ask for: urid:map and
// unmap, options (block lengths and sample rate), boundedBlockLength, log and worker:schedule. The
// worker is synchronous: work scheduled during run() is done on this thread right after run()
// returns, and its responses are delivered before end_run(). The time of that work is counted.
//
// Channels: a plug-in's audio input i reads channel min(i, n - 1) of the n channels the previous
// plug-in wrote (or the mono file), so a mono stage feeds both inputs of a stereo one.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <sndfile.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Converts one reading of the given CPU clock to seconds; callers subtract two readings, so only
// the difference matters.
double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

//==================================================================================================
struct UridMap
{
    // Map from URI to its id; together with uris this is the two-way table behind urid:map and
    // urid:unmap.
    std::unordered_map<std::string, LV2_URID> ids;
    // URIs in id order: id n is stored at index n - 1, so ids start at 1 and 0 is never handed
    // out, which LV2 keeps for "no URID".
    std::vector<std::string> uris;

    // Returns the id already given to this URI, or appends it and gives it the new size as id: the
    // first URI gets 1, the second 2, and a repeated URI gets its first id again.
    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.emplace_back (uri);
        const auto id = static_cast<LV2_URID> (uris.size());
        ids.emplace (uri, id);
        return id;
    }

    // Ids outside 1..size, including 0, unmap to nullptr.
    const char* unmap (LV2_URID id) const
    {
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    // C trampolines for the LV2 feature structs: the handle is the UridMap that main passes as the
    // feature's handle.
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    }

    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        return static_cast<UridMap*> (handle)->unmap (id);
    }
};

// Plug-in log messages of every type go to stderr unchanged; the handle and type URID are ignored,
// and the vfprintf count is returned.
int logPrintf (LV2_Log_Handle, LV2_URID, const char* format, ...)
{
    va_list args;
    va_start (args, format);
    const int n = std::vfprintf (stderr, format, args);
    va_end (args);
    return n;
}

// The va_list form of the same logger.
int logVPrintf (LV2_Log_Handle, LV2_URID, const char* format, va_list args)
{
    return std::vfprintf (stderr, format, args);
}

//==================================================================================================
// One plug-in instance with its buffers and its worker queue.
struct Stage
{
    std::string uri;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    // Its handle is this Stage, so scheduleWork knows which plug-in's queue a request belongs to.
    LV2_Worker_Schedule schedule {};
    LV2_Feature scheduleFeature {};
    // Six features plus the nullptr that ends the array for lilv_plugin_instantiate.
    std::array<const LV2_Feature*, 7> features {};

    std::vector<float> controls;               // one per port (only control ports used)
    std::vector<std::vector<float>> outputs;   // audio outputs, in port order
    std::vector<uint32_t> audioInputPorts, audioOutputPorts;
    std::vector<uint32_t> atomInputPorts, atomOutputPorts;
    // Atom input buffers come first, then atom output buffers; uint64_t elements keep each buffer
    // 8-byte aligned, as atoms need.
    std::vector<std::vector<uint64_t>> atomBuffers; // per atom port, 8-byte aligned
    // One zeroed block-long buffer per CV port; the host never writes to them.
    std::vector<std::vector<float>> cvBuffers;

    // Worker requests made during run(), done after it; responses made by work(), delivered after.
    std::vector<std::vector<char>> requests, responses;
    // Set only while lilv_instance_run is running; it decides whether scheduleWork queues a
    // request or does it at once.
    bool inRun = false;

    // The request bytes are copied, since the plug-in may reuse its buffer after this returns.
    // Work scheduled outside run(), for example during instantiation, is done right away on this
    // thread. Success is always reported.
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
    {
        auto& stage = *static_cast<Stage*> (handle);
        const auto* bytes = static_cast<const char*> (data);
        stage.requests.emplace_back (bytes, bytes + size);
        if (! stage.inRun)
            stage.doWork();
        return LV2_WORKER_SUCCESS;
    }

    // Responses are copied and held until doWork has finished every request, then delivered in
    // order.
    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
    {
        auto& stage = *static_cast<Stage*> (handle);
        const auto* bytes = static_cast<const char*> (data);
        stage.responses.emplace_back (bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    void doWork()
    {
        // work() may schedule nothing itself; take the queue first so a response that schedules
        // again is seen at the next round.
        auto pending = std::move (requests);
        // A moved-from vector is only guaranteed valid, not empty; clearing it makes the queue
        // surely empty for new requests.
        requests.clear();
        for (const auto& request : pending)
            if (worker != nullptr && worker->work != nullptr)
                worker->work (lilv_instance_get_handle (instance), &Stage::respond, this,
                              static_cast<uint32_t> (request.size()), request.data());

        // Takes the responses before delivering them, by the same rule as the requests above.
        auto answers = std::move (responses);
        responses.clear();
        for (const auto& response : answers)
            if (worker != nullptr && worker->work_response != nullptr)
                worker->work_response (lilv_instance_get_handle (instance),
                                       static_cast<uint32_t> (response.size()), response.data());
    }

    // Runs before every run(): each input sequence is set back to an empty sequence (size of the
    // body header only), and each output atom's size is set back to its capacity, because the
    // plug-in overwrites that size with what it wrote. With 1024 words that capacity is 8192 - 8 =
    // 8184 bytes. Atom types are set once at connection.
    void resetAtomPorts()
    {
        for (size_t i = 0; i < atomInputPorts.size(); ++i)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers[i].data());
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        }
        for (size_t i = 0; i < atomOutputPorts.size(); ++i)
        {
            auto& buffer = atomBuffers[atomInputPorts.size() + i];
            auto* atom = reinterpret_cast<LV2_Atom*> (buffer.data());
            atom->size = static_cast<uint32_t> (buffer.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
        }
    }

    // Order matters: run with inRun set so scheduled work is queued, then do the work and deliver
    // its responses, and only then call end_run.
    void run (uint32_t frames)
    {
        resetAtomPorts();
        inRun = true;
        lilv_instance_run (instance, frames);
        inRun = false;
        doWork();
        if (worker != nullptr && worker->end_run != nullptr)
            worker->end_run (lilv_instance_get_handle (instance));
    }
};

// Keeps only the file's first channel: frame i of a stereo file is interleaved[2 i]. Returns false
// when the file cannot be opened, is empty, or nothing is read; rate is the file's own rate.
bool readWave (const std::string& path, std::vector<float>& mono, double& rate)
{
    SF_INFO info {};
    SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.frames <= 0 || info.channels <= 0)
    {
        if (file != nullptr)
            sf_close (file);
        return false;
    }
    std::vector<float> interleaved (static_cast<size_t> (info.frames * info.channels));
    const auto read = sf_readf_float (file, interleaved.data(), info.frames);
    sf_close (file);
    mono.resize (static_cast<size_t> (read));
    for (sf_count_t i = 0; i < read; ++i)
        mono[(size_t) i] = interleaved[(size_t) (i * info.channels)];
    rate = info.samplerate;
    return read > 0;
}

// Interleaves the channels, taking every channel to be as long as the first, and writes 24-bit
// PCM; the result is true only when every frame was written.
bool writeWave (const std::string& path, const std::vector<std::vector<float>>& channels, double rate)
{
    SF_INFO info {};
    info.samplerate = static_cast<int> (rate);
    info.channels = static_cast<int> (channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const size_t frames = channels.front().size();
    std::vector<float> interleaved (frames * channels.size());
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    const bool ok = sf_writef_float (file, interleaved.data(), (sf_count_t) frames) == (sf_count_t) frames;
    sf_close (file);
    return ok;
}

// Prints the command line form and exits with status 2.
[[noreturn]] void usage()
{
    std::cerr << "usage: lv2_chain_host [--rate Hz] [--block n] [--warmup s] --input file.wav [--output file.wav] "
                 "URI[,symbol=value...] ...\n";
    std::exit (2);
}
} // namespace

int main (int argc, char** argv)
{
    double rate = 48000.0;
    int block = 128;
    double warmupSeconds = 1.0;
    std::string input, output;
    std::vector<std::string> specs;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // atof and atoi return 0 for text that is not a number, so "--rate x" or "--block x" is
        // then caught by the check below.
        if (arg == "--rate" && hasValue) rate = std::atof (argv[++i]);
        else if (arg == "--block" && hasValue) block = std::atoi (argv[++i]);
        else if (arg == "--warmup" && hasValue) warmupSeconds = std::atof (argv[++i]);
        else if (arg == "--input" && hasValue) input = argv[++i];
        else if (arg == "--output" && hasValue) output = argv[++i];
        else if (arg.rfind ("--", 0) == 0) usage();
        else specs.push_back (arg);
    }
    // An input file and at least one plug-in are required; rate and block must be positive and the
    // warm-up not negative.
    if (input.empty() || specs.empty() || rate <= 0.0 || block <= 0 || warmupSeconds < 0.0)
        usage();

    std::vector<float> signal;
    double fileRate = 0.0;
    if (! readWave (input, signal, fileRate))
    {
        std::cerr << "cannot read " << input << "\n";
        return 1;
    }
    // The file is never resampled, so its rate must match --rate; 0.5 Hz allows for a fractional
    // --rate.
    if (std::abs (fileRate - rate) > 0.5)
    {
        std::cerr << input << " is at " << fileRate << " Hz, not " << rate << " Hz\n";
        return 1;
    }

    //==============================================================================================
    // Host features.
    UridMap urids;
    LV2_URID_Map map { &urids, &UridMap::mapCallback };
    LV2_URID_Unmap unmap { &urids, &UridMap::unmapCallback };
    // No handle: the log callbacks ignore it.
    LV2_Log_Log log { nullptr, &logPrintf, &logVPrintf };

    // The options point at these locals, which must outlive the plug-in instances; main frees the
    // instances before leaving.
    const int32_t blockLength = block;
    const float sampleRateValue = static_cast<float> (rate);
    const LV2_URID intType = urids.map (LV2_ATOM__Int);
    const LV2_URID floatType = urids.map (LV2_ATOM__Float);
    // Minimum, maximum and nominal block lengths are all set to --block, typed atom:Int, and the
    // sample rate is typed atom:Float, as those option keys expect.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &sampleRateValue },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    LV2_Feature logFeature { LV2_LOG__log, &log };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    // boundedBlockLength carries no data; offering it is all it takes.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    //==============================================================================================
    LilvWorld* world = lilv_world_new();
    // Loads every LV2 bundle lilv can find in its search path, so any installed plug-in URI can be
    // named.
    lilv_world_load_all (world);
    const LilvPlugins* plugins = lilv_world_get_all_plugins (world);

    // Class nodes used to sort ports below; they are freed after the instances.
    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* cvClass = lilv_new_uri (world, LV2_CORE__CVPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* outputClass = lilv_new_uri (world, LV2_CORE__OutputPort);
    LilvNode* workerInterface = lilv_new_uri (world, LV2_WORKER__interface);
    LilvNode* optionalClass = lilv_new_uri (world, LV2_CORE__connectionOptional);

    std::vector<std::unique_ptr<Stage>> stages;
    std::string chainName;

    for (const auto& spec : specs)
    {
        auto stage = std::make_unique<Stage>();
        // With no comma, find gives npos and substr keeps the whole spec as the URI.
        const auto comma = spec.find (',');
        stage->uri = spec.substr (0, comma);

        LilvNode* uriNode = lilv_new_uri (world, stage->uri.c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (plugins, uriNode);
        lilv_node_free (uriNode);
        if (plugin == nullptr)
        {
            std::cerr << "no such plug-in: " << stage->uri << "\n";
            return 1;
        }

        // Plug-ins keep the feature pointers they are given, so the schedule lives with the stage.
        stage->schedule = { stage.get(), &Stage::scheduleWork };
        stage->scheduleFeature = { LV2_WORKER__schedule, &stage->schedule };
        stage->features = { &mapFeature, &unmapFeature, &logFeature, &optionsFeature,
                            &boundedFeature, &stage->scheduleFeature, nullptr };
        const auto& features = stage->features;

        // Every required feature must be one of ours.
        LilvNodes* required = lilv_plugin_get_required_features (plugin);
        // The plug-in is refused before instantiation when any required feature URI matches none
        // of the six offered.
        LILV_FOREACH (nodes, it, required)
        {
            const char* feature = lilv_node_as_uri (lilv_nodes_get (required, it));
            bool offered = false;
            for (const auto* f : features)
                offered = offered || (f != nullptr && std::strcmp (f->URI, feature) == 0);
            if (! offered)
            {
                std::cerr << stage->uri << " needs " << feature << ", which this host lacks\n";
                return 1;
            }
        }
        lilv_nodes_free (required);

        stage->instance = lilv_plugin_instantiate (plugin, rate, features.data());
        if (stage->instance == nullptr)
        {
            std::cerr << "cannot instantiate " << stage->uri << "\n";
            return 1;
        }
        // The worker interface is asked for only when the plug-in declares it; otherwise worker
        // stays null and doWork and run skip every worker call.
        if (lilv_plugin_has_extension_data (plugin, workerInterface))
            stage->worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (stage->instance, LV2_WORKER__interface));

        // Control values: the defaults, then the given ones.
        const uint32_t portCount = lilv_plugin_get_num_ports (plugin);
        stage->controls.assign (portCount, 0.0f);
        std::vector<float> defaults (portCount, 0.0f);
        // lilv writes NaN for a port with no declared default, which is replaced by 0 below.
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        for (uint32_t p = 0; p < portCount; ++p)
            stage->controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];

        // Walks the comma-separated items after the URI: for "URI,gain=0.5,mix=1" the items are
        // "gain=0.5" and "mix=1". An item without '=' (a trailing comma gives an empty item) stops
        // with the usage text, and a later item for the same symbol overrides an earlier one.
        size_t at = comma;
        while (at != std::string::npos)
        {
            const auto next = spec.find (',', at + 1);
            const auto item = spec.substr (at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
            const auto equals = item.find ('=');
            if (equals == std::string::npos)
                usage();
            LilvNode* symbol = lilv_new_string (world, item.substr (0, equals).c_str());
            const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
            lilv_node_free (symbol);
            if (port == nullptr)
            {
                std::cerr << stage->uri << " has no port " << item.substr (0, equals) << "\n";
                return 1;
            }
            stage->controls[lilv_port_get_index (plugin, port)] = static_cast<float> (std::atof (item.substr (equals + 1).c_str()));
            at = next;
        }

        // Audio and atom ports are only listed here and connected later; control and CV ports are
        // connected now. A port of any other kind is accepted only if its connection is optional,
        // and is then left unconnected.
        for (uint32_t p = 0; p < portCount; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
                (isInput ? stage->audioInputPorts : stage->audioOutputPorts).push_back (p);
            else if (lilv_port_is_a (plugin, port, atomClass))
                (isInput ? stage->atomInputPorts : stage->atomOutputPorts).push_back (p);
            else if (lilv_port_is_a (plugin, port, controlClass))
                lilv_instance_connect_port (stage->instance, p, &stage->controls[p]);
            else if (lilv_port_is_a (plugin, port, cvClass))
            {
                // emplace_back may move the inner vectors, but a moved vector keeps its storage,
                // so pointers already connected stay valid.
                stage->cvBuffers.emplace_back ((size_t) block, 0.0f);
                lilv_instance_connect_port (stage->instance, p, stage->cvBuffers.back().data());
            }
            else if (! lilv_port_has_property (plugin, port, optionalClass))
            {
                std::cerr << stage->uri << ": port " << p << " is of a kind this host does not know\n";
                return 1;
            }
        }

        // Atom buffers: inputs carry an empty sequence, outputs get 8 KiB each.
        for (size_t i = 0; i < stage->atomInputPorts.size() + stage->atomOutputPorts.size(); ++i)
            stage->atomBuffers.emplace_back (1024, 0);
        for (size_t i = 0; i < stage->atomInputPorts.size(); ++i)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (stage->atomBuffers[i].data());
            sequence->atom.type = urids.map (LV2_ATOM__Sequence);
            lilv_instance_connect_port (stage->instance, stage->atomInputPorts[i], sequence);
        }
        for (size_t i = 0; i < stage->atomOutputPorts.size(); ++i)
        {
            auto* atom = reinterpret_cast<LV2_Atom*> (stage->atomBuffers[stage->atomInputPorts.size() + i].data());
            atom->type = urids.map (LV2_ATOM__Chunk);
            lilv_instance_connect_port (stage->instance, stage->atomOutputPorts[i], atom);
        }

        // One block-long buffer per audio output; these are what the next stage reads.
        for (size_t i = 0; i < stage->audioOutputPorts.size(); ++i)
            stage->outputs.emplace_back ((size_t) block, 0.0f);

        // The printed chain name joins the plug-ins' names with '+', e.g. "A+B".
        chainName += (chainName.empty() ? "" : "+") + std::string (lilv_node_as_string (lilv_plugin_get_name (plugin)));
        stages.push_back (std::move (stage));
    }

    // Audio connections: each stage reads the channels the stage before it wrote.
    std::vector<float> inputBlock ((size_t) block, 0.0f);
    // Before the first stage the only channel is the mono input block that renderBlock fills.
    std::vector<float*> channels { inputBlock.data() };
    for (auto& stage : stages)
    {
        for (size_t i = 0; i < stage->audioInputPorts.size(); ++i)
            lilv_instance_connect_port (stage->instance, stage->audioInputPorts[i], channels[std::min (i, channels.size() - 1)]);
        std::vector<float*> written;
        for (size_t i = 0; i < stage->audioOutputPorts.size(); ++i)
        {
            lilv_instance_connect_port (stage->instance, stage->audioOutputPorts[i], stage->outputs[i].data());
            written.push_back (stage->outputs[i].data());
        }
        // A stage with no audio outputs leaves channels as they were, so the next stage reads what
        // an earlier stage wrote.
        if (! written.empty())
            channels = written;
    }

    for (auto& stage : stages)
        lilv_instance_activate (stage->instance);

    // Every block is copied into the one input buffer, then the stages run in chain order, so each
    // one reads outputs already written in this same block.
    const auto renderBlock = [&] (const float* source, int n) {
        std::copy (source, source + n, inputBlock.data());
        for (auto& stage : stages)
            stage->run (static_cast<uint32_t> (n));
    };

    // The warm-up lets the plug-ins load what their workers load and touch their buffers.
    const int length = static_cast<int> (signal.size());
    // Only whole blocks are warmed: 1 s at 48000 Hz with blocks of 128 is 375 blocks. The timed
    // pass then starts again from the start of the file, with the plug-ins keeping whatever state
    // the warm-up left.
    const int warmupLength = std::min (length, static_cast<int> (warmupSeconds * rate));
    for (int start = 0; start + block <= warmupLength; start += block)
        renderBlock (signal.data() + start, block);

    // One full-length buffer per channel of the last stage that wrote audio.
    std::vector<std::vector<float>> rendered (channels.size(), std::vector<float> ((size_t) length, 0.0f));
    // One clock reading around the whole pass: a CPU-time reading is a system call, too costly to
    // make around every block. The pass includes copying each block's output away, the same
    // short copy vardo_render makes.
    // The process clock also counts work a plug-in hands to threads of its own.
    const double t0 = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const double p0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    for (int start = 0; start < length; start += block)
    {
        // The last block may be shorter: 1000 samples in blocks of 128 give seven full blocks and
        // one of 104.
        const int n = std::min (block, length - start);
        renderBlock (signal.data() + start, n);
        for (size_t c = 0; c < channels.size(); ++c)
            std::copy (channels[c], channels[c] + n, rendered[c].data() + start);
    }
    const double processing = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - t0;
    const double processProcessing = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - p0;

    // Linear peak over every rendered channel, printed as peak= below.
    float peak = 0.0f;
    for (const auto& channel : rendered)
        for (float s : channel)
            peak = std::max (peak, std::abs (s));

    // The real-time factor is audio time over CPU time: 10 s of audio in 0.5 s of CPU prints 20;
    // zero CPU time prints 0 rather than dividing by it.
    const double audioSeconds = length / rate;
    std::cout << "chain=" << chainName << " rate=" << rate << " block=" << block << " audio=" << audioSeconds
              << "s cpu=" << processing << "s realtime_factor=" << (processing > 0.0 ? audioSeconds / processing : 0.0)
              << " process_cpu=" << processProcessing << "s process_realtime_factor="
              << (processProcessing > 0.0 ? audioSeconds / processProcessing : 0.0) << " peak=" << peak << "\n";

    // Instances are deactivated and freed before the nodes and the world they come from.
    for (auto& stage : stages)
    {
        lilv_instance_deactivate (stage->instance);
        lilv_instance_free (stage->instance);
    }
    for (auto* node : { audioClass, controlClass, cvClass, atomClass, inputClass, outputClass, workerInterface, optionalClass })
        lilv_node_free (node);
    lilv_world_free (world);

    // The output file is written after timing and cleanup, so writing it counts in no figure.
    if (! output.empty() && ! writeWave (output, rendered, rate))
    {
        std::cerr << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
