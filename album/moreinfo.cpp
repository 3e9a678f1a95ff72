/*
 * Answers the canvas's request for a source size, and recognises caption files by a
 * case-insensitive ".txt" extension.
 */
#include "album/moreinfo.h"

#include "platform/paths.h"

bool TfvMoreInfo::sourceSize(int& width, int& height) const
{
    if (OWidth <= 0 || OHeight <= 0)
        return false;
    width = OWidth;
    height = OHeight;
    return true;
}

bool TfvMoreInfo::IsCaptionName(const std::string& Image)
{
    return upperCaseText(extensionOf(Image)) == ".TXT";
}
