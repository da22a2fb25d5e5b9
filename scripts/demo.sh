#!/usr/bin/env bash
# Builds the plug-in, installs it for the current user and plays a spoken phrase through
# it in each of the four voices, and once with the effect switched off.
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
bash scripts/make-demo-voice.sh out > /dev/null

for voice in classic police stadium crushed; do
    "$host" render "$bundle" out/demo-voice.wav "out/klammor-$voice.wav" --mode "$voice" > /dev/null
done

"$host" render "$bundle" out/demo-voice.wav out/klammor-power-off.wav --power off > /dev/null

echo
echo "The demo is in $PWD/out:"
echo "  demo-voice.wav          the dry voice"
echo "  klammor-classic.wav     through KLAMMOR in each voice"
echo "  klammor-police.wav"
echo "  klammor-stadium.wav"
echo "  klammor-crushed.wav"
echo "  klammor-power-off.wav   with the effect switched off (the dry voice, delayed by the plug-in's latency)"
