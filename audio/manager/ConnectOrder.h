// In which order the paths of a scenario are connected.
#pragma once

#include "audio/api/Common.h"

namespace velora::audio {

/// The two modules of one audio path.
struct sPathProviders
{
    String source;
    String sink;
};

struct sConnectOrder
{
    /// One index for each path; invalid when there is no memory.
    Array<int> paths;

    /// When the paths form a cycle there is no order, and this is the path at which the ordering stopped; else -1.
    int recursionAt = -1;
};

/// Puts each module's inputs before its outputs, because a module may learn its format only from its source. A path
/// from a module to itself is no cycle.
sConnectOrder findConnectOrder(Array<sPathProviders> const& paths);

} // namespace velora::audio
