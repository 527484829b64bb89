/*
 * Gathers numeric samples into running statistics and writes them out as JSON parameters. Update
 * drives the timers, takes samples from the collector and calls Emit at the period's end; Emit
 * finishes the statistics in place, hands the event to the dispatcher, which can call back into
 * WriteParams, and then resets them. Marker times enter through AddMarkerSample and share
 * AddSample with the collector's values. Traits holds what depends on the value type, while the
 * integer types keep their statistics as doubles and are clamped only when written or sorted into
 * buckets.
 */
#include "Modules/QuarnAnalytics/ContinuousEvent/EventData.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include "Modules/QuarnAnalytics/Public/RemoteSettings/ConfigValue.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/StringConversion.h"
#include "Runtime/Utilities/Word.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace ContinuousEvent
{
namespace
{
constexpr const char* kEventDataSource = "Modules/QuarnAnalytics/ContinuousEvent/EventData";
// Below this the thresholds' scratch buffer lives on the stack.
constexpr size_t kStackScratchBytes = 2000;

// What differs per instance: reset values, sentinel, reader, key text and
// how a statistic is written.
template <class T>
struct Traits;

// The extremes start crossed, the minimum at the type's largest value and the maximum at its
// lowest, so the first ordinary sample replaces both.
template <>
struct Traits<float>
{
    static float ResetMin() { return 3.4028235e38f; }
    static float ResetMax() { return -3.4028235e38f; }
    static float Sentinel() { return -3.4028235e38f; }
    static float Read(const core::string& text) { return SimpleStringToFloat(text.c_str()); }
    static core::string Key(float bound) { return Format("%6.6f", static_cast<double>(bound)); }
    static float FromStatistic(float value) { return value; }
    static void Write(JSONWrite& writer, float value, const char* name)
    {
        double wide = value;
        writer.TransferDouble(wide, name);
    }
};

template <>
struct Traits<double>
{
    static double ResetMin() { return 1.7976931348623157e308; }
    static double ResetMax() { return -1.7976931348623157e308; }
    static double Sentinel() { return -1.7976931348623157e308; }
    static double Read(const core::string& text) { return SimpleStringToFloat(text.c_str()); }
    static core::string Key(double bound) { return Format("%6.6f", bound); }
    static double FromStatistic(double value) { return value; }
    static void Write(JSONWrite& writer, double value, const char* name) { writer.TransferDouble(value, name); }
};

// Toward zero, saturating at the written type's limits (NaN: 0).
template <class Integer>
Integer Saturate(double value)
{
    // NaN would fail both comparisons below and reach the cast, whose result is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    // The 64-bit maximum rounds up to 2^63 or 2^64 as a double, so the test must include equality:
    // a value of exactly 2^64 would not fit the cast to uint64_t.
    if (value >= static_cast<double>(std::numeric_limits<Integer>::max()))
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

template <>
struct Traits<int>
{
    static double ResetMin() { return 2147483647.0; }
    static double ResetMax() { return -2147483647.0; }
    static int Sentinel() { return -2147483647; }
    static int Read(const core::string& text) { return StringToInt(text); }
    static core::string Key(int bound) { return Format("%d", bound); }
    static int FromStatistic(double value) { return Saturate<int32_t>(value); }
    static void Write(JSONWrite& writer, double value, const char* name)
    {
        // Mean and variance are fractional doubles even for integer events and lose their fraction
        // here: a mean of 2.75 is written as 2.
        int32_t number = Saturate<int32_t>(value);
        writer.TransferInt32(number, name);
    }
};

template <>
struct Traits<unsigned long long>
{
    // This is 2^64, which a double holds exactly and which lies above every sample. Zero works as
    // the starting maximum because no unsigned sample is lower.
    static double ResetMin() { return 18446744073709551616.0; }
    static double ResetMax() { return 0.0; }
    static unsigned long long Sentinel() { return 0; }
    static unsigned long long Read(const core::string& text) { return StringToUInt64(text); }
    static core::string Key(unsigned long long bound) { return Format("%llu", bound); }
    static unsigned long long FromStatistic(double value) { return Saturate<uint64_t>(value); }
    static void Write(JSONWrite& writer, double value, const char* name)
    {
        uint64_t number = Saturate<uint64_t>(value);
        writer.TransferUInt64(number, name);
    }
};

template <>
struct Traits<long long>
{
    static double ResetMin() { return 9223372036854775808.0; }
    static double ResetMax() { return -9223372036854775808.0; }
    static long long Sentinel() { return -9223372036854775807LL; }
    static long long Read(const core::string& text) { return StringToSInt64(text); }
    static core::string Key(long long bound) { return Format("%lld", bound); }
    static long long FromStatistic(double value) { return Saturate<int64_t>(value); }
    static void Write(JSONWrite& writer, double value, const char* name)
    {
        int64_t number = Saturate<int64_t>(value);
        writer.TransferSInt64(number, name);
    }
};

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    // The added half makes the truncating cast round to nearest: 12.6 becomes 13.1 and then 13.
    return static_cast<uint64_t>(static_cast<double>(ticks) * GetTicksToNanosecondsRatio() + 0.5);
}
} // namespace

void EventData::Configure(const core::string& eventName, bool enabled, const EventDataConfig& config)
{
    m_Name = eventName;
    m_Enabled = enabled;
    m_Interval = config.interval;
    m_Period = config.period;
    m_Custom = config.custom;
}

template <class T>
EventDataT<T>::EventDataT(CollectorT<T>* collector)
    : m_Min(Traits<T>::ResetMin()), m_Max(Traits<T>::ResetMax()), m_Collector(collector)
{
    // The reference is held until the destructor. A null collector is allowed: such an event gets
    // its samples from outside, and its timers still run.
    if (m_Collector != nullptr)
        m_Collector->Retain();
    Reset(false);
}

template <class T>
EventDataT<T>::~EventDataT()
{
    if (m_Collector != nullptr)
        m_Collector->Release();
}

template <class T>
void EventDataT<T>::Update(IEventDataDispatcher& dispatcher, float seconds)
{
    if (!m_Enabled)
        return;
    // With an interval of 1 s, a step of 2.5 s takes one sample and leaves 1.5 s, so the next
    // update samples again even after a tiny step.
    m_IntervalTimer += seconds;
    m_PeriodTimer += seconds;
    if (m_IntervalTimer >= m_Interval)
    {
        if (m_Collector != nullptr)
        {
            // Only the Collect call is timed. The sum over the period becomes an average in Emit.
            const uint64_t begin = GetTimeTicks();
            const T value = m_Collector->Collect();
            m_CollectorTimeNs += TicksToNanoseconds(GetTimeTicks() - begin);
            AddSample(value);
        }
        // One sample per update, whatever the step: the remainder stays.
        m_IntervalTimer -= m_Interval;
    }
    // Comes after sampling, so a sample taken in this step still counts in the period that ends
    // with it. The timer is reduced only after Emit because WriteParams reports it as the elapsed
    // time: with a 60 s period and the timer at 60.5, it writes 60500 ms and 0.5 s carries over.
    if (m_PeriodTimer >= m_Period)
    {
        Emit(dispatcher);
        m_PeriodTimer -= m_Period;
    }
}

template <class T>
void EventDataT<T>::AddSample(T value)
{
    const Statistic x = static_cast<Statistic>(value);
    if (x < m_Min)
        m_Min = x;
    if (x > m_Max)
        m_Max = x;
    // The count goes up first because the recurrence divides by the number of samples including
    // this one. Samples 2, 4, 9 give means 2, 3, 5 and squared deviation sums 0, 2, 26.
    m_Count += 1;
    const Statistic n = static_cast<Statistic>(m_Count);
    // Welford's recurrence on positive differences, so that the unsigned
    // samples never pass through a negative value.
    if (x > m_Mean)
    {
        const Statistic d = x - m_Mean;
        m_Mean = m_Mean + d / n;
        m_M2 = m_M2 + d * (x - m_Mean);
    }
    else
    {
        const Statistic d = m_Mean - x;
        m_Mean = m_Mean - d / n;
        m_M2 = m_M2 + d * (m_Mean - x);
    }
    const size_t size = m_Histogram.bounds.size();
    if (size == 0)
        return;
    // Back to T; the largest 64-bit values round up to 2^64 (or 2^63) as
    // doubles, which no plain conversion brings back.
    const T v = Traits<T>::FromStatistic(x);
    // A bucket is named by its upper bound, and the last one also takes everything above it. With
    // thresholds 10 and 20 the bounds are sentinel, 10, 20: a sample of 5 lands in bucket 1, while
    // 15 and 25 both land in bucket 2. NaN is not greater than any bound and falls into bucket 0.
    size_t bucket = size - 1;
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (!(v > m_Histogram.bounds[i]))
        {
            bucket = i;
            break;
        }
    }
    m_Histogram.counts[bucket] += 1;
}

template <class T>
void EventDataT<T>::AddMarkerSample(double nanoseconds)
{
    // Integer types clamp here: an int event records a marker time above 2147483647 ns, about 2.1
    // s, as that maximum.
    AddSample(Traits<T>::FromStatistic(static_cast<Statistic>(nanoseconds)));
}

template <class T>
void EventDataT<T>::Emit(IEventDataDispatcher& dispatcher)
{
    // A period without samples dispatches nothing. Otherwise the sums are turned into results in
    // place, the collector time into a mean and m_M2 into the sample variance, so the reset below
    // must follow or the next samples would build on finished values.
    if (m_Count != 0)
    {
        m_CollectorTimeNs /= static_cast<uint64_t>(m_Count);
        // Smaller counts need no division: one sample has a sum of 0, and two would divide by 1.
        // The sum 26 from three samples becomes 13.
        if (m_Count >= 3)
            m_M2 = m_M2 / static_cast<Statistic>(m_Count - 1);
        dispatcher.Dispatch(*this);
    }
    Reset(false);
}

template <class T>
void EventDataT<T>::Reset(bool timersToo)
{
    m_Min = Traits<T>::ResetMin();
    m_Max = Traits<T>::ResetMax();
    m_Count = 0;
    m_Mean = 0;
    m_M2 = 0;
    m_CollectorTimeNs = 0;
    for (int32_t& count : m_Histogram.counts)
        count = 0;
    // Emit leaves the timers alone, since Update still has to subtract the period and keep the
    // remainder.
    if (timersToo)
    {
        m_IntervalTimer = 0.0f;
        m_PeriodTimer = 0.0f;
    }
}

template <class T>
void EventDataT<T>::WriteParams(BaseAnalyticsEventWithParam& event)
{
    // The fourth statistic is a variance only while Emit is dispatching; at other times m_M2 still
    // holds the undivided sum.
    JSONWrite& writer = event.GetParamWriter();
    Traits<T>::Write(writer, m_Min, "min");
    Traits<T>::Write(writer, m_Max, "max");
    Traits<T>::Write(writer, m_Mean, "mean");
    Traits<T>::Write(writer, m_M2, "variance");
    writer.TransferInt32(m_Count, "count");
    uint64_t elapsedMs = Saturate<uint64_t>(static_cast<double>(m_PeriodTimer * 1000.0f));
    writer.TransferUInt64(elapsedMs, "elapsed_time_ms");
    if (m_Collector != nullptr)
        writer.TransferUInt64(m_CollectorTimeNs, "collector_perf_ns");
    if (m_Histogram.bounds.empty())
        return;
    // Members in the strings' byte order; ascending buckets: when two bounds
    // print alike the lower one's count stays.
    std::map<core::string, int32_t> members;
    for (size_t i = 0; i < m_Histogram.bounds.size(); ++i)
    {
        if (m_Histogram.counts[i] != 0)
            members.emplace(Traits<T>::Key(m_Histogram.bounds[i]), m_Histogram.counts[i]);
    }
    JSONValue* parent = writer.BeginField("histogram", 0);
    writer.GetCurrentNode().SetObject();
    for (auto& member : members)
        writer.TransferInt32(member.second, member.first.c_str());
    writer.EndField(parent);
}

template <class T>
void EventDataT<T>::Configure(const core::string& eventName, bool enabled, const EventDataConfig& config)
{
    EventData::Configure(eventName, enabled, config);
    // An empty threshold string leaves a histogram from an earlier configuration in place.
    if (config.histogramThresholds.empty())
        return;
    dynamic_array<core::string> pieces(kMemTempAlloc);
    Split(config.histogramThresholds, ',', pieces);
    const size_t bytes = pieces.size() * sizeof(T);
    T stackScratch[kStackScratchBytes / sizeof(T)];
    T* values = stackScratch;
    // The limit itself already goes to the heap: 499 floats take 1996 bytes and stay on the stack,
    // 500 take 2000 and are allocated.
    if (bytes >= kStackScratchBytes)
        values = static_cast<T*>(AllocateMemory(bytes, alignof(T), kMemTempAlloc, 0, kEventDataSource, __LINE__));
    for (size_t i = 0; i < pieces.size(); ++i)
        values[i] = Traits<T>::Read(Trim(pieces[i], " \t"));
    SetHistogramThresholds(static_cast<int32_t>(pieces.size()), values);
    // The thresholds have been copied into the histogram by now, so the scratch buffer can go.
    if (values != stackScratch)
        FreeMemory(values, kMemTempAlloc);
}

template <class T>
void EventDataT<T>::SetHistogramThresholds(int32_t count, const T* values)
{
    // Both arrays are dropped first, so a count of 0 removes the histogram and new thresholds
    // start with zero counts.
    m_Histogram.bounds.clear_dealloc();
    m_Histogram.counts.clear_dealloc();
    if (count <= 0 || values == nullptr)
        return;
    m_Histogram.bounds.reserve(static_cast<size_t>(count) + 1, true);
    m_Histogram.bounds.push_back(Traits<T>::Sentinel());
    for (int32_t i = 0; i < count; ++i)
        m_Histogram.bounds.push_back(values[i]);
    // A NaN threshold would break the ordering: it sorts as the lowest.
    std::sort(m_Histogram.bounds.begin(), m_Histogram.bounds.end(),
              [](T a, T b) { return a < b || (a != a && b == b); });
    // One count for each bound, the sentinel included, keeps the two arrays parallel for AddSample
    // and WriteParams.
    m_Histogram.counts.resize_filled(static_cast<size_t>(count) + 1, 0, true);
}

// The member bodies are visible only here, so another value type needs its own Traits, an
// instantiation in this list and an extern declaration in the header.
template class EventDataT<float>;
template class EventDataT<double>;
template class EventDataT<int>;
template class EventDataT<unsigned long long>;
template class EventDataT<long long>;
} // namespace ContinuousEvent
} // namespace Analytics
} // namespace QuarnEngine
