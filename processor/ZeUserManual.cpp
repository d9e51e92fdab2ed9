/*
 * Writes the manual carried in the product (its page and pictures) into the Manual folder of the
 * user folder, and builds a file URL to open it. install makes the folder first. It then decides
 * once whether everything is outdated, by comparing the revision in the head of the page on disk
 * with the embedded page's revision. After that it walks the embedded resource list and writes
 * each file that is outdated, missing or empty through writeFile, reporting each failure to
 * onFailed.
 */
#include "processor/ZeUserManual.h"

#include "processor/ZeFileWrite.h"
#include "processor/ZePlayerFile.h"

#include <VardoManual.h>

namespace
{
// The revision stands in the page's head: the first few kilobytes are enough to read it.
constexpr int headBytes = 4096;

// A page that cannot be opened gives empty text, so revisionOf returns 0 and the page counts as
// outdated.
juce::String headOf (const juce::File& page)
{
    juce::FileInputStream stream (page);
    if (! stream.openedOk())
        return {};

    juce::MemoryBlock head;
    // Reads at most headBytes; a shorter file is read whole.
    stream.readIntoMemoryBlock (head, headBytes);
    return juce::String::fromUTF8 (static_cast<const char*> (head.getData()), (int) head.getSize());
}

// Writes one file of the manual. A link there is the player's and stays as it is, and a folder in
// the way goes only when empty, as for the factory files; every failure leaves the entry as it is.
juce::Result writeFile (const juce::File& target, const char* data, int size)
{
    // A target the product may not write counts as success, so onFailed hears nothing of it.
    if (! ZePlayerFile::mayProductWrite (target))
        return juce::Result::ok();

    // A folder at the target's name goes only if deleteFile succeeds, which it does only when the
    // folder is empty.
    if (target.isDirectory() && ! target.deleteFile())
        return juce::Result::fail ("THERE IS A FOLDER OF THAT NAME");

    return ZeFileWrite::replace (target, data, (size_t) size, ZePlayerFile::Writer::product);
}

bool isMissingOrEmpty (const juce::File& file)
{
    return ! file.existsAsFile() || file.getSize() == 0;
}
} // namespace

juce::File ZeUserManual::pageIn (const juce::File& rootFolder)
{
    if (rootFolder == juce::File())
        return {};
    return rootFolder.getChildFile (folderName).getChildFile (pageName);
}

juce::String ZeUserManual::getEmbeddedPage()
{
    int size = 0;
    // Finds the page by its original filename; with no match or no data the result is empty, whose
    // revision is 0.
    for (int i = 0; i < VardoManual::namedResourceListSize; ++i)
        if (juce::String (VardoManual::originalFilenames[i]) == pageName)
            if (const auto* data = VardoManual::getNamedResource (VardoManual::namedResourceList[i], size))
                return juce::String::fromUTF8 (data, size);
    return {};
}

int ZeUserManual::revisionOf (const juce::String& pageText)
{
    const auto marker = pageText.indexOf ("name=\"vardo-manual-revision\"");
    if (marker < 0)
        return 0;

    const auto tagEnd = pageText.indexOfChar (marker, '>');
    const auto content = pageText.indexOf (marker, "content=\"");
    // The content attribute must come before the tag's '>', or it belongs to a later element;
    // without any '>', any later content attribute is taken.
    if (content < 0 || (tagEnd >= 0 && content > tagEnd))
        return 0;

    // 9 is the length of content=" so, for content="12", getIntValue reads 12; a negative value
    // becomes 0.
    return juce::jmax (0, pageText.substring (content + 9).getIntValue());
}

juce::File ZeUserManual::install (const juce::File& rootFolder,
                                  const std::function<void (const juce::File&, const juce::Result&)>& onFailed)
{
    const auto page = pageIn (rootFolder);
    if (page == juce::File())
        return {};

    const auto folder = page.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
    {
        if (onFailed != nullptr)
            onFailed (folder, juce::Result::fail ("THE FOLDER CANNOT BE CREATED: " + made.getErrorMessage().toUpperCase()));
        return {};
    }

    // Decided before the loop, so the pictures follow the same decision even after the page itself
    // has been rewritten.
    const bool outdated = isMissingOrEmpty (page) || revisionOf (headOf (page)) < revisionOf (getEmbeddedPage());

    for (int i = 0; i < VardoManual::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = VardoManual::getNamedResource (VardoManual::namedResourceList[i], size);
        const auto target = folder.getChildFile (VardoManual::originalFilenames[i]);
        // Files already current and not empty are left as they are, unless the whole set is
        // outdated.
        if (data == nullptr || ! (outdated || isMissingOrEmpty (target)))
            continue;

        if (const auto written = writeFile (target, data, size); written.failed() && onFailed != nullptr)
            onFailed (target, written);
    }

    // The page is returned whenever it exists, even if a picture failed.
    return page.existsAsFile() ? page : juce::File();
}

juce::String ZeUserManual::fileUrlOf (const juce::File& file)
{
    juce::String url ("file://");
    const auto path = file.getFullPathName().toUTF8();
    for (const auto* p = path.getAddress(); *p != 0; ++p)
    {
        const auto byte = static_cast<unsigned char> (*p);
        // The byte < 0x80 test keeps each UTF-8 byte of a non-ASCII letter encoded, so é (C3 A9)
        // becomes %C3%A9 and a blank becomes %20.
        if (juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) byte) && byte < 0x80)
            url << (char) byte;
        else if (byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~')
            url << (char) byte;
        else
            url << '%' << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }
    return url;
}
