// Names in capitals: every cased script, whatever locale the process runs in, and the process's
// locale left alone (a plug-in shares it with the host).

#include <gtest/gtest.h>

#include "editor/ZeCapitals.h"

#include <clocale>
#include <string>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

struct Case
{
    const char* text;
    const char* capitals;
};

// Written from Unicode's charts (UnicodeData and SpecialCasing), not from the table.
const Case cases[] = {
    { "Crème brûlée", "CRÈME BRÛLÉE" },
    { "My Cabs é", "MY CABS É" },
    { "Ärger über Öl", "ÄRGER ÜBER ÖL" },
    { "æøå ðþ", "ÆØÅ ÐÞ" },
    { "ÿ", "Ÿ" },                                // outside Latin-1: U+0178
    { "µ", "Μ" },                                // the micro sign becomes Greek capital mu
    { "łódź ŉ", "ŁÓDŹ ʼN" },
    { "şçğı i", "ŞÇĞI I" },                      // no Turkish dotted capital: language-independent
    { "ǆungla ǅ", "ǄUNGLA Ǆ" },                   // digraph, and its title-case form
    { "Straße", "STRASSE" },                     // no one-letter capital: two letters
    { "ﬁne ﬂow", "FINE FLOW" },                  // ligatures spelt out
    { "καλημέρα σου", "ΚΑΛΗΜΈΡΑ ΣΟΥ" },
    { "λόγος \xce\x90", "ΛΌΓΟΣ \xce\x99\xcc\x88\xcc\x81" }, // final sigma; ΐ has no one-letter capital: Ι and two marks
    { "привет, ёжик", "ПРИВЕТ, ЁЖИК" },
    { "ґанок її", "ҐАНОК ЇЇ" },
    { "բարեւ և", "ԲԱՐԵՒ ԵՒ" },
    { "ᏣᎳᎩ ꮳꮃꭹ", "ᏣᎳᎩ ᏣᎳᎩ" },                     // Cherokee small letters
    { "\xf0\x90\x90\xa8", "\xf0\x90\x90\x80" },  // Deseret, beyond the first 65536 code points
    { "VERSE 2 - INTRO!", "VERSE 2 - INTRO!" },
    { "CRÈME ΑΒΓ ЖЁ", "CRÈME ΑΒΓ ЖЁ" },
    { "0123456789 #,@;^&()'/\\", "0123456789 #,@;^&()'/\\" },
    { "日本語 한국어 עברית", "日本語 한국어 עברית" },
    { "🎸 ok 😀", "🎸 OK 😀" },
    { "", "" },
};

std::string processLocale (int category)
{
    const char* name = std::setlocale (category, nullptr);
    return name != nullptr ? name : "";
}

void expectEveryCase()
{
    for (const auto& c : cases)
        EXPECT_EQ (ZeCapitals::of (utf8 (c.text)), utf8 (c.capitals)) << c.text;
}
} // namespace

TEST (ZeCapitals, EveryCasedScriptUnderThePlainCLocale)
{
    // The locale a program starts in and most hosts keep: the one in which the C library's
    // towupper changes nothing but ASCII.
    const auto before = processLocale (LC_ALL);
    ASSERT_NE (std::setlocale (LC_ALL, "C"), nullptr);

    expectEveryCase();

    EXPECT_EQ (processLocale (LC_ALL), "C");
    EXPECT_EQ (processLocale (LC_CTYPE), "C");
    std::setlocale (LC_ALL, before.c_str());
}

TEST (ZeCapitals, TheSameUnderAUtf8LocaleAndTheLocaleIsLeftAsItWas)
{
    const auto before = processLocale (LC_ALL);
    if (std::setlocale (LC_ALL, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale on this machine";
    const auto chosen = processLocale (LC_ALL);

    expectEveryCase();

    EXPECT_EQ (processLocale (LC_ALL), chosen);
    std::setlocale (LC_ALL, before.c_str());
}

TEST (ZeCapitals, CapitalsStayAsTheyAre)
{
    for (const auto& c : cases)
    {
        const auto once = ZeCapitals::of (utf8 (c.text));
        EXPECT_EQ (ZeCapitals::of (once), once) << c.text;
    }
}
