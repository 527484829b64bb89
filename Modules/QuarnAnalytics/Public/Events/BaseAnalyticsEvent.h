#pragma once
// Analytics events: each knows its name, its dispatch flags and its two
// timestamps, and writes its own members into a JSON object. WriteEventJson
// wraps an event as {"type": "<prefix>.<name>.v<version>", "msg": {...}}
// (version 0: a flat object headed by "type" with the bare name).
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Containers/CoreString.h"

namespace QuarnEngine
{
namespace Analytics
{
class BaseAnalyticsEvent
{
public:
    BaseAnalyticsEvent(const char* name, int32_t dispatchFlags) : m_Name(name), m_DispatchFlags(dispatchFlags) {}
    virtual ~BaseAnalyticsEvent() = default;
    BaseAnalyticsEvent(const BaseAnalyticsEvent&) = delete;
    BaseAnalyticsEvent& operator=(const BaseAnalyticsEvent&) = delete;

    // "ts", then "t_since_start" when it is not 0.
    virtual void Serialize(JSONWrite& writer);

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    int32_t GetDispatchFlags() const { return m_DispatchFlags; }
    void SetDispatchFlags(int32_t flags) { m_DispatchFlags = flags; }
    // Milliseconds since 1970 and microseconds since engine start, set at submission.
    uint64_t GetTimestamp() const { return m_Ts; }
    void SetTimestamps(uint64_t ts, uint64_t sinceStartUs)
    {
        m_Ts = ts;
        m_SinceStart = sinceStartUs;
    }

protected:
    core::string m_Name;
    int32_t m_DispatchFlags;
    uint64_t m_Ts = 0;
    uint64_t m_SinceStart = 0;
};

// An event with parameters, written into its own writer or one the caller
// supplies. Parameters precede "ts": under the parameter member name when
// one is set, else as the event's own members.
class BaseAnalyticsEventWithParam : public BaseAnalyticsEvent
{
public:
    BaseAnalyticsEventWithParam(const char* name, int32_t dispatchFlags);
    // The caller's writer; name and flags are set afterwards.
    explicit BaseAnalyticsEventWithParam(JSONWrite& externalWriter);

    void Serialize(JSONWrite& writer) override;

    JSONWrite& GetParamWriter() { return *m_ParamWriter; }
    template <class T>
    void AddParam(const char* name, T value)
    {
        m_ParamWriter->Transfer(value, name);
    }
    bool HasParam(const char* name) const;
    size_t GetParamCount() const;

protected:
    JSONWrite m_OwnWriter;
    JSONWrite* m_ParamWriter;
    core::string m_ParamMemberName;
};

struct TransactionReceipt
{
    core::string data;
    core::string signature;
};

class TransactionEvent : public BaseAnalyticsEvent
{
public:
    TransactionEvent() : BaseAnalyticsEvent("transaction", 1) {}
    void Serialize(JSONWrite& writer) override;

    core::string productId;
    double amount = 0.0;
    core::string currency;
    uint64_t transactionId = 0;
    int32_t iapService = 0;
    TransactionReceipt receipt;
};

class UserCustomEvent : public BaseAnalyticsEventWithParam
{
public:
    explicit UserCustomEvent(const char* customName);
    // "custom_params" (when there are parameters), "ts", "t_since_start", "name".
    void Serialize(JSONWrite& writer) override;

    const core::string& GetCustomName() const { return m_CustomName; }
    size_t GetCustomNameLength() const { return m_CustomName.size(); }
    uint64_t GetParamSize() const { return m_ParamSize; }
    void AddParamSize(uint64_t size) { m_ParamSize += size; }

private:
    core::string m_CustomName;
    uint64_t m_ParamSize = 0;
};

// A copy of a value as a new field of the writer's current node, built
// through the writer so that it lives in the writer's own document.
void CopyJSONValue(JSONWrite& writer, const char* name, const JSONValue& value);

// A string member written only when the text is not empty.
void WriteStringIfNotEmpty(JSONWrite& writer, core::string& text, const char* name);

// The event's JSON text (compact) into out; returns the type text. A null
// prefix gives "<name>.v<version>".
core::string WriteEventJson(BaseAnalyticsEvent& event, core::string& out, uint32_t version, const char* prefix);
// The same with the type text already made (the event's name for version 0).
void WriteEventJsonOfType(BaseAnalyticsEvent& event, core::string& out, uint32_t version, core::string& type);
// Appends ".v" and the version's decimal digits.
void AppendEventVersion(core::string& out, uint32_t version);
} // namespace Analytics
} // namespace QuarnEngine
