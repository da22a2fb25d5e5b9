#pragma once

#include <juce_core/juce_core.h>

namespace Klammor
{

/** The address a redirect leads to, or an empty text when the hop must not be followed.

    `location` is the value of the answer's Location header, white space around it
    ignored; it is resolved against
    `currentAddress` (the address that gave the redirect) the way browsers do: an absolute
    address, a scheme-relative "//host/path", an absolute path "/path", a query "?q" or a
    relative path "name" (taken in the current folder). Any fragment is dropped, since it
    is never sent.

    Only https targets with a host are followed: a redirect must never hand the request to
    plain http or another scheme, where anyone on the network path could answer. A
    Location that is empty or holds white space, control characters, backslashes (which
    browsers read as "/" and libcurl does not), anything outside ASCII, or a comma (the
    framework joins repeated headers with commas, so two Locations look like one) is
    refused rather than guessed at.
*/
juce::String httpsRedirectTarget (const juce::String& currentAddress, const juce::String& location);

} // namespace Klammor
