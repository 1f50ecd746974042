#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace host_support
{
/** A hosted plug-in's editor in a top-level window of its own, as a DAW shows it: the window is
    created with the editor and follows the size the editor asks for; destroying it closes the
    editor (the plug-in deletes its interface). */
class HostedEditorWindow : private juce::ComponentListener
{
public:
    /** Opens the editor in a window whose top-left corner is at `position` on the screen. Windows
        that are open at once need places of their own: without a window manager nothing moves
        them apart, and a covered window shows what covers it. */
    explicit HostedEditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> position = {});
    ~HostedEditorWindow() override;

    juce::AudioProcessorEditor& editor() const noexcept { return *hostedEditor; }

    /** The X window the editor is shown in. */
    unsigned long nativeWindow() const;

    /** Runs the message loop until the window is mapped and the plug-in's interface has drawn
        something other than one flat colour, or `timeoutMs` passed; false on time-out. */
    bool waitUntilShown (int timeoutMs = 10000);

    /** What the X server shows of the editor (the plug-in's own drawing included). */
    juce::Image picture (juce::Rectangle<int> area) const;
    juce::Image picture() const;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;

    JUCE_DECLARE_NON_COPYABLE (HostedEditorWindow)
};

/** A host's audio thread: processes blocks of drum-like noise through the plug-in, one after the
    other, until stopped. Output that is not finite is counted. */
class AudioThread : private juce::Thread
{
public:
    AudioThread (juce::AudioPluginInstance& plugin, int blockSize);
    ~AudioThread() override;

    void start() { startThread(); }
    void stop() { stopThread (10000); }

    juce::int64 blocksProcessed() const noexcept { return blocks.load(); }
    juce::int64 blocksWithNonFiniteOutput() const noexcept { return nonFinite.load(); }

    /** Runs the message loop until `count` more blocks have been processed; false when the audio
        thread made no such progress within `timeoutMs` (it is stuck). */
    bool waitForBlocks (int count, int timeoutMs = 10000) const;

private:
    void run() override;

    juce::AudioPluginInstance& plugin;
    const int blockSize;
    std::atomic<juce::int64> blocks { 0 }, nonFinite { 0 };
};

/** Writes a picture into the host tests' scratch folder for a person to look at when a test fails,
    and returns its path. */
juce::String keepForInspection (const juce::Image& picture, const juce::String& name);

/** True for a picture of a single colour (or none): nothing has been drawn yet. */
bool isOneFlatColour (const juce::Image& picture);

/** Delivers messages for about `milliseconds`: timers, repaints and the plug-in's own calls. */
void runMessageLoopFor (int milliseconds);
} // namespace host_support
