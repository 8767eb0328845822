// Inputs and outputs, their wrappers, and the announcements from the one to the other.
#include "audio/endpoints/AudioInputWrapper.h"
#include "audio/endpoints/AudioOutputWrapper.h"
#include "audio/manager/AudioManagerImpl.h"
#include "audio/manager/StructuralCall.h"

namespace velora::audio {
namespace {

using common::ScopedLock;
using common::StringConst;
using InputTable = WrapperTable<IAudioInput, AudioInputWrapper>;
using OutputTable = WrapperTable<IAudioOutput, AudioOutputWrapper>;

/// The words in which the texts for inputs and for outputs differ.
struct sWords
{
    // Completes the log texts, as in "An IAudioInput with the name ...".
    char const* type;
    // Stands between "():" and "Registration" in the success message, so an output gives
    // "addAudioOutput(): Registration of" and an input "addAudioInput():Registration of".
    char const* beforeSuccess;
};

constexpr sWords kInput{"IAudioInput", ""};
constexpr sWords kOutput{"IAudioOutput", " "};

/// `options` go to the wrapper's constructor.
template <class Endpoint, class Wrapper, class... Options>
ResultCode add(char const* operation, sWords const& words, WrapperTable<Endpoint, Wrapper>& table, char const* name,
               Endpoint const* endpoint, Options... options)
{
    LogScopeBlock const trace(managerLog(), operation, kTraceApi);
    // Refusing a null endpoint here also keeps null out of the table, which the look-up in
    // announce() for inputs relies on.
    if (StringConst(name).isEmpty() || endpoint == nullptr)
        return LOG_FAILURE(managerLog(), "%s():param check failed.", operation);
    // An endpoint can be registered once only, even under another name, because an announcement
    // brings nothing but the endpoint's pointer to find the wrapper by.
    if (table.contains(endpoint))
        return LOG_FAILURE(managerLog(), "%s():cannot add %s \"%s\", already registered.", operation, words.type, name);
    // The name has to be unique as well, since remove() finds its entry by name alone.
    if (table.find(name) != nullptr)
        return LOG_FAILURE(managerLog(),
                           "%s():An %s with the name \"%s\" is already registered, please use a unique name.",
                           operation, words.type, name);

    // The constructor cannot return a result, so it reports through this reference. Both tests
    // below are needed: a null wrapper means that there is no object, a bad code that there is one
    // which failed to set itself up.
    ResultCode rc = RC_OK;
    // Declared before the wrapper and so destroyed after it: when a failed wrapper is thrown away
    // on return, this is still in force, just as it is during construction.
    StructuralCall::ModuleLife const life;
    // The interface hands endpoints over as const, while the wrapper takes a mutable one. For
    // inputs `options` is empty; for outputs it is the refusal log setting from addOutput_().
    auto wrapper = common::makeUnique<Wrapper>(name, const_cast<Endpoint*>(endpoint), rc, options...);
    if (!wrapper || rc != RC_OK)
        return LOG_FAILURE(
            managerLog(),
            "%s():Creation of the internal wrapper object failed. Registration of %s \"%s\" not possible.", operation,
            words.type, name);
    // Comes last, so that announcements can find only a wrapper that was set up completely.
    if (!table.add(name, endpoint, wrapper))
        return LOG_FAILURE(
            managerLog(),
            "%s():Storing the internal wrapper object failed. Registration of %s \"%s\" not possible, cleaning up.",
            operation, words.type, name);
    LOG_INFO(managerLog(), "%s():%sRegistration of %s \"%s\" done.", operation, words.beforeSuccess, words.type, name);
    return RC_OK;
}

// One body for both tables. The caller holds `activationMutex_` throughout, so the entry found
// here cannot be removed by another thread in the meantime; a nested removal on this thread is
// stopped by `isBeingRemoved`.
template <class Table>
ResultCode remove(char const* operation, sWords const& words, Table& table, char const* name)
{
    LogScopeBlock const trace(managerLog(), operation, kTraceApi);
    if (StringConst(name).isEmpty())
        return LOG_FAILURE(managerLog(), "%s():param check failed.", operation);

    auto* const entry = table.find(name);
    if (entry == nullptr)
        return LOG_FAILURE(managerLog(), "%s():DeRegistration of %s \"%s\" not possible, module not found.", operation,
                           words.type, name);

    // When the host removes an endpoint that the manager created, ending its scenarios destroys it, and it comes here
    // to remove itself: the removal under way does that.
    if (std::exchange(entry->isBeingRemoved, true))
        return RC_OK;

    // The entry goes last, because the endpoint still announces while its wrapper stops, aborts and closes it.
    String const removed = entry->name;
    // Covers both steps below, in which modules and the wrapper may be destroyed and call back
    // into the manager on this thread.
    StructuralCall::ModuleLife const life;
    entry->wrapper->leaveScenarios();
    table.remove(entry);
    // Logs the copy of the name, because the entry it came from is gone by now.
    LOG_INFO(managerLog(), "%s():DeRegistration of %s \"%s\" done.", operation, words.type, removed.printable());
    return RC_OK;
}

// `kind` is used twice: "Input" gives both "IAudioInput" and "addAudioInput()". `gap` goes
// directly after "():". The result is the failure code, so a caller can return this call.
ResultCode refuseUnknown(char const* operation, char const* gap, char const* kind)
{
    return LOG_FAILURE(
        managerLog(),
        "%s():%sThe handed IAudio%s is unknown, please register using addAudio%s() before calling this method.",
        operation, gap, kind, kind);
}

// Serves both output announcements; `played` is true for processed data and false for lost data.
// Unlike the version for inputs, it tests for null before the look-up.
ResultCode announce(char const* operation, OutputTable const& table, IAudioOutput const* output, long long timeStamp,
                    bool played)
{
    if (output == nullptr)
        return LOG_FAILURE(managerLog(), "%s():param check failed.", operation);
    // Lives until the function returns, so the announcement to the wrapper runs entirely within
    // this use of the entry.
    OutputTable::Use const wrapper(table, output);
    return wrapper ? (*wrapper).announceProcessedData(timeStamp, played) : refuseUnknown(operation, "", "Output");
}

// The look-up comes first, so a registered input passes a single test. Null is never in the table
// and ends up below with the unknown inputs.
ResultCode announce(char const* operation, InputTable const& table, IAudioInput const* input,
                    ResultCode (AudioInputWrapper::*announcement)())
{
    if (InputTable::Use const wrapper(table, input); wrapper)
        return ((*wrapper).*announcement)();

    // A failure writes two lines. Null gives the param check text and then the unknown text; an
    // input that is not registered gives the unknown text twice, first with a blank after the
    // colon and then without.
    if (input == nullptr)
        LOG_ERROR(managerLog(), "%s() : param check failed.", operation);
    else
        refuseUnknown(operation, " ", "Input");
    return refuseUnknown(operation, "", "Input");
}

} // namespace

ResultCode AudioManagerImpl::addAudioInput(char const* name, IAudioInput const* input)
{
    // Tested before the lock, because the lock cannot do this job: `activationMutex_` is recursive
    // and would let a forbidden call back on the same thread straight through. A refused call
    // returns without having touched the table.
    StructuralCall const call(__func__);
    if (!call)
        return RC_ERROR;
    ScopedLock const serialised(activationMutex_);
    // `__func__` is the public method's name here, and it becomes the prefix of the messages that
    // add() logs.
    return add(__func__, kInput, inputWrappers_, name, input);
}

ResultCode AudioManagerImpl::removeAudioInput(char const* name)
{
    StructuralCall const call(__func__);
    if (!call)
        return RC_ERROR;
    // Held until remove() is done, so no scenario can be prepared or activated by another thread
    // while this input leaves its scenarios.
    ScopedLock const serialised(activationMutex_);
    return remove(__func__, kInput, inputWrappers_, name);
}

ResultCode AudioManagerImpl::addAudioOutput(char const* name, IAudioOutput const* output)
{
    // For an output of the host, the wrapper logs the refused writes.
    return addOutput_(name, output, AudioOutputWrapper::eRefusalLog::ByWrapper);
}

ResultCode AudioManagerImpl::addOwnAudioOutput(char const* name, IAudioOutput const* output)
{
    // The output logs its refusals itself, so the wrapper is told to leave that to it.
    return addOutput_(name, output, AudioOutputWrapper::eRefusalLog::ByOutput);
}

ResultCode AudioManagerImpl::addOutput_(char const* name, IAudioOutput const* output,
                                        AudioOutputWrapper::eRefusalLog refusalLog)
{
    // Spelt out because `__func__` would put "addOutput_" into the log; both callers appear there
    // as the public operation.
    char const* const operation = "addAudioOutput";
    StructuralCall const call(operation);
    if (!call)
        return RC_ERROR;
    ScopedLock const serialised(activationMutex_);
    return add(operation, kOutput, outputWrappers_, name, output, refusalLog);
}

ResultCode AudioManagerImpl::removeAudioOutput(char const* name)
{
    StructuralCall const call(__func__);
    if (!call)
        return RC_ERROR;
    ScopedLock const serialised(activationMutex_);
    return remove(__func__, kOutput, outputWrappers_, name);
}

// Like the other three announcements, this makes no StructuralCall and takes no manager mutex, so
// it can be called while a scenario operation is under way, also from within one.
ResultCode AudioManagerImpl::announceNewData(IAudioInput const* input)
{
    return announce(__func__, inputWrappers_, input, &AudioInputWrapper::announceNewData);
}

ResultCode AudioManagerImpl::announceEndOfData(IAudioInput const* input)
{
    return announce(__func__, inputWrappers_, input, &AudioInputWrapper::announceEndOfData);
}

ResultCode AudioManagerImpl::announceProcessedData(IAudioOutput const* output, long long timeStamp)
{
    return announce(__func__, outputWrappers_, output, timeStamp, true);
}

ResultCode AudioManagerImpl::announceLostData(IAudioOutput const* output, long long timeStamp)
{
    return announce(__func__, outputWrappers_, output, timeStamp, false);
}

} // namespace velora::audio
