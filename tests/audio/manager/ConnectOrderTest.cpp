/*
 * Checks the order in which paths between modules are connected, mostly by trying every
 * permutation of a small graph. Paths are written as two letters and converted for
 * `findConnectOrder`, whose resulting indices are turned back into letters for comparison.
 */
#include "audio/manager/ConnectOrder.h"

#include "tests/support/Containers.h"

#include <gmock/gmock.h>

namespace velora::test {
namespace {

using namespace audio;

/// "ab" is the path from module a to module b.
using Listing = std::vector<std::string>;

sConnectOrder orderOf(Listing const& listing)
{
    Array<sPathProviders> paths;
    for (std::string const& path : listing)
        paths.append({String(path.substr(0, 1)), String(path.substr(1))});
    return findConnectOrder(paths);
}

Listing connected(Listing const& listing)
{
    Listing result;
    for (int const path : orderOf(listing).paths)
        result.push_back(listing[path]);
    return result;
}

TEST(ConnectOrder, EveryListingOfAChainIsConnectedFromItsStart)
{
    Listing const chain{"ab", "bc", "cd", "de", "ef"};
    Listing listing = chain;
    // `next_permutation` ends at the last sorted order, so the listing has to start sorted to
    // cover all 120.
    do
        EXPECT_EQ(connected(listing), chain) << testing::PrintToString(listing);
    while (std::next_permutation(listing.begin(), listing.end()));
}

TEST(ConnectOrder, InputsComeBeforeOutputsInEveryListingOfABranchedGraph)
{
    Listing listing{"ab", "ac", "bd", "cc", "cd", "de"};
    do {
        Listing const order = connected(listing);
        ASSERT_THAT(order, testing::UnorderedElementsAreArray(listing));
        for (auto path = order.begin(); path != order.end(); ++path) {
            // Once a path leaves a module, no later path may enter it: after "bd", "ab" would be
            // too late. "cc" is not compared with itself.
            for (auto later = path + 1; later != order.end(); ++later)
                ASSERT_NE(later->back(), path->front()) << testing::PrintToString(order);
        }
    } while (std::next_permutation(listing.begin(), listing.end()));
}

TEST(ConnectOrder, PathsThatDoNotDependOnEachOtherHaveAFixedOrder)
{
    // Unrelated paths keep their listed order, while inputs of one module come out reversed: "xm",
    // "ym" gives "ym", "xm".
    std::pair<Listing, Listing> const cases[]{
        {{}, {}},
        {{"ab", "xy"}, {"ab", "xy"}},
        {{"xm", "ym"}, {"ym", "xm"}},
        {{"mo", "ab", "xm", "ym"}, {"ym", "xm", "mo", "ab"}},
        {{"mm"}, {"mm"}},
        {{"mm", "mm"}, {"mm", "mm"}},
    };
    for (auto const& [listing, order] : cases)
        EXPECT_EQ(connected(listing), order);
}

TEST(ConnectOrder, EveryListingOfACycleIsRefused)
{
    // The cycle is b, c, d; "ab" leads into it and "de" out of it.
    Listing listing{"ab", "bc", "cd", "db", "de"};
    do
        EXPECT_GE(orderOf(listing).recursionAt, 0) << testing::PrintToString(listing);
    while (std::next_permutation(listing.begin(), listing.end()));
}

} // namespace
} // namespace velora::test
