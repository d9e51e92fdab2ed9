#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The user manual: one HTML page and its pictures (resources/manual), carried inside the product
// and written to the Manual folder of the user folder, beside Presets and IRs, so the top bar's
// "User Manual" button can open it in the browser without any network.
//
// Like the factory content it is written at every processor construction where it is missing. The
// page declares its revision in a meta element (<meta name="vardo-manual-revision" content="N"/>);
// a page of a lower revision, or none, is replaced together with the pictures, so a newer build
// brings its manual along while an older build, run beside it, leaves the newer manual alone.
// Other files in the Manual folder are never touched, nor is a link of the player's at the name of
// one of its files (ZePlayerFile). The files go through the product's checked writer
// (ZeFileWrite), so a full disk leaves no empty or cut file; an empty one (what earlier versions
// left on a full disk) is written again.
class ZeUserManual
{
public:
    static constexpr const char* folderName = "Manual";
    static constexpr const char* pageName = "VARDO_Manual.html";

    // Where the page lies in the user folder `rootFolder` (whether it is there or not); none
    // without a user folder.
    static juce::File pageIn (const juce::File& rootFolder);

    // Writes what is missing or outdated (see above) and returns the page, or none when there is
    // no user folder or the page could not be written. `onFailed`, when set, hears of each file
    // that could not be written, with the writer's reason.
    static juce::File install (const juce::File& rootFolder,
                               const std::function<void (const juce::File&, const juce::Result&)>& onFailed = {});

    // The product's own copy of the page, as text.
    static juce::String getEmbeddedPage();

    // The revision a page's text declares; 0 when it declares none.
    static int revisionOf (const juce::String& pageText);

    // A file URL for a local file in which everything but letters, digits and "/-._~" is
    // percent-encoded: the browser launcher hands it to a shell, which must find no quote, blank
    // or other character of its own in it.
    static juce::String fileUrlOf (const juce::File& file);
};
