#pragma once

#include "audio/api/Common.h"
#include "audio/stream/PartnerLink.h"
#include "common/containers/HashTable.h"
#include "common/threads/Mutex.h"

#include <memory>
#include <optional>

namespace velora::audio {

/// Leads from a registered input or output to its wrapper. Announcements come this way for every chunk, so the table
/// has a lock of its own, which is held for the look-up and never across a call.
///
/// Any thread may make a `Use`; the other operations must come one at a time.
template <class Endpoint, class Wrapper>
class WrapperTable
{
public:
    struct sEntry
    {
        String name;
        Endpoint const* endpoint = nullptr;
        std::unique_ptr<Wrapper> wrapper;
        bool isBeingRemoved = false;
        CallCounter announcements;
    };

    /// An endpoint's wrapper, kept alive to the end of the scope; false when there is none.
    class Use
    {
    public:
        Use(WrapperTable const& table, Endpoint const* endpoint)
        {
            common::ScopedLock const lock(table.mutex_);
            if (sEntry* const entry = table.entries_.getFirst(endpoint).getValue()) {
                call_.emplace(entry->announcements);
                wrapper_ = entry->wrapper.get();
            }
        }

        explicit operator bool() const { return wrapper_ != nullptr; }
        Wrapper& operator*() const { return *wrapper_; }

    private:
        std::optional<CallCounter::Call> call_;
        Wrapper* wrapper_ = nullptr;
    };

    bool isValid() const
    {
        common::ScopedLock const lock(mutex_);
        return mutex_.isValid() && entries_.isValid();
    }

    bool isEmpty() const
    {
        common::ScopedLock const lock(mutex_);
        return entries_.count() == 0;
    }

    bool contains(Endpoint const* endpoint) const
    {
        common::ScopedLock const lock(mutex_);
        return entries_.contains(endpoint);
    }

    sEntry* find(char const* name) const
    {
        common::ScopedLock const lock(mutex_);
        for (auto entry = entries_.getIterator(); entry.isValid(); entry.next()) {
            if (entry.getValue()->name == name)
                return entry.getValue();
        }
        return nullptr;
    }

    /// Takes the wrapper over. Without memory the result is false, and the wrapper stays the caller's.
    bool add(char const* name, Endpoint const* endpoint, std::unique_ptr<Wrapper>& wrapper)
    {
        std::unique_ptr<sEntry> entry(new (std::nothrow) sEntry{name, endpoint, nullptr, false, {}});
        if (!entry || !entry->name.isValid())
            return false;

        common::ScopedLock const lock(mutex_);
        bool stored = true;
        entries_.insert(endpoint, entry.get(), &stored);
        entries_.setValid();
        if (stored)
            entry.release()->wrapper = std::move(wrapper);
        return stored;
    }

    /// Destroys the entry and its wrapper, once the announcements that are under way have returned.
    void remove(sEntry* entry)
    {
        {
            common::ScopedLock const lock(mutex_);
            auto position = entries_.getFirst(entry->endpoint);
            entries_.erase(position);
        }
        entry->announcements.waitForOthers();
        delete entry;
    }

private:
    mutable common::Mutex mutex_;
    common::HashTable<Endpoint const*, sEntry*> entries_ ZQ_GUARDED_BY(mutex_);
};

} // namespace velora::audio
