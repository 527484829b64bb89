/*
 * Builds a RapidJSON tree under a cursor, m_Current, and prints it on request. BeginField adds an
 * empty object to the current node and moves the cursor into it, a SetCurrent routine or nested
 * fields fill it, and EndField moves the cursor back. The stack of meta flags grows and shrinks
 * with these pairs, so they must nest. PushNamedNode and PopNamedNode keep a second stack, of
 * nodes built apart from the tree and attached when popped.
 */
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include <cstdio>
#include <cstring>
#include <new>
#include "Modules/JSONSerialize/Public/JSONCompactTreePrinter.h"
#include "Modules/JSONSerialize/Public/JSONLog.h"
#include "Modules/JSONSerialize/Public/JSONValueSlots.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kSourceFile = "Modules/JSONSerialize/Public/JSONWrite";
constexpr int32_t kWriteUnexpectedNodeTypeLine = 36;
constexpr uint64_t kReservedStackEntries = 64;

template <class T, class... Args>
T* NewTemp(Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemTempAlloc, 0, kSourceFile, __LINE__);
    return new (memory) T(static_cast<Args&&>(args)...);
}

template <class T>
void DeleteTemp(T* object)
{
    object->~T();
    FreeMemory(object, kMemTempAlloc);
}
} // namespace

// One open named node: its object and the name it is attached under.
struct JSONMember
{
    JSONValue value{rapidjson::kObjectType};
    core::string name{kMemString};
};

struct JSONWriteState
{
    // Declared first so that it exists when document takes its address and outlives the values
    // that use it.
    JSONAllocator allocator;
    JSONDocument document{rapidjson::kObjectType, &allocator, kJSONParseStackCapacity, &allocator};
    // Held by pointer: m_Current points at a node's value, which must stay put when this array
    // grows.
    dynamic_array<JSONMember*> nodes{kMemTempAlloc};
};

JSONWrite::JSONWrite(uint32_t flags) : m_Flags(flags), m_MetaFlags(kMemTempAlloc)
{
    m_State = NewTemp<JSONWriteState>();
    m_State->nodes.reserve(kReservedStackEntries);
    m_MetaFlags.reserve(kReservedStackEntries);
    // PushMetaFlag ORs new flags with the last entry, so the stack must hold one from the start.
    m_MetaFlags.push_back(0);
    m_Current = &m_State->document;
}

JSONWrite::~JSONWrite()
{
    for (JSONMember* node : m_State->nodes)
        DeleteTemp(node);
    DeleteTemp(m_State);
}

void JSONWrite::OutputToString(core::string& out, bool pretty) const
{
    JSONAllocator allocator;
    JSONOutputBuffer buffer(out);
    if (pretty)
    {
        JSONPrettyWriter writer(buffer, &allocator);
        writer.SetIndent(' ', 4);
        m_State->document.Accept(writer);
    }
    else
    {
        JSONCompactTreePrinter printer(buffer, allocator);
        printer.Print(m_State->document);
    }
    buffer.Finish();
}

// The cursor points into the parent's own storage, which a later append to that parent can move,
// so a child must be closed before its parent gets another member. Names are not compared: the
// same name twice gives two members.
JSONValue* JSONWrite::BeginField(const char* name, uint32_t metaFlags)
{
    PushMetaFlag(metaFlags);
    JSONValue* parent = m_Current;
    JSONAllocator& allocator = m_State->allocator;
    if (parent->IsObject())
    {
        m_Current = &JSONValueSlots::AppendMember(*parent, name, static_cast<rapidjson::SizeType>(strlen(name)), allocator);
    }
    else if (parent->IsArray())
    {
        m_Current = &JSONValueSlots::AppendElement(*parent, allocator).SetObject();
    }
    else
    {
        // Filled and then dropped by EndField.
        m_Current = NewTemp<JSONValue>(rapidjson::kObjectType);
    }
    return parent;
}

void JSONWrite::EndField(JSONValue* parent)
{
    // The same test as in BeginField: for such a parent the value was never attached and must be
    // freed before the cursor leaves it.
    if (!parent->IsObject() && !parent->IsArray())
    {
        DeleteTemp(m_Current);
        LogJSONError("Unexpected node type.", kSourceFile, kWriteUnexpectedNodeTypeLine);
    }
    m_Current = parent;
    m_MetaFlags.pop_back();
}

void JSONWrite::AddMember(JSONValue& parent, const char* name, JSONValue& value)
{
    JSONAllocator& allocator = m_State->allocator;
    if (parent.IsObject())
    {
        // The name is copied into the pool, so PopNamedNode can delete its node afterwards. A null
        // name becomes an empty key.
        JSONValue key(name ? name : "", static_cast<rapidjson::SizeType>(name ? strlen(name) : 0), allocator);
        parent.AddMember(key, value, allocator);
    }
    else if (parent.IsArray())
    {
        parent.PushBack(value, allocator);
    }
    else
    {
        value.SetNull();
        LogJSONError("Unexpected node type.", kSourceFile, kWriteUnexpectedNodeTypeLine);
    }
}

void JSONWrite::SetVersion(int version)
{
    char text[256];
    snprintf(text, sizeof(text), "%d", version);
    JSONValue value(text, static_cast<rapidjson::SizeType>(strlen(text)), m_State->allocator);
    AddMember(*m_Current, "serializedVersion", value);
}

void JSONWrite::SetCurrentString(const char* text)
{
    m_Current->SetString(text, static_cast<rapidjson::SizeType>(strlen(text)), m_State->allocator);
}

// The node joins the tree only in PopNamedNode, under the node pushed before it or the document,
// wherever the cursor stood at this call.
void JSONWrite::PushNamedNode(const char* name)
{
    JSONMember* node = NewTemp<JSONMember>();
    if (name)
        node->name.assign(name);
    m_State->nodes.push_back(node);
    m_Current = &node->value;
}

void JSONWrite::PopNamedNode()
{
    dynamic_array<JSONMember*>& nodes = m_State->nodes;
    if (nodes.empty())
        return;
    JSONMember* node = nodes.back();
    nodes.pop_back();
    JSONValue* parent = nodes.empty() ? static_cast<JSONValue*>(&m_State->document) : &nodes.back()->value;
    AddMember(*parent, node->name.c_str(), node->value);
    // Moved off the node before the node is deleted. Push a, push b and two pops give
    // {"a":{"b":{}}} in the document.
    m_Current = parent;
    DeleteTemp(node);
}

void JSONWrite::SetCurrentBool(bool value)
{
    m_Current->SetBool(value);
}

void JSONWrite::SetCurrentInt32(int32_t value)
{
    m_Current->SetInt(value);
}

void JSONWrite::SetCurrentUInt32(uint32_t value)
{
    m_Current->SetUint(value);
}

void JSONWrite::SetCurrentUInt8(uint8_t value)
{
    // Flags set on an enclosing field count too, since PushMetaFlag carries them down. With the
    // flag a 5 is written as true, without it as 5.
    if ((GetEffectiveMetaFlags() & kTreatIntegerValueAsBoolean) != 0)
        m_Current->SetBool(value != 0);
    else
        m_Current->SetUint(value);
}

namespace
{
// The value's eight bytes in memory order, two lower-case digits each.
void FormatHexInt64(const void* value, char text[17])
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* bytes = static_cast<const unsigned char*>(value);
    for (int i = 0; i < 8; ++i)
    {
        // The high half of the byte comes first. On a little-endian machine the value 1 becomes
        // 0100000000000000.
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[16] = '\0';
}
} // namespace

void JSONWrite::SetCurrentSInt64(int64_t value)
{
    if ((GetEffectiveMetaFlags() & kJSONHexInt64MetaFlag) == 0)
    {
        m_Current->SetInt64(value);
        return;
    }
    char text[17];
    FormatHexInt64(&value, text);
    SetCurrentString(text);
}

void JSONWrite::SetCurrentUInt64(uint64_t value)
{
    if ((GetEffectiveMetaFlags() & kJSONHexInt64MetaFlag) == 0)
    {
        m_Current->SetUint64(value);
        return;
    }
    char text[17];
    FormatHexInt64(&value, text);
    SetCurrentString(text);
}

void JSONWrite::SetCurrentDouble(double value)
{
    // The printer writes a negative zero as -0.0; the form is 0.0.
    m_Current->SetDouble(value == 0.0 ? 0.0 : value);
}

void JSONWrite::SetCurrentArray(size_t count)
{
    m_Current->SetArray();
    m_Current->Reserve(static_cast<rapidjson::SizeType>(count), m_State->allocator);
}

template <class T>
void JSONWrite::AppendNumbers(const T* values, size_t count)
{
    JSONAllocator& allocator = m_State->allocator;
    JSONValue* array = m_Current;
    for (size_t i = 0; i < count; ++i)
    {
        // Numbers skip BeginField, so no empty object is made and the flags in effect are those of
        // the array.
        m_Current = &JSONValueSlots::AppendElement(*array, allocator);
        WriteValue(const_cast<T&>(values[i]));
    }
    // EndField may delete m_Current, so it must be the array again and not its last element.
    m_Current = array;
}

// WriteArray in the header calls this template, whose body is only here, so each arithmetic
// element type needs its line to link. int64_t is long on some platforms and long long on others.
template void JSONWrite::AppendNumbers(const bool*, size_t);
template void JSONWrite::AppendNumbers(const char*, size_t);
template void JSONWrite::AppendNumbers(const signed char*, size_t);
template void JSONWrite::AppendNumbers(const unsigned char*, size_t);
template void JSONWrite::AppendNumbers(const short*, size_t);
template void JSONWrite::AppendNumbers(const unsigned short*, size_t);
template void JSONWrite::AppendNumbers(const int*, size_t);
template void JSONWrite::AppendNumbers(const unsigned int*, size_t);
template void JSONWrite::AppendNumbers(const long*, size_t);
template void JSONWrite::AppendNumbers(const unsigned long*, size_t);
template void JSONWrite::AppendNumbers(const long long*, size_t);
template void JSONWrite::AppendNumbers(const unsigned long long*, size_t);
template void JSONWrite::AppendNumbers(const float*, size_t);
template void JSONWrite::AppendNumbers(const double*, size_t);
