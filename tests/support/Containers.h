// Between the library's containers and the standard ones that tests compare and print.
#pragma once

#include "common/text/String.h"

#include <ostream>
#include <vector>

namespace velora::common {

inline void PrintTo(String const& text, std::ostream* out)
{
    *out << (text.isValid() ? '"' + std::string(text.view()) + '"' : "(invalid)");
}

inline void PrintTo(ResultCode result, std::ostream* out)
{
    *out << toString(result);
}

} // namespace velora::common

namespace velora::test {

template <class T>
std::vector<T> toVector(common::Array<T> const& array)
{
    return {array.begin(), array.end()};
}

template <class T>
common::Array<T> toArray(std::vector<T> const& elements)
{
    common::Array<T> array;
    array.appendAll(static_cast<int>(elements.size()), elements.data());
    return array;
}

} // namespace velora::test
