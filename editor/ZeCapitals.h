#pragma once

#include <juce_core/juce_core.h>

// Names the editor shows in capitals (preset and IR names in questions and file lists, scene and
// slot names) are capitalised here, by Unicode's case mapping, never by the C library.
//
// juce::String::toUpperCase goes through towupper, which follows the process's C locale; under
// the "C" locale that most hosts and every plain program run in, it changes ASCII letters only
// and "Crème brûlée" came out as "CRèME BRûLéE". Setting a locale is no cure: a plug-in shares
// the process with its host, and the locale belongs to the host. So the mapping is a table of the
// product's own (ZeCapitalsTable.h, made by tools/make_capitals_table.py), the same on every
// machine and in every process.
//
// The mapping is Unicode's full, language-independent one: letters of every cased script take
// their capital form, "ÿ" becomes "Ÿ", and the few letters without a one-letter capital become
// two or three ("ß" becomes "SS", the ligature "ﬁ" becomes "FI"). Everything else (digits, signs,
// capitals, uncased scripts, emoji) stays as it is.
class ZeCapitals
{
public:
    static juce::String of (const juce::String& text);
};
