/*
 * Turns analytics events into JSON text. WriteEventJson makes the type text, WriteEventJsonOfType
 * puts it at the head of a fresh writer, and the event's virtual Serialize adds the members after
 * it. Parameters are collected beforehand as a JSON tree in a writer of their own and are copied
 * node by node into the output, so serializing an event leaves its parameters in place. The calls
 * in each Serialize are made in the order the members are meant to have in the text.
 */
#include "Modules/QuarnAnalytics/Public/Events/BaseAnalyticsEvent.h"
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONDocument.h"

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
// Recurses through objects and arrays and picks the transfer call by the value's type. The order
// of the number tests matters, because RapidJSON answers yes to several of them for the same
// integer.
void CopyValue(JSONWrite& writer, const char* name, const JSONValue& value)
{
    if (value.IsObject())
    {
        JSONValue* parent = writer.BeginField(name, 0);
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
            CopyValue(writer, it->name.GetString(), it->value);
        writer.EndField(parent);
    }
    else if (value.IsArray())
    {
        JSONValue* parent = writer.BeginField(name, 0);
        // Done for an empty array too, so that the field becomes an array even when there is no
        // element to copy.
        writer.SetCurrentArray(value.Size());
        for (const JSONValue& element : value.GetArray())
            CopyValue(writer, "data", element);
        writer.EndField(parent);
    }
    else if (value.IsString())
    {
        // Pointer and length are passed together, so a zero character inside the text does not end
        // it here.
        core::string text(TextSpan(value.GetString(), value.GetStringLength()));
        writer.TransferString(text, name);
    }
    else if (value.IsBool())
    {
        bool flag = value.GetBool();
        writer.TransferBool(flag, name);
    }
    else if (value.IsUint64() && !value.IsInt64())
    {
        // Only integers beyond the signed range get here: 5 counts as both signed and unsigned and
        // takes the next branch, while 9223372036854775808 fits unsigned alone.
        uint64_t number = value.GetUint64();
        writer.TransferUInt64(number, name);
    }
    else if (value.IsInt64())
    {
        int64_t number = value.GetInt64();
        writer.TransferSInt64(number, name);
    }
    else if (value.IsNumber())
    {
        // IsNumber also holds for integers, so this test has to follow the integer branches; a
        // double would round large 64-bit values.
        double number = value.GetDouble();
        writer.TransferDouble(number, name);
    }
    else
    {
        // Null is the one type left. It is written as an explicit null so that the key is kept.
        JSONValue* parent = writer.BeginField(name, 0);
        writer.GetCurrentNode().SetNull();
        writer.EndField(parent);
    }
}
} // namespace

void CopyJSONValue(JSONWrite& writer, const char* name, const JSONValue& value)
{
    CopyValue(writer, name, value);
}

void WriteStringIfNotEmpty(JSONWrite& writer, core::string& text, const char* name)
{
    if (!text.empty())
        writer.TransferString(text, name);
}

void BaseAnalyticsEvent::Serialize(JSONWrite& writer)
{
    writer.TransferUInt64(m_Ts, "ts");
    if (m_SinceStart != 0)
        writer.TransferUInt64(m_SinceStart, "t_since_start");
}

// m_ParamWriter points into this same object. The deleted copy operations of the base class keep a
// second event from sharing that pointer.
BaseAnalyticsEventWithParam::BaseAnalyticsEventWithParam(const char* name, int32_t dispatchFlags)
    : BaseAnalyticsEvent(name, dispatchFlags), m_ParamWriter(&m_OwnWriter)
{
}

// Only the address is kept, so the caller's writer has to outlive the event.
BaseAnalyticsEventWithParam::BaseAnalyticsEventWithParam(JSONWrite& externalWriter)
    : BaseAnalyticsEvent("", 0), m_ParamWriter(&externalWriter)
{
}

bool BaseAnalyticsEventWithParam::HasParam(const char* name) const
{
    // The node is looked up at the time of the call, so a caller's writer must be standing at the
    // parameter object then. A node that is not an object counts as having no parameters.
    const JSONValue& params = m_ParamWriter->GetCurrentNode();
    return params.IsObject() && params.FindMember(name) != params.MemberEnd();
}

size_t BaseAnalyticsEventWithParam::GetParamCount() const
{
    const JSONValue& params = m_ParamWriter->GetCurrentNode();
    return params.IsObject() ? params.MemberCount() : 0;
}

void BaseAnalyticsEventWithParam::Serialize(JSONWrite& writer)
{
    const JSONValue& params = m_ParamWriter->GetCurrentNode();
    if (params.IsObject() && params.MemberCount() != 0)
    {
        // With the member name "custom_params" the parameters {"a":1} become
        // "custom_params":{"a":1}; without a member name they become a plain "a":1 beside "ts".
        if (!m_ParamMemberName.empty())
        {
            CopyValue(writer, m_ParamMemberName.c_str(), params);
        }
        else
        {
            for (auto it = params.MemberBegin(); it != params.MemberEnd(); ++it)
                CopyValue(writer, it->name.GetString(), it->value);
        }
    }
    BaseAnalyticsEvent::Serialize(writer);
}

void TransactionEvent::Serialize(JSONWrite& writer)
{
    BaseAnalyticsEvent::Serialize(writer);
    writer.TransferString(productId, "productid");
    writer.TransferDouble(amount, "amount");
    writer.TransferString(currency, "currency");
    writer.TransferUInt64(transactionId, "transactionid");
    // Any non-zero value becomes true, so 2 is written the same as 1.
    bool iap = iapService != 0;
    writer.TransferBool(iap, "iap_service");
    // One of the two texts is enough for a "receipt" object. This return ends the event, so a
    // member that does not belong to the receipt has to be written above it.
    if (receipt.data.empty() && receipt.signature.empty())
        return;
    JSONValue* parent = writer.BeginField("receipt", 0);
    WriteStringIfNotEmpty(writer, receipt.data, "data");
    WriteStringIfNotEmpty(writer, receipt.signature, "signature");
    writer.EndField(parent);
}

UserCustomEvent::UserCustomEvent(const char* customName) : BaseAnalyticsEventWithParam("custom", 0), m_CustomName(customName)
{
    // Nesting the parameters keeps a user's parameter called "name" or "ts" apart from the event's
    // own members.
    m_ParamMemberName = "custom_params";
}

void UserCustomEvent::Serialize(JSONWrite& writer)
{
    BaseAnalyticsEventWithParam::Serialize(writer);
    writer.TransferString(m_CustomName, "name");
}

void AppendEventVersion(core::string& out, uint32_t version)
{
    // Ten digits at most (4294967295) plus ".v" take 12 of the 16 characters. No terminator is
    // needed, since the append is given the length.
    char text[16];
    char* const end = text + sizeof(text);
    // Filled from the end backwards: version 12 stores '2', '1', 'v', '.', which reads ".v12". The
    // loop body runs before its test, so version 0 still yields a digit.
    char* digits = end;
    do
        *--digits = static_cast<char>('0' + version % 10);
    while ((version /= 10) != 0);
    *--digits = 'v';
    *--digits = '.';
    out.append(digits, static_cast<size_t>(end - digits));
}

core::string WriteEventJson(BaseAnalyticsEvent& event, core::string& out, uint32_t version, const char* prefix)
{
    core::string type;
    if (version == 0)
        type = event.GetName();
    else
    {
        const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
        // Room for the dot after the prefix (1) and the longest version suffix (12). Prefix "a",
        // name "b" and version 3 give "a.b.v3".
        type.reserve(prefixLength + 1 + event.GetName().size() + 12);
        if (prefix)
        {
            type.append(prefix, prefixLength);
            type += '.';
        }
        type += event.GetName();
        AppendEventVersion(type, version);
    }
    WriteEventJsonOfType(event, out, version, type);
    return type;
}

void WriteEventJsonOfType(BaseAnalyticsEvent& event, core::string& out, uint32_t version, core::string& type)
{
    JSONWrite writer;
    writer.TransferString(type, "type");
    if (version == 0)
        event.Serialize(writer);
    else
    {
        JSONValue* parent = writer.BeginField("msg", 0);
        event.Serialize(writer);
        writer.EndField(parent);
    }
    // Whatever the caller's string held before is dropped, so one buffer can serve several events.
    out.clear();
    writer.OutputToString(out);
}
} // namespace Analytics
} // namespace QuarnEngine
