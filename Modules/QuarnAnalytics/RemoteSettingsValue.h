#pragma once
// The tree of remote-settings values: every JSON value of the settings the
// analytics core receives, typed once when the tree is built. An object's
// members are kept by name (byte order, names unique).
#include <cstdint>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONTypes.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/LabelledAllocator.h"

class Mutex;
struct RemoteSettingsValue;
class RemoteSettingsMembers;

struct RemoteSettingsNameLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};
using RemoteSettingsElements = std::vector<RemoteSettingsValue, LabelledAllocator<RemoteSettingsValue>>;

enum RemoteSettingsTag : uint32_t
{
    kRemoteSettingsNull = 0,
    kRemoteSettingsInt32 = 1,
    kRemoteSettingsInt64 = 2,
    kRemoteSettingsUInt64 = 3,
    kRemoteSettingsDouble = 4,
    kRemoteSettingsBool = 5,
    kRemoteSettingsString = 6,
    kRemoteSettingsArray = 7,
    // An array whose elements do not all carry the first element's tag.
    kRemoteSettingsMixedArray = 8,
    kRemoteSettingsObject = 9,
};

// An object's members in one array sorted by name, so that a whole object
// costs one allocation and a lookup is a binary search. (Its operations are
// out of line: the value type is not complete here.)
class RemoteSettingsMembers
{
public:
    using value_type = std::pair<core::string, RemoteSettingsValue>;
    using Entries = std::vector<value_type, LabelledAllocator<value_type>>;
    using const_iterator = Entries::const_iterator;
    using iterator = Entries::iterator;

    RemoteSettingsMembers();
    RemoteSettingsMembers(const RemoteSettingsMembers& other);
    RemoteSettingsMembers(RemoteSettingsMembers&& other) noexcept;
    RemoteSettingsMembers& operator=(const RemoteSettingsMembers& other);
    RemoteSettingsMembers& operator=(RemoteSettingsMembers&& other) noexcept;
    ~RemoteSettingsMembers();

    size_t size() const;
    bool empty() const;
    void clear();
    void swap(RemoteSettingsMembers& other);
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator find(const core::string& name) const;

    // Adds the object's members after those held; a name met again keeps
    // the last value given for it.
    void Build(const JSONValue& object);

private:
    Entries m_Entries;
};

struct RemoteSettingsValue
{
    RemoteSettingsValue();
    RemoteSettingsValue(const RemoteSettingsValue& other);
    RemoteSettingsValue(RemoteSettingsValue&& other) noexcept;
    RemoteSettingsValue& operator=(const RemoteSettingsValue& other);
    RemoteSettingsValue& operator=(RemoteSettingsValue&& other) noexcept;
    ~RemoteSettingsValue();

    uint32_t tag = kRemoteSettingsNull;
    // Tag 1: an i32 in the low four bytes; 2: i64; 3: u64; 4: f64; 5: one byte 0 or 1.
    union
    {
        int32_t i32;
        int64_t i64;
        uint64_t u64;
        double f64;
        uint8_t boolean;
    } scalar;
    core::string text;
    RemoteSettingsElements elements;
    // &object for an object (tag 9), else null.
    RemoteSettingsMembers* members = nullptr;
    RemoteSettingsMembers object;
};

// The value of a parsed JSON value (objects and arrays with all they hold).
void BuildRemoteSettingsValue(const JSONValue& json, RemoteSettingsValue& out);
// The members of a JSON object (a repeated name refills its entry); nothing for other values.
void BuildRemoteSettingsMembers(const JSONValue& object, RemoteSettingsMembers& out);
// The members of the JSON object in the text; false (members emptied) when
// the text does not parse or is not an object.
bool ParseRemoteSettingsMembers(const char* text, RemoteSettingsMembers& out);

// The member's value, or null when the name is absent. Takes no lock.
const RemoteSettingsValue* FindRemoteSettingsMember(const RemoteSettingsMembers& members, const core::string& name);
const RemoteSettingsValue* FindRemoteSettingsMember(const RemoteSettingsMembers& members, const char* name);
// The members of the object stored under the name; null when absent or not an object.
const RemoteSettingsMembers* FindRemoteSettingsObject(const RemoteSettingsMembers& members, const char* name);

// Held while the tree is rebuilt and while anything reads it.
Mutex& GetRemoteSettingsLock();
