// Time. All of it is monotonic: setting the date moves nothing here.
#pragma once

#include <cstdint>

extern "C" {

/// Milliseconds since an arbitrary moment; wraps after 49 days.
std::uint32_t Vantrel_PAL_getCurrentTime();

/// A counter that does not wrap, and its ticks per second.
std::int64_t Vantrel_PAL_TimerGetTickCount();
std::int64_t Vantrel_PAL_TimerGetTickResolution();

void Vantrel_PAL_msleep(std::uint32_t milliseconds);
}
