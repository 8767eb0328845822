/*
 * Compares and prints converter configurations. The comparison decides whether a converter can be
 * kept or must be built again, so a setting that affects the converter has to take part in it, and
 * should appear in the printed text as well.
 */
#include "audio/resampling/ISampleRateConverterCore.h"

namespace velora::audio {
namespace {

String describe(AudioFormat const& format)
{
    return String::format("{frequency=%d, samplesPerChannel=%d, channelCount=%d}", format.getFrequency(),
                          format.getSamplesPerChannel(), format.getChannelCount());
}

} // namespace

// The formats and strings are taken by value and moved, so a caller's temporaries need no second
// copy.
ISampleRateConverterCore::Configuration::Configuration(int capacity, SRCFilterScope scope, AudioFormat input,
                                                       AudioFormat output, String file, String name)
    : maxInputCapacity(capacity),
      filterScope(scope),
      inputFormat(std::move(input)),
      outputFormat(std::move(output)),
      filterFile(std::move(file)),
      filterName(std::move(name))
{}

bool ISampleRateConverterCore::Configuration::operator==(Configuration const& other) const
{
    // By their texts, because a null string equals nothing.
    return maxInputCapacity == other.maxInputCapacity && filterScope == other.filterScope &&
           inputFormat == other.inputFormat && outputFormat == other.outputFormat &&
           filterFile.view() == other.filterFile.view() && filterName.view() == other.filterName.view();
}

String ISampleRateConverterCore::Configuration::toString() const
{
    // The strings that describe() returns live until this statement ends, so the pointers into
    // them stay valid during the formatting.
    return String::format(
        "{maxInputCapacity=%d, filterScope=%s, inputFormat=%s, outputFormat=%s, filterFile=%s, filterName=%s}",
        maxInputCapacity, printable(filterScope), describe(inputFormat).printable(), describe(outputFormat).printable(),
        filterFile.printable(), filterName.printable());
}

char const* printable(SRCFilterScope scope)
{
    char const* const text = toString(scope);
    // A scope without a name would otherwise pass a null pointer to a %s.
    return text != nullptr ? text : "unknown";
}

} // namespace velora::audio
