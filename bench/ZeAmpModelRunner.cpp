// Runs one amplifier model file over a WAV file with the product's own ZeAmpModel at the file's
// rate, in 128-sample blocks, and writes the result as a 32-bit float WAV of the same length.
// The model-acceptance check in tools/models uses it as its "model runner":
//
//   vardo_amp_model_runner MODEL.json INPUT.wav OUTPUT.wav GAIN
//
// GAIN is the gain knob the model starts at (settled), optionally followed by knob moves as
// SECONDS:VALUE, e.g. "0,1.5:1,3:0.2": each move is handed to setGainTarget at the first block
// that starts at or after its time, as the amplifier does when the parameter changes.

#include "dsp/ZeAmpModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <utility>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: vardo_amp_model_runner MODEL.json INPUT.wav OUTPUT.wav GAIN\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto modelText = cwd.getChildFile (argv[1]).loadFileAsString().toStdString();
    auto schedule = juce::StringArray::fromTokens (argv[4], ",", "");
    const float gain = schedule[0].getFloatValue();
    std::vector<std::pair<double, float>> moves;
    for (int i = 1; i < schedule.size(); ++i)
        moves.emplace_back (schedule[i].upToFirstOccurrenceOf (":", false, false).getDoubleValue(),
                            schedule[i].fromFirstOccurrenceOf (":", false, false).getFloatValue());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (cwd.getChildFile (argv[2]).createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
    {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 1;
    }

    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio (1, length);
    reader->read (&audio, 0, length, 0, true, false);

    ZeAmpModel model;
    try
    {
        model.loadModel (modelText);
    }
    catch (const std::exception& e)
    {
        std::cerr << "cannot load " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }

    model.prepare (reader->sampleRate);
    model.setGainTarget (gain);
    model.reset (false); // start at the gain, as a channel that has been playing for a while

    auto* samples = audio.getWritePointer (0);
    size_t nextMove = 0;
    for (int start = 0; start < length; start += 128)
    {
        while (nextMove < moves.size() && moves[nextMove].first * reader->sampleRate <= start)
            model.setGainTarget (moves[nextMove++].second);
        model.process (samples + start, juce::jmin (128, length - start));
    }

    const auto out = cwd.getChildFile (argv[3]);
    out.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.createOutputStream().release(), reader->sampleRate, 1, 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, length))
    {
        std::cerr << "cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
