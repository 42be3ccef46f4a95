#pragma once
// A string list's items as a vector, so tests compare whole lists at once.

#include "platform/core/StringList.h"

#include <string>
#include <vector>

inline std::vector<std::string> Items(const TStrings& list)
{
    std::vector<std::string> items;
    for (int32_t i = 0; i < list.Count(); ++i)
        items.push_back(list[i]);
    return items;
}
