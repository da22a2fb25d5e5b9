// The virtual display the GUI tests run on has no window manager, so the atoms a window
// manager would have made ("WM_PROTOCOLS", "WM_STATE" and others) do not exist yet. JUCE looks
// them up without creating them and then sets a window property under atom 0, which the
// X server refuses with a fatal BadAtom error. Creating them before any window is made,
// on a short connection of our own, puts the display in the state a desktop session has.

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    void* keptDisplay = nullptr;

    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (x11 == nullptr)
            return;

        using OpenDisplay  = void* (*) (const char*);
        using InternAtom   = unsigned long (*) (void*, const char*, int);
        using CloseDisplay = int (*) (void*);

        auto openDisplay  = reinterpret_cast<OpenDisplay>  (dlsym (x11, "XOpenDisplay"));
        auto internAtom   = reinterpret_cast<InternAtom>   (dlsym (x11, "XInternAtom"));
        auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));

        if (openDisplay != nullptr && internAtom != nullptr && closeDisplay != nullptr)
        {
            if (auto* display = openDisplay (nullptr))
            {
                for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE", "WM_CHANGE_STATE" })
                    internAtom (display, name, 0);

                // Kept open on purpose: an X server that loses its last client resets
                // and forgets every atom made since it started. Held here, so a leak
                // checker sees it is still in use.
                (void) closeDisplay;
                keptDisplay = display;
                return;
            }
        }

        dlclose (x11);
    }
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace
