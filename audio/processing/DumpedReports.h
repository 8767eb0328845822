#pragma once

#include "common/containers/Array.h"

namespace velora::audio {

/// The producer hears of its chunks in the order in which it made them, and one report for each. The consumer of an
/// output reports the chunks that it fetched, oldest first; a chunk that was dumped before it was fetched must be
/// reported as aborted by whoever dumped it, right after the report of the chunk before it. This keeps that order.
///
/// The operations that return a count return how many dumped chunks are due to be reported now, after the report
/// that they count. It has no lock, and allocates only for the first fetch and when chunks are dumped.
class DumpedReports
{
public:
    /// The consumer has fetched a chunk, and will report it.
    void fetched();

    /// The output has dropped `count` chunks that the consumer never fetched.
    int dumped(int count);

    /// The consumer has reported the oldest chunk that it fetched. A report that no fetch here accounts for passes.
    int reported();

    /// The consumer reports nothing more: all that was dumped is due.
    int forget();

private:
    /// Runs of chunks in the order of their making, fetched and dumped ones by turns, beginning with fetched ones.
    /// Empty when nothing awaits a report.
    common::Array<int> runs_;
};

} // namespace velora::audio
