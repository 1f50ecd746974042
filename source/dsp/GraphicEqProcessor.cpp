/*
 * Runs the side-chain equaliser. Each block takes one solo snapshot, redesigns only the node
 * filters whose settings changed and, when a valid node is soloed, designs the band filters. It
 * then runs the active node filters in series, followed by one or two solo filters. prepare sizes
 * every filter for the channel count and marks every node design stale, so the first block
 * afterwards redesigns them all at the new rate. reset clears filter states but keeps their
 * coefficients.
 */
#include "dsp/GraphicEqProcessor.h"

#include "dsp/BiquadDesign.h"

namespace ombrel::dsp
{
namespace
{
    constexpr float lowestBandEdge = 20.0f;
    constexpr float highestBandEdge = 20000.0f;

    // Filters each channel in place, passing the channel index so the filter uses that channel's
    // own state.
    void runFilter (Biquad& filter, juce::dsp::AudioBlock<float>& block) noexcept
    {
        const auto numSamples = (int) block.getNumSamples();
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            filter.process ((int) channel, block.getChannelPointer (channel), numSamples);
    }
} // namespace

GraphicEqProcessor::GraphicEqProcessor (juce::AudioProcessorValueTreeState& parameters)
    : mNodeGraph (parameters)
{
    // Release builds skip this check; updateNodeCoefficients still takes the smaller of the two
    // counts, so a mismatch never indexes past the filter array.
    jassert (mNodeGraph.getNumNodes() == numNodeFilters);
}

GraphicEqProcessor::~GraphicEqProcessor() = default;

void GraphicEqProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    mSpec = spec;

    for (auto& filter : mNodeFilters)
        filter.prepare ((int) spec.numChannels);
    mNodeDesigned.fill (false); // the rate may have changed

    mFirstSoloFilter.prepare ((int) spec.numChannels);
    mSecondSoloFilter.prepare ((int) spec.numChannels);
}

void GraphicEqProcessor::reset()
{
    for (auto& filter : mNodeFilters)
        filter.reset();

    mFirstSoloFilter.reset();
    mSecondSoloFilter.reset();
}

bool GraphicEqProcessor::isSoloOn() const noexcept
{
    return mNodeGraph.getSoloState().soloOn;
}

// Every node and solo frequency passes through here, so no design asks for a frequency above what
// the current rate allows.
float GraphicEqProcessor::limitToNyquist (float frequency) const noexcept
{
    return juce::jmin (frequency, biquad_design::highestDesignFrequency (static_cast<float> (mSpec.sampleRate)));
}

void GraphicEqProcessor::updateNodeCoefficients() noexcept
{
    const auto sampleRate = static_cast<float> (mSpec.sampleRate);
    const auto numNodes = juce::jmin (numNodeFilters, mNodeGraph.getNumNodes());

    for (int i = 0; i < numNodes; ++i)
    {
        const auto node = mNodeGraph.getNodeParameters (i);
        auto& designed = mDesignedNodes[static_cast<size_t> (i)];
        auto& isDesigned = mNodeDesigned[static_cast<size_t> (i)];

        // The comparison is exact, so even a tiny change to any field triggers a full redesign; an
        // unchanged node costs no design work in the block.
        if (isDesigned && node.type == designed.type && node.frequency == designed.frequency
            && node.quality == designed.quality && node.gain == designed.gain)
            continue;

        designed = node;
        isDesigned = true;
        const auto design = biquad_design::nodeFilter (node.type, limitToNyquist (node.frequency), node.quality, node.gain, sampleRate);
        mNodeFilters[static_cast<size_t> (i)].setCoefficients (design);
    }
}

void GraphicEqProcessor::updateSoloCoefficients (int selectedIndex) noexcept
{
    using node_graph::FilterType;

    const auto sampleRate = static_cast<float> (mSpec.sampleRate);
    const auto node = mNodeGraph.getNodeParameters (selectedIndex);

    // Low-pass and low-shelf nodes keep the region below their frequency with one low-pass;
    // high-shelf and high-pass nodes keep the region above it with one high-pass.
    switch (static_cast<FilterType> (node.type))
    {
        case FilterType::lowPass:
        case FilterType::lowShelf:
            mSoloBand = { limitToNyquist (node.frequency), 0.0f, 1 };
            break;

        case FilterType::highShelf:
        case FilterType::highPass:
            mSoloBand = { 0.0f, limitToNyquist (node.frequency), 1 };
            break;

        case FilterType::peak:
        default:
        {
            // The band is 1/Q octaves wide around the node, within the audible range.
            const auto ratio = std::pow (2.0f, 0.5f / node.quality);
            const auto low = juce::jmax (node.frequency / ratio, lowestBandEdge);
            const auto high = juce::jmin (node.frequency * ratio, highestBandEdge);
            // The high edge becomes the low-pass cutoff and the low edge the high-pass cutoff. For
            // example, Q = 1 at 1000 Hz gives a ratio of about 1.414, so the band is about 707 to
            // 1414 Hz.
            mSoloBand = { limitToNyquist (high), limitToNyquist (low), 2 };
            break;
        }
    }

    // The first stage is a low-pass whenever one is set. For a peak band, this means the second
    // stage supplies the high-pass at the lower edge.
    if (mSoloBand.lowPassFrequency > 0.0f)
        mFirstSoloFilter.setCoefficients (biquad_design::butterworthLowPass (mSoloBand.lowPassFrequency, sampleRate));
    else
        mFirstSoloFilter.setCoefficients (biquad_design::butterworthHighPass (mSoloBand.highPassFrequency, sampleRate));

    if (mSoloBand.numStages >= 2)
        mSecondSoloFilter.setCoefficients (biquad_design::butterworthHighPass (mSoloBand.highPassFrequency, sampleRate));
}

void GraphicEqProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    // Unprepared, or more channels than prepared: never touch filters that do not exist.
    const auto numChannels = juce::jmin (context.getOutputBlock().getNumChannels(), static_cast<size_t> (mSpec.numChannels));

    if (numChannels == 0 || mSpec.sampleRate <= 0.0)
        return;

    auto block = context.getOutputBlock().getSubsetChannelBlock (0, numChannels);

    // One snapshot per block, so the solo decisions below agree with each other.
    const auto solo = mNodeGraph.getSoloState();
    // An index outside the node range counts as no soloed node, so the solo filters are neither
    // designed nor run.
    const auto soloNode = solo.soloOn && juce::isPositiveAndBelow (solo.selectedIndex, mNodeGraph.getNumNodes());

    updateNodeCoefficients();

    if (soloNode)
        updateSoloCoefficients (solo.selectedIndex);

    // Coefficients are already current at this point, so the first block after bypass ends uses
    // up-to-date designs.
    if (context.isBypassed)
        return;

    // A node at 0 dB with settled states passes the signal unchanged (the default for all six).
    for (auto& filter : mNodeFilters)
        if (! filter.passesUnchanged())
            runFilter (filter, block);

    // Solo without a selected node has no band to keep: the node filters alone shape the signal.
    if (soloNode)
    {
        runFilter (mFirstSoloFilter, block);

        if (mSoloBand.numStages >= 2)
            runFilter (mSecondSoloFilter, block);
    }
}
} // namespace ombrel::dsp
