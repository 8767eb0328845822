/*
 * Builds the list of classes by walking each axis of the grid and pairing a label with a test for
 * one value. A condition belongs to one class on several axes at once, so the classes overlap and
 * their sums must not be added up.
 */
#include "bench/bargein/Classes.h"

#include <cstdio>

namespace velora::bench {

std::vector<sClass> classes()
{
    std::vector<sClass> all;
    char label[64];
    for (int const level : kLevels) {
        // The sign is always printed, so 6 becomes "+6" and 0 becomes "+0". The buffer can be
        // reused because push_back stores a copy of the text.
        std::snprintf(label, sizeof label, "level %+d dB", level);
        // The value is captured by copy, as the test outlives the loop.
        all.push_back({label, [level](sCondition const& c) { return c.level == level; }, true});
    }
    for (int const tail : kTails) {
        std::snprintf(label, sizeof label, "tail %d ms", tail);
        all.push_back({label, [tail](sCondition const& c) { return c.tail == tail; }, true});
    }
    all.push_back({"direct sound", [](sCondition const& c) { return c.direct; }, true});
    all.push_back({"diffuse tail only", [](sCondition const& c) { return !c.direct; }, true});
    for (ePrompt const prompt : kPrompts) {
        all.push_back({std::string("prompt ") + promptName(prompt),
                       [prompt](sCondition const& c) { return c.prompt == prompt; }, true});
    }
    for (std::size_t noise = 0; noise < kRoomNoises.size(); ++noise) {
        // A condition holds its noise as an index into kRoomNoises, so the position is compared,
        // not the name.
        all.push_back({std::string("room noise ") + kRoomNoises[noise].name,
                       [noise](sCondition const& c) { return c.noise == static_cast<int>(noise); }, true});
    }
    for (double const start : kStarts) {
        std::snprintf(label, sizeof label, "user at %g s", start);
        // The comparison is exact: a start must be the very value in kStarts. The check passes
        // over these classes and "all".
        all.push_back({label, [start](sCondition const& c) { return c.start == start; }, false});
    }
    all.push_back({"all", [](sCondition const&) { return true; }, false});
    return all;
}

} // namespace velora::bench
