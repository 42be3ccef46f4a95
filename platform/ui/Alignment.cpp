/*
 * Builds each enum's name table once, on first call, and returns that same static object on every
 * later call.
 */
#include "platform/ui/Alignment.h"

#include "platform/core/ClassRegistry.h"

const TEnumInfo& AlignmentInfo()
{
    static const TEnumInfo info{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
    return info;
}

const TEnumInfo& LeftRightInfo()
{
    static const TEnumInfo info{"TLeftRight", {"taLeftJustify", "taRightJustify"}};
    return info;
}
