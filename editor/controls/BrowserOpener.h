#pragma once

#include <juce_core/juce_core.h>

namespace Klammor::UI
{
/** Opens web pages in the user's default browser.

    Every address the window opens goes through here. On Linux the framework would hand
    the address to "/bin/sh -c" inside double quotes, where "$(...)", backticks or a quote
    in a downloaded address would run as commands. Here the browser launcher (xdg-open,
    found on PATH) is started directly, with the address as its one argument, so nothing
    in it is ever read by a shell.

    The launcher may run as long as the browser it becomes, longer than the plug-in is
    loaded, so it is started detached: in a session of its own, adopted by init (or the
    desktop's subreaper) rather than a child of the host, with /dev/null for its standard
    streams, none of the host's other descriptors and no signal ignored. Nothing is left
    for the host to collect or wait for when it unloads the plug-in, and the browser holds
    none of the host's devices or sockets open. Other platforms keep the framework's own
    launch.

    Only "https://" addresses are opened. Everything the window links to is one; an
    address from the update answer or the settings file that is not could point at a page
    anyone on the way can change, or at a file or another program on the computer; and an
    address that starts with "https://" can never be taken for an option by the launcher.
    Message thread only.
*/
struct BrowserOpener
{
    /** Starts the browser on the address; false when the address is refused or nothing
        could be started. Never waits for the browser.
    */
    static bool open (const juce::String& address);
};
} // namespace Klammor::UI
