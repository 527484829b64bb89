#pragma once
// Collector factories registered by name: each makes the event data of a
// configuration, fed by a collector of its own.
#include "Modules/QuarnAnalytics/ContinuousEvent/EventData.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace ContinuousEvent
{
class Factory : public RefCount
{
public:
    // A new event data holding one reference.
    virtual EventData* Create(const EventDataConfig& config) = 0;
};

template <class T>
class CollectorFunctorT : public CollectorT<T>
{
public:
    using Function = T (*)();
    explicit CollectorFunctorT(Function function) : m_Function(function) {}
    T Collect() override { return m_Function(); }

private:
    Function m_Function;
};

// Instances: unsigned long long and long long.
template <class T>
class FactoryForFunctorT : public Factory
{
public:
    using Function = T (*)();
    explicit FactoryForFunctorT(Function function) : m_Function(function) {}

    EventData* Create(const EventDataConfig&) override
    {
        CollectorFunctorT<T>* collector = new CollectorFunctorT<T>(m_Function);
        EventData* eventData = new EventDataT<T>(collector);
        collector->Release();
        return eventData;
    }

private:
    Function m_Function;
};
} // namespace ContinuousEvent
} // namespace Analytics
} // namespace QuarnEngine
