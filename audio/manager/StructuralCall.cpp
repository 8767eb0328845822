/*
 * Keeps one state for each thread. Both kinds of scope save the state they find and put it back at
 * their end, so nested scopes have to end in the reverse order of their start.
 */
#include "audio/manager/StructuralCall.h"

#include "audio/manager/ManagerLog.h"

namespace velora::audio {

StructuralCall::eThread& StructuralCall::thread_()
{
    static thread_local eThread state = eThread::Outside;
    return state;
}

StructuralCall::StructuralCall(char const* operation) : outer_(thread_()), admitted_(outer_ != eThread::Inside)
{
    if (admitted_)
        thread_() = eThread::Inside;
    else
        LOG_ERROR(managerLog(),
                  "%s(): called from a callback of another operation of the audio manager on the same thread, refused.",
                  operation);
}

StructuralCall::~StructuralCall()
{
    // After a refusal this writes Inside again, so the outer operation stays guarded.
    thread_() = outer_;
}

StructuralCall::ModuleLife::ModuleLife() : outer_(thread_())
{
    thread_() = eThread::InModuleLife;
}

StructuralCall::ModuleLife::~ModuleLife()
{
    thread_() = outer_;
}

} // namespace velora::audio
