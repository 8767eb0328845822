#pragma once

#include <atomic>

namespace velora::audio {

/// Counts the calls that are under way in one connection end.
class CallCounter
{
public:
    /// One call, for as long as the object lives. It must be a local variable.
    class Call
    {
    public:
        explicit Call(CallCounter& counter) : counter_(counter), outer_(innermost_)
        {
            innermost_ = this;
            ++counter_.calls_;
        }

        ~Call()
        {
            innermost_ = outer_;
            --counter_.calls_;
        }

        Call(Call const&) = delete;
        Call& operator=(Call const&) = delete;

    private:
        friend class CallCounter;

        /// The calls of this thread form a chain on its stack, which is how it avoids waiting for itself. The
        /// attribute saves a call into the dynamic linker, which would be a tenth of the cost of a hop.
        [[gnu::tls_model("initial-exec")]] static inline thread_local Call const* innermost_ = nullptr;

        CallCounter& counter_;
        Call const* const outer_;
    };

    /// Returns once no other thread is in a call.
    void waitForOthers() const;

private:
    std::atomic<int> calls_{0};
};

/// An end's pointer to the other end. Using it takes no lock, and still the partner cannot be freed in mid-call: a
/// user is counted before it reads the pointer, and a disconnection clears the pointer before it reads the count.
template <class Partner>
class PartnerLink
{
public:
    /// The partner, kept alive to the end of the scope; false when there is none.
    class Use
    {
    public:
        explicit Use(PartnerLink const& link) : call_(link.users_), partner_(link.partner_) {}

        explicit operator bool() const { return partner_ != nullptr; }
        Partner* operator->() const { return partner_; }

    private:
        CallCounter::Call const call_;
        Partner* const partner_;
    };

    bool isSet() const { return partner_ != nullptr; }

    /// True from a disconnection to the next connection. What the old partner still says meanwhile was under way when
    /// it left, and is no fault.
    bool wasLeft() const { return left_; }

    /// False when there is a partner already. Providers hand their ends out as const, but a connection drives them.
    bool set(Partner const* partner)
    {
        Partner* none = nullptr;
        if (!partner_.compare_exchange_strong(none, const_cast<Partner*>(partner)))
            return false;
        left_ = false;
        return true;
    }

    /// Returns the partner that there was. It may be freed only after `waitForUsers()`.
    Partner* clear()
    {
        // Before the partner goes, so that whoever finds none also finds why.
        if (partner_ != nullptr)
            left_ = true;
        return partner_.exchange(nullptr);
    }
    void waitForUsers() const { users_.waitForOthers(); }

private:
    std::atomic<Partner*> partner_{nullptr};
    std::atomic<bool> left_{false};
    mutable CallCounter users_;
};

} // namespace velora::audio
