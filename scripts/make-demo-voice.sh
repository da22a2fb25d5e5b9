#!/usr/bin/env bash
# Speaks a short announcement into OUTDIR/demo-voice.wav (mono, 22050 Hz, as espeak-ng
# writes it), the dry input for the demo renders. The test host reads it as it is.
#
#   bash scripts/make-demo-voice.sh OUTDIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi

if ! command -v espeak-ng > /dev/null; then
    echo "$0: espeak-ng is missing; run scripts/setup.sh first" >&2
    exit 1
fi

outdir="$1"
mkdir -p "$outdir"

espeak-ng -v en-gb -s 150 -w "$outdir/demo-voice.wav" \
    "Attention please. This is KLAMMOR speaking."

echo "$outdir/demo-voice.wav"
