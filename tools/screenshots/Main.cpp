// klammor-screenshots: opens the editor of the built KLAMMOR.vst3 through the test host's
// VST3 hosting, the way a DAW does, and saves what the X server shows as PNG files.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" klammor-screenshots [OUTPUT_FOLDER] [--bundle BUNDLE]
//
// Both layouts at their default and largest sizes, with and without the UPDATE tag and
// the about card. The plug-in's editor lives inside the module with its own copy of the
// framework and its own X connection, so the pictures are read back from the X server,
// and the about card is opened by a real (synthetic) mouse click.
//
// Each picture gets a fresh plug-in instance with HOME pointed at a temporary folder
// whose settings file says what the update service remembers; no check goes out to the
// network because the remembered answer is fresh.

#include "host/HostedPlugin.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <iostream>

namespace juce
{
// The framework's own step of its message loop (what runDispatchLoopUntil repeats, which
// is compiled only with modal loops enabled).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
struct Shot
{
    const char* fileName;
    bool mini;
    int width;
    bool update;
    bool about;
};

// docs/ keeps these; the README shows them.
const Shot shots[] =
{
    { "editor-full-800.png",          false,  800, false, false },
    { "editor-full-1000.png",         false, 1000, false, false },
    { "editor-full-800-update.png",   false,  800, true,  false },
    { "editor-full-1000-update.png",  false, 1000, true,  false },
    { "editor-full-800-about.png",    false,  800, false, true  },
    { "editor-full-1000-about.png",   false, 1000, true,  true  },
    { "editor-mini-480.png",          true,   480, false, false },
    { "editor-mini-720.png",          true,   720, false, false },
    { "editor-mini-480-update.png",   true,   480, true,  false },
    { "editor-mini-720-update.png",   true,   720, true,  false },
    { "editor-mini-480-about.png",    true,   480, false, true  },
    { "editor-mini-720-about.png",    true,   720, true,  true  },
};

int fail (const juce::String& message)
{
    std::cerr << "klammor-screenshots: " << message << std::endl;
    return 1;
}

/** The update service's settings file inside a home folder. */
juce::File settingsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/VELDORN/KLAMMOR.settings");
}

/** A home folder whose settings file remembers a fresh answer with this version. */
juce::File makeHome (const juce::File& parent, const juce::String& name, int latestVersion)
{
    auto home = parent.getChildFile (name);
    auto file = settingsFileIn (home);
    file.getParentDirectory().createDirectory();

    juce::XmlElement properties ("PROPERTIES");

    const auto add = [&properties] (const char* key, const juce::String& value)
    {
        auto* e = properties.createNewChildElement ("VALUE");
        e->setAttribute ("name", key);
        e->setAttribute ("val", value);
    };

    add ("latestVersion", juce::String (latestVersion));
    add ("latestUrl", latestVersion > 0 ? "https://" KLAMMOR_WEB_HOST "/plugins/klammor/download" : "");
    add ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
    properties.writeTo (file);
    return home;
}

/** Runs the message loop of this thread for a while. */
void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** The editor's layout and width, written into the instance's saved state. */
void chooseLayout (KlammorHost::HostedPlugin& plugin, bool mini, int width)
{
    if (auto state = plugin.savedState())
    {
        state->setAttribute ("layout", mini ? "mini" : "full");
        state->setAttribute (mini ? "uiWMini" : "uiW", width);
        plugin.restoreState (*state);
    }
}

void click (Display* display, juce::Point<int> screenPosition)
{
    XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XFlush (display);
    pump (150);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XFlush (display);
    pump (80);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
}

juce::Image grab (Display* display, juce::Rectangle<int> area)
{
    auto* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                         (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (x == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int py = 0; py < area.getHeight(); ++py)
    {
        for (int px = 0; px < area.getWidth(); ++px)
        {
            const auto pixel = XGetPixel (x, px, py);
            image.setPixelAt (px, py, juce::Colour ((juce::uint8) ((pixel & x->red_mask) >> 16),
                                                    (juce::uint8) ((pixel & x->green_mask) >> 8),
                                                    (juce::uint8) (pixel & x->blue_mask)));
        }
    }

    XDestroyImage (x);
    return image;
}

/** A plain top-level window at the screen's corner holding the host's view of the editor. */
struct HostWindow  : public juce::Component
{
    explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setBounds (editor.getBounds().withPosition (40, 40));
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override     { g.fillAll (juce::Colours::black); }
    void childBoundsChanged (juce::Component*) override   { setSize (editor.getWidth(), editor.getHeight()); }

    juce::AudioProcessorEditor& editor;
};

bool takeShot (Display* display, const juce::File& bundle, const Shot& shot, const juce::File& home, const juce::File& output)
{
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::String error;
    auto plugin = KlammorHost::HostedPlugin::load (bundle, 48000.0, 512, error);

    if (plugin == nullptr)
    {
        fail (error);
        return false;
    }

    chooseLayout (*plugin, shot.mini, shot.width);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->instance().createEditor());

    if (editor == nullptr)
    {
        fail ("the module made no editor");
        return false;
    }

    bool ok = false;

    // Park the pointer off the window, so no control shows its hover state.
    XTestFakeMotionEvent (display, -1, 0, 0, CurrentTime);
    XFlush (display);

    {
        HostWindow window (*editor);
        pump (1200);

        if (shot.about)
        {
            // The about button sits at the same design place in both layouts' corners.
            const auto designWidth = shot.mini ? 960.0f : 1600.0f;
            const auto centre = shot.mini ? juce::Point<float> (905.0f, 68.0f) : juce::Point<float> (62.0f, 62.0f);
            const auto s = (float) window.getWidth() / designWidth;
            click (display, window.getScreenPosition() + (centre * s).roundToInt());
            pump (800);
        }

        XSync (display, False);
        const auto picture = grab (display, window.getScreenBounds());

        if (picture.isValid())
        {
            auto file = output.getChildFile (shot.fileName);
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            ok = out.openedOk() && png.writeImageToStream (picture, out);
            std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName()
                      << " (" << picture.getWidth() << " x " << picture.getHeight() << ")" << std::endl;
        }

        window.removeChildComponent (editor.get());
    }

    editor.reset();
    plugin.reset();
    pump (100);
    return ok;
}
} // namespace

int main (int argc, char* argv[])
{
    auto output = juce::File (KLAMMOR_DOCS_FOLDER);
    auto bundle = juce::File();

    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);

        if (arg == "--bundle" && i + 1 < argc)
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (! arg.startsWith ("-"))
            output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            return fail ("usage: klammor-screenshots [OUTPUT_FOLDER] [--bundle BUNDLE]");
    }

    unsetenv ("XDG_CONFIG_HOME");
    const auto realHome = juce::String (getenv ("HOME"));

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return fail ("no X display: run under xvfb-run");

    // Without an application object the framework keeps Xlib's default error handler,
    // which ends the process on the harmless errors of creating windows on a bare X
    // server; hosts install their own, and so does this tool.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    juce::TemporaryFile tempFolder;
    const auto homes = tempFolder.getFile();
    const auto plainHome = makeHome (homes, "plain", 0);
    const auto updateHome = makeHome (homes, "update", 40200);

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;

        if (bundle == juce::File())
            bundle = KlammorHost::defaultBundle();

        output.createDirectory();

        for (const auto& shot : shots)
            if (! takeShot (display, bundle, shot, shot.update ? updateHome : plainHome, output))
                result = 1;
    }

    homes.deleteRecursively();
    setenv ("HOME", realHome.toRawUTF8(), 1);
    XCloseDisplay (display);
    return result;
}
