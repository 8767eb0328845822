#pragma once

#include "common/text/String.h"

namespace velora::common::logging {

/// Who is logging: a class name, by which levels are set, and optionally the name of one instance.
class ILogModule
{
public:
    virtual ~ILogModule() = default;
    virtual String const& getName() const = 0;
    virtual String const& getInstance() const = 0;
};

/// Named while its owner is constructed and only read afterwards, so it has no lock.
class LogModule final : public ILogModule
{
public:
    LogModule() = default;

    /// `name` must last, as a literal does.
    explicit LogModule(char const* name, String const& instance = String()) { setName(name, instance); }

    void setName(char const* name, String const& instance = String())
    {
        name_ = StringConst(name);
        instance_ = instance;
    }

    String const& getName() const override { return name_; }
    String const& getInstance() const override { return instance_; }

private:
    String name_;
    String instance_;
};

} // namespace velora::common::logging
