#include "album/moreinfo.h"

#include "platform/paths.h"

bool TfvMoreInfo::IsCaptionName(const std::string& Image)
{
    return upperCaseText(extensionOf(Image)) == ".TXT";
}
