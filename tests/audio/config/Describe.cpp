#include "tests/audio/config/Describe.h"

#include "audio/config/IAudioInputFromFileConfig.h"
#include "audio/config/IAudioInputWrapperConfig.h"
#include "audio/config/IAudioOutputToFileConfig.h"
#include "audio/config/IAudioOutputWrapperConfig.h"
#include "audio/config/IAudioRefChannelModuleConfig.h"
#include "audio/config/IAudioSegmentationModuleConfig.h"
#include "audio/config/IAudioSignalAnalysisConfig.h"
#include "audio/config/IAudioStreamDistributorConfig.h"
#include "audio/config/IAudioTimingMeasureConfig.h"
#include "audio/config/IDefaultAudioInputModuleConfig.h"
#include "audio/config/IDefaultAudioOutputModuleConfig.h"
#include "audio/config/IPromptSyncedInputModuleConfig.h"
#include "audio/config/IPrompterAudioConfig.h"
#include "audio/config/ISampleRateConverterConfig.h"
#include "audio/config/ISpeechSignalEnhancementConfig.h"

namespace velora::test {
namespace {

using namespace audio;

std::string show(IAudioFormatConfig* format);
std::string show(SharedPtr<IAudioStreamDistributorSourceConfig> const& source);

std::string show(std::string const& text)
{
    return text;
}
std::string show(int number)
{
    return std::to_string(number);
}
std::string show(String const& text)
{
    return text.isValid() ? text.c_str() : "(invalid)";
}

template <class T>
std::string show(Array<T> const& list)
{
    std::string text;
    for (T const& element : list)
        text += (text.empty() ? "" : ",") + show(element);
    return list.isValid() ? "[" + text + "]" : "(invalid)";
}

template <class... Values>
std::string group(Values const&... values)
{
    std::string const text = ((" " + show(values)) + ...);
    return "(" + text.substr(1) + ")";
}

template <class Config, class T>
std::string optional(Config const* config, bool (Config::*get)(T&) const)
{
    T value{};
    return (config->*get)(value) ? show(value) : "-";
}

std::string show(IAudioFormatConfig* format)
{
    return group(optional(format, &IAudioFormatConfig::getName), format->getSampleRate(),
                 format->getSamplesPerChannel(), format->getChannelCount());
}

std::string show(SharedPtr<IAudioStreamDistributorSourceConfig> const& source)
{
    return group(source->getName(),
                 optional(source.get(), &IAudioStreamDistributorSourceConfig::getInputChannelAssignment));
}

} // namespace

std::string describe(IAudioModuleConfig& config)
{
    std::string text = show(config.getName());
    if (auto const* c = config.toDefaultAudioInput())
        text += " DeviceIn" + group(c->getAudioFormat(), c->getDeviceName(), c->getBufferCount(),
                                    c->getOpenCloseForEachCapture(),
                                    optional(c, &IDefaultAudioInputModuleConfig::getQveSidebandDecodingInfoFile),
                                    c->getPalAudioPlatformBitmask(), c->getStartCaptureTimeOut());
    if (auto const* c = config.toDefaultAudioOutput())
        text += " DeviceOut" + group(c->getAudioFormat(), c->getDeviceName(), c->getBufferCount(),
                                     c->getOpenCloseForEachPlayback(), c->getPalAudioPlatformBitmask());
    if (auto const* c = config.toAudioInputFromFile())
        text += " FileIn" + group(c->getAudioFormat(), optional(c, &IAudioInputFromFileConfig::getRootPath),
                                  optional(c, &IAudioInputFromFileConfig::getAudioFile), c->getSimulateDevice());
    if (auto const* c = config.toAudioOutputToFile())
        text += " FileOut" + group(c->getAudioFormat(), c->getAudioFile());
    if (auto const* c = config.toAudioInputWrapper())
        text += " InputWrapper" + group(c->getIwBufferTime());
    if (auto const* c = config.toAudioOutputWrapper())
        text += " OutputWrapper" + group(c->getOwAlwaysUseThread(), c->getOwStartBurst());
    if (auto const* c = config.toAudioRefChannelModule())
        text += " Ref" + group(c->getSinkNames(), c->getSourceNames(), c->getReferenceShift(), c->getNumPktToWait(),
                               c->getNumPktToAbort());
    if (auto const* c = config.toSpeechSignalEnhancement())
        text += " Enhancement" + group(c->getBsdFile(), c->getAdaptOnConnect(), c->getRingBufferSize(),
                                       optional(c, &ISpeechSignalEnhancementConfig::getActivateDebugPort));
    if (auto const* c = config.toPromptSyncedInputModule())
        text += " Synced" + group(c->getSinkNames(), c->getSourceNames(), c->getInputDelay(),
                                  optional(c, &IPromptSyncedInputModuleConfig::getBufferLengthMs));
    if (auto const* c = config.toAudioStreamDistributor())
        text += " Distributor" + group(c->getInputChannelCount(), c->getSourceConfig(),
                                       optional(c, &IAudioStreamDistributorConfig::getMasterOutput),
                                       c->getBufferLengthMs());
    if (auto const* c = config.toSampleRateConverter())
        text += " Converter" + group(c->getRingBufferSize(), c->getFilterScope(),
                                     optional(c, &ISampleRateConverterConfig::getFilterFile),
                                     optional(c, &ISampleRateConverterConfig::getFilterName), c->getAudioFormat());
    if (auto const* c = config.toAudioSegmentationModule())
        text += " Segmentation" + group(c->getMinTrailingSilence(), c->getMaxSilence(), c->getMinSpeechLength(),
                                        c->getJumpBackTime(), c->getFastAdaptionLength(), c->getMinNoiseEstLevel(),
                                        c->getNoiseEstRiseFactor(), c->getNoiseEstDecayFactor(), c->getMinSNR());
    if (auto const* c = config.toAudioSignalAnalysis())
        text += " Analysis" + group(optional(c, &IAudioSignalAnalysisConfig::getRmsInterval));
    if (auto const* c = config.toPrompter())
        text += " Prompter" + group(optional(c, &IPrompterAudioConfig::getSamplesPerChannel),
                                    optional(c, &IPrompterAudioConfig::getMaxBufferTime));
    if (auto const* c = config.toAudioTimingMeasure())
        text += " Timing" + group(c->getSourceNames(), c->getSinkNames(), c->getLogFile());
    return text;
}

std::string describe(IAudioScenarioConfig const& config)
{
    return show(config.getName()) + " " + show(config.getAudiopaths());
}

} // namespace velora::test
