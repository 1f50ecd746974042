#pragma once

#include "core/PluginProcessor.h"
#include "support/GuiTestSupport.h"

#include <memory>
#include <stdexcept>

namespace test_support::gui
{
/** A real processor whose parameter tree the controls under test are bound to, with the
    parameters read and written in their own units. */
struct ProcessorFixture
{
    ombrel::BrimvaleAudioProcessor processor;
    juce::AudioProcessorValueTreeState& parameters = processor.mParameters;

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        auto* p = parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    /** The parameter's value in its own unit. */
    float valueOf (const juce::String& id) const { return parameters.getRawParameterValue (id)->load(); }

    /** Sets a value in the parameter's own unit as a host would. */
    void set (const juce::String& id, float value) const
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
};

/** A plain top-level component in a real window, to hold the controls under test; `focusCatcher`
    takes the keyboard focus when a test clicks away from an entry. */
struct Stage : juce::Component
{
    Stage (int width, int height)
    {
        focusCatcher.setWantsKeyboardFocus (true);
        addAndMakeVisible (focusCatcher);
        setSize (width, height);
        focusCatcher.setBounds (width - 10, height - 10, 10, 10);
        window = std::make_unique<DesktopWindow> (*this, width, height);
    }

    ~Stage() override { window.reset(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF2A2130)); }

    juce::Component focusCatcher;
    std::unique_ptr<DesktopWindow> window;
};
} // namespace test_support::gui
