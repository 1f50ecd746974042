/*
 * Runs the gate's audio path: parameterChanged, from any thread, stores parameter values into
 * atomics and forwards some at once to the transient shapers, and the audio thread reads the
 * atomics at block start. Within a block, averageLevel must come before processGate or
 * detectTrigger, because both read the linked level and the sample count it leaves and may finish
 * its deferred averaging. processGate derives trigger, hold and release envelope in one sample
 * loop, applies flip and floor, delays the main signal by the lookahead, multiplies it by the
 * envelope and applies output gain; clip then limits the result. prepare allocates, sizes every
 * mono analysis buffer and resets followers, smoothers, shapers and delay.
 */
#include "dsp/GateProcessor.h"

#include "core/Config.h"
#include "core/PluginProcessor.h"
#include "dsp/PrepareBuffer.h"

#include <algorithm>
#include <cmath>

namespace ombrel::dsp
{
namespace
{
    // Curve values at or below -200 dB count as silence (gain 0); user settings at or below -100
    // dB count as muted.
    constexpr float silenceDb = -200.0f;
    constexpr float mutedSettingDb = -100.0f;

    // Analysis settings shared by both shapers.
    constexpr float slowFollowerAttackMs = 68.75f;
    constexpr float slowFollowerReleaseMs = 35.55f;
    constexpr float ratioOffsetDb = -200.0f;
    constexpr float ratioScaleDb = -10.94f;
    constexpr float shaperSensitivity = 0.8974288f;

    constexpr float mainOnsetReleaseMs = 181.26f;
    constexpr float mainSpeedReleaseMs = 20.0f;
    constexpr float mainDurationAttackMs = 20.0f;
    constexpr float detectorOnsetReleaseMs = 50.0f;

    // E.g. -6 dB gives about 0.501, while -100 dB gives exactly 0 rather than 0.00001.
    float settingToGain (float decibels) noexcept
    {
        return decibels > mutedSettingDb ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
    }

    // Same conversion with the -200 dB silence cutoff; it is used for the floor.
    float curveToGain (float decibels) noexcept
    {
        return decibels > silenceDb ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
    }

    /** Renders a smoother into dest; a settled smoother is a plain fill. */
    void render (juce::SmoothedValue<float>& smoother, float* dest, int numSamples) noexcept
    {
        // A settled smoother yields the same value every sample, so one vector fill replaces a
        // call per sample.
        if (! smoother.isSmoothing())
        {
            juce::FloatVectorOperations::fill (dest, smoother.getCurrentValue(), numSamples);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
            dest[i] = smoother.getNextValue();
    }

    // Debug builds stop on a block longer than prepared; release builds process only the first
    // maxBlockSize samples.
    int clampToBlock (const juce::dsp::AudioBlock<float>& block, int maxBlockSize) noexcept
    {
        jassert ((int) block.getNumSamples() <= maxBlockSize);
        return std::min ((int) block.getNumSamples(), maxBlockSize);
    }
} // namespace

// No listener is added here; connectToParameters does that once. mClipType is null when the tree
// has no such ID, which clip allows for.
GateProcessor::GateProcessor (juce::AudioProcessorValueTreeState& parameters)
    : mParameters (parameters),
      mClipType (parameters.getRawParameterValue (config::Transients::outputClipType.id)),
      mEqualiser (parameters)
{
    mOutputGain.setRampDurationSeconds (outputGainRampSeconds);
    mOutputGain.setGainLinear (mOutputGainTarget.load());

    // The detector shaper never adds punch; its fat gain alone follows the spike setting.
    mDetectorShaper.setPunchGain (0.0f);
    mDetectorShaper.setFollowCurveUnused();
}

GateProcessor::~GateProcessor()
{
    // Listeners are removed only if connectToParameters added them.
    if (mConnected)
        for (const auto& id : getListenedParameterIds())
            mParameters.removeParameterListener (id, this);
}

const juce::StringArray& GateProcessor::getListenedParameterIds()
{
    using namespace config;
    // Static, so the list is built once and shared by every instance.
    static const juce::StringArray ids {
        Gate::attack.id,          Gate::hold.id,         Gate::release.id,        Gate::releaseSync.id,
        Gate::syncSwitch.id,      Gate::threshold.id,    Gate::thresholdReturn.id, Gate::floor.id,
        Gate::sidechainListen.id, Gate::spike.id,        Gate::flip.id,           Gate::lookAhead.id,
        Macro::curve.id,          Macro::transients.id,  Macro::transientSwitch.id, Transients::fat.id,
        Transients::punch.id,     Transients::speed.id,  Transients::sustainDuration.id, Transients::outputGain.id
    };
    return ids;
}

void GateProcessor::connectToParameters()
{
    // Repeated calls do nothing, so no listener is added twice.
    if (mConnected)
        return;

    mConnected = true;

    for (const auto& id : getListenedParameterIds())
    {
        mParameters.addParameterListener (id, this);

        // Replays each current value so the atomics start from the tree, not from their
        // initialisers; an ID the tree lacks yields null and is skipped.
        if (auto* value = mParameters.getRawParameterValue (id))
            parameterChanged (id, value->load());
    }
}

//==============================================================================
void GateProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    using namespace config;

    // NaN or infinite values are ignored, so each setting keeps its last finite value.
    if (! std::isfinite (newValue))
        return;

    const auto is = [&parameterID] (const juce::String& id) { return parameterID.equalsIgnoreCase (id); };

    // IDs match without regard to case. Percentages are divided by 100 where stored; curve is also
    // inverted, e.g. 25 % stores 0.75 and 100 % stores 0.
    if (is (Gate::threshold.id))             mThreshold.store (newValue);
    else if (is (Gate::thresholdReturn.id))  mReturn.store (newValue);
    else if (is (Gate::attack.id))           mAttack.store (newValue);
    else if (is (Gate::hold.id))             mHold.store (newValue);
    else if (is (Gate::release.id))          mRelease.store (newValue);
    else if (is (Gate::releaseSync.id))      mReleaseSyncIndex.store (newValue);
    else if (is (Gate::sidechainListen.id))  mListen.store (newValue);
    else if (is (Gate::lookAhead.id))        mRequestedLookahead.store (newValue);
    else if (is (Gate::syncSwitch.id))       mSyncOn.store (newValue != 0.0f);
    else if (is (Gate::floor.id))            mFloorTarget.store (newValue);
    else if (is (Gate::flip.id))             mFlipTarget.store (newValue);
    else if (is (Macro::curve.id))           mCurveTarget.store (1.0f - newValue / 100.0f);
    else if (is (Gate::spike.id))
    {
        // The spike percentage becomes decibels through spikeDbPerPercent and goes straight to the
        // detector shaper's fat gain.
        mSpikeGainDb.store (newValue * spikeDbPerPercent);
        mDetectorShaper.setFatGain (mSpikeGainDb.load());
    }
    else if (is (Transients::punch.id))      { mPunch.store (newValue / 100.0f); updateTransientGains(); }
    else if (is (Transients::fat.id))        { mFat.store (newValue / 100.0f); updateTransientGains(); }
    else if (is (Macro::transients.id))      { mTransientsAmount.store (newValue / 100.0f); updateTransientGains(); }
    else if (is (Macro::transientSwitch.id)) { mTransientsOn.store (newValue); updateTransientGains(); }
    else if (is (Transients::speed.id))
    {
        // The percentage is clamped to 0..1 before mapping through mSpeedRange, so e.g. 150 % maps
        // like 100 % and a negative value like 0 %.
        mSpeedMs.store (mSpeedRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue / 100.0f)));
        mMainShaper.setSpeedAttackTime (mSpeedMs.load());
    }
    else if (is (Transients::sustainDuration.id))
    {
        mDurationMs.store (mDurationRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue / 100.0f)));
        mMainShaper.setDurationReleaseTime (mDurationMs.load());
    }
    else if (is (Transients::outputGain.id))
    {
        // Stored as linear gain; processGate hands it to mOutputGain at block start.
        mOutputGainTarget.store (settingToGain (newValue));
    }
}

void GateProcessor::updateTransientGains() noexcept
{
    // The switch, maximum dB and macro amount scale both gains; e.g. switch 1, amount 0.5 and
    // punch 0.4 give 0.2 × transientsMaxDb dB, and switch 0 makes both 0 dB.
    const auto scale = mTransientsOn.load() * transientsMaxDb * mTransientsAmount.load();
    mPunchGainDb.store (scale * mPunch.load());
    mFatGainDb.store (scale * mFat.load());
    mMainShaper.setPunchGain (mPunchGainDb.load());
    mMainShaper.setFatGain (mFatGainDb.load());
}

void GateProcessor::setTempo (float bpm) noexcept
{
    // A stopped or confused host may report 0 or garbage; a synced release must stay finite.
    if (std::isfinite (bpm) && bpm > 0.0f)
        mTempo.store (bpm);
}

GateProcessor::Settings GateProcessor::getSettings() const noexcept
{
    // Each field is loaded on its own, not as one atomic snapshot of all settings.
    return { mAttack.load(),      mHold.load(),        mRelease.load(),   mReleaseSyncIndex.load(),
             mSyncOn.load(),      mTempo.load(),       mThreshold.load(), mReturn.load(),
             mFloorTarget.load(), mCurveTarget.load(), mFlipTarget.load(), mListen.load(),
             mRequestedLookahead.load(),
             mPunch.load(),       mFat.load(),         mTransientsAmount.load(), mTransientsOn.load(),
             mSpikeGainDb.load(), mPunchGainDb.load(), mFatGainDb.load(), mSpeedMs.load(),
             mDurationMs.load(),  mOutputGainTarget.load() };
}

//==============================================================================
void GateProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Analysis buffers are single-channel: the detector is linked to one level, and one envelope
    // gain multiplies every main channel.
    const juce::dsp::ProcessSpec monoSpec { spec.sampleRate, spec.maximumBlockSize, 1 };

    mEqualiser.prepare (spec);

    for (auto* buffer : { &mTrigger, &mAveraged, &mEnvelope, &mScratch, &mLinked })
        audio_framework::dsp::prepareBuffer (*buffer, monoSpec);

    mReleaseFollowerA.prepare (spec.sampleRate);
    mReleaseFollowerB.prepare (spec.sampleRate);
    // Both release followers restart from 0, the closed-gate value.
    mReleaseStateA = mReleaseStateB = 0.0f;

    const auto rampSamples = (int) std::floor (smootherRampSeconds * spec.sampleRate);
    const std::pair<juce::SmoothedValue<float>*, float> smoothers[] { { &mFloor, mFloorTarget.load() },
                                                                      { &mCurve, mCurveTarget.load() },
                                                                      { &mFlip, mFlipTarget.load() } };
    for (auto [smoother, target] : smoothers)
    {
        smoother->reset (rampSamples);
        // Each smoother jumps straight to its current target so the first block after prepare does
        // not ramp.
        smoother->setCurrentAndTargetValue (target);
    }
    for (auto* buffer : { &mFloorBuffer, &mCurveBuffer, &mFlipBuffer })
        audio_framework::dsp::prepareBuffer (*buffer, monoSpec);

    mSampleRate = spec.sampleRate;
    mMaxBlockSize = (int) spec.maximumBlockSize;
    // No level has been collected yet, so a processGate before any averageLevel sees n = 0 and
    // returns.
    mLevelSamples = 0;
    mAveragePending = false;

    // One millisecond of samples, e.g. 48 at 48 kHz; below 1 kHz the length is 0, and processGate
    // then averages outside its loop.
    mLevelAverager.prepare ((int) (0.001 * spec.sampleRate));

    mOutputGain.setGainLinear (mOutputGainTarget.load());
    mOutputGain.prepare (spec);

    mSpec = spec;
    // configureShapers reads mSpec, so it is stored first.
    configureShapers();

    mClipper.prepare (spec);

    const auto requested = mRequestedLookahead.load();
    // The delay starts at the current lookahead, and mAppliedLookahead records it so
    // updateLookahead sees no change until the request moves.
    mDelay.prepare ((int) spec.numChannels,
                    BrimvaleAudioProcessor::latencyForSampleRate (spec.sampleRate),
                    (int) spec.maximumBlockSize,
                    lookaheadToSamples (requested));
    mAppliedLookahead = requested;
}

void GateProcessor::configureShapers()
{
    // Both shapers are set up, cleared and given the same analysis settings; each then gets its
    // own follower times below.
    for (auto* shaper : { &mMainShaper, &mDetectorShaper })
    {
        shaper->setup (mSpec);
        shaper->reset();
        shaper->setSlowFollowerAttackTime (slowFollowerAttackMs);
        shaper->setSlowFollowerReleaseTime (slowFollowerReleaseMs);
        shaper->setRatioOffset (ratioOffsetDb);
        shaper->setRatioScale (ratioScaleDb);
        shaper->setSensitivity (shaperSensitivity);
    }

    mMainShaper.setOnsetReleaseTime (mainOnsetReleaseMs);
    mMainShaper.setSpeedAttackTime (mSpeedMs.load());
    mMainShaper.setSpeedReleaseTime (mainSpeedReleaseMs);
    mMainShaper.setDurationAttackTime (mainDurationAttackMs);
    mMainShaper.setDurationReleaseTime (mDurationMs.load());

    mDetectorShaper.setOnsetReleaseTime (detectorOnsetReleaseMs);
    mDetectorShaper.setPunchGain (0.0f);
}

int GateProcessor::lookaheadToSamples (float ms) const noexcept
{
    // Zero or negative requests give 0, longer ones are capped at maxLookaheadMs; e.g. 5 ms at 48
    // kHz is 240 samples, truncated.
    const auto limited = ms > 0.0f ? std::min (ms, maxLookaheadMs) : 0.0f;
    return (int) (limited * 0.001 * mSampleRate);
}

//==============================================================================
void GateProcessor::updateLookahead() noexcept
{
    const auto requested = mRequestedLookahead.load();

    // The delay is touched only when the requested lookahead differs from the applied one.
    if (requested == mAppliedLookahead)
        return;

    mDelay.setLookahead (lookaheadToSamples (requested));
    mAppliedLookahead = requested;
}

void GateProcessor::equaliseDetector (juce::dsp::AudioBlock<float> detector) noexcept
{
    const auto n = clampToBlock (detector, mMaxBlockSize);
    auto block = detector.getSubBlock (0, (size_t) n);
    mEqualiser.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void GateProcessor::applyDecibelCurve (juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& curve, int numSamples) noexcept
{
    // 10^(dB/20) as one exp2 per sample.
    constexpr float log2Of10Over20 = 0.16609640474436813f;
    // Channels or samples beyond the curve's size are left unchanged.
    const auto channels = std::min (block.getNumChannels(), curve.getNumChannels());
    numSamples = std::min (numSamples, (int) curve.getNumSamples());

    for (size_t c = 0; c < channels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        const auto* decibels = curve.getChannelPointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto db = decibels[i];
            // E.g. -6 dB gives exp2(-6 × 0.1661) ≈ 0.501; at or below -200 dB the sample becomes
            // 0.
            samples[i] *= db > silenceDb ? std::exp2 (db * log2Of10Over20) : 0.0f;
        }
    }
}

void GateProcessor::shapeDetector (juce::dsp::AudioBlock<float> detector) noexcept
{
    const auto n = clampToBlock (detector, mMaxBlockSize);
    auto block = detector.getSubBlock (0, (size_t) n);
    const auto curve = mDetectorShaper.processContinuous (block, transient_shaper::TransientShaper::FlatCurve::skipped);
    // When the shaper reports a flat curve, no multiply runs.
    if (! mDetectorShaper.lastCurveIsFlat())
        applyDecibelCurve (block, curve, n);
}

void GateProcessor::shapeMain (juce::dsp::AudioBlock<float> main) noexcept
{
    const auto n = clampToBlock (main, mMaxBlockSize);
    auto block = main.getSubBlock (0, (size_t) n);
    const auto curve = mMainShaper.processContinuous (block, transient_shaper::TransientShaper::FlatCurve::skipped);
    if (! mMainShaper.lastCurveIsFlat())
        applyDecibelCurve (block, curve, n);
}

void GateProcessor::averageLevel (const juce::dsp::AudioBlock<const float>& detector) noexcept
{
    const auto n = std::min ((int) detector.getNumSamples(), mLinked.getNumSamples());
    jassert ((int) detector.getNumSamples() <= mLinked.getNumSamples());
    mLevelSamples = std::max (0, n);

    auto* linked = mLinked.getWritePointer (0);

    // Links channels by the per-sample maximum of the first two; others are ignored, a mono
    // detector is copied and no channel gives silence.
    if (detector.getNumChannels() == 0)
        juce::FloatVectorOperations::clear (linked, n);
    else if (detector.getNumChannels() == 1)
        juce::FloatVectorOperations::copy (linked, detector.getChannelPointer (0), n);
    else
        juce::FloatVectorOperations::max (linked, detector.getChannelPointer (0), detector.getChannelPointer (1), n);

    // Averaged later: inside processGate's loop, where the averager's running sum overlaps the
    // followers, or on its own by whatever needs the averaged level first.
    mAveragePending = true;
}

void GateProcessor::finishAveraging() noexcept
{
    // Runs the deferred average at most once per averageLevel call.
    if (! mAveragePending)
        return;

    mAveragePending = false;
    mLevelAverager.process (mLinked.getReadPointer (0), mAveraged.getWritePointer (0), mLevelSamples);
}

bool GateProcessor::isListening() const noexcept
{
    // Listening is on when the listen setting is nonzero or the equaliser's solo is on.
    return mListen.load() != 0.0f || mEqualiser.isSoloOn();
}

float GateProcessor::releaseTimeMs() const noexcept
{
    if (! mSyncOn.load())
        return mRelease.load();

    const auto& factors = config::Gate::syncFactors;
    const auto index = std::clamp ((int) mReleaseSyncIndex.load(), 0, (int) factors.size() - 1);
    // The index is clamped to the table's ends; e.g. factor 1 at 120 BPM gives 60000 / 120 = 500
    // ms.
    return factors[(size_t) index] * 60000.0f / mTempo.load();
}

std::pair<float, float> GateProcessor::triggerLevels() const noexcept
{
    const auto openLevel = settingToGain (mThreshold.load());
    const auto returnDb = mReturn.load();
    // E.g. threshold -40 dB and return 6 dB open at 0.01 and close at about 0.005; a return of 100
    // dB or more makes the close level 0.
    const auto closeLevel = returnDb < 100.0f ? openLevel * std::pow (10.0f, -returnDb / 20.0f) : 0.0f;
    return { openLevel, closeLevel };
}

void GateProcessor::detectTrigger() noexcept
{
    // Computes the trigger alone: finishes any pending average, then fills mTrigger for the
    // collected level samples.
    finishAveraging();
    const auto [openLevel, closeLevel] = triggerLevels();
    mHysteresis.process (mAveraged.getReadPointer (0), mTrigger.getWritePointer (0), mLevelSamples, openLevel, closeLevel);
}

void GateProcessor::processGate (juce::dsp::AudioBlock<float> main) noexcept
{
    // No more samples are processed than averageLevel collected.
    const auto n = std::min (clampToBlock (main, mMaxBlockSize), mLevelSamples);
    jassert ((int) main.getNumSamples() == mLevelSamples);

    if (n <= 0)
        return;

    // Flushes denormals while the followers decay toward zero in this scope.
    juce::ScopedNoDenormals noDenormals;

    // Targets written by parameterChanged take effect from here on.
    mFloor.setTargetValue (mFloorTarget.load());
    mCurve.setTargetValue (mCurveTarget.load());
    mFlip.setTargetValue (mFlipTarget.load());
    mOutputGain.setGainLinear (mOutputGainTarget.load());

    auto* trigger = mTrigger.getWritePointer (0);
    auto* envelope = mEnvelope.getWritePointer (0);
    auto* scratch = mScratch.getWritePointer (0);
    auto* curve = mCurveBuffer.getWritePointer (0);
    auto* floorGain = mFloorBuffer.getWritePointer (0);
    auto* flip = mFlipBuffer.getWritePointer (0);

    // Hold in samples, e.g. 10 ms at 48 kHz is 480; a negative hold gives 0.
    const auto holdSamples = std::max (0, (int) ((mHold.load() * 0.001) * mSampleRate));

    const auto attackMs = mAttack.load() * attackScale;
    mReleaseFollowerA.setAttackTime (attackMs);
    mReleaseFollowerB.setAttackTime (attackMs);

    const auto curveSettled = ! mCurve.isSmoothing();
    render (mCurve, curve, n);
    const auto releaseMs = releaseTimeMs() * releaseScale;
    // A's release shrinks with the block's first curve value: at 1 it is a tenth of B's, e.g. 200
    // ms becomes 20 ms.
    mReleaseFollowerA.setReleaseTime (releaseMs / (1.0f + 9.0f * curve[0]));
    mReleaseFollowerB.setReleaseTime (releaseMs);

    // Plain names, not a structured binding: the loop below captures them.
    const auto levels = triggerLevels();
    const auto openLevel = levels.first, closeLevel = levels.second;

    // At curve 0 (the default) A has B's times (the attack they always share). Once their states
    // are equal they stay equal, and the mix B + c (A - B) is B itself: one follower does the
    // work of both.
    const auto followersAgree = curveSettled && curve[0] == 0.0f
                                && mReleaseFollowerA.getReleaseCoefficient() == mReleaseFollowerB.getReleaseCoefficient()
                                && mReleaseStateA == mReleaseStateB;
    // States and coefficients live in locals for the loop: as members, every sample's store to
    // the curves might overwrite them, so each would go to memory and back between samples.
    auto hysteresis = mHysteresis;
    auto hold = mHoldStage;
    auto stateA = mReleaseStateA, stateB = mReleaseStateB;
    const auto followerA = mReleaseFollowerA, followerB = mReleaseFollowerB;

    // The level averaging still owed runs in the same loop as the trigger it feeds.
    if (mLevelAverager.getLength() <= 0)
        finishAveraging();
    const auto averaging = mAveragePending;
    // start and finish bracket the loop's use of the averager's running state.
    auto averager = mLevelAverager.start();
    const auto* linked = mLinked.getReadPointer (0);
    auto* averaged = mAveraged.getWritePointer (0);

    // Trigger, hold and the release followers in one loop: each waits only on its own last
    // state, so they overlap instead of taking turns block by block.
    const auto run = [&] (auto averageHere, auto bothFollowers) __attribute__ ((always_inline))
    {
        for (int i = 0; i < n; ++i)
        {
            // The level is averaged here only when pending; otherwise mAveraged already holds it.
            if constexpr (decltype (averageHere)::value)
                averaged[i] = averager.step (linked[i]);

            trigger[i] = hysteresis.step (averaged[i], openLevel, closeLevel);
            const auto held = hold.step (trigger[i], holdSamples);

            if constexpr (decltype (bothFollowers)::value)
            {
                scratch[i] = followerB.process (stateB, held);
                envelope[i] = followerA.process (stateA, held);
            }
            else
            {
                envelope[i] = followerB.process (stateB, held);
            }
        }
    };

    // Four instantiations choose the branches at compile time, so no flag is tested per sample.
    if (averaging && followersAgree)
        run (std::true_type {}, std::false_type {});
    else if (averaging)
        run (std::true_type {}, std::true_type {});
    else if (followersAgree)
        run (std::false_type {}, std::false_type {});
    else
        run (std::false_type {}, std::true_type {});

    if (averaging)
    {
        mLevelAverager.finish (averager);
        mAveragePending = false;

        // Level samples beyond the block given here (there should be none) are averaged too.
        if (mLevelSamples > n)
            mLevelAverager.process (linked + n, averaged + n, mLevelSamples - n);
    }

    if (followersAgree)
    {
        JUCE_SNAP_TO_ZERO (stateB);
        // Only B ran, so A takes B's value, keeping them equal for the next block's check.
        stateA = stateB;
    }
    else
    {
        JUCE_SNAP_TO_ZERO (stateA);
        JUCE_SNAP_TO_ZERO (stateB);

        // envelope = c A + (1 - c) B = B + c (A - B)
        juce::FloatVectorOperations::subtract (envelope, scratch, n);
        juce::FloatVectorOperations::multiply (envelope, curve, n);
        juce::FloatVectorOperations::add (envelope, scratch, n);
    }

    // The loop's local copies go back to the members so the next block continues from them.
    mHysteresis = hysteresis;
    mHoldStage = hold;
    mReleaseStateA = stateA;
    mReleaseStateB = stateB;

    // Flip inverts the envelope, so the floor still sets the level of the quiet state:
    // flipped, an open gate passes the floor and a closed one passes full level. Settled at
    // 0 the pass changes nothing.
    if (mFlip.isSmoothing() || mFlip.getCurrentValue() != 0.0f)
    {
        render (mFlip, flip, n);
        // E.g. flip 1 turns envelope 0 into 1 and 1 into 0; flip 0.5 gives 0.5 whatever the
        // envelope.
        for (int i = 0; i < n; ++i)
            envelope[i] = envelope[i] * (1.0f - 2.0f * flip[i]) + flip[i];
    }

    // gain = f + envelope (1 - f)
    if (mFloor.isSmoothing())
    {
        // While the floor ramps, each sample's dB value is converted on its own.
        for (int i = 0; i < n; ++i)
            floorGain[i] = curveToGain (mFloor.getNextValue());

        for (int i = 0; i < n; ++i)
            envelope[i] = floorGain[i] + envelope[i] * (1.0f - floorGain[i]);
    }
    else
    {
        // E.g. a -20 dB floor gives 0.1, so a closed gate (envelope 0) passes 0.1 and an open one
        // passes 1.
        const auto floorLevel = curveToGain (mFloor.getCurrentValue());
        for (int i = 0; i < n; ++i)
            envelope[i] = floorLevel + envelope[i] * (1.0f - floorLevel);
    }

    auto block = main.getSubBlock (0, (size_t) n);
    // The main signal is delayed before the gain, so the envelope derived from the detector
    // reaches the audio ahead of it.
    mDelay.delayByLookahead (block, n);

    for (size_t c = 0; c < block.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (block.getChannelPointer (c), envelope, n);

    // Unity and settled: multiplying by 1 changes no sample.
    if (mOutputGain.isSmoothing() || mOutputGain.getGainLinear() != 1.0f)
        mOutputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

    mDelay.delayByCompensation (block, n);
}

void GateProcessor::clip (juce::dsp::AudioBlock<float> main) noexcept
{
    const auto n = clampToBlock (main, mMaxBlockSize);
    // A missing clip-type parameter counts as value 0.
    const auto mode = OutputClipper::modeFromValue (mClipType != nullptr ? mClipType->load() : 0.0f);
    mClipper.process (main, n, mode);
}
} // namespace ombrel::dsp
