#pragma once

#include <juce_core/juce_core.h>

// The name a preset or impulse-response file is shown by: what follows the last folder separator,
// without the extension. Both "/" and "\" count as separators, so a path from either kind of
// system is cut the same way. A name whose only dot is its first character keeps it (".xml" stays
// ".xml"); "Clean.Amp.wav" becomes "Clean.Amp".
inline juce::String zeFileDisplayName (const juce::String& pathOrName)
{
    const int slash = juce::jmax (pathOrName.lastIndexOfChar ('/'), pathOrName.lastIndexOfChar ('\\'));
    const int dot = pathOrName.lastIndexOfChar ('.');
    if (slash + 1 < dot)
        return pathOrName.substring (slash + 1, dot);
    return pathOrName.substring (slash + 1);
}
