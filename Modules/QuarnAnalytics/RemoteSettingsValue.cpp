/*
 * Turns parsed JSON into a tree of typed values that owns its data, and looks members up in it by
 * name. Parsing text hands the root object to the member builder, which sorts the names and
 * converts each kept value; an object met among those values goes back to the member builder, so
 * the two recurse until the tree is complete. Lookups are binary searches and depend on the byte
 * order the builder leaves behind. One process-wide mutex guards the tree, but nothing here
 * acquires it: callers hold it around both building and reading.
 */
#include "Modules/QuarnAnalytics/RemoteSettingsValue.h"
#include <algorithm>
#include <cstring>
#include <tuple>
#include <new>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
const char kRemoteSettingsSourceFile[] = "Modules/QuarnAnalytics/RemoteSettingsValue";

} // namespace

bool RemoteSettingsNameLess::operator()(const core::string& a, const core::string& b) const
{
    // memcmp sees only the shared length, so a name that is a prefix of another ties there and the
    // shorter sorts first: "ab" comes before "abc".
    const size_t length = a.size() < b.size() ? a.size() : b.size();
    const int order = memcmp(a.c_str(), b.c_str(), length);
    return order != 0 ? order < 0 : a.size() < b.size();
}

RemoteSettingsValue::RemoteSettingsValue() : text(kMemSerialization), elements(LabelledAllocator<RemoteSettingsValue>(kMemSerialization))
{
    scalar.u64 = 0;
}

RemoteSettingsValue::RemoteSettingsValue(const RemoteSettingsValue& other)
    : tag(other.tag), scalar(other.scalar), text(other.text), elements(other.elements), object(other.object)
{
    // The pointer must aim at this value's own object. Copying other.members would leave it
    // pointing into the source, dangling once that is destroyed.
    members = other.members ? &object : nullptr;
}

// Being noexcept lets std::vector move values when it grows, rather than copy whole subtrees.
RemoteSettingsValue::RemoteSettingsValue(RemoteSettingsValue&& other) noexcept
    : tag(other.tag), scalar(other.scalar), text(static_cast<core::string&&>(other.text)),
      elements(static_cast<RemoteSettingsElements&&>(other.elements)), object(static_cast<RemoteSettingsMembers&&>(other.object))
{
    // other.members is still set after its object has been moved from, so it can tell whether this
    // was an object; it is cleared only afterwards.
    members = other.members ? &object : nullptr;
    other.tag = kRemoteSettingsNull;
    other.members = nullptr;
}

RemoteSettingsValue& RemoteSettingsValue::operator=(const RemoteSettingsValue& other)
{
    if (this == &other)
        return *this;
    tag = other.tag;
    scalar = other.scalar;
    text = other.text;
    elements = other.elements;
    object = other.object;
    members = other.members ? &object : nullptr;
    return *this;
}

RemoteSettingsValue& RemoteSettingsValue::operator=(RemoteSettingsValue&& other) noexcept
{
    // Without this check a self-move would end with the tag reset to null below.
    if (this == &other)
        return *this;
    tag = other.tag;
    scalar = other.scalar;
    text = static_cast<core::string&&>(other.text);
    elements = static_cast<RemoteSettingsElements&&>(other.elements);
    object = static_cast<RemoteSettingsMembers&&>(other.object);
    members = other.members ? &object : nullptr;
    other.tag = kRemoteSettingsNull;
    other.members = nullptr;
    return *this;
}

RemoteSettingsValue::~RemoteSettingsValue() = default;

RemoteSettingsMembers::RemoteSettingsMembers() : m_Entries(LabelledAllocator<value_type>(kMemSerialization)) {}
RemoteSettingsMembers::RemoteSettingsMembers(const RemoteSettingsMembers& other) = default;
RemoteSettingsMembers::RemoteSettingsMembers(RemoteSettingsMembers&& other) noexcept = default;
RemoteSettingsMembers& RemoteSettingsMembers::operator=(const RemoteSettingsMembers& other) = default;
RemoteSettingsMembers& RemoteSettingsMembers::operator=(RemoteSettingsMembers&& other) noexcept = default;
RemoteSettingsMembers::~RemoteSettingsMembers() = default;

size_t RemoteSettingsMembers::size() const
{
    return m_Entries.size();
}

bool RemoteSettingsMembers::empty() const
{
    return m_Entries.empty();
}

void RemoteSettingsMembers::clear()
{
    m_Entries.clear();
}

void RemoteSettingsMembers::swap(RemoteSettingsMembers& other)
{
    // Exchanges the arrays without moving an entry, so the members pointers inside the values stay
    // right.
    m_Entries.swap(other.m_Entries);
}

RemoteSettingsMembers::const_iterator RemoteSettingsMembers::begin() const
{
    return m_Entries.begin();
}

RemoteSettingsMembers::const_iterator RemoteSettingsMembers::end() const
{
    return m_Entries.end();
}


RemoteSettingsMembers::const_iterator RemoteSettingsMembers::find(const core::string& name) const
{
    const RemoteSettingsNameLess less;
    // lower_bound gives the first entry not less than the name, which may be a different one:
    // searching "b" among "a" and "c" lands on "c". The second comparison rejects that.
    const const_iterator found = std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                                                  [&less](const value_type& entry, const core::string& key) { return less(entry.first, key); });
    return found != m_Entries.end() && !less(name, found->first) ? found : m_Entries.end();
}

void RemoteSettingsMembers::Build(const JSONValue& object)
{
    if (!object.IsObject() || object.MemberCount() == 0)
        return;
    // The members are ordered (and repeated names dropped) as references
    // first, so that only the kept ones are converted, each in its place.
    struct Ref
    {
        const JSONValue::Member* member;
        uint32_t index;
    };
    const uint32_t count = object.MemberCount();
    void* memory = AllocateMemory(sizeof(Ref) * count, alignof(Ref), kMemTempAlloc, 0, kRemoteSettingsSourceFile, __LINE__);
    Ref* refs = static_cast<Ref*>(memory);
    uint32_t index = 0;
    for (JSONValue::ConstMemberIterator member = object.MemberBegin(); member != object.MemberEnd(); ++member, ++index)
        refs[index] = Ref{&*member, index};
    // Must give the same name order as RemoteSettingsNameLess, since find searches with that one
    // and a first build is not sorted again. The index breaks ties because std::sort is not
    // stable; it puts repeated names in document order.
    const auto nameOrder = [](const Ref& a, const Ref& b) {
        const size_t lengthA = a.member->name.GetStringLength();
        const size_t lengthB = b.member->name.GetStringLength();
        const int order = memcmp(a.member->name.GetString(), b.member->name.GetString(), lengthA < lengthB ? lengthA : lengthB);
        if (order != 0)
            return order < 0;
        return lengthA != lengthB ? lengthA < lengthB : a.index < b.index;
    };
    // Servers usually send their names in order already.
    if (!std::is_sorted(refs, refs + count, nameOrder))
        std::sort(refs, refs + count, nameOrder);
    const auto sameName = [](const Ref& a, const Ref& b) {
        return a.member->name.GetStringLength() == b.member->name.GetStringLength() &&
               memcmp(a.member->name.GetString(), b.member->name.GetString(), a.member->name.GetStringLength()) == 0;
    };
    const bool merging = !m_Entries.empty();
    m_Entries.reserve(m_Entries.size() + count);
    // For {"b":1,"a":2,"b":3} the sorted references are a, b (index 0), b (index 2). The first b
    // is skipped because its neighbour has the same name, leaving a=2 and b=3.
    for (uint32_t i = 0; i < count; ++i)
    {
        // Of a repeated name, the last value given stays.
        if (i + 1 < count && sameName(refs[i], refs[i + 1]))
            continue;
        const JSONValue::Member& member = *refs[i].member;
        m_Entries.emplace_back(std::piecewise_construct,
                               std::forward_as_tuple(member.name.GetString(), member.name.GetStringLength(), kMemSerialization),
                               std::forward_as_tuple());
        BuildRemoteSettingsValue(member.value, m_Entries.back().second);
    }
    FreeMemory(memory, kMemTempAlloc);
    if (!merging)
        return;
    // Added to members held already: order the whole, the new value winning.
    const RemoteSettingsNameLess less;
    // Stability matters here: held entries precede the added ones, so of two equal names the newer
    // comes second. Held a=1, c=2 with added a=5, b=3 gives a=1, a=5, b=3, c=2, and the pass below
    // keeps a=5, b=3, c=2.
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [&less](const value_type& a, const value_type& b) { return less(a.first, b.first); });
    iterator kept = m_Entries.begin();
    for (iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it + 1 != m_Entries.end() && !less(it->first, (it + 1)->first))
            continue;
        // Until the first duplicate is dropped both iterators are at the same entry, and no move
        // is needed.
        if (kept != it)
            *kept = static_cast<value_type&&>(*it);
        ++kept;
    }
    m_Entries.erase(kept, m_Entries.end());
}

void BuildRemoteSettingsMembers(const JSONValue& object, RemoteSettingsMembers& out)
{
    out.Build(object);
}

// Expects a freshly constructed value: only the fields belonging to the new tag are written, and
// an object's members would be merged into those already held.
void BuildRemoteSettingsValue(const JSONValue& json, RemoteSettingsValue& out)
{
    // Narrowest type first, because a small integer passes the wider checks too. 5 becomes Int32,
    // 3000000000 Int64, 9223372036854775808 UInt64 and 1.5 Double. IsNumber accepts every number,
    // so it has to come last.
    if (json.IsInt())
    {
        out.tag = kRemoteSettingsInt32;
        // Clears the upper bytes of the union, which the four-byte write leaves alone.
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
        out.members = &out.object;
        BuildRemoteSettingsMembers(json, *out.members);
    }
    else if (json.IsArray())
    {
        out.tag = kRemoteSettingsArray;
        out.elements.resize(json.Size());
        for (rapidjson::SizeType i = 0; i < json.Size(); ++i)
        {
            BuildRemoteSettingsValue(json[i], out.elements[i]);
            // Element 0 is already built when it is compared. Integer widths count as different
            // tags, so [1, 3000000000] is mixed; an empty array stays a plain one.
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
    // Emptying first means a failed parse leaves no old members, and a successful one never merges
    // with them.
    out.clear();
    const JSONRead reader(text, 0);
    if (reader.HasParseError() || !reader.GetCurrentNode()->IsObject())
        return false;
    BuildRemoteSettingsMembers(*reader.GetCurrentNode(), out);
    return true;
}

// The result points into the members' own storage, so it holds only until they are changed or
// destroyed.
const RemoteSettingsValue* FindRemoteSettingsMember(const RemoteSettingsMembers& members, const core::string& name)
{
    const RemoteSettingsMembers::const_iterator found = members.find(name);
    return found == members.end() ? nullptr : &found->second;
}

const RemoteSettingsValue* FindRemoteSettingsMember(const RemoteSettingsMembers& members, const char* name)
{
    // The name must not be null, as strlen reads it. The temporary string is needed only during
    // the search.
    return FindRemoteSettingsMember(members, core::string(name, strlen(name), kMemTempAlloc));
}

const RemoteSettingsMembers* FindRemoteSettingsObject(const RemoteSettingsMembers& members, const char* name)
{
    const RemoteSettingsValue* value = FindRemoteSettingsMember(members, name);
    return value && value->tag == kRemoteSettingsObject ? value->members : nullptr;
}

Mutex& GetRemoteSettingsLock()
{
    // Constructed on the first call and shared by all trees, whichever members a caller works on.
    static Mutex lock;
    return lock;
}
