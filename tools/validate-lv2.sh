#!/bin/sh
# Validates the LV2 bundle's description against the LV2 schema installed on the system
# (lv2_validate) and fails on every error but one kind: JUCE 7 marks the switches and lists among
# its parameters (patch properties) with lv2:portProperty, which the LV2 schema reserves for
# ports. Hosts built on JUCE read exactly those marks to show a switch or a list, so they stay.
set -eu
bundle="$1"

command -v sord_validate >/dev/null || { echo "lv2_validate needs sord_validate (Debian package sordi)" >&2; exit 1; }
ls "$bundle"/manifest.ttl "$bundle"/dsp.ttl >/dev/null

report=$(lv2_validate "$bundle"/*.ttl 2>&1) || true

printf '%s\n' "$report" | awk '
function flush() {
    if (message == "") return
    known = message ~ /Subject not in domain <http:\/\/lv2plug.in\/ns\/lv2core#Port>/ \
            && predicate == "http://lv2plug.in/ns/lv2core#portProperty"
    if (known) ++tolerated; else { ++failures; print "lv2_validate: " message " (" subject ", " predicate ")" }
    message = ""
}
/^error: / { flush(); message = substr($0, 8); line = 0; next }
/^warning: / { flush(); message = substr($0, 10); line = 0; next }
message != "" && /^$/ { next }
message != "" && /^ +/ { ++line; sub(/^ +/, ""); if (line == 1) subject = $0; else if (line == 2) predicate = $0; next }
{ flush() }
END {
    flush()
    printf "lv2_validate: %d error(s), %d of them lv2:portProperty on parameters\n", failures + tolerated, tolerated
    exit failures > 0
}'
