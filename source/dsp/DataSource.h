#pragma once

#include "dsp/AmplitudeConstants.h"
#include "dsp/AudioBufferFIFO.h"
#include "dsp/Metering.h"
#include "dsp/PrepareBuffer.h"
#include "dsp/SpectrumAnalyser.h"
#include "gui/visualisation/DisplayDataSources.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <utility>

namespace ombrel
{
/**
    Everything the audio thread publishes for the editor: input and output levels with their
    clip flags, and the spectrum of the detection signal.

    Feeds run on the audio thread; queries run on the message thread. Every published value
    is an atomic, so neither side locks.

    The display data is computed in full only while someone looks at it: an editor that shows
    meters or the spectrum holds a Handle for as long as it does. Without one, the processor
    keeps the meters and clip flags up to date from each block's peak (cheap and close to the
    full computation, so they are right the moment a handle appears) and leaves the spectrum
    alone (its first frame after that is published unsmoothed).
*/
class DataSource : public SpectrumDataSource,
                   public ThresholdReturnDataSource,
                   public GrMeterDataSource,
                   public PeakMeterDataSource
{
public:
    static constexpr int inputMeter = 0;
    static constexpr int outputMeter = 1;
    static constexpr int numMeters = 2;

    /** Keeps the display data computed in full while it lives. Movable, not copyable; an empty
        handle (default or moved from) keeps nothing. Must not outlive its DataSource. */
    class Handle
    {
    public:
        Handle() = default;
        Handle (Handle&& other) noexcept : source (std::exchange (other.source, nullptr)) {}
        Handle& operator= (Handle&& other) noexcept
        {
            if (this != &other)
            {
                release();
                source = std::exchange (other.source, nullptr);
            }
            return *this;
        }
        Handle (const Handle&) = delete;
        Handle& operator= (const Handle&) = delete;
        ~Handle() { release(); }

        /** Lets go early; the handle is empty afterwards. */
        void release() noexcept
        {
            if (source != nullptr)
                std::exchange (source, nullptr)->numHandles.fetch_sub (1, std::memory_order_relaxed);
        }

        DataSource* get() const noexcept { return source; }
        DataSource* operator->() const noexcept { return source; }
        explicit operator bool() const noexcept { return source != nullptr; }

    private:
        friend class DataSource;
        explicit Handle (DataSource& owner) noexcept : source (&owner) { owner.numHandles.fetch_add (1, std::memory_order_relaxed); }

        DataSource* source = nullptr;
    };

    DataSource() = default;
    ~DataSource() override { jassert (numHandles.load() == 0); }

    /** Any thread: a handle that keeps the display data computed in full. */
    Handle acquire() noexcept { return Handle (*this); }

    /** Any thread: whether some handle exists now. */
    bool isShown() const noexcept { return numHandles.load (std::memory_order_relaxed) > 0; }

    /** Audio thread, once per block: whether this block computes the display data in full.
        A spectrum that was left alone starts a fresh frame. */
    bool beginBlock() noexcept;

    /** Recomputes coefficients for a sample rate; levels, flags and spectrum keep their state. */
    void prepare (double sampleRate, int maximumBlockSize);
    void prepare (const juce::dsp::ProcessSpec& spec) { prepare (spec.sampleRate, (int) spec.maximumBlockSize); }

    /** Audio thread: meters a block (channels 0 and 1; a single channel stands for both) and publishes the level. */
    void feedMeter (int meterIndex, const juce::dsp::AudioBlock<const float>& block) noexcept;
    void feedInputMeter (const juce::dsp::AudioBlock<const float>& block) noexcept { feedMeter (inputMeter, block); }
    void feedOutputMeter (const juce::dsp::AudioBlock<const float>& block) noexcept { feedMeter (outputMeter, block); }

    /** Audio thread: the cheap stand-in for feedMeter while nothing is shown (see the class). */
    void trackMeter (int meterIndex, const juce::dsp::AudioBlock<const float>& block) noexcept;

    /** Audio thread: adds a block of the detection signal to the spectrum. */
    void feedSpectrum (const juce::dsp::AudioBlock<const float>& block) noexcept;

    // Message-thread queries.
    int getFFTSize (int channel) const override;
    int getSamplerate (int channel) const override;
    float getMagnitudeInDecibel (int binIndex, int channel) const override;
    float getNormalizedMeterValue (int channel) const override;
    bool getChannelIsClipped (int channel) const override;
    float getRiderGain() const override;
    float getMaxGrValue() const override;

    /** Published level of meter 0 (input) or 1 (output) in dB; the floor for other indices. */
    double getMeterLevel (int meterIndex) const noexcept;

private:
    std::array<VavadUvi::Metering::LevelMeter, numMeters> levelMeters;
    std::array<VavadUvi::Metering::ClipDetector<2>, numMeters> clipDetectors;
    VavadUvi::Metering::GrMaxValueDetector<2, -72> grMaxValueDetector;
    std::atomic<double> sampleRate { 44100.0 };
    dsp::SpectrumAnalyser spectrum;
    std::atomic<int> numHandles { 0 };
    bool shownInLastBlock = false; // audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DataSource)
};
} // namespace ombrel
