#pragma once

// Opens the editor on a processor made in this test program, with a settings file the
// test chose. Every settings file written here remembers a fresh update answer, so no
// update check ever goes out to the network.

#include "editor/KlammorAudioProcessorEditor.h"
#include "update/UpdateService.h"

#include <gtest/gtest.h>

#include <map>

namespace EditorTesting
{
/** Where the update service keeps its settings file under the current HOME. */
inline juce::File settingsFile()
{
    // Made and released at once: with no processor alive this service reads the file,
    // starts no check and dies here.
    return Klammor::UpdateService::getInstance()->settings.getFile();
}

/** Replaces the settings file; call while no processor or editor is alive. */
inline void writeSettings (const std::map<juce::String, juce::String>& values)
{
    std::map<juce::String, juce::String> all { { "lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()) } };

    for (const auto& [key, value] : values)
        all[key] = value;

    juce::XmlElement properties ("PROPERTIES");

    for (const auto& [key, value] : all)
    {
        auto* e = properties.createNewChildElement ("VALUE");
        e->setAttribute ("name", key);
        e->setAttribute ("val", value);
    }

    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (properties.writeTo (file));
}

/** The settings file's value for a key, read from disk. */
inline juce::String settingOnDisk (const juce::String& key)
{
    auto xml = juce::parseXML (settingsFile());

    if (xml == nullptr)
        return {};

    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        if (e->getStringAttribute ("name") == key)
            return e->getStringAttribute ("val");

    return {};
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettings ({});
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    KlammorAudioProcessor& proc()
    {
        if (processor == nullptr)
            processor = std::make_unique<KlammorAudioProcessor>();

        return *processor;
    }

    juce::ValueTree state()     { return proc().parameters.state; }

    KlammorAudioProcessorEditor& open()
    {
        editor.reset();
        editor = std::make_unique<KlammorAudioProcessorEditor> (proc());
        return *editor;
    }

    /** Paints only the editor's own layer (no children) into an image of its size. */
    static juce::Image paintEditor (KlammorAudioProcessorEditor& e)
    {
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        e.paint (g);
        return image;
    }

    std::unique_ptr<KlammorAudioProcessor> processor;
    std::unique_ptr<KlammorAudioProcessorEditor> editor;
};
} // namespace EditorTesting
