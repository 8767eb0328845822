#pragma once

#include <utility>

namespace velora::audio {

/// Runs a module's processing pass on one thread at a time and loses no trigger. A pass releases the module's mutex to
/// call its neighbours; a trigger that arrives meanwhile, on any thread, makes the running loop go round once more.
/// With the mutex held:
///
///     for (PassLoop loop(passState_); loop.next();)
///         rc = runPass_();
class PassLoop
{
public:
    /// A member of the module, guarded by its mutex.
    class State
    {
    public:
        bool isRunning() const { return running_; }

    private:
        friend class PassLoop;

        bool running_ = false;
        bool triggered_ = false;
    };

    explicit PassLoop(State& state) : state_(state), isRunner_(!std::exchange(state.running_, true))
    {
        state_.triggered_ = true;
    }

    ~PassLoop()
    {
        if (isRunner_)
            state_.running_ = false;
    }

    PassLoop(PassLoop const&) = delete;
    PassLoop& operator=(PassLoop const&) = delete;

    /// True while this caller has a pass to run; never, when another loop was running already.
    bool next() { return isRunner_ && std::exchange(state_.triggered_, false); }

private:
    State& state_;
    bool const isRunner_;
};

} // namespace velora::audio
