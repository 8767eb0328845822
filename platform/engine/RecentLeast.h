#pragma once

#include <algorithm>
#include <array>
#include <limits>

namespace velora::engine {

/// The least of the values of about the last so many frames. The time is kept in parts, of which the oldest gives way
/// to a new one, so that a value leaves within a part's length of the time and no history needs to be stored.
class RecentLeast
{
public:
    void init(int frames)
    {
        partFrames_ = std::max(1, frames / kParts);
        partFrame_ = 0;
        parts_.fill(std::numeric_limits<float>::max());
    }

    /// Returns the least value of late, this one included.
    float add(float value)
    {
        parts_.back() = std::min(parts_.back(), value);
        if (++partFrame_ == partFrames_) {
            partFrame_ = 0;
            std::rotate(parts_.begin(), parts_.begin() + 1, parts_.end());
            parts_.back() = value;
        }
        return least();
    }

    /// The largest float until a value has been added.
    float least() const { return *std::min_element(parts_.begin(), parts_.end()); }

private:
    static constexpr int kParts = 4;
    std::array<float, kParts> parts_{};
    int partFrames_ = 1; ///< frames in a part
    int partFrame_ = 0;  ///< frames so far in the newest part
};

} // namespace velora::engine
