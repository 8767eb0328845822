#pragma once

namespace velora::audio {

/// Marks the thread that runs one of the manager's operations that change the graph: configuring, preparing,
/// activating and their reverses, adding and removing inputs and outputs, registering and unregistering providers,
/// deletion. Such an operation calls modules and the host back on its own thread, where the recursive mutexes would
/// let a second operation in to free modules or connect ends under the first one's feet. So a second one on that
/// thread is refused, and changes nothing. Other threads wait for the mutexes as before.
class StructuralCall
{
    enum class eThread
    {
        Outside,
        Inside,
        InModuleLife
    };

public:
    /// Logs the refusal for `operation` when the thread is inside another structural operation.
    explicit StructuralCall(char const* operation);
    ~StructuralCall();

    StructuralCall(StructuralCall const&) = delete;
    StructuralCall& operator=(StructuralCall const&) = delete;

    /// False when refused.
    explicit operator bool() const { return admitted_; }

    /// The scope in which the operation builds or destroys a module. The module's own operations on the way in and
    /// out (registering, adding its input or output) are part of the work and are let in; what they call back is not.
    /// Every unregistration opens one too, and so does the removal of an input or output by its own destructor: the
    /// module goes whatever the answer, also when the host destroys it from a callback.
    class ModuleLife
    {
    public:
        ModuleLife();
        ~ModuleLife();

        ModuleLife(ModuleLife const&) = delete;
        ModuleLife& operator=(ModuleLife const&) = delete;

    private:
        eThread const outer_;
    };

private:
    static eThread& thread_();

    eThread const outer_;
    bool const admitted_;
};

} // namespace velora::audio
