// The classes of the grid, each the conditions that share the value of one axis.
#pragma once

#include "bench/bargein/Grid.h"

#include <functional>
#include <string>
#include <vector>

namespace velora::bench {

struct sClass
{
    std::string label;
    std::function<bool(sCondition const&)> holds;
    bool checked; ///< one that the engine must win: of the level, the tail, the prompt or the noise
};

/// Every class, axis by axis, and last "all".
std::vector<sClass> classes();

} // namespace velora::bench
