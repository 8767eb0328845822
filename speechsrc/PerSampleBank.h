#pragma once

#include "speechsrc/Block.h"
#include "speechsrc/FilterBank.h"
#include "speechsrc/SincFilter.h"

#include <array>

namespace velora::speechsrc {

/// Reads each output's vector from the table when it is needed: for ratios with too many phases to keep.
class PerSampleBank final : public IFilterBank
{
public:
    /// The filter's table must outlive the bank.
    explicit PerSampleBank(sSincFilter const& filter) : filter_(filter) {}

    /// False without memory.
    bool init();

    sPhase describe(int phase) const override;
    sOutputTaps const* prepareRun(int phase, int count) override;

private:
    sTapCounts tapCounts_(std::int64_t fraction) const;

    sSincFilter const filter_;
    Block<std::int16_t> vectors_;
    std::array<sOutputTaps, kMaxRun> run_{};
};

} // namespace velora::speechsrc
