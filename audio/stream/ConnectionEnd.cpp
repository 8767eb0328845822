#include "audio/stream/ConnectionEnd.h"

#include "audio/stream/AudioTools.h"
#include "audio/stream/RawAudioLog.h"
#include "common/logging/LogScopeBlock.h"

namespace velora::audio {

using common::logging::kTraceLifetime;
using common::logging::LogScopeBlock;

ConnectionEnd::ConnectionEnd(sRole const& role, String const& moduleName, String name, int index, bool hasCallback,
                             ResultCode& result)
    : logModule_(role.logName, moduleName + AudioModuleDelimiter + name),
      name_(std::move(name)),
      index_(index),
      role_(role)
{
    LogScopeBlock const trace(logModule_, " Constructor", kTraceLifetime);
    if (!logModule_.getInstance().isValid())
        LOG_ERROR(logModule_, " setup of log name failed");

    if (!moduleName.isValid() || !name_.isValid() || !hasCallback || index < 0)
        result = LOG_FAILURE(logModule_, "Con: param check failed.");
    else if (!AudioTools::isValidName(name_))
        result = LOG_FAILURE(logModule_, "Con: invalid name for %s \"%s\".", role_.self, name_.printable());
}

ConnectionEnd::~ConnectionEnd()
{
    LogScopeBlock const trace(logModule_, " Destructor", kTraceLifetime);
}

void ConnectionEnd::dump_(char const* operation, IAudioChunk const& chunk) const
{
    if (!isRawAudioLogged(logModule_))
        return;
    Array<short> samples;
    if (chunk.getAudioData(samples) == RC_OK)
        logRawAudio(logModule_, samples, chunk.getAudioFormat().getChannelCount());
    else
        LOG_ERROR(logModule_, "%s(): unable to retrieve audio data from chunk.", operation);
}

void ConnectionEnd::logNotConnected_(char const* operation) const
{
    LOG_ERROR(logModule_, "%s(): module is not connected to a %s.", operation, role_.partner);
}

void ConnectionEnd::logNoCallback_(char const* operation) const
{
    LOG_ERROR(logModule_, "%s(): no callback class registered (%s).", operation, role_.callback);
}

} // namespace velora::audio
