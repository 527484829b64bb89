#pragma once
// One continuous event: its collector is sampled every interval, the
// samples of a period are summarised online (count, minimum, maximum, mean,
// variance, an optional histogram) and at the end of each period the event
// hands itself to its dispatcher, which sends the summary.
//
// Threads: everything runs on the main thread; the manager keeps the
// remote configuration's changes there too.
#include <cstdint>
#include <type_traits>
#include "Modules/QuarnAnalytics/ContinuousEvent/RefCount.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct EventDataConfig;

namespace QuarnEngine
{
namespace Analytics
{
class BaseAnalyticsEventWithParam;

namespace ContinuousEvent
{
class EventData;

class IEventDataDispatcher
{
public:
    virtual void Dispatch(EventData& eventData) = 0;

protected:
    virtual ~IEventDataDispatcher() = default;
};

class Collector : public RefCount
{
};

template <class T>
class CollectorT : public Collector
{
public:
    virtual T Collect() = 0;
};

class TemplateTypeSafety
{
};

class EventData : public RefCount, public TemplateTypeSafety
{
public:
    virtual void Update(IEventDataDispatcher& dispatcher, float seconds) = 0;
    virtual void Reset(bool timersToo) = 0;
    virtual void Emit(IEventDataDispatcher& dispatcher) = 0;
    virtual void WriteParams(BaseAnalyticsEventWithParam& event) = 0;
    virtual void Configure(const core::string& eventName, bool enabled, const EventDataConfig& config);
    // A profiler marker's time of one frame, in nanoseconds.
    virtual void AddMarkerSample(double nanoseconds) = 0;

    const core::string& GetName() const { return m_Name; }
    bool IsEnabled() const { return m_Enabled; }
    bool IsCustom() const { return m_Custom; }
    float GetInterval() const { return m_Interval; }
    float GetPeriod() const { return m_Period; }
    float GetIntervalTimer() const { return m_IntervalTimer; }
    float GetPeriodTimer() const { return m_PeriodTimer; }

protected:
    core::string m_Name;
    float m_IntervalTimer = 0.0f;
    float m_PeriodTimer = 0.0f;
    float m_Interval = 0.0f;
    float m_Period = 0.0f;
    bool m_Enabled = true;
    bool m_Custom = false;
};

template <class T>
struct HistogramT
{
    // The type's sentinel, then the thresholds, ascending.
    dynamic_array<T> bounds;
    dynamic_array<int32_t> counts;
};

// Instances: float, double, int, unsigned long long, long long.
template <class T>
class EventDataT : public EventData
{
public:
    // 32-bit floats keep single-precision statistics, the others double.
    using Statistic = typename std::conditional<std::is_same<T, float>::value, float, double>::type;

    explicit EventDataT(CollectorT<T>* collector);
    ~EventDataT() override;

    void Update(IEventDataDispatcher& dispatcher, float seconds) override;
    void Reset(bool timersToo) override;
    void Emit(IEventDataDispatcher& dispatcher) override;
    void WriteParams(BaseAnalyticsEventWithParam& event) override;
    void Configure(const core::string& eventName, bool enabled, const EventDataConfig& config) override;
    void AddMarkerSample(double nanoseconds) override;

    void AddSample(T value);
    // None (count 0 or no values): no histogram.
    void SetHistogramThresholds(int32_t count, const T* values);

    int32_t GetCount() const { return m_Count; }
    Statistic GetMin() const { return m_Min; }
    Statistic GetMax() const { return m_Max; }
    Statistic GetMean() const { return m_Mean; }
    Statistic GetSquaredDeviationSum() const { return m_M2; }
    uint64_t GetCollectorTimeNs() const { return m_CollectorTimeNs; }
    CollectorT<T>* GetCollector() const { return m_Collector; }
    const HistogramT<T>& GetHistogram() const { return m_Histogram; }

private:
    int32_t m_Count = 0;
    Statistic m_Min;
    Statistic m_Max;
    Statistic m_Mean = 0;
    Statistic m_M2 = 0;
    uint64_t m_CollectorTimeNs = 0;
    CollectorT<T>* m_Collector;
    HistogramT<T> m_Histogram;
};

extern template class EventDataT<float>;
extern template class EventDataT<double>;
extern template class EventDataT<int>;
extern template class EventDataT<unsigned long long>;
extern template class EventDataT<long long>;
} // namespace ContinuousEvent
} // namespace Analytics
} // namespace QuarnEngine
