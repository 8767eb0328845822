#pragma once

namespace velora::common {

/// The result of nearly every operation. Whatever is not RC_OK is a failure.
enum ResultCode : int
{
    RC_OK = 0,
    RC_ERROR = 1,
    RC_OUT_OF_MEMORY = 2
};

/// The text for logs; never null.
constexpr char const* toString(ResultCode result)
{
    switch (result) {
    case RC_OK:
        return "RC_OK";
    case RC_ERROR:
        return "RC_ERROR";
    case RC_OUT_OF_MEMORY:
        return "RC_OUT_OF_MEMORY";
    }
    return "RC_UNKNOWN";
}

constexpr ResultCode toResult(bool succeeded)
{
    return succeeded ? RC_OK : RC_ERROR;
}

/// Passes a failure on through a constructor's result, which a success leaves alone.
constexpr void reportFailure(ResultCode& result, ResultCode outcome)
{
    if (outcome != RC_OK)
        result = outcome;
}

/// Clears an optional success flag. Nothing ever sets one, so a caller can chain operations and test it once.
constexpr void reportFailure(bool* ok)
{
    if (ok != nullptr)
        *ok = false;
}

} // namespace velora::common
