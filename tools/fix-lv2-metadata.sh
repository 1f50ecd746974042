#!/bin/sh
# Completes what JUCE 7.0.5's LV2 wrapper writes into the bundle's description, so that hosts file
# the plug-in under its class and lv2_validate finds nothing it can mend:
#   dsp.ttl  the plug-in class (JUCE writes only lv2:Plugin, and doap:Project for its doap:
#            properties); the maintainer's e-mail as a mailto: address (JUCE writes the bare
#            address, which reads as a path relative to the bundle); a definition of the key that
#            JUCE's presets of programs store their program number under.
#   ui.ttl   ui:noUserResize is a feature, not extension data, and options:interface is extension
#            data, not a feature.
# Run after JUCE has written the bundle; running it twice changes nothing.
set -eu
bundle="$1"
class="$2"   # e.g. lv2:GatePlugin

rewrite() {
    file="$1"
    shift
    sed "$@" "$file" > "$file.tmp"
    mv "$file.tmp" "$file"
}

dsp="$bundle/dsp.ttl"
rewrite "$dsp" \
    -e "s|^\ta lv2:Plugin ;\$|\ta lv2:Plugin , $class , doap:Project ;|" \
    -e 's|foaf:mbox <\([^:>][^:>]*@[^>]*\)>|foaf:mbox <mailto:\1>|'

if ! grep -q '^plug:Program$' "$dsp"; then
    cat >> "$dsp" <<'EOF'

plug:Program
	a rdf:Property ;
	rdfs:label "program" ;
	rdfs:comment "The number of the factory preset that a preset of this plug-in selects." ;
	rdfs:range xsd:int .
EOF
fi

ui="$bundle/ui.ttl"
if [ -f "$ui" ]; then
    rewrite "$ui" \
        -e '/^\tlv2:extensionData$/,/;$/{/^\t\tui:noUserResize ,$/d}' \
        -e '/^\tlv2:optionalFeature$/,/;$/{/^\t\topts:interface ,$/d}'
fi
