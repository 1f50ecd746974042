/*
 * Removes bleed from a stereo or mono signal under the control of a trigger signal. Parameter
 * listeners store targets in atomics, and applyParameterChanges copies them on the audio thread at
 * the start of each chunk, retuning the two subtraction filters, the swept cascade and the
 * followers only when a value changed. process splits a block into chunks no longer than the
 * prepared size, because the scratch buffers are sized to it. In each chunk the on ramp is built,
 * subtract advances four SlewFollowers from the trigger and takes away each side's filtered part,
 * and the resulting sweep exponents go to the SweptCascade. prepare must run before process, which
 * does nothing until then.
 */
#include "dsp/Debleeder.h"

#include "core/Config.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrel::dsp
{
namespace
{
    // Sweep end points: a touch outside 20 Hz..20 kHz so the open sweep never sits exactly on the
    // band edges that switch a side off.
    constexpr float openLowpassCutoff = 20000.002f;
    constexpr float openHighpassCutoff = 19.999f;
    // A side's sweep is active only strictly inside these bounds: a low-pass frequency below 20
    // kHz or a high-pass frequency above 20 Hz, so a percent of 0 on either side leaves its sweep
    // off.
    constexpr float lowestLowpassFrequency = 20000.0f;
    constexpr float highestHighpassFrequency = 20.0f;

    // Release parameters are stretched by this factor before they reach the followers: a 100 ms
    // release sets 158 ms.
    constexpr float releaseScale = 1.58f;
    // Attacks are fixed: the subtraction followers rise over 1 ms and the sweep followers over 0.2
    // ms; only releases come from parameters.
    constexpr float subtractionAttackMs = 1.0f;
    constexpr float sweepAttackMs = 0.2f;
    // Length of the on/off ramp, 20 ms, which is 960 samples at 48 kHz.
    constexpr double onRampSeconds = 0.02;
    // The low-pass subtraction filter sits this many percent further along than the sweep setting,
    // capped at 100: a setting of 95 tunes it as 100.
    constexpr float subtractionOffsetPercent = 10.0f;

    // 1/sqrt 2, about 0.7071, the resonance that prepare gives both subtraction filters.
    const auto resonance = static_cast<float> (1.0 / std::sqrt (2.0));

    // Converts a time to a sample count: 48 kHz and 1 ms give 48 samples.
    double samplesFor (double sampleRate, float milliseconds)
    {
        return sampleRate * static_cast<double> (milliseconds) * 0.001;
    }

    // Per-sample smoothing weight 1 - exp(-2π/samples): 48 samples give about 0.123. A zero or
    // negative time gives 1, so the state jumps straight to its input.
    float smoothingCoefficient (double sampleRate, float milliseconds)
    {
        const auto samples = samplesFor (sampleRate, milliseconds);
        return samples > 0.0 ? static_cast<float> (1.0 - std::exp (-juce::MathConstants<double>::twoPi / samples)) : 1.0f;
    }

    // Largest change per sample, 1.44 divided by the time in samples: 48 samples allow 0.03 per
    // sample. A zero or negative time removes the limit.
    float slewLimit (double sampleRate, float milliseconds)
    {
        const auto samples = samplesFor (sampleRate, milliseconds);
        return samples > 0.0 ? static_cast<float> (1.44 / samples) : std::numeric_limits<float>::max();
    }
} // namespace

//==============================================================================
SlewFollower::SlewFollower()
{
    updateRise();
    updateFall();
}

// At least one channel is kept, every channel's state restarts at 0, and both coefficient pairs
// are derived again for the new rate.
void SlewFollower::prepare (double sampleRate, int blockSize, int numChannels)
{
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    mNumChannels = juce::jmax (1, numChannels);
    mState.assign (static_cast<size_t> (mNumChannels), 0.0f);
    updateRise();
    updateFall();
}

void SlewFollower::reset() noexcept
{
    std::fill (mState.begin(), mState.end(), 0.0f);
}

void SlewFollower::setAttackTime (float milliseconds) noexcept
{
    mAttackTime = milliseconds;
    updateRise();
}

void SlewFollower::setReleaseTime (float milliseconds) noexcept
{
    mReleaseTime = milliseconds;
    updateFall();
}

void SlewFollower::updateRise() noexcept
{
    mRiseCoefficient = smoothingCoefficient (mSampleRate, mAttackTime);
    mMaximumRise = slewLimit (mSampleRate, mAttackTime);
}

void SlewFollower::updateFall() noexcept
{
    mFallCoefficient = smoothingCoefficient (mSampleRate, mReleaseTime);
    // The fall limit is stored as a negative number, because it bounds a decreasing step.
    mMaximumFall = -slewLimit (mSampleRate, mReleaseTime);
}

float SlewFollower::processSample (int channel, float input) noexcept
{
    auto& state = mState[static_cast<size_t> (channel)];
    state = advance (state, input);
    return state;
}

void SlewFollower::process (const float* input, float* output, int numSamples, int channel) noexcept
{
    jassert (juce::isPositiveAndBelow (channel, mNumChannels));

    // Works on a local copy of the state so that the loop keeps it in a register, and stores it
    // back once at the end.
    auto state = mState[static_cast<size_t> (channel)];

    for (int i = 0; i < numSamples; ++i)
        output[i] = state = advance (state, input[i]);

    mState[static_cast<size_t> (channel)] = state;
}

//==============================================================================
const juce::NormalisableRange<float> DebleederProcessor::mLowpassRange = audio_framework::parameters::makeFrequencyRange (300.0f, 20000.0f);
// The low-pass side maps over 300 Hz..20 kHz and the high-pass side over the full 20 Hz..20 kHz.
const juce::NormalisableRange<float> DebleederProcessor::mHighpassRange = audio_framework::parameters::makeFrequencyRange (20.0f, 20000.0f);

// Lists the six debleed settings and the debleed macro switch. The constructor and the destructor
// walk this same list, so the listeners added are exactly the ones removed.
const std::array<juce::String, 7>& DebleederProcessor::listenedParameterIds()
{
    using namespace config;
    static const std::array<juce::String, 7> ids { Debleed::hpAmount.id, Debleed::lpAmount.id, Debleed::hpFreq.id,
                                                   Debleed::lpFreq.id,   Debleed::hpRelease.id, Debleed::lpRelease.id,
                                                   Macro::debleed.id };
    return ids;
}

// Seeds every atomic target from its parameter default, so a processor built without a parameter
// tree still has complete settings; the macro's boolean default becomes 1 or 0.
DebleederProcessor::DebleederProcessor()
{
    using namespace config;
    parameterChanged (Debleed::hpAmount.id, Debleed::hpAmount.defaultValue);
    parameterChanged (Debleed::lpAmount.id, Debleed::lpAmount.defaultValue);
    parameterChanged (Debleed::hpFreq.id, Debleed::hpFreq.defaultValue);
    parameterChanged (Debleed::lpFreq.id, Debleed::lpFreq.defaultValue);
    parameterChanged (Debleed::hpRelease.id, Debleed::hpRelease.defaultValue);
    parameterChanged (Debleed::lpRelease.id, Debleed::lpRelease.defaultValue);
    parameterChanged (Macro::debleed.id, Macro::debleed.defaultValue ? 1.0f : 0.0f);
}

// Registers for each listened parameter, then reads its current raw value so the targets match the
// tree rather than the defaults; an id without a raw value keeps its default.
DebleederProcessor::DebleederProcessor (juce::AudioProcessorValueTreeState& parameters)
    : DebleederProcessor()
{
    mParameters = &parameters;

    for (const auto& id : listenedParameterIds())
    {
        parameters.addParameterListener (id, this);

        if (const auto* value = parameters.getRawParameterValue (id))
            parameterChanged (id, value->load());
    }
}

// Only a processor built with a parameter tree removes listeners, so that tree must still exist
// when this runs.
DebleederProcessor::~DebleederProcessor()
{
    if (mParameters != nullptr)
        for (const auto& id : listenedParameterIds())
            mParameters->removeParameterListener (id, this);
}

// Rounds the amount to the nearest integer: 0 gives one stage, 1 gives two, and anything else,
// negatives included, gives maximumStages. For example, 0.4 gives 1 stage, while 1.6 rounds to 2
// and gives maximumStages.
int DebleederProcessor::stageCountFor (float amount) noexcept
{
    switch (juce::roundToInt (amount))
    {
        case 0:  return 1;
        case 1:  return 2;
        default: return maximumStages;
    }
}

// Only stores the value into the matching atomic target, which the audio thread reads in
// applyParameterChanges; unknown ids are ignored.
void DebleederProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    using namespace config;

    // NaN and infinity never reach a target, so a target can never equal the NaN marks that
    // prepare sets, and those marks always force a refresh.
    if (! std::isfinite (newValue))
        return;

    constexpr auto order = std::memory_order_relaxed;

    if (parameterID == Debleed::lpAmount.id)        mLowpassAmountTarget.store (newValue, order);
    else if (parameterID == Debleed::hpAmount.id)   mHighpassAmountTarget.store (newValue, order);
    else if (parameterID == Debleed::lpFreq.id)     mLowpassPercentTarget.store (newValue, order);
    else if (parameterID == Debleed::hpFreq.id)     mHighpassPercentTarget.store (newValue, order);
    else if (parameterID == Debleed::lpRelease.id)  mLowpassReleaseTarget.store (newValue, order);
    else if (parameterID == Debleed::hpRelease.id)  mHighpassReleaseTarget.store (newValue, order);
    else if (parameterID == Macro::debleed.id)      mOnTarget.store (newValue, order);
}

//==============================================================================
void DebleederProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    mSampleRate = spec.sampleRate;
    mMaximumBlockSize = static_cast<int> (spec.maximumBlockSize);

    mSweep.prepare (spec.sampleRate, mMaximumBlockSize);

    for (auto* subtraction : { &mLowpassSubtraction, &mHighpassSubtraction })
    {
        // Both subtraction filters run two channels, which matches the paired stereo path in
        // subtract.
        subtraction->prepare (spec.sampleRate, 2);
        subtraction->setResonance (resonance);
    }
    // The low-pass side's filter outputs its high band and the high-pass side's its low band;
    // subtract's stereo path asserts exactly this.
    mLowpassSubtraction.setOutput (TptFilter::Output::highpass);
    mHighpassSubtraction.setOutput (TptFilter::Output::lowpass);

    // The scratch buffers hold one chunk, which is why process never hands processChunk more than
    // mMaximumBlockSize samples.
    mLowpassSubtractionControl.setSize (1, mMaximumBlockSize);
    mHighpassSubtractionControl.setSize (1, mMaximumBlockSize);
    mTriggerCopy.setSize (1, mMaximumBlockSize);
    mLowpassSweepControl.setSize (1, mMaximumBlockSize);
    mHighpassSweepControl.setSize (1, mMaximumBlockSize);

    // Each follower has a single channel because it follows the one trigger signal, not the audio.
    for (auto* follower : { &mLowpassSweepFollower, &mHighpassSweepFollower, &mLowpassSubtractionFollower, &mHighpassSubtractionFollower })
        follower->prepare (spec.sampleRate, mMaximumBlockSize, 1);

    mLowpassSubtractionFollower.setAttackTime (subtractionAttackMs);
    mHighpassSubtractionFollower.setAttackTime (subtractionAttackMs);
    mLowpassSweepFollower.setAttackTime (sweepAttackMs);
    mHighpassSweepFollower.setAttackTime (sweepAttackMs);

    // After prepare the on ramp starts at its target value, without ramping.
    mOnSmoother.reset (spec.sampleRate, onRampSeconds);
    mOnSmoother.setCurrentAndTargetValue (mOnTarget.load());
    mOnBuffer.setSize (1, mMaximumBlockSize);

    // Everything derived from the parameters depends on the rate: derive it again.
    mLowpassPercent = mHighpassPercent = std::numeric_limits<float>::quiet_NaN();
    mLowpassRelease = mHighpassRelease = std::numeric_limits<float>::quiet_NaN();
    applyParameterChanges();
}

// Clears the filter, sweep and follower states and snaps the on ramp to its target.
// Parameter-derived settings are kept, apart from the sweep's tuning, which is dropped.
void DebleederProcessor::reset() noexcept
{
    for (auto* filter : { &mLowpassSubtraction, &mHighpassSubtraction })
        filter->reset();
    mSweep.resetStates();
    mSweep.forgetTuning();

    for (auto* follower : { &mLowpassSweepFollower, &mHighpassSweepFollower, &mLowpassSubtractionFollower, &mHighpassSubtractionFollower })
        follower->reset();

    mOnSmoother.setCurrentAndTargetValue (mOnTarget.load());
}

// Holds a subtraction cutoff under the sweep's highest usable fraction of the sample rate, so a
// low rate cannot push a cutoff past it.
float DebleederProcessor::limitCutoff (float frequency) const noexcept
{
    return juce::jmin (frequency, static_cast<float> (mSampleRate * SweptCascade::highestCutoffRatio));
}

// Runs at the start of every chunk. Frequencies and releases are recomputed only when a target
// differs from its cached copy; stage counts and the on target are read every time.
void DebleederProcessor::applyParameterChanges() noexcept
{
    constexpr auto order = std::memory_order_relaxed;

    // NaN in the audio-thread copies forces a refresh after preparation.
    if (const auto percent = mLowpassPercentTarget.load (order); ! (percent == mLowpassPercent))
    {
        mLowpassPercent = percent;
        // Here percent runs against frequency: 0 gives the top of the range, 20 kHz with the sweep
        // off, and 100 gives 300 Hz.
        mLowpassFrequency = mLowpassRange.convertFrom0to1 (1.0f - percent / 100.0f);
        mLowpassSweepActive = mLowpassFrequency < lowestLowpassFrequency;
        // Natural log of the span from the open end down to the frequency; at 2 kHz this is about
        // ln 10 ≈ 2.30.
        mLowpassSweepLogRange = std::log (openLowpassCutoff / mLowpassFrequency);
        mSweep.setSweep (SweptCascade::lowpass, mLowpassFrequency, mLowpassSweepLogRange);

        // The subtraction filter is tuned lower than the sweep: a setting of 50 percent uses the
        // frequency for 60 percent.
        const auto subtractionPercent = juce::jmin (percent + subtractionOffsetPercent, 100.0f);
        mLowpassSubtraction.setCutoffFrequency (limitCutoff (mLowpassRange.convertFrom0to1 (1.0f - subtractionPercent / 100.0f)));
    }

    if (const auto percent = mHighpassPercentTarget.load (order); ! (percent == mHighpassPercent))
    {
        mHighpassPercent = percent;
        // Here percent runs with frequency: 0 gives 20 Hz with the sweep off, and 100 gives 20
        // kHz.
        mHighpassFrequency = mHighpassRange.convertFrom0to1 (percent / 100.0f);
        mHighpassSweepActive = mHighpassFrequency > highestHighpassFrequency;
        mHighpassSweepLogRange = std::log (mHighpassFrequency / openHighpassCutoff);
        // The high-pass sweep is anchored at its open end and spans upward, while the low-pass
        // sweep is anchored at its closed frequency. Exponent 0 is therefore open for the
        // high-pass and exponent 1 for the low-pass.
        mSweep.setSweep (SweptCascade::highpass, openHighpassCutoff, mHighpassSweepLogRange);

        // Unlike the low-pass side, the high-pass subtraction filter sits at the sweep frequency
        // itself.
        mHighpassSubtraction.setCutoffFrequency (limitCutoff (mHighpassFrequency));
    }

    if (const auto release = mLowpassReleaseTarget.load (order); ! (release == mLowpassRelease))
    {
        mLowpassRelease = release;
        // Both followers of a side share its release, so equal releases on the two sides let
        // subtract take the agreeing path.
        mLowpassSweepFollower.setReleaseTime (releaseScale * release);
        mLowpassSubtractionFollower.setReleaseTime (releaseScale * release);
    }

    if (const auto release = mHighpassReleaseTarget.load (order); ! (release == mHighpassRelease))
    {
        mHighpassRelease = release;
        mHighpassSweepFollower.setReleaseTime (releaseScale * release);
        mHighpassSubtractionFollower.setReleaseTime (releaseScale * release);
    }

    mLowpassStageSource = mLowpassAmountTarget.load (order);
    mHighpassStageSource = mHighpassAmountTarget.load (order);
    mOnSmoother.setTargetValue (mOnTarget.load (order));
}

//==============================================================================
void DebleederProcessor::process (juce::dsp::AudioBlock<float> mainBlock, const float* trigger) noexcept
{
    // Before prepare there are no scratch buffers, so the block passes through unchanged.
    if (mMaximumBlockSize <= 0)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = mainBlock.getNumSamples();
    const auto chunk = static_cast<size_t> (mMaximumBlockSize);

    // Chunks are at most the prepared size, each with the matching slice of the trigger: a
    // 1000-sample block prepared for 512 runs as 512 and then 488.
    for (size_t start = 0; start < numSamples; start += chunk)
    {
        const auto length = juce::jmin (chunk, numSamples - start);
        processChunk (mainBlock.getSubBlock (start, length), trigger != nullptr ? trigger + start : nullptr);
    }
}

// Expects 1 or 2 channels and numSamples values of both trigger and on ramp; processChunk
// guarantees all three.
void DebleederProcessor::subtract (juce::dsp::AudioBlock<float>& mainBlock, const float* trigger, const float* on) noexcept
{
    const auto numSamples = static_cast<int> (mainBlock.getNumSamples());
    const auto numChannels = static_cast<int> (mainBlock.getNumChannels());
    // The closed state scaled by the on ramp, so switching the stage on or off never steps.
    // The sweep controls come from the same trigger, so their followers advance here too. All
    // four advance together: each waits only on its own last value, so they overlap.
    auto lowpassState = mLowpassSubtractionFollower.getState (0);
    auto highpassState = mHighpassSubtractionFollower.getState (0);
    auto lowpassSweepState = mLowpassSweepFollower.getState (0);
    auto highpassSweepState = mHighpassSweepFollower.getState (0);
    auto* lowpassOpen = mLowpassSweepControl.getWritePointer (0);
    auto* highpassOpen = mHighpassSweepControl.getWritePointer (0);
    const auto lowpassMotion = mLowpassSubtractionFollower.getMotion();
    const auto highpassMotion = mHighpassSubtractionFollower.getMotion();
    const auto lowpassSweepMotion = mLowpassSweepFollower.getMotion();
    const auto highpassSweepMotion = mHighpassSweepFollower.getMotion();

    // With equal releases on both sides (the default) each side's follower has the other's
    // coefficients; once their states are equal they stay equal, and one does for both.
    const auto sidesAgree = lowpassMotion == highpassMotion && lowpassState == highpassState
                            && lowpassSweepMotion == highpassSweepMotion && lowpassSweepState == highpassSweepState;

    // Inlined, so that the four states stay in registers.
    const auto advanceControls = [&] (int i, float& lowpassControl, float& highpassControl, auto agree) __attribute__ ((always_inline))
    {
        // control = on × (1 − state): a state of 0.25 with on at 1 gives 0.75, a state of 1 gives
        // no subtraction, and on at 0 gives none at any state.
        lowpassState = lowpassMotion.advance (lowpassState, trigger[i]);
        lowpassControl = on[i] * (1.0f - lowpassState);
        // The sweep follower's state is written out as the raw sweep exponent; processChunk blends
        // it with the on ramp later.
        lowpassOpen[i] = lowpassSweepState = lowpassSweepMotion.advance (lowpassSweepState, trigger[i]);

        if constexpr (decltype (agree)::value)
        {
            // Copies instead of advancing, which holds only because both sides' motions and states
            // were found equal before the loop.
            highpassState = lowpassState;
            highpassControl = lowpassControl;
            highpassOpen[i] = highpassSweepState = lowpassSweepState;
        }
        else
        {
            highpassState = highpassMotion.advance (highpassState, trigger[i]);
            highpassControl = on[i] * (1.0f - highpassState);
            highpassOpen[i] = highpassSweepState = highpassSweepMotion.advance (highpassSweepState, trigger[i]);
        }
    };

    // Each side takes away its filtered part; the high-pass side filters what the low-pass side left.
    // (The low-pass side subtracts the high-pass output of its filter, the high-pass side the
    // low-pass output of its own: prepare sets them so.)
    if (numChannels == 2)
    {
        // The controls are made in the same pass, where their followers overlap the filters.
        auto* left = mainBlock.getChannelPointer (0);
        auto* right = mainBlock.getChannelPointer (1);
        // Both channels run as lanes of one vector, using the filters' paired state and
        // coefficients, which are copied out here and written back after the loop.
        auto lowpassStates = mLowpassSubtraction.getPairState();
        auto highpassStates = mHighpassSubtraction.getPairState();
        const auto lowpassFilter = mLowpassSubtraction.getPairCoefficients();
        const auto highpassFilter = mHighpassSubtraction.getPairCoefficients();
        jassert (mLowpassSubtraction.getOutput() == TptFilter::Output::highpass);
        jassert (mHighpassSubtraction.getOutput() == TptFilter::Output::lowpass);

        const auto run = [&] (auto agree) __attribute__ ((always_inline))
        {
            for (int i = 0; i < numSamples; ++i)
            {
                float lowpassControl, highpassControl;
                advanceControls (i, lowpassControl, highpassControl, agree);
                FloatLanes x { left[i], right[i] };
                // Subtracting the scaled high band leaves mostly the lows; the high-pass side then
                // works on this already reduced signal.
                x = x - lowpassFilter.process<TptFilter::Output::highpass> (lowpassStates, x) * lowpassControl;
                x = x - highpassFilter.process<TptFilter::Output::lowpass> (highpassStates, x) * highpassControl;
                left[i] = x[0];
                right[i] = x[1];
            }
        };

        // The choice is made once per chunk, so the sample loop itself carries no branch.
        if (sidesAgree)
            run (std::true_type {});
        else
            run (std::false_type {});

        mLowpassSubtraction.setPairState (lowpassStates);
        mHighpassSubtraction.setPairState (highpassStates);
    }
    else
    {
        // With one channel the controls are built first into buffers, and the channel is then
        // filtered sample by sample.
        auto* lowpassControl = mLowpassSubtractionControl.getWritePointer (0);
        auto* highpassControl = mHighpassSubtractionControl.getWritePointer (0);
        for (int i = 0; i < numSamples; ++i)
            advanceControls (i, lowpassControl[i], highpassControl[i], std::false_type {});

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = mainBlock.getChannelPointer (static_cast<size_t> (ch));

            for (int i = 0; i < numSamples; ++i)
            {
                auto x = samples[i];
                x = x - mLowpassSubtraction.processSample (ch, x) * lowpassControl[i];
                x = x - mHighpassSubtraction.processSample (ch, x) * highpassControl[i];
                samples[i] = x;
            }
        }
    }

    // Stores the advanced follower states so the next chunk continues from them.
    mLowpassSubtractionFollower.setState (0, lowpassState);
    mHighpassSubtractionFollower.setState (0, highpassState);
    mLowpassSweepFollower.setState (0, lowpassSweepState);
    mHighpassSweepFollower.setState (0, highpassSweepState);

    mLowpassSubtraction.snapToZero();
    mHighpassSubtraction.snapToZero();
}

void DebleederProcessor::processChunk (juce::dsp::AudioBlock<float> mainBlock, const float* trigger) noexcept
{
    const auto numSamples = static_cast<int> (mainBlock.getNumSamples());
    // At most the first two channels are processed; any further channels pass through unchanged.
    mainBlock = mainBlock.getSubsetChannelBlock (0, juce::jmin<size_t> (mainBlock.getNumChannels(), 2));
    const auto numChannels = static_cast<int> (mainBlock.getNumChannels());

    // Parameters are picked up once per chunk, so a change lands at most one chunk late.
    applyParameterChanges();

    auto* on = mOnBuffer.getWritePointer (0);
    // While the ramp moves, each sample gets its own value; at rest, every sample holds the
    // target.
    if (mOnSmoother.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
            on[i] = mOnSmoother.getNextValue();
    else
        std::fill (on, on + numSamples, mOnSmoother.getTargetValue());

    // When the ramp is not moving, every on value equals on[0], so a zero here means the whole
    // chunk is off. The followers are not advanced, so they keep their states for when the stage
    // turns on again.
    if (! mOnSmoother.isSmoothing() && on[0] <= 0.0f)
    {
        // At rest and off: nothing runs, and the sweeps start from silence next time.
        mSweep.resetStates();
        return;
    }

    // With no channels, the on ramp has still advanced by this chunk's length.
    if (numChannels == 0)
        return;

    if (trigger == nullptr)
    {
        // Without a trigger, a constant 1 is used instead. Once the followers' states reach 1, the
        // controls give no subtraction and both sweeps are at their open ends.
        juce::FloatVectorOperations::fill (mTriggerCopy.getWritePointer (0), 1.0f, numSamples);
        trigger = mTriggerCopy.getReadPointer (0);
    }

    // Also fills the sweep controls.
    subtract (mainBlock, trigger, on);

    const auto lowpassActive = mLowpassSweepActive;
    const auto highpassActive = mHighpassSweepActive;

    // Neither side's frequency is inside its band, so the cascade is not run.
    if (! lowpassActive && ! highpassActive)
        return;

    // Exponent 1 puts the low-pass at its open end, exponent 0 the high-pass; the off state
    // (on = 0) is the open state, so the on ramp fades the sweep in and out.
    auto* lowpassExponents = mLowpassSweepControl.getWritePointer (0);
    auto* highpassExponents = mHighpassSweepControl.getWritePointer (0);
    for (int i = 0; i < numSamples; ++i)
    {
        // Blends each follower state with the on ramp: with on at 0.5 and a state of 0.2, the
        // low-pass exponent is 1 − 0.5 × 0.8 = 0.6 and the high-pass exponent is 0.5 × 0.8 = 0.4.
        lowpassExponents[i] = 1.0f - on[i] * (1.0f - lowpassExponents[i]);
        highpassExponents[i] = on[i] * (1.0f - highpassExponents[i]);
    }

    // After the channel cap numChannels is at most 2; unused slots stay null.
    float* channels[2] {};
    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = mainBlock.getChannelPointer (static_cast<size_t> (ch));

    // An inactive side is passed as a null exponent buffer, and each side's stage count comes from
    // its amount setting.
    mSweep.process (channels, numChannels, numSamples,
                    lowpassActive ? lowpassExponents : nullptr, stageCountFor (mLowpassStageSource),
                    highpassActive ? highpassExponents : nullptr, stageCountFor (mHighpassStageSource));
}
} // namespace ombrel::dsp
