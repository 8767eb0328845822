#include "bench/bargein/Grid.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace velora::bench {
namespace {

/// Each block of the grid holds one condition for every value of the longest axis, so that every block samples every
/// class; the other axes repeat some of their values within a block.
constexpr std::size_t kBlockSize = 5;
constexpr int kBlocks = 8;
constexpr unsigned kSeed = 2026;

/// A shuffle of 0 to `count` - 1, repeated to fill a block. std::shuffle differs between standard libraries, and
/// minstd_rand does not.
std::array<std::size_t, kBlockSize> shuffled(std::size_t count, std::minstd_rand& generator)
{
    std::array<std::size_t, kBlockSize> order{};
    for (std::size_t first = 0; first < kBlockSize; first += count) {
        std::vector<std::size_t> values(count);
        std::iota(values.begin(), values.end(), 0);
        for (std::size_t n = count; n > 1; --n)
            std::swap(values[n - 1], values[generator() % n]);
        std::copy_n(values.begin(), std::min(count, kBlockSize - first), order.begin() + first);
    }
    return order;
}

} // namespace

char const* promptName(ePrompt prompt)
{
    switch (prompt) {
    case ePrompt::Speech:
        return "speech";
    case ePrompt::Music:
        return "music";
    case ePrompt::Noise:
        return "noise";
    }
    return "?";
}

std::string sCondition::name() const
{
    char text[128];
    std::snprintf(text, sizeof text, "level:%+ddB/tail:%dms/%s/prompt:%s/noise:%s/start:%gs", level, tail,
                  direct ? "direct" : "diffuse", promptName(prompt), kRoomNoises[noise].name, start);
    return text;
}

namespace {

/// One block: a condition for every value of the longest axis, each axis in an order that `generator` shuffles.
std::vector<sCondition> block(int index, std::minstd_rand& generator)
{
    auto const levels = shuffled(kLevels.size(), generator);
    auto const tails = shuffled(kTails.size(), generator);
    auto const direct = shuffled(kDirect.size(), generator);
    auto const prompts = shuffled(kPrompts.size(), generator);
    auto const noises = shuffled(kRoomNoises.size(), generator);
    auto const starts = shuffled(kStarts.size(), generator);
    std::vector<sCondition> conditions;
    for (std::size_t n = 0; n < kBlockSize; ++n) {
        // Tune and check alternate within a block and from block to block, so that each part holds about half of
        // every class.
        bool const tune = (static_cast<std::size_t>(index) + n) % 2 == 0;
        conditions.push_back({kLevels[levels[n]], kTails[tails[n]], kDirect[direct[n]], kPrompts[prompts[n]],
                              static_cast<int>(noises[n]), kStarts[starts[n]], tune, index == 0});
    }
    return conditions;
}

} // namespace

std::vector<sCondition> grid(bool full)
{
    std::minstd_rand generator(kSeed);
    std::vector<sCondition> conditions;
    for (int index = 0; index < (full ? kBlocks : 1); ++index) {
        // A block that would repeat a condition is shuffled again.
        for (;;) {
            std::vector<sCondition> const next = block(index, generator);
            bool const repeats = std::any_of(next.begin(), next.end(), [&conditions](sCondition const& condition) {
                return std::any_of(conditions.begin(), conditions.end(), [&condition](sCondition const& earlier) {
                    return earlier.name() == condition.name();
                });
            });
            if (!repeats) {
                conditions.insert(conditions.end(), next.begin(), next.end());
                break;
            }
        }
    }
    return conditions;
}

} // namespace velora::bench
