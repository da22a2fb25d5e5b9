// Opening the editor window and painting one whole frame of it (background, captions,
// help line and every child control), as the host's first paint after opening does.

#include "editor/KlammorAudioProcessorEditor.h"
#include "update/UpdateService.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace
{
/** HOME in a temporary folder whose settings file holds a fresh update answer: the
    benchmarks never touch the user's settings and never start a network check.
*/
void useTemporaryHome()
{
    static const bool ready = []
    {
        static char homeTemplate[] = "/tmp/klammor-bench-home-XXXXXX";

        if (mkdtemp (homeTemplate) != nullptr)
        {
            setenv ("HOME", homeTemplate, 1);
            std::atexit ([] { std::filesystem::remove_all (homeTemplate); });
        }

        unsetenv ("XDG_CONFIG_HOME");

        const auto settings = Klammor::UpdateService::getInstance()->settings.getFile();
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"lastUpdateCheck\" val=\""
                                  + juce::String (juce::Time::currentTimeMillis()) + "\"/>\n</PROPERTIES>\n");
        return true;
    }();

    juce::ignoreUnused (ready);
}

void BM_EditorOpen (benchmark::State& state)
{
    useTemporaryHome();
    const juce::ScopedJuceInitialiser_GUI gui;     // outlives the processor and editor
    KlammorAudioProcessor processor;

    for (auto _ : state)
    {
        KlammorAudioProcessorEditor editor (processor);
        benchmark::DoNotOptimize (editor.getWidth());
    }
}
BENCHMARK (BM_EditorOpen)->Unit (benchmark::kMillisecond);

void BM_EditorPaintFrame (benchmark::State& state)
{
    useTemporaryHome();
    const juce::ScopedJuceInitialiser_GUI gui;
    KlammorAudioProcessor processor;
    processor.parameters.state.setProperty ("uiW", (int) state.range (0), nullptr);
    KlammorAudioProcessorEditor editor (processor);

    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    state.SetLabel ((juce::String (editor.getWidth()) + " x " + juce::String (editor.getHeight())).toStdString());
}
BENCHMARK (BM_EditorPaintFrame)->Arg (800)->Arg (1000)->Unit (benchmark::kMillisecond);
} // namespace
