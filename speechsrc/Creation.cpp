/*
 * Builds and tears down converter instances. A config goes through stream, scope and channel
 * checks before any filter or buffer is set up; equal rates then need just a ring buffer, while
 * unequal rates need a filter table, a ring buffer and a resampler. The first result other than
 * SRC_OK ends the setup, and the half-built instance is destroyed, so the caller's handle ends up
 * null. Later steps rely on earlier ones: the built-in table lookup, the channel shift and the
 * rate division have no guards of their own.
 */
#include "speechsrc/FilterRecords.h"
#include "speechsrc/FilterTables.h"
#include "speechsrc/Instance.h"

#include <bitset>
#include <new>

namespace velora::speechsrc {
namespace {

eSrcResult checkStream(SrcConfig const& config, sLogTarget const& log)
{
    // The smaller count must be at least 1 and the larger at most kSrcMaxChannels, which puts both
    // in range. checkChannels needs this for its shift.
    if (std::min(config.inputChannels, config.outputChannels) < 1 ||
        std::max(config.inputChannels, config.outputChannels) > kSrcMaxChannels)
        return SRC_REFUSAL(log, SRC_INVALID_ARGUMENT, "Invalid channel count. Input \"%i\", Output \"%i\"",
                           config.inputChannels, config.outputChannels);
    if (config.inputRate < 1 || config.outputRate < 1)
        return SRC_REFUSAL(log, SRC_INVALID_ARGUMENT, "Invalid sample rate. Input \"%i\", Output \"%i\"",
                           config.inputRate, config.outputRate);
    if (config.bufferSize < 1)
        return SRC_REFUSAL(log, SRC_INVALID_ARGUMENT, "Invalid buffer size given \"%i\"", config.bufferSize);
    if (config.asynchronous != 0)
        return SRC_REFUSAL(log, SRC_NOT_YET_IMPLEMENTED, "Asynchronous support not yet implemented.");
    return SRC_OK;
}

eSrcResult checkScope(SrcConfig const& config, sLogTarget const& log)
{
    if (config.filterScope == SRC_SCOPE_TELEPHONY_ULTRAWIDEBAND)
        return SRC_REFUSAL(log, SRC_NOT_YET_IMPLEMENTED, "Filter scope \"%s\" not yet implemented.",
                           srcFilterScopeToStr(config.filterScope));

    // This scope returns before the built-in lookup because its table comes from the caller's
    // buffer. The buffer is demanded for equal rates too, although pass-through does not read it.
    if (config.filterScope == SRC_SCOPE_PROJECT_SPECIFIC) {
        if (config.externalFilter == nullptr || config.externalFilterLength == 0)
            return SRC_REFUSAL(
                log, SRC_INVALID_ARGUMENT,
                "PROJECT_SPECIFIC filter scope cannot be used without valid external filter buffer (0 length or null pointer)");
        return SRC_OK;
    }

    // Scope NONE is accepted for equal rates, since pass-through looks up no table. Otherwise a
    // built-in table must exist, which lets chooseTable read one without a null test.
    bool const needsNoFilter = config.filterScope == SRC_SCOPE_NONE && config.inputRate == config.outputRate;
    if (!needsNoFilter && builtInTable(config.filterScope) == nullptr)
        return SRC_REFUSAL(log, SRC_INVALID_ARGUMENT, "Invalid filter scope.");
    // Once this has passed, a non-null externalFilter implies PROJECT_SPECIFIC. setUpResampling
    // decides by that pointer alone.
    if (config.externalFilter != nullptr || config.externalFilterLength != 0 || config.filterName != nullptr)
        return SRC_REFUSAL(
            log, SRC_INVALID_ARGUMENT,
            "There is an external filter buffer, its length or a filter name provided, but the filter scope is not PROJECT_SPECIFIC");
    return SRC_OK;
}

eSrcResult checkChannels(SrcConfig const& config, sLogTarget const& log)
{
    std::bitset<kSrcMaxChannels> const mask(config.excludedChannelMask);
    // The shift pushes the mask bits of channels beyond the input count out of the bitset, so they
    // are not counted. With 2 input channels and mask 0b110, bit 1 stays and bit 2 drops out: one
    // channel is excluded and the output count must be 1.
    int const excluded = static_cast<int>((mask << (kSrcMaxChannels - config.inputChannels)).count());
    if (config.outputChannels != config.inputChannels - excluded)
        return SRC_REFUSAL(
            log, SRC_INVALID_ARGUMENT,
            "Output channel count of \"%i\" does not match count of input channels \"%i\" minus number of excluded channels \"%i\"",
            config.outputChannels, config.inputChannels, excluded);
    return SRC_OK;
}

eSrcResult createRing(SrcHandle& instance)
{
    SrcConfig const& config = instance.config;
    // The last argument is the inverse of the config's flag: 1 is passed for input that is not
    // interleaved.
    if (createRingbuffer(&instance.ring, config.bufferSize, config.excludedChannelMask, config.inputChannels,
                         config.inputInterleaved == 0 ? 1 : 0) != kRingbufferError)
        return SRC_OK;
    srcCallLogConsumer(instance.log, __LINE__, SRC_LOG_ERROR, " SRC_ERROR: Unable to create ringbuffer.");
    return SRC_ERROR;
}

eSrcResult readExternalFilter(SrcHandle& instance)
{
    SrcConfig const& config = instance.config;
    // Zeroed because a successful read can leave text here too: without a name, the reader notes
    // which single record it picked. An empty report after success means there is nothing to pass
    // on.
    std::array<char, kSrcReportSize> report{};
    // The report is logged through "%s" because it can hold a filter name from the buffer, and a
    // percent sign in it must not act as a format.
    if (srcReadFilter(&instance.externalFilter, config.externalFilter, config.externalFilterLength, config.filterName,
                      report.data()) != SRC_FILTER_OK)
        return SRC_REFUSAL(instance.log, SRC_INVALID_FILTER, "%s", report.data());
    if (instance.externalFilter->type != SRC_FILTER_SINC)
        return SRC_REFUSAL(instance.log, SRC_NOT_YET_IMPLEMENTED, "Filter type \"%s\" not yet supported.",
                           srcFilterTypeToStr(instance.externalFilter->type));
    if (report.front() != '\0')
        SRC_REPORT(instance.log, "SRC_EXTERNAL_FILTER_INFO: %s", report.data());
    return SRC_OK;
}

/// The table has no coefficients when an external record's header is unusable, which is reported here.
sSincTable chooseTable(SrcHandle const& instance)
{
    SrcFilter const* const record = instance.externalFilter;
    // No external record means a built-in scope. Its table opens with L and Nz, and the
    // coefficients start after kSrcTableHeaderSize values. The lookup does not give null here, as
    // checkScope has refused such a scope for unequal rates.
    if (record == nullptr) {
        std::int16_t const* const table = builtInTable(instance.config.filterScope);
        return {table + kSrcTableHeaderSize, table[0], table[1]};
    }

    SrcSincHeader const& header = sincHeaderOf(*record);
    // The coefficients stay null until both checks below pass; checkFilter turns a null into
    // SRC_INVALID_FILTER.
    sSincTable table{nullptr, header.L, header.Nz};
    // The product alone is not enough: L = -2 and Nz = -5 match a count of 10 and are caught by
    // the test on L. The reader has refused counts below 1, so a matching product with a positive
    // L also means a positive Nz.
    if (table.size() != record->coefficientCount)
        (void)SRC_REFUSAL(instance.log, SRC_INVALID_FILTER,
                          "Number of filter coefficients \"%i\" does not match given L*Nz (%i*%i).",
                          record->coefficientCount, table.L, table.Nz);
    else if (table.L < 1)
        (void)SRC_REFUSAL(instance.log, SRC_INVALID_FILTER, "Invalid values of L/Nz (%i/%i) for external filter.",
                          table.L, table.Nz);
    else
        table.coefficients = sincCoefficientsOf(*record);
    return table;
}

// Must follow checkStream, which keeps the divisor at 1 or more, and comes before the ratio is
// built from the rates.
eSrcResult checkRates(SrcConfig const& config, sLogTarget const& log)
{
    // From a factor of 65536 on, the step between two outputs is less than the position can tell.
    if (std::max(config.inputRate, config.outputRate) > kSrcMaxRate || config.outputRate / config.inputRate >= kOneQ16)
        return SRC_REFUSAL(log, SRC_INVALID_ARGUMENT,
                           "Dimension of sample rate exceeds supported maximum. Input \"%i\", Output \"%i\"",
                           config.inputRate, config.outputRate);
    return SRC_OK;
}

eSrcResult checkFilter(sSincFilter const& filter, SrcConfig const& config, sLogTarget const& log)
{
    // Both limits below apply to the taps of one output. A half width of 24 gives 48 taps, so a
    // buffer size of 40 could not supply a single output and is refused.
    long long const tapCount = 2 * filter.halfWidth();
    if (tapCount > kSrcMaxTaps)
        return SRC_REFUSAL(
            log, SRC_INVALID_FILTER,
            "Number of filter coefficients exceeds maximum of 160 for the given sample rate ratio. (input rate:%i, output rate:%i, #coeff:%lli)",
            config.inputRate, config.outputRate, tapCount);
    if (tapCount > config.bufferSize)
        return SRC_REFUSAL(
            log, SRC_INVALID_ARGUMENT,
            "Buffer size of \"%i\" is not sufficient to calculate at least one output sample. (min: %lli). ",
            config.bufferSize, tapCount);
    // Nothing is logged for missing coefficients, because chooseTable has already given the
    // reason.
    return filter.table.coefficients != nullptr ? SRC_OK : SRC_INVALID_FILTER;
}

eSrcResult setUpPassThrough(SrcHandle& instance)
{
    eSrcResult const result = createRing(instance);
    if (result == SRC_OK)
        SRC_REPORT(instance.log, "SRC_FILTER: Pass-through mode, no filtering will be applied. Delay[us]: %u", 0U);
    return result;
}

// The external record is read first, as chooseTable takes its header from the instance. The ring
// and the resampler come last, once the filter is known to fit the rates and the buffer size.
eSrcResult setUpResampling(SrcHandle& instance, sKernel const& kernel)
{
    constexpr long long kMicrosecondsPerSecond = 1'000'000;
    SrcConfig const& config = instance.config;
    eSrcResult result = config.externalFilter != nullptr ? readExternalFilter(instance) : SRC_OK;
    if (result == SRC_OK)
        result = checkRates(config, instance.log);
    if (result != SRC_OK)
        return result;

    sSincFilter const filter{chooseTable(instance), sRatio(config.inputRate, config.outputRate)};
    result = checkFilter(filter, config, instance.log);
    if (result == SRC_OK)
        result = createRing(instance);
    if (result != SRC_OK)
        return result;

    // With an external filter, the table points into instance.externalFilter, so that record must
    // stay alive for as long as the table is used.
    Resampler& resampler = instance.resampler.emplace(filter, config, kernel.run);
    result = resampler.init(instance.log);
    // The delay is the time that tapCount() input samples last, rounded down: 32 taps at 44100 Hz
    // give 32,000,000 / 44100 = 725 microseconds.
    if (result == SRC_OK)
        SRC_REPORT(instance.log, "SRC_FILTER: Scope: \"%s\", L: %i, Nz: %i, Delay[us]: %u",
                   srcFilterScopeToStr(config.filterScope), filter.table.L, filter.table.Nz,
                   static_cast<unsigned int>(resampler.tapCount() * kMicrosecondsPerSecond / config.inputRate));
    return result;
}

eSrcResult setUp(SrcHandle& instance, sKernel const& kernel)
{
    // The order matters: checkChannels shifts by an amount that checkStream has put in range.
    for (auto* const check : {checkStream, checkScope, checkChannels}) {
        if (eSrcResult const result = check(instance.config, instance.log); result != SRC_OK)
            return result;
    }
    return instance.config.inputRate == instance.config.outputRate ? setUpPassThrough(instance)
                                                                   : setUpResampling(instance, kernel);
}

} // namespace

// `*handle` must be null on entry, so that a live instance is not overwritten and lost.
eSrcResult createWithKernel(SrcHandle** handle, SrcConfig const* config, sKernel const& kernel)
{
    // Taken from the config before the arguments are checked, so that even the first refusal
    // reaches its consumer. A null config leaves the target empty and the refusal silent.
    sLogTarget const log = config != nullptr ? sLogTarget{config->logConsumer, config->logUserData} : sLogTarget{};
    if (handle == nullptr || config == nullptr || *handle != nullptr)
        return SRC_REFUSAL(log, SRC_INVALID_ARGUMENT, "Invalid speechsrc handle or empty config provided.");

    void* const memory = internVantrel_PAL_calloc(1, sizeof(SrcHandle));
    if (memory == nullptr)
        return SRC_REFUSAL(log, SRC_OUT_OF_MEMORY, "Unable to allocate memory.");

    // Placement new on platform memory pairs with the explicit destructor call and the free in
    // srcDestroy; `delete` would not match it.
    auto* instance = new (memory) SrcHandle(*config);
    eSrcResult const result = setUp(*instance, kernel);
    // srcDestroy sets the local pointer to null, so the assignment that follows stores null after
    // a failure and the instance after a success.
    if (result != SRC_OK)
        srcDestroy(&instance);
    *handle = instance;
    return result;
}

} // namespace velora::speechsrc

eSrcResult srcCreate(SrcHandle** handle, SrcConfig const* config)
{
    return velora::speechsrc::createWithKernel(handle, config, velora::speechsrc::fastestKernel());
}

// Nulls the caller's pointer, so a second call with the same variable returns SRC_INVALID_ARGUMENT
// instead of freeing twice. Other copies of the pointer are left dangling.
eSrcResult srcDestroy(SrcHandle** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return SRC_INVALID_ARGUMENT;
    (*handle)->~SrcHandle();
    internVantrel_PAL_free(*handle);
    *handle = nullptr;
    return SRC_OK;
}
