/*
 * Turns a block of audio into a dB gain curve per channel and sample, leaving the audio itself
 * unchanged. setup() sizes the output and gain buffers, prepares the followers and the filtering
 * section, and then clears everything. Each processContinuous() call first picks up the atomic
 * settings through applySettings() and renders the gain ramps into one-channel buffers. It then
 * either hands the whole stereo job to section.runPair() through curveOfPair(), or lets the
 * section write scaled ratios into the output block, which curveSample() turns into dB in place.
 * The follower states live in per-channel vectors, and the pair pass carries them in and back out.
 */
#include "dsp/TransientShaper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ombrel::dsp::transient_shaper
{
// The followers get their default times here, before any rate is known; setup() later recomputes
// their coefficients from these times.
TransientShaper::TransientShaper()
{
    for (auto* follower : { &onsetFollower, &speedFollower, &durationFollower })
    {
        follower->setAttackTime (defaultFollowerAttackMs);
        follower->setReleaseTime (defaultFollowerReleaseMs);
    }
}

void TransientShaper::setup (const juce::dsp::ProcessSpec& newSpec)
{
    // An unchanged spec keeps every state, buffer and ramp, so calling setup() with the same spec
    // each block costs nothing; the initial zero spec makes the first real call pass.
    if (newSpec.sampleRate == spec.sampleRate && newSpec.maximumBlockSize == spec.maximumBlockSize
        && newSpec.numChannels == spec.numChannels)
        return;

    spec = newSpec;
    const auto channels = (int) spec.numChannels;
    const auto blockSize = (int) spec.maximumBlockSize;

    // The followers recompute their coefficients for the new rate from the times they hold.
    section.prepare (spec);
    for (auto* follower : { &onsetFollower, &speedFollower, &durationFollower })
        follower->prepare (spec.sampleRate);
    for (auto* states : { &onsetStates, &speedStates, &durationStates })
        states->assign ((size_t) channels, 0.0f);
    // Picks up settings stored before setup(); values already handed over are skipped, since
    // prepare() rebuilt the followers from the times they hold.
    applySettings();

    output.setSize (channels, blockSize);
    output.clear();
    punchBuffer.setSize (1, blockSize);
    fatBuffer.setSize (1, blockSize);

    // The ramp length in samples, floored: 0.01 s at 48000 Hz gives 480, and at 44100 Hz gives
    // 441.
    const auto rampSamples = (int) std::floor (gainRampSeconds * spec.sampleRate);
    punchGain.reset (rampSamples);
    fatGain.reset (rampSamples);

    // Comes after the ramp length is set, so the gains start the new spec sitting at their targets
    // rather than ramping from stale values.
    reset();
}

void TransientShaper::reset() noexcept
{
    for (auto* states : { &onsetStates, &speedStates, &durationStates })
        std::fill (states->begin(), states->end(), 0.0f);
    section.reset();
    punchGain.setCurrentAndTargetValue (punchTarget.load());
    fatGain.setCurrentAndTargetValue (fatTarget.load());
}

void TransientShaper::applySettings() noexcept
{
    // Each setting is loaded once per call, and that copy is what gets compared and applied.
    const Applied wanted { onsetAttackMs.load(),    onsetReleaseMs.load(), speedAttackMs.load(),
                           speedReleaseMs.load(),   durationAttackMs.load(), durationReleaseMs.load(),
                           slowAttackMs.load(),     slowReleaseMs.load(),  ratioOffsetDb.load(),
                           ratioScaleDb.load() };

    // Only calls apply when the value changed; the NaN values in applied compare unequal to
    // anything, so the first call applies every setting.
    const auto update = [] (float& current, float target, auto&& apply)
    {
        if (current != target)
        {
            current = target;
            apply (target);
        }
    };

    update (applied.onsetAttack, wanted.onsetAttack, [this] (float ms) { onsetFollower.setAttackTime (ms); });
    update (applied.onsetRelease, wanted.onsetRelease, [this] (float ms) { onsetFollower.setReleaseTime (ms); });
    update (applied.speedAttack, wanted.speedAttack, [this] (float ms) { speedFollower.setAttackTime (ms); });
    update (applied.speedRelease, wanted.speedRelease, [this] (float ms) { speedFollower.setReleaseTime (ms); });
    update (applied.durationAttack, wanted.durationAttack, [this] (float ms) { durationFollower.setAttackTime (ms); });
    update (applied.durationRelease, wanted.durationRelease, [this] (float ms) { durationFollower.setReleaseTime (ms); });
    update (applied.ratioOffset, wanted.ratioOffset, [this] (float db) { section.setRatioOffset (db); });
    update (applied.ratioScale, wanted.ratioScale, [this] (float db) { section.setRatioScale (db); });

    // The section takes both slow times in one call, so a change to either one sends both.
    if (applied.slowAttack != wanted.slowAttack || applied.slowRelease != wanted.slowRelease)
    {
        applied.slowAttack = wanted.slowAttack;
        applied.slowRelease = wanted.slowRelease;
        section.setSlowFollowerTimes (wanted.slowAttack, wanted.slowRelease);
    }

    // The targets are set every block; the smoothed values move toward them over the ramp length
    // fixed in setup().
    punchGain.setTargetValue (punchTarget.load());
    fatGain.setTargetValue (fatTarget.load());
}

float TransientShaper::curveSample (float scaledRatio, float& onsetState, float& durationState, float& speedState, float fat, float punch, const CurveSettings& settings) const noexcept
{
    const auto zero = lanes::splat (0.0f, scaledRatio);

    // Onset curve: how far the scaled ratio rises above the sensitivity.
    const auto onsetValue = onsetFollower.process (onsetState, lanes::clamp (scaledRatio - settings.threshold, zero, lanes::splat (1.0f, scaledRatio)));

    // The punch gain is fixed at 0 when the follow curve is unused, and 0 times that curve
    // (within [0, 1]) adds nothing.
    if (! followCurveUsed)
        return fat * onsetValue;

    // Follow curve: a held copy of the onset, capped, minus the onset itself.
    auto held = durationFollower.process (durationState, settings.followCeiling * onsetValue);
    // A held value of 0.02 becomes 0.2, while 0.1 becomes 1.0 and is capped at the ceiling, so the
    // held copy saturates quickly.
    held = lanes::minimum (10.0f * held, lanes::splat (settings.followCeiling, scaledRatio));
    // With a ceiling of 0.425, a held value of 0.425 and an onset of 0.2 give (0.225) x (1/0.425),
    // about 0.53; a zero normaliser silences this term.
    const auto followInput = lanes::maximum (held - onsetValue, zero) * settings.followNormaliser;
    const auto followValue = speedFollower.process (speedState, followInput);

    return fat * onsetValue + punch * followValue;
}

juce::dsp::AudioBlock<float> TransientShaper::processContinuous (const juce::dsp::AudioBlock<const float>& input, FlatCurve flatCurve) noexcept
{
    // Channels and samples are limited to what both the input and the output buffer hold, so an
    // oversized input is trimmed in release builds and asserts in debug builds.
    const auto channels = std::min ((int) input.getNumChannels(), output.getNumChannels());
    const auto numSamples = std::min ((int) input.getNumSamples(), output.getNumSamples());
    jassert ((int) input.getNumSamples() <= output.getNumSamples());

    // Cleared before the early return, so an empty block never reports a flat curve.
    lastFlat = false;

    // Nothing is applied and no state moves for an empty input.
    if (channels <= 0 || numSamples <= 0)
        return {};

    juce::ScopedNoDenormals noDenormals;
    applySettings();

    // A view into the first channels and samples of the shared output buffer; the next call
    // overwrites it.
    auto result = juce::dsp::AudioBlock<float> (output).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples);

    const auto punchAtRest = ! punchGain.isSmoothing() && punchGain.getCurrentValue() == 0.0f;
    const auto fatAtRest = ! fatGain.isSmoothing() && fatGain.getCurrentValue() == 0.0f;
    // Flat only when the fat gain rests at exactly 0 dB and the punch gain either rests too or is
    // ignored because the follow curve is off.
    lastFlat = fatAtRest && (punchAtRest || ! followCurveUsed);

    // A settled gain gives its target for every sample.
    const auto renderGains = [&]
    {
        // Smoothing gains advance one step per sample, so this must run exactly once per block;
        // the branches at 380 and 386 make sure it does.
        for (auto [gain, buffer] : { std::pair { &punchGain, &punchBuffer }, std::pair { &fatGain, &fatBuffer } })
        {
            auto* values = buffer->getWritePointer (0);
            if (gain->isSmoothing())
                for (int i = 0; i < numSamples; ++i)
                    values[i] = gain->getNextValue();
            else
                juce::FloatVectorOperations::fill (values, gain->getTargetValue(), numSamples);
        }
    };

    const auto threshold = sensitivity.load();
    const auto followCeiling = followScale * threshold;
    // Without a positive ceiling there is no follow curve (and nothing to divide by).
    const auto followNormaliser = followCeiling > 0.0f ? 1.0f / followCeiling : 0.0f;

    const CurveSettings settings { threshold, followCeiling, followNormaliser };

    // A pass that writes no curve reads no gains: settled ones need not be written out.
    const auto curveWritten = ! (lastFlat && flatCurve == FlatCurve::skipped);
    // Rendering can only be deferred for a stereo block whose curve is skipped and whose gains are
    // settled; a moving ramp must advance with the block regardless.
    const auto gainsNeeded = curveWritten || channels != 2 || punchGain.isSmoothing() || fatGain.isSmoothing();
    if (gainsNeeded)
        renderGains();

    // When the pair pass runs, the per-channel path below is skipped, and a skipped curve returns
    // an empty view.
    if (channels == 2 && curveOfPair (input, result, settings, curveWritten))
        return curveWritten ? result : juce::dsp::AudioBlock<float> {};

    // Reached only when the pair pass declined, so the per-channel path renders the gains it
    // reads.
    if (! gainsNeeded)
        renderGains();

    // Scaled envelope ratio per channel, written straight into the output block.
    section.process (input.getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples), result);

    const auto* punch = punchBuffer.getReadPointer (0);
    const auto* fat = fatBuffer.getReadPointer (0);
    // Each channel steps its own follower states, while the gain buffers are shared by all
    // channels.
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* curve = result.getChannelPointer ((size_t) channel);
        const auto c = (size_t) channel;

        for (int i = 0; i < numSamples; ++i)
            curve[i] = curveSample (curve[i], onsetStates[c], durationStates[c], speedStates[c], fat[i], punch[i], settings);
    }

    return result;
}

bool TransientShaper::curveOfPair (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& result, const CurveSettings& settings,
                                   bool curveWritten) noexcept
{
    // Packs a follower's coefficients with the states of channels 0 and 1, which exist because
    // this runs only when there are two channels.
    const auto follower = [] (const PeakFollower& f, const std::vector<float>& states)
    {
        return ShaperPass::Follower { f.getAttackCoefficient(), f.getReleaseCoefficient(), { states[0], states[1] } };
    };

    ShaperPass pass;
    pass.output = followCurveUsed ? ShaperPass::Output::fullCurve : ShaperPass::Output::onsetCurve;
    pass.variant = passVariant;
    pass.left = input.getChannelPointer (0);
    pass.right = input.getChannelPointer (1);
    pass.numSamples = (int) result.getNumSamples();
    pass.threshold = settings.threshold;
    pass.followCeiling = settings.followCeiling;
    pass.followNormaliser = settings.followNormaliser;
    pass.onset = follower (onsetFollower, onsetStates);
    pass.duration = follower (durationFollower, durationStates);
    pass.speed = follower (speedFollower, speedStates);
    pass.fat = fatBuffer.getReadPointer (0);
    pass.punch = punchBuffer.getReadPointer (0);
    pass.leftOutput = result.getChannelPointer (0);
    pass.rightOutput = result.getChannelPointer (1);
    pass.curveWritten = curveWritten;

    // A pass that cannot run leaves the states untouched, so the per-channel path starts from the
    // same point.
    if (! section.runPair (pass))
        return false;

    // The states go back into the vectors, so the per-channel path and the next block carry on
    // from where the pass stopped.
    for (size_t c = 0; c < 2; ++c)
    {
        onsetStates[c] = pass.onset.state[c];
        durationStates[c] = pass.duration.state[c];
        speedStates[c] = pass.speed.state[c];
    }
    return true;
}
} // namespace ombrel::dsp::transient_shaper
