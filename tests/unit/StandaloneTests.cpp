#include <catch2/catch.hpp>

#include <juce_audio_devices/juce_audio_devices.h>

TEST_CASE ("The standalone's audio settings offer JACK beside ALSA", "[standalone]")
{
    // The standalone offers the device types of the JUCE build it shares with this binary; the
    // JACK type also serves PipeWire's JACK. Creating them, without a scan, opens no device and
    // needs no server.
    juce::AudioDeviceManager devices;
    juce::OwnedArray<juce::AudioIODeviceType> available;
    devices.createAudioDeviceTypes (available);

    juce::StringArray types;
    for (auto* type : available)
        types.add (type->getTypeName());

    INFO (types.joinIntoString (", "));
    CHECK (types.contains ("ALSA"));
    CHECK (types.contains ("JACK"));
}
