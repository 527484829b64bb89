#include "Modules/QuarnAnalytics/RemoteSettingsValue.h"
#include <cstring>
#include <new>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
const char kRemoteSettingsSourceFile[] = "Modules/QuarnAnalytics/RemoteSettingsValue";

RemoteSettingsMembers* NewMembers()
{
    void* memory = AllocateMemory(sizeof(RemoteSettingsMembers), alignof(RemoteSettingsMembers), kMemSerialization, 0,
                                  kRemoteSettingsSourceFile, __LINE__);
    return new (memory) RemoteSettingsMembers(LabelledAllocator<std::pair<const core::string, RemoteSettingsValue>>(kMemSerialization));
}

void DeleteMembers(RemoteSettingsMembers* members)
{
    if (!members)
        return;
    members->~RemoteSettingsMembers();
    FreeMemory(members, kMemSerialization);
}
} // namespace

bool RemoteSettingsNameLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t length = a.size() < b.size() ? a.size() : b.size();
    const int order = memcmp(a.c_str(), b.c_str(), length);
    return order != 0 ? order < 0 : a.size() < b.size();
}

RemoteSettingsValue::RemoteSettingsValue() : text(kMemSerialization), elements(LabelledAllocator<RemoteSettingsValue>(kMemSerialization))
{
    scalar.u64 = 0;
}

RemoteSettingsValue::RemoteSettingsValue(const RemoteSettingsValue& other) : RemoteSettingsValue()
{
    *this = other;
}

RemoteSettingsValue& RemoteSettingsValue::operator=(const RemoteSettingsValue& other)
{
    if (this == &other)
        return *this;
    tag = other.tag;
    scalar = other.scalar;
    text = other.text;
    elements = other.elements;
    DeleteMembers(members);
    members = nullptr;
    if (other.members)
    {
        members = NewMembers();
        *members = *other.members;
    }
    return *this;
}

RemoteSettingsValue::~RemoteSettingsValue()
{
    DeleteMembers(members);
}

void BuildRemoteSettingsMembers(const JSONValue& object, RemoteSettingsMembers& out)
{
    if (!object.IsObject())
        return;
    for (JSONValue::ConstMemberIterator member = object.MemberBegin(); member != object.MemberEnd(); ++member)
    {
        const std::pair<RemoteSettingsMembers::iterator, bool> entry =
            out.try_emplace(core::string(member->name.GetString(), member->name.GetStringLength(), kMemSerialization));
        // A repeated name starts its entry over.
        if (!entry.second)
            entry.first->second = RemoteSettingsValue();
        BuildRemoteSettingsValue(member->value, entry.first->second);
    }
}

void BuildRemoteSettingsValue(const JSONValue& json, RemoteSettingsValue& out)
{
    if (json.IsInt())
    {
        out.tag = kRemoteSettingsInt32;
        out.scalar.u64 = 0;
        out.scalar.i32 = json.GetInt();
    }
    else if (json.IsInt64())
    {
        out.tag = kRemoteSettingsInt64;
        out.scalar.i64 = json.GetInt64();
    }
    else if (json.IsUint64())
    {
        out.tag = kRemoteSettingsUInt64;
        out.scalar.u64 = json.GetUint64();
    }
    else if (json.IsNumber())
    {
        out.tag = kRemoteSettingsDouble;
        out.scalar.f64 = json.GetDouble();
    }
    else if (json.IsBool())
    {
        out.tag = kRemoteSettingsBool;
        out.scalar.u64 = 0;
        out.scalar.boolean = json.GetBool() ? 1 : 0;
    }
    else if (json.IsString())
    {
        out.tag = kRemoteSettingsString;
        out.text.assign(json.GetString(), json.GetStringLength());
    }
    else if (json.IsObject())
    {
        out.tag = kRemoteSettingsObject;
        out.members = NewMembers();
        BuildRemoteSettingsMembers(json, *out.members);
    }
    else if (json.IsArray())
    {
        out.tag = kRemoteSettingsArray;
        out.elements.resize(json.Size());
        for (rapidjson::SizeType i = 0; i < json.Size(); ++i)
        {
            BuildRemoteSettingsValue(json[i], out.elements[i]);
            if (out.elements[i].tag != out.elements[0].tag)
                out.tag = kRemoteSettingsMixedArray;
        }
    }
    else
    {
        out.tag = kRemoteSettingsNull;
    }
}

bool ParseRemoteSettingsMembers(const char* text, RemoteSettingsMembers& out)
{
    out.clear();
    const JSONRead reader(text, 0);
    if (reader.HasParseError() || !reader.GetCurrentNode()->IsObject())
        return false;
    BuildRemoteSettingsMembers(*reader.GetCurrentNode(), out);
    return true;
}

const RemoteSettingsValue* FindRemoteSettingsMember(const RemoteSettingsMembers& members, const core::string& name)
{
    const RemoteSettingsMembers::const_iterator found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
}

const RemoteSettingsValue* FindRemoteSettingsMember(const RemoteSettingsMembers& members, const char* name)
{
    return FindRemoteSettingsMember(members, core::string(name, strlen(name), kMemTempAlloc));
}

const RemoteSettingsMembers* FindRemoteSettingsObject(const RemoteSettingsMembers& members, const char* name)
{
    const RemoteSettingsValue* value = FindRemoteSettingsMember(members, name);
    return value && value->tag == kRemoteSettingsObject ? value->members : nullptr;
}

Mutex& GetRemoteSettingsLock()
{
    static Mutex lock;
    return lock;
}
