#include "audio/manager/ConnectOrder.h"

#include <algorithm>
#include <numeric>

namespace velora::audio {
namespace {

using Paths = Array<sPathProviders>;

/// The first path of the order that stands before an input of its source module, or -1.
int findConflict(Paths const& paths, Array<int> const& order)
{
    for (int const* path = order.begin(); path != order.end(); ++path) {
        if (std::any_of(path + 1, order.end(), [&](int later) { return paths[later].sink == paths[*path].source; }))
            return *path;
    }
    return -1;
}

/// The preferred order: module by module, the inputs go, last listed first, directly before the module's earliest
/// output. What is placed never moves, so this can end in a conflict without any cycle. Returns that path, or -1.
int orderByInsertion(Paths const& paths, Array<int>& order)
{
    for (int first = 0; first < paths.count(); ++first) {
        if (order.contains(first))
            continue;
        String const& module = paths[first].sink;
        auto const isOutput = [&](int path) { return paths[path].source == module; };
        auto const position = static_cast<int>(std::find_if(order.begin(), order.end(), isOutput) - order.begin());
        for (int path = first; path < paths.count(); ++path) {
            if (paths[path].sink == module)
                order.insert(position, path);
        }
        if (int const conflict = findConflict(paths, order); conflict >= 0)
            return conflict;
    }
    return -1;
}

bool mustPrecede(sPathProviders const& input, sPathProviders const& output)
{
    bool const bothLoop = input.source == input.sink && output.source == output.sink;
    return input.sink == output.source && !bothLoop;
}

/// Takes, again and again, the first path that waits for no other. False when a cycle leaves none.
bool orderByDependency(Paths const& paths, int* order)
{
    int* const end = order + paths.count();
    std::iota(order, end, 0);
    for (int* open = order; open != end; ++open) {
        int* const ready = std::find_if(open, end, [&](int path) {
            return std::none_of(open, end, [&](int other) { return mustPrecede(paths[other], paths[path]); });
        });
        if (ready == end)
            return false;
        std::rotate(open, ready, ready + 1);
    }
    return true;
}

} // namespace

sConnectOrder findConnectOrder(Paths const& paths)
{
    // The only allocation: both ways of ordering work within this room.
    Array<int> order;
    order.reserve(paths.count());
    if (!order.isValid())
        return {order};

    int const conflict = orderByInsertion(paths, order);
    if (conflict < 0 || orderByDependency(paths, order.resizeForOverwrite(paths.count())))
        return {order};
    return {{}, conflict};
}

} // namespace velora::audio
