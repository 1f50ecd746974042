#pragma once

#include "render/RenderJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <utility>
#include <vector>

/** Audio material, files and reference renders shared by the renderer's tests. */
namespace render_fixture
{
constexpr double rate = 44100.0;

/** Reports a fixed tempo, as a host's transport would. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    explicit TestPlayHead (double bpmToReport) : bpm (bpmToReport) {}

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm;
};

/** Loud decaying bursts every quarter second with quiet noise between: something a gate acts on. */
juce::AudioBuffer<float> burstsWithBleed (int channels, int length, int seed = 1);

/** Mono 2 kHz bursts at the given times. */
juce::AudioBuffer<float> toneBursts (int length, std::initializer_list<double> startSeconds, double burstSeconds, float amplitude);

/** Writes a buffer with JUCE's writer for the format with that extension ("wav", "aiff", "flac", "ogg"). */
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, const juce::String& formatName = "wav",
                 int bits = 32, double sampleRate = rate);

struct ReadAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bits = 0;
    bool floatingPoint = false;
    juce::String formatName;
};

/** Reads a whole file with JUCE's readers, by content. */
ReadAudio readAudio (const juce::File& file);

/** The processor run in-process on whole buffers, block by block as a host would, with its
    latency flushed by silence and, unless kept, removed from the front. */
juce::AudioBuffer<float> processInProcess (const juce::AudioBuffer<float>& input,
                                           const juce::AudioBuffer<float>* sidechain,
                                           const std::vector<std::pair<juce::String, float>>& realValues,
                                           std::optional<double> tempo,
                                           bool keepLatency,
                                           int blockSize = 512);

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

double rmsDecibels (const juce::AudioBuffer<float>& buffer, double fromSeconds, double toSeconds);

/** The names of the files in a folder, hidden ones included, sorted. */
juce::StringArray fileNamesIn (const juce::File& folder);

ombrel::render::RenderJob::Result runJob (const ombrel::render::RenderJobSettings& settings,
                                          const ombrel::render::RenderJob::Hooks& hooks = {});
} // namespace render_fixture
