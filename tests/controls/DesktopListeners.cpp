#include "ControlTestKit.h"

// The desktop keeps its list of global mouse listeners private and offers no count. An
// explicit template instantiation is allowed to name a private member, so this one hands
// out the member's address through a friend function, and the tests read the list's size.

namespace
{
using ListenersMember = juce::ListenerList<juce::MouseListener> juce::Desktop::*;

struct DesktopListenersTag
{
    friend ListenersMember desktopListenersMember (DesktopListenersTag);
};

template <ListenersMember member>
struct ExposeDesktopListeners
{
    friend ListenersMember desktopListenersMember (DesktopListenersTag)   { return member; }
};

template struct ExposeDesktopListeners<&juce::Desktop::mouseListeners>;
} // namespace

int ControlTests::globalMouseListenerCount()
{
    auto& desktop = juce::Desktop::getInstance();
    return (desktop.*desktopListenersMember (DesktopListenersTag {})).size();
}
