/*
 * Checks the texts of the audio enumerations by counting through their numbers from 0.
 */
#include "audio/api/AudioTypes.h"

#include <gtest/gtest.h>

namespace velora::audio {
namespace {

template <class Enum>
void expectTexts(std::initializer_list<char const*> texts, char const* unknown)
{
    int value = 0;
    for (char const* text : texts)
        EXPECT_STREQ(toString(static_cast<Enum>(value++)), text);
    // The number after the last text and -1 must both give the fallback, so a text added at the
    // end has to be listed here too. For some types the fallback is the text of 0, for others
    // null.
    EXPECT_STREQ(toString(static_cast<Enum>(value)), unknown);
    EXPECT_STREQ(toString(static_cast<Enum>(-1)), unknown);
}

TEST(AudioTypes, EveryNumberKeepsItsText)
{
    expectTexts<AudioSampleType>({"ST_PCM_16BIT"}, nullptr);
    expectTexts<FileMode>({"FM_OVERWRITE", "FM_APPEND"}, "FM_OVERWRITE");
    expectTexts<FileType>({"FT_RAW", "FT_WAV"}, "FT_RAW");
    expectTexts<StopMode>({"SM_NOW", "SM_STREAM_FINISHED"}, "SM_NOW");
    expectTexts<SRCFilterScope>(
        {"SRC_FILTER_SCOPE_RECOGNITION", "SRC_FILTER_SCOPE_AUDIBILITY", "SRC_FILTER_SCOPE_PROJECT_SPECIFIC"}, nullptr);
}

} // namespace
} // namespace velora::audio
