#!/usr/bin/env bash
# Builds the plug-in, installs it for the current user and renders a demo through it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh KLAMMOR_VST3 klammor-host

build_dir="${KLAMMOR_BUILD_DIR:-build}"
bundle="$build_dir/KLAMMOR_artefacts/Release/VST3/KLAMMOR.vst3"
host="$build_dir/tools/klammor-host"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/KLAMMOR.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/KLAMMOR.vst3"

mkdir -p out
python3 - out/demo-input.wav <<'PY'
import math, struct, sys, wave
rate = 48000
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    frames = bytearray()
    for i in range(rate * 3):
        t = i / rate
        env = 0.5 * (1 - math.cos(2 * math.pi * min(1.0, (t % 0.75) / 0.75)))
        s = env * 0.4 * sum(math.sin(2 * math.pi * f * t) / k for k, f in enumerate((220, 440, 660, 880), 1))
        frames += struct.pack("<h", int(max(-1, min(1, s)) * 32767))
    w.writeframes(bytes(frames))
PY

"$host" render "$bundle" out/demo-input.wav out/demo-classic.wav --mode CLASSIC > /dev/null
echo "Demo files are in $PWD/out:"
ls -1 out/*.wav | sed 's/^/  /'
