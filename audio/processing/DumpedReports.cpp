#include "audio/processing/DumpedReports.h"

namespace velora::audio {
namespace {

bool isFetchedRun(int index)
{
    return index % 2 == 0;
}

} // namespace

void DumpedReports::fetched()
{
    int const last = runs_.count() - 1;
    if (last >= 0 && isFetchedRun(last)) {
        ++*runs_.writableAt(last);
        return;
    }

    // Only the first fetch of all can find no room. Uncounted, its report is taken for one that passes.
    bool ok = true;
    runs_.append(1, &ok);
    if (!ok)
        runs_.setValid();
}

int DumpedReports::dumped(int count)
{
    if (count <= 0 || runs_.isEmpty())
        return count;

    // Room for the next fetch too, so that a fetch never fails to count. Without it, order gives way to completeness.
    bool ok = true;
    runs_.reserve(runs_.count() + 2, &ok);
    if (!ok) {
        runs_.setValid();
        return count;
    }
    int const last = runs_.count() - 1;
    if (isFetchedRun(last))
        runs_.append(count);
    else
        *runs_.writableAt(last) += count;
    return 0;
}

int DumpedReports::reported()
{
    if (runs_.isEmpty())
        return 0;
    if (int* const oldest = runs_.writableAt(0); *oldest > 0 && --*oldest > 0)
        return 0;
    int const due = runs_.count() > 1 ? runs_[1] : 0;
    runs_.erase(0, 2);
    return due;
}

int DumpedReports::forget()
{
    int due = 0;
    for (int index = 1; index < runs_.count(); index += 2)
        due += runs_[index];
    runs_.clear();
    return due;
}

} // namespace velora::audio
