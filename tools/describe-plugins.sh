#!/usr/bin/env bash
# Prints where the built plug-ins are and what a host sees of them.
set -euo pipefail
artefacts=$(cd "$1" && pwd)   # lilv needs absolute folders
uri="https://ombrel.com/plugins/sorvanta"
bundle="$artefacts/LV2/sorvanta.lv2"

# The system's LV2 folders hold the LV2 schema, which names the plug-in classes.
lv2_path="$artefacts/LV2:/usr/lib/lv2:/usr/local/lib/lv2"
info=$(LV2_PATH="$lv2_path" lv2info "$uri")

echo "VST3:       $artefacts/VST3/sorvanta.vst3"
echo "LV2:        $bundle"
echo "Standalone: $artefacts/Standalone/sorvanta (ALSA or JACK)"
echo
grep -P '^\t(Name|Class|Author|Author Email|Author Homepage|Has latency|Bundle):' <<< "$info"
echo
# JUCE writes the programs into the manifest in the plug-in's order; lv2info lists them unordered.
echo "Factory presets (the host's programs, in order):"
sed -n 's/^\trdfs:label "\(.*\)" ;$/\t\1/p' "$bundle/manifest.ttl"
echo
echo "Ports:"
awk '/^\tPort/ {port=$0} /^\t\tName:/ {sub(/^\t\tName: */, ""); print port " " $0}' <<< "$info"
echo
echo "Parameters (patch properties, not ports): $(grep -cP '^\ta lv2:Parameter ;$' "$bundle/dsp.ttl")"
