#include "Modules/JSONSerialize/Public/JSONRead.h"
#include <cstring>
#include <new>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include "Modules/JSONSerialize/Public/JSONLog.h"
#include "Modules/JSONSerialize/Public/JSONScalarRules.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/TransferNameConversions.h"

namespace
{
const char* const kSourceFile = "Modules/JSONSerialize/Public/JSONRead";
constexpr int32_t kUnexpectedNodeTypeLine = 322;
constexpr uint64_t kReservedLevels = 64;
// Deeper text fails the parse, so nothing that walks a tree meets unbounded
// depth whatever the input.
constexpr int32_t kMaxNestingDepth = 512;

// The document's own handler with a bound on nesting; refusing a level stops
// the parse with a termination error.
class DepthLimitedHandler
{
public:
    explicit DepthLimitedHandler(JSONDocument& document) : m_Document(document) {}

    bool Null() { return m_Document.Null(); }
    bool Bool(bool b) { return m_Document.Bool(b); }
    bool Int(int i) { return m_Document.Int(i); }
    bool Uint(unsigned i) { return m_Document.Uint(i); }
    bool Int64(int64_t i) { return m_Document.Int64(i); }
    bool Uint64(uint64_t i) { return m_Document.Uint64(i); }
    bool Double(double d) { return m_Document.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.RawNumber(text, length, copy); }
    bool String(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.String(text, length, copy); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.Key(text, length, copy); }
    bool StartObject() { return ++m_Depth <= kMaxNestingDepth && m_Document.StartObject(); }
    bool EndObject(rapidjson::SizeType memberCount)
    {
        --m_Depth;
        return m_Document.EndObject(memberCount);
    }
    bool StartArray() { return ++m_Depth <= kMaxNestingDepth && m_Document.StartArray(); }
    bool EndArray(rapidjson::SizeType elementCount)
    {
        --m_Depth;
        return m_Document.EndArray(elementCount);
    }

private:
    JSONDocument& m_Document;
    int32_t m_Depth = 0;
};

// The recursive parser: the handler's bound on nesting also bounds its
// recursion (two frames a level), and it runs about a quarter faster than the
// iterative one.
constexpr unsigned kJSONParseFlags = rapidjson::kParseNanAndInfFlag;

// Feeds the text to the document (GenericDocument::Populate).
struct JSONParseGenerator
{
    char* text;
    bool inSitu;
    JSONAllocator* allocator;
    rapidjson::ParseResult* result;

    bool operator()(JSONDocument& document)
    {
        DepthLimitedHandler handler(document);
        rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONAllocator> reader(allocator);
        if (inSitu)
        {
            rapidjson::GenericInsituStringStream<rapidjson::UTF8<char>> stream(text);
            *result = reader.Parse<kJSONParseFlags | rapidjson::kParseInsituFlag>(stream, handler);
        }
        else
        {
            rapidjson::GenericStringStream<rapidjson::UTF8<char>> stream(text);
            *result = reader.Parse<kJSONParseFlags>(stream, handler);
        }
        return !result->IsError();
    }
};
} // namespace

struct JSONReadState
{
    JSONAllocator allocator;
    JSONDocument document{&allocator, kJSONParseStackCapacity, &allocator};
    rapidjson::ParseResult result;
};

JSONRead::JSONRead(char* text, uint32_t flags, bool inSitu) : m_Flags(flags), m_Levels(kMemTempAlloc), m_ElementCounters(kMemTempAlloc)
{
    Parse(text, inSitu);
}

JSONRead::JSONRead(const char* text, uint32_t flags) : m_Flags(flags), m_Levels(kMemTempAlloc), m_ElementCounters(kMemTempAlloc)
{
    // Read only: a stream that is not in situ never writes into the text.
    Parse(const_cast<char*>(text), false);
}

void JSONRead::Parse(char* text, bool inSitu)
{
    void* memory = AllocateMemory(sizeof(JSONReadState), alignof(JSONReadState), kMemTempAlloc, 0, kSourceFile, __LINE__);
    m_State = new (memory) JSONReadState();
    m_Levels.reserve(kReservedLevels);
    m_Levels.push_back(Level{-1, 0});
    m_ElementCounters.push_back(0);
    if (text)
    {
        JSONParseGenerator generator{text, inSitu, &m_State->allocator, &m_State->result};
        m_State->document.Populate(generator);
    }
    else
    {
        m_State->result.Set(rapidjson::kParseErrorDocumentEmpty, 0);
    }
    m_Current = &m_State->document;
}

JSONRead::~JSONRead()
{
    m_State->~JSONReadState();
    FreeMemory(m_State, kMemTempAlloc);
}

bool JSONRead::HasParseError() const
{
    return m_State->result.IsError();
}

int32_t JSONRead::GetParseErrorCode() const
{
    return static_cast<int32_t>(m_State->result.Code());
}

size_t JSONRead::GetParseErrorOffset() const
{
    return m_State->result.Offset();
}

const char* JSONRead::GetParseErrorText() const
{
    return rapidjson::GetParseError_En(m_State->result.Code());
}

void JSONRead::PushMetaFlag(uint32_t flags)
{
    m_Levels.push_back(Level{-1, flags | m_Levels.back().metaFlags});
}

const JSONValue* JSONRead::GetChild(const JSONValue* node, const char* name)
{
    if (node->IsObject())
    {
        const size_t length = strlen(name);
        for (JSONValue::ConstMemberIterator member = node->MemberBegin(); member != node->MemberEnd(); ++member)
        {
            if (member->name.GetStringLength() == length && memcmp(member->name.GetString(), name, length) == 0)
                return &member->value;
        }
        return nullptr;
    }
    if (node->IsArray())
    {
        uint32_t& counter = m_ElementCounters.back();
        if (counter >= node->Size())
            return nullptr;
        return &(*node)[counter++];
    }
    return nullptr;
}

const JSONValue* JSONRead::FindMember(const char* key, const JSONValue* node, const char* name)
{
    if (const JSONValue* child = GetChild(node, name))
        return child;
    // A read without a type name still honours a registry that holds for every type.
    if (!key)
        key = "";
    const TransferNameConversions* const registries[] = {m_NameConversions, GetTransferNameConversions()};
    for (const TransferNameConversions* registry : registries)
    {
        const TransferNameConversions::NameSet* formerNames = TransferNameConversions::Find(registry, key, name);
        if (!formerNames)
            continue;
        for (uint64_t i = 0; i < formerNames->size(); ++i)
        {
            if (const JSONValue* child = GetChild(node, (*formerNames)[i]))
                return child;
        }
    }
    return nullptr;
}

bool JSONRead::BeginMember(const char* name, uint32_t metaFlags, const char* typeName, bool useOwnTypeName, MemberScope& scope)
{
    m_Found = false;
    if ((metaFlags & kJSONSkippableFieldMetaFlag) != 0 && (m_Flags & kJSONSkipSkippableFields) != 0)
        return false;
    const JSONValue* member = nullptr;
    if (name)
    {
        if (!m_Current->IsObject())
            return false;
        member = FindMember(useOwnTypeName ? typeName : m_TypeName, m_Current, name);
    }
    else if (m_Current->IsArray())
    {
        member = GetChild(m_Current, "");
    }
    if (!member)
        return false;
    scope.node = m_Current;
    scope.typeName = m_TypeName;
    m_Current = member;
    m_TypeName = typeName;
    PushMetaFlag(metaFlags);
    return true;
}

void JSONRead::EndMember(const MemberScope& scope)
{
    m_Levels.pop_back();
    m_Current = scope.node;
    m_TypeName = scope.typeName;
    m_Found = true;
}

JSONRead::ArrayShape JSONRead::GetArrayShape(size_t& count)
{
    count = 0;
    if (m_Current->IsNull())
        return ArrayShape::kNull;
    if (m_Current->IsArray())
    {
        count = m_Current->Size();
        return ArrayShape::kArray;
    }
    LogJSONError("Unexpected node type.", kSourceFile, kUnexpectedNodeTypeLine);
    return ArrayShape::kOther;
}

void JSONRead::EnterElement(const JSONValue* array, size_t i, const char* typeName)
{
    m_Current = &(*array)[static_cast<rapidjson::SizeType>(i)];
    m_TypeName = typeName;
}

JSONRead::NodeKind JSONRead::GetCurrentNodeKind() const
{
    const JSONValue& node = *m_Current;
    if (node.IsBool())
        return NodeKind::kBool;
    if (node.IsInt())
        return NodeKind::kInt32;
    if (node.IsInt64() || node.IsUint64())
        return NodeKind::kOtherInteger;
    if (node.IsNumber())
        return NodeKind::kDouble;
    if (node.IsString())
        return NodeKind::kString;
    if (node.IsObject())
        return NodeKind::kObject;
    if (node.IsArray())
        return NodeKind::kArray;
    return NodeKind::kNull;
}

bool JSONRead::VisitMembers(MemberVisitor visit, void* userData)
{
    const JSONValue* object = m_Current;
    if (!object->IsObject())
        return false;
    for (JSONValue::ConstMemberIterator member = object->MemberBegin(); member != object->MemberEnd(); ++member)
    {
        m_Current = &member->value;
        visit(*this, member->name.GetString(), userData);
    }
    m_Current = object;
    return true;
}

template <class T>
void JSONRead::ReadNumbers(T* values, size_t count)
{
    const JSONValue* array = m_Current;
    const JSONValue* elements = array->Begin();
    for (size_t i = 0; i < count; ++i)
    {
        m_Current = elements + i;
        ReadValue(values[i]);
    }
    m_Current = array;
}

template void JSONRead::ReadNumbers(bool*, size_t);
template void JSONRead::ReadNumbers(char*, size_t);
template void JSONRead::ReadNumbers(signed char*, size_t);
template void JSONRead::ReadNumbers(unsigned char*, size_t);
template void JSONRead::ReadNumbers(short*, size_t);
template void JSONRead::ReadNumbers(unsigned short*, size_t);
template void JSONRead::ReadNumbers(int*, size_t);
template void JSONRead::ReadNumbers(unsigned int*, size_t);
template void JSONRead::ReadNumbers(long*, size_t);
template void JSONRead::ReadNumbers(unsigned long*, size_t);
template void JSONRead::ReadNumbers(long long*, size_t);
template void JSONRead::ReadNumbers(unsigned long long*, size_t);
template void JSONRead::ReadNumbers(float*, size_t);
template void JSONRead::ReadNumbers(double*, size_t);

int32_t JSONRead::GetDataVersion()
{
    Level& top = m_Levels.back();
    if (top.dataVersion != -1)
        return top.dataVersion;
    int32_t version = -1;
    // Only objects carry the member; an array's element counter stays where it is.
    if (m_Current->IsObject())
    {
        if (const JSONValue* stored = GetChild(m_Current, "serializedVersion"))
        {
            version = static_cast<int32_t>(JSONToInteger32Bits(*stored, true, false, false));
        }
    }
    top.dataVersion = version == -1 ? 1 : version;
    return top.dataVersion;
}
