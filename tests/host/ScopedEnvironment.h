#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace KlammorHostTest
{

/** Sets an environment variable for the life of the object and then puts back what was
    there before (or removes it again). The module loaded into this process reads the same
    environment: HOME for its settings file, https_proxy for its update requests.
*/
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value)
        : name (variableName)
    {
        if (const char* old = std::getenv (variableName))
            previous = juce::String (juce::CharPointer_UTF8 (old));

        setenv (variableName, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            setenv (name, previous->toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<juce::String> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

/** Points HOME at a fresh empty folder for the life of the object, so whatever a test
    leaves in the module's settings file stays with that test: all cases of a program share
    one process, and with it one HOME.
*/
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (makeFolder()),
          home ("HOME", folder.getFullPathName())
    {
    }

    ~ScopedTemporaryHome()
    {
        folder.deleteRecursively();
    }

    /** The module's settings file below this home. */
    juce::File settingsFile() const
    {
        return folder.getChildFile (".config/VELDORN/KLAMMOR.settings");
    }

    /** Writes the settings file as the module would, with a single key. */
    bool writeSetting (const juce::String& key, const juce::String& value) const
    {
        juce::XmlElement properties ("PROPERTIES");
        auto* e = properties.createNewChildElement ("VALUE");
        e->setAttribute ("name", key);
        e->setAttribute ("val", value);

        const auto file = settingsFile();
        return file.getParentDirectory().createDirectory() && properties.writeTo (file);
    }

private:
    static juce::File makeFolder()
    {
        auto f = juce::File::createTempFile ("klammor-host-home");
        f.createDirectory();
        return f;
    }

    juce::File folder;
    ScopedEnvironmentVariable home;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};

} // namespace KlammorHostTest
