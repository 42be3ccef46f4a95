/*
 * Names TCheckBoxState's values, in enum order, in one table built on first use.
 */
#include "platform/ui/CheckBoxState.h"

#include "platform/core/ClassRegistry.h"

const TEnumInfo& CheckBoxStateInfo()
{
    static const TEnumInfo info{"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};
    return info;
}
