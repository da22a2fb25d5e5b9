#pragma once

#include <juce_core/juce_core.h>

namespace Klammor::UI
{
/** Opens web pages in the user's default browser.

    Every address the window opens goes through here. On Linux the framework would hand
    the address to "/bin/sh -c" inside double quotes, where "$(...)", backticks or a quote
    in a downloaded address would run as commands. Here the browser launcher is started
    directly, with the address as its one argument, so nothing in it is ever read by a
    shell; the finished launcher is collected on the message thread so it leaves no
    zombie process in the host. Other platforms keep the framework's own launch.

    Only "https://" addresses are opened: everything the window links to is one, and such
    an address can never be taken for an option by the launcher. Message thread only.
*/
struct BrowserOpener
{
    /** Starts the browser on the address; false when the address is refused or nothing
        could be started. Never waits for the browser.
    */
    static bool open (const juce::String& address);
};
} // namespace Klammor::UI
