/*
 * Answers version queries with a fixed engine text as the manager's single component, next to a
 * short label. The diagnosis call asks through the manager and hands on just the first component.
 */
#include "audio/api/IDiagnosis.h"
#include "audio/manager/AudioManagerImpl.h"
#include "audio/runtime/Version.h"

namespace velora::audio {
namespace {

String getEngineVersion()
{
    return common::StringConst("QVE Version unknown");
}

} // namespace

ResultCode AudioManagerImpl::getVersions(String& version, Array<String>& componentVersions)
{
    LOG_AT(managerLog(), LL_API, "getVersions()");
    auto const components = Array<String>::of({getEngineVersion()});
    // Checked before either output is written, so a failure leaves the caller's values alone.
    if (!components.isValid())
        return LOG_FAILURE(managerLog(), "String out of memory.");
    version = version::Info::asShortString;
    componentVersions = components;
    return RC_OK;
}

ResultCode IDiagnosis::getVersion(String& version)
{
    common::logging::LogModule const log("velora.audio.IDiagnosis");
    LOG_AT(log, LL_API, "getVersion()");

    // Locals, so that `version` changes only on success.
    String label;
    Array<String> components;
    if (ResultCode const rc = IAudioManager::getVersions(label, components); rc != RC_OK) {
        LOG_ERROR(log, "Failed to get version");
        return rc;
    }
    if (components[0].isEmpty())
        return LOG_FAILURE(log, "Failed to retrieve QVE version");
    version = components[0];
    return RC_OK;
}

} // namespace velora::audio
