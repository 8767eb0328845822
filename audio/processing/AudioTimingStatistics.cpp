// The timing module's tools for lists of intervals.
#include "audio/processing/AudioTimingMeasureImpl.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"

#include <cstdlib>
#include <numeric>

namespace velora::audio {
namespace {

constexpr int kWhole = 1000; ///< shares are per mille

void printList(char const* name, Array<int> const& list, int width = 0)
{
    Vantrel_PAL_printf("%s = {", name);
    for (int index = 0; index < list.count(); ++index)
        Vantrel_PAL_printf("%s%*i", index > 0 ? "," : "", width, list[index]);
    Vantrel_PAL_printf("}\n");
}

void printColumns(Array<int> const& row)
{
    for (int const cell : row)
        Vantrel_PAL_printf("%6i", cell);
}

long long sumOf(Array<int> const& list)
{
    // The start value `0LL` makes the sum run in 64 bits; a plain 0 would add up in `int`.
    return std::accumulate(list.begin(), list.end(), 0LL);
}

/// Counts that are all 0 stay as they are.
void turnIntoShares(Array<int>& counts)
{
    // Taken before the loop, which overwrites the counts it is made of. Counts of 1 and 3 become
    // 250 and 750. The division rounds down, so three equal counts give 333 each and 999 together.
    long long const total = sumOf(counts);
    for (int index = 0; total > 0 && index < counts.count(); ++index)
        counts.set(index, static_cast<int>(1LL * counts[index] * kWhole / total));
}

void increment(Array<int>& counts, int index)
{
    counts.set(index, counts[index] + 1);
}

Array<int> distinctValues(Array<int> const& list)
{
    Array<int> values;
    values += list;
    if (int* const first = values.writableData())
        std::sort(first, first + values.count());
    return values;
}

void printTransitionCounts(Array<int> const& values, Array<Array<int>> const& transitions)
{
    Vantrel_PAL_printf("\nTransition probabilities:\n\n\t ");
    printColumns(values);
    Vantrel_PAL_printf("\n\nM_abs=");
    for (int row = 0; row < transitions.count(); ++row) {
        Vantrel_PAL_printf("\t|");
        printColumns(transitions[row]);
        Vantrel_PAL_printf("| %4i\n", values[row]);
    }
}

void printTransitionShares(Array<Array<int>> const& transitions)
{
    Vantrel_PAL_printf("\nM_rel=");
    for (Array<int> const& row : transitions) {
        Vantrel_PAL_printf("\t|");
        // The remainder is cut to hundredths: 1000 prints as 1.00, 333 as 0.33 and 50 as 0.05.
        for (int const share : row)
            Vantrel_PAL_printf("  %i.%02i", share / kWhole, share % kWhole / 10);
        Vantrel_PAL_printf("|\n");
    }
}

/// Every value is drawn equally often, and emitted after a number of hits that is inverse to its share.
Array<int> drawValues(Array<int> const& values, Array<int> const& shares, int sum, int count)
{
    // The smallest power of ten above the number of values, so that every index can be drawn: 9
    // values give 10, and 10 values give 100. Draws beyond the last value are thrown away.
    long long modulus = 10;
    while (modulus <= values.count())
        modulus *= 10;

    bool ok = true;
    Array<int> hits(values.count(), &ok);
    Array<int> drawn;
    drawn.reserve(count, &ok);
    // This ends only because the caller has made sure that at least one share is positive; with
    // nothing but zeros every draw would be skipped.
    while (ok && drawn.count() < count) {
        auto const index = static_cast<int>(Vantrel_PAL_rand() % modulus);
        // The test for 0 also protects the division below.
        if (index >= values.count() || shares[index] == 0)
            continue;
        increment(hits, index);
        // With shares of 750 and 250 and a sum of 1000, the values need 133 and 400 hits, so the
        // first is emitted about three times as often. The sum is at most 1000 here, which keeps
        // the product within `int`.
        if (hits[index] >= 100 * sum / shares[index]) {
            hits.set(index, 0);
            drawn.append(values[index]);
        }
    }
    return ok ? drawn : Array<int>::sharedInvalid();
}

} // namespace

void AudioTimingMeasureImpl::printHistogram(Array<int> const& values, Array<int> const& shares)
{
    Vantrel_PAL_printf("\nhistogram (normalized view):\n");
    long long bin = values[0];
    // The bin advances along with the index, and the inner loop fills the gap up to the next
    // value. Values 30 and 32 therefore print three lines, with a zero for 31.
    for (int index = 0; index < values.count(); ++index, ++bin) {
        for (; bin < values[index]; ++bin)
            Vantrel_PAL_printf("\tP(%3lli)=%4i.%i \n", bin, 0, 0);
        Vantrel_PAL_printf("\tP(%3i)=%4i.%i ", values[index], shares[index] / 10, shares[index] % 10);
        // One bar for each percent begun: a share of 25, printed as 2.5, gets three bars.
        for (int left = shares[index]; left > 0; left -= 10)
            Vantrel_PAL_printf("|");
        Vantrel_PAL_printf("\n");
    }
}

void AudioTimingMeasureImpl::calculateSteadyState(AudioFormat const& format, Array<int> const& intervals, int& index)
{
    constexpr int kExaminedMilliseconds = 700;

    Vantrel_PAL_printf("calculateSteadyState\nusing arrays:\n");
    printList("timestampArray", intervals);
    Vantrel_PAL_printf("\ncalc transient effect: {");

    // 512 samples at 16000 Hz last 32 ms. The lower bound of 1 keeps a frequency of 0 from
    // dividing by zero.
    long long const duration = 1000LL * format.getSamplesPerChannel() / std::max(format.getFrequency(), 1);
    long long elapsed = 0;
    index = 0;
    // The time is tested before the next interval is added, so the package that crosses the 700 ms
    // is still examined.
    for (int package = 1; package <= intervals.count() && elapsed <= kExaminedMilliseconds; ++package) {
        elapsed += intervals[package - 1];
        // Measured against the ideal schedule from the start, not against the previous package.
        // With 32 ms chunks, intervals of 32, 70 and 10 deviate by 0, 38 and 16, so the index ends
        // at 2.
        long long const deviation = std::llabs(elapsed - package * duration);
        if (deviation >= duration)
            index = package;
        Vantrel_PAL_printf("%s%lli", package > 1 ? ", " : "", deviation);
    }
    Vantrel_PAL_printf("}\ntransient effect: steady-state after package nr %i\n\n", index);
}

void AudioTimingMeasureImpl::calculateHistogram(Array<int> const& intervals, Array<int>& values, Array<int>& shares,
                                                Array<Array<int>>& transitions)
{
    if (intervals.count() == 0)
        return;
    printList("in    ", intervals);

    values = distinctValues(intervals);
    shares = Array<int>(values.count());
    transitions = Array<Array<int>>(values.count());
    for (int row = 0; row < transitions.count(); ++row)
        transitions.set(row, Array<int>(values.count()));

    // The first interval follows no other: -1 finds no row, and no transition is counted for it.
    int previous = -1;
    for (int const interval : intervals) {
        int const position = values.indexOf(interval);
        increment(shares, position);
        if (Array<int>* const row = transitions.writableAt(previous))
            increment(*row, position);
        previous = position;
    }
    turnIntoShares(shares);

    // Has to come before the rows are scaled, since it prints the raw counts.
    printTransitionCounts(values, transitions);
    Array<int>* const rows = transitions.writableData();
    // Each row is scaled by its own total. The row of a value that nothing follows stays all
    // zeros.
    for (int row = 0; row < transitions.count(); ++row)
        turnIntoShares(rows[row]);
    printTransitionShares(transitions);
}

void AudioTimingMeasureImpl::calculateTimestampsWithDistribution(Array<int> const& values, Array<int> const& shares,
                                                                 Array<int>& out, int count,
                                                                 Array<Array<int>> const& /*transitions*/)
{
    long long const sum = sumOf(shares);
    bool const anyNegative = std::any_of(shares.begin(), shares.end(), [](int share) { return share < 0; });
    // No negative share and a sum other than 0 together guarantee a positive share, which
    // `drawValues` needs to finish. A rejected call leaves `out` untouched.
    if (values.count() != shares.count() || count <= 0 || sum == 0 || anyNegative) {
        Vantrel_PAL_printf("calculateTimestampsWithDistribution() error: invalid parameters\n");
        return;
    }
    // A smaller sum is accepted, because shares that were rounded down may add up to 999, and the
    // draw is relative to the sum anyway.
    if (sum > kWhole) {
        Vantrel_PAL_printf("calculateTimestampsWithDistribution() error: sum(p) > 1000\n");
        return;
    }

    Vantrel_PAL_printf("using arrays:\n");
    printList("val   ", values, 4);
    printList("p     ", shares, 4);
    Vantrel_PAL_printf("sum(p) = %lli\n", sum);
    Vantrel_PAL_srand(Vantrel_PAL_getCurrentTime());
    out = drawValues(values, shares, static_cast<int>(sum), count);
    printList("out   ", out);
}

} // namespace velora::audio
