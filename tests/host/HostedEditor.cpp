#include "host/HostedEditor.h"

#include "support/GuiTestSupport.h"
#include "support/ScreenGrab.h"

#include <catch2/catch.hpp>

#include <atomic>
#include <cmath>
#include <memory>

namespace host_support
{
void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::String keepForInspection (const juce::Image& picture, const juce::String& name)
{
    const auto file = juce::File (SORVANTA_HOST_TEST_TMP).getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! picture.isValid() || ! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, stream))
        return "(no picture)";
    return file.getFullPathName();
}

bool isOneFlatColour (const juce::Image& image)
{
    if (! image.isValid())
        return true;

    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return false;

    return true;
}

HostedEditorWindow::HostedEditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> position)
{
    REQUIRE (plugin.hasEditor());
    hostedEditor.reset (plugin.createEditorIfNeeded());
    REQUIRE (hostedEditor != nullptr);

    window.setOpaque (true);
    window.addAndMakeVisible (*hostedEditor);
    window.setBounds (position.x, position.y, hostedEditor->getWidth(), hostedEditor->getHeight());
    hostedEditor->addComponentListener (this);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
}

namespace
{
/** Delivers every message posted so far: JUCE's X embedding posts calls that refer to itself when
    the embedded window is configured, and those must run while the embedding still exists. The
    configure events themselves may wait in Xlib's own queue, where the message loop does not look
    (see test_support::gui::dispatchPendingMessages), and delivering them posts more such calls:
    so a few rounds, each handing over the queued window events and then running every message
    up to a marker posted after them. */
void deliverPostedMessages()
{
    test_support::gui::runMessageLoopFor (20);

    for (int round = 0; round < 3; ++round)
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });

        const auto end = juce::Time::getMillisecondCounter() + 2000;
        while (! delivered->load() && juce::Time::getMillisecondCounter() < end)
        {
            test_support::gui::dispatchPendingMessages();
            if (! delivered->load())
                juce::Thread::sleep (1);
        }
    }
}
} // namespace

HostedEditorWindow::~HostedEditorWindow()
{
    // The host deletes the editor (the plug-in's interface goes with it), then its window: the
    // embedding keeps X windows inside the host window until the editor is gone.
    hostedEditor->removeComponentListener (this);
    deliverPostedMessages();
    hostedEditor.reset();
    window.removeFromDesktop();
    runMessageLoopFor (10);
}

unsigned long HostedEditorWindow::nativeWindow() const
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

void HostedEditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        window.setSize (hostedEditor->getWidth(), hostedEditor->getHeight());
}

bool HostedEditorWindow::waitUntilShown (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        runMessageLoopFor (20);
        if (! isOneFlatColour (picture()))
            return true;
    }

    return false;
}

juce::Image HostedEditorWindow::picture (juce::Rectangle<int> area) const
{
    return test_support::grabWindow (nativeWindow(), area);
}

juce::Image HostedEditorWindow::picture() const
{
    return picture (window.getLocalBounds());
}

//==============================================================================
AudioThread::AudioThread (juce::AudioPluginInstance& p, int size)
    : juce::Thread ("host audio"), plugin (p), blockSize (size)
{
}

AudioThread::~AudioThread()
{
    stop();
}

bool AudioThread::waitForBlocks (int count, int timeoutMs) const
{
    const auto target = blocksProcessed() + count;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (blocksProcessed() < target)
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        runMessageLoopFor (5);
    }

    return true;
}

void AudioThread::run()
{
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const auto sampleRate = plugin.getSampleRate() > 0.0 ? plugin.getSampleRate() : 48000.0;
    const auto blockMs = juce::jmax (1, (int) (1000.0 * blockSize / sampleRate));
    const auto hitSpacing = (juce::int64) (0.25 * sampleRate);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);
    juce::int64 position = 0;

    while (! threadShouldExit())
    {
        // A hit every quarter second: a burst of noise that decays over about 50 ms.
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sinceHit = (float) ((position + i) % hitSpacing);
            const auto envelope = std::exp (-sinceHit / (float) (0.012 * sampleRate));
            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample (ch, i, 0.8f * envelope * (random.nextFloat() * 2.0f - 1.0f));
        }
        position += blockSize;

        plugin.processBlock (buffer, midi);
        midi.clear();

        for (int ch = 0; ch < plugin.getTotalNumOutputChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                {
                    ++nonFinite;
                    ch = channels;
                    break;
                }

        ++blocks;
        // Roughly in real time, as a sound card would ask for blocks.
        wait (blockMs);
    }
}
} // namespace host_support
