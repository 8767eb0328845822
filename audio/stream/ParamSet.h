#pragma once

namespace velora::audio {

/// A value that may be missing; it then reads as zero.
template <class T>
struct ParamSet
{
    T value{};
    bool isSet = false;

    void set(T const& newValue) { *this = {newValue, true}; }
    void clear() { *this = {}; }
};

} // namespace velora::audio
