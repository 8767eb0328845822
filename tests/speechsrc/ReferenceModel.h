// The converter's arithmetic, written for plainness alone: one output at a time from the whole input, without ring,
// runs or vectors. It shares no code with the library.
#pragma once

#include "tests/support/Signals.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace velora::test {

// Ratios and positions are fixed-point numbers in which 65536 stands for one. An output's phase,
// its index modulo phases_, selects the taps, and convert() applies them to the window that
// belongs to it.
class ReferenceModel
{
public:
    using Wide = std::int64_t;

    // From 44100 to 16000 there are 160 phases per 441 input frames. Downwards the filter is
    // stretched by the ratio: 16000 to 8000 with Nz = 5 gives a half width of 10.
    ReferenceModel(Wide in, Wide out, Wide L, Wide Nz, Samples table)
        : L_(L),
          Nz_(Nz),
          table_(std::move(table)),
          outPerIn_(quotient_(out, in)),
          inPerOut_(quotient_(in, out)),
          phases_(out / std::gcd(in, out)),
          inputPerCycle_(in / std::gcd(in, out)),
          upsampling_(outPerIn_ > 65536),
          halfWidth_(upsampling_ ? Nz : (inPerOut_ * Nz + 65535) / 65536)
    {}

    /// Every output up to the first whose window the input does not cover.
    Samples convert(Samples const& input) const
    {
        sTaps const first = taps_(0);
        auto const sum = static_cast<std::uint32_t>(std::accumulate(first.vector.begin(), first.vector.end(), 0));
        // Undoes the filter's gain: the shifts by 4 and 10 leave x * sum / 2^14, and times 2^28 /
        // sum, shifted by 14, that is x again. Phase 0 sets the gain for all phases. A sum of 4096
        // or less does not fit the 16 bits.
        Wide const gain = ((0x80000000U / sum) >> 3) & 0xFFFF;

        Samples output;
        for (Wide n = 0;; ++n) {
            sTaps const taps = taps_(n % phases_);
            // For n = 0 the terms cancel and the window starts at the first input frame.
            Wide const start = first.left + n / phases_ * inputPerCycle_ + taps.centre - taps.left;
            if (start + taps.vector.size() > input.size())
                return output;

            std::int32_t partial[4] = {};
            for (std::size_t t = 0; t < taps.vector.size(); ++t)
                partial[t % 4] = wrap_(Wide{partial[t % 4]} + ((input.at(start + t) * taps.vector[t]) >> 4));
            // The pairing and the two kinds of overflow matter for loud input: each pair
            // saturates, but the last addition wraps, so two pairs at INT32_MAX give -2.
            Wide const total =
                wrap_(saturate_(Wide{partial[0]} + partial[2]) + saturate_(Wide{partial[1]} + partial[3]));
            output.push_back(std::clamp<Wide>(((total >> 10) * gain + 8192) >> 14, -32768, 32767));
        }
    }

private:
    struct sTaps
    {
        Wide centre;
        Wide left;
        Samples vector;
    };

    static std::int32_t wrap_(Wide value) { return static_cast<std::int32_t>(value); }
    static Wide saturate_(Wide value) { return std::clamp<Wide>(value, INT32_MIN, INT32_MAX); }

    // Rounds a / b to 1/65536. From 65536 on, a is split into sixteenths and a remainder, which is
    // coarser: 96000 / 44100 gives 142656 where one division would give 142663. The difference
    // shifts windows, so it must stay.
    static Wide quotient_(Wide a, Wide b)
    {
        if (a < 65536)
            return (b / 2 + a * 65536) / b;
        return 16 * ((b / 2 + a / 16 * 65536) / b) + (b / 2 + a % 16 * 65536) / b;
    }

    short at_(Wide index) const { return index < L_ * Nz_ ? table_.at(index) : 0; }

    sTaps taps_(Wide phase) const
    {
        // 48000 to 48001 with Nz = 5 gives (10 + 6) * 48001 * 2 = 1536032 and takes the per-sample
        // way.
        if ((2 * halfWidth_ + 6) * phases_ * 2 > 1048575)
            return perSample_(phase);
        if (phase <= phases_ / 2)
            return polyphase_(phase);
        // Phases past the middle reuse an earlier one reversed. Of 160 phases, 100 mirrors 60, and
        // its centre is 441 - 1 - 165 = 275.
        sTaps const mirror = polyphase_(phases_ - phase);
        return {inputPerCycle_ - 1 - (phases_ - phase) * inPerOut_ / 65536, Wide(mirror.vector.size()) - mirror.left,
                Samples(mirror.vector.rbegin(), mirror.vector.rend())};
    }

    sTaps polyphase_(Wide phase) const
    {
        Wide const inc = upsampling_ ? L_ * 65536 : outPerIn_ * L_;
        Wide const I = inc / 65536;
        Wide const M = L_ * Nz_;
        Wide off = (inc / 256) * (phase * inPerOut_ % 65536 / 16) / (1 << 20);
        // Gives both wings Nz taps. With L = 4096 and Nz = 5, starting at 0 would yield 5 and 4.
        if (upsampling_ && off == 0)
            off = 1;
        Wide nL = (M - off) / I;
        if (off + inc * nL / 65536 < M)
            ++nL;
        Wide const b = off == 0 ? 0 : I - off;
        // The left wing already holds the peak when off is 0, so the right wing starts one step
        // out. From 16000 to 8000 this gives 10 + 9 = 19 taps.
        Wide const s = off == 0 ? I : I - off;
        Wide nR = (M - b) / I;
        if ((M - b) % I == 0)
            --nR;
        else if (b != 0 && I * nR + b < M)
            ++nR;

        Samples vector;
        for (Wide j = 0; j < nL; ++j)
            vector.push_back(at_(off + inc * (nL - 1 - j) / 65536));
        for (Wide k = 0; k < nR && nL + k < 2 * halfWidth_ && s + inc * k / 65536 < M; ++k)
            vector.push_back(at_(s + inc * k / 65536));
        return {phase * inPerOut_ / 65536, nL, vector};
    }

    sTaps perSample_(Wide phase) const
    {
        Wide const fraction = phase * inPerOut_ % 65536;
        Wide const a = outPerIn_ * fraction / 65536;
        Wide const left = upsampling_ ? Nz_ : (inPerOut_ * Nz_ - fraction + 65535) / 65536;
        Wide const right = upsampling_ ? Nz_ : (inPerOut_ * Nz_ + fraction - 1) / 65536;
        // A fraction of 0 is moved by 1/65536 so that the right wing's last index stays inside the
        // table.
        Wide const leftBase = L_ * (upsampling_ ? (fraction == 0 ? 1 : fraction) : a) / 65536;
        Wide const rightBase = L_ * (upsampling_ ? (fraction == 0 ? 65535 : 65536 - fraction) : outPerIn_ - a) / 65536;
        auto const offset = [&](Wide k) { return upsampling_ ? L_ * k : L_ * k * outPerIn_ / 65536; };

        Samples vector(left + right);
        for (Wide k = 0; k < left; ++k)
            vector[left - 1 - k] = at_(leftBase + offset(k));
        for (Wide k = 0; k < right; ++k)
            vector[left + k] = at_(rightBase + offset(k));
        return {phase * inPerOut_ / 65536, left, vector};
    }

    // The constructor's initialisers read members declared before them, so this order must be
    // kept.
    Wide L_, Nz_;
    Samples table_;
    Wide outPerIn_, inPerOut_, phases_, inputPerCycle_;
    bool upsampling_;
    Wide halfWidth_;
};

} // namespace velora::test
