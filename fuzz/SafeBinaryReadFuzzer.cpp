// Reads arbitrary bytes as a stored type tree followed by an object's data and
// reads the object tolerantly: byte 0 is the tree's format version, bit 0 of
// byte 1 the byte-swap flag, then the tree, then the data. Every stored field
// is asked by its stored name, opened, read or descended into, the end of the
// stored bytes is found, and the whole root is skipped once; nothing may be
// read outside the data. A reader that read the object before reads its first
// half exactly as a fresh reader does, whether it records its plan or replays it.
// Stored names that classes spell as literals are asked by literal, as the
// classes ask them, so that the replays that trust a literal's address run;
// 4-byte values are read as classes read them. The connect settings then read
// the same tree and bytes as their manager does when it is loaded.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int SwallowConsoleLine(int32_t, const char*, va_list) { return 0; }

bool Start()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsoleLine);
    RegisterSafeBinaryReadConversions();
    // The connect settings read the same bytes as their manager is loaded.
    InitializeBaseObjectModule();
    return StartObjectModelClasses();
}

// Bounds the work of deeply nested arrays of empty elements.
constexpr int kBudget = 20000;

// The literal of the same text, else the stored text itself.
const char* AsClassesAsk(const char* text)
{
    static const char* const kLiterals[] = {"Base",     "Array",     "size",     "data",   "x",      "y",       "z",
                                            "m_Id",     "m_Name",    "m_Position", "m_Speed", "m_Flags", "m_Weights", "m_Enabled",
                                            "a",        "s",         "t",        "int",    "float",  "string",  "vector",
                                            "char",     "Vector3f",  "UInt8",    "unsigned int", "Thing", "Sample"};
    for (const char* literal : kLiterals)
    {
        if (std::strcmp(literal, text) == 0)
            return literal;
    }
    return text;
}

// What a read found: every answer and value, mixed in read order.
struct ReadDigest
{
    void Mix(uint64_t value) { hash = (hash ^ value) * 1099511628211ull; }
    uint64_t hash = 14695981039346656037ull;
};

void ReadChildren(SafeBinaryRead& reader, TypeTreeIterator node, int& budget, ReadDigest& digest);

// A value asked as a class asks it: its running type named as its C++ type
// is, the type a conversion from another stored type writes.
template <class T>
uint64_t AskAs(SafeBinaryRead& reader, const char* name)
{
    T value{};
    reader.TransferBasicValue(value, name, BasicTypeString<T>());
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

// The running type of the stored one where it is a basic type, else one of its size.
uint64_t ReadValue(SafeBinaryRead& reader, const char* name, const char* storedType, int32_t size)
{
    struct Named
    {
        const char* type;
        uint64_t (*ask)(SafeBinaryRead&, const char*);
    };
    static const Named kNamed[] = {{"int", &AskAs<int32_t>},      {"unsigned int", &AskAs<uint32_t>}, {"float", &AskAs<float>},
                                   {"UInt8", &AskAs<uint8_t>},    {"SInt16", &AskAs<int16_t>},        {"UInt16", &AskAs<uint16_t>},
                                   {"double", &AskAs<double>},    {"UInt64", &AskAs<uint64_t>},       {"bool", &AskAs<bool>},
                                   {"char", &AskAs<char>}};
    for (const Named& named : kNamed)
    {
        if (std::strcmp(named.type, storedType) == 0)
            return named.ask(reader, name);
    }
    return size == 1 ? AskAs<uint8_t>(reader, name) : size == 2 ? AskAs<uint16_t>(reader, name) : size == 4 ? AskAs<uint32_t>(reader, name)
                                                                                                  : AskAs<uint64_t>(reader, name);
}

template <class T>
void ReadBasicArray(SafeBinaryRead& reader, TypeTreeIterator element, int& budget, ReadDigest& digest)
{
    dynamic_array<T> values(kMemSerialization);
    reader.TransferBasicArray(values, AsClassesAsk(element.Type()));
    digest.Mix(values.size());
    for (T value : values)
        digest.Mix(value);
    budget -= static_cast<int>(values.size() / 64);
}

void ReadField(SafeBinaryRead& reader, TypeTreeIterator field, int& budget, ReadDigest& digest)
{
    if (--budget < 0 || reader.IsOutOfBounds())
        return;
    if (field.GetNode().IsArray())
    {
        int32_t count = 0;
        const int32_t found = reader.BeginArrayTransfer(AsClassesAsk(field.Name()), AsClassesAsk(field.Type()), count);
        digest.Mix(static_cast<uint64_t>(found));
        if (!found)
            return;
        digest.Mix(static_cast<uint32_t>(count));
        TypeTreeIterator element = field.Children();
        element = element.IsNull() ? element : element.Next();
        if (reader.OpenArrayCountFits(count) && !element.IsNull())
        {
            for (int32_t i = 0; i < count && budget > 0 && !reader.IsOutOfBounds(); ++i)
                ReadField(reader, element, budget, digest);
        }
        reader.EndArrayTransfer();
        return;
    }
    // A field holding an array of 4-byte values is read as classes read
    // them, element type by its stored name, in one piece where it can.
    const TypeTreeIterator array = field.Children();
    const TypeTreeIterator arraySize = array.IsNull() ? array : array.Children();
    const TypeTreeIterator arrayData = arraySize.IsNull() ? arraySize : arraySize.Next();
    const int32_t elementSize = arrayData.IsNull() ? 0 : arrayData.GetNode().m_ByteSize;
    if (!array.IsNull() && array.GetNode().IsArray() && (elementSize == 4 || elementSize == 1) && arrayData.Children().IsNull())
    {
        const int32_t opened = reader.BeginTransfer(AsClassesAsk(field.Name()), AsClassesAsk(field.Type()), nullptr, false);
        digest.Mix(static_cast<uint64_t>(opened));
        if (opened == SafeBinaryRead::kNotFound)
            return;
        if (elementSize == 4)
            ReadBasicArray<uint32_t>(reader, arrayData, budget, digest);
        else
            ReadBasicArray<uint8_t>(reader, arrayData, budget, digest);
        reader.EndTransfer();
        return;
    }
    const int32_t size = field.GetNode().m_ByteSize;
    if (field.Children().IsNull() && (size == 1 || size == 2 || size == 4 || size == 8) && budget % 4 != 0)
    {
        digest.Mix(ReadValue(reader, AsClassesAsk(field.Name()), field.Type(), size));
        digest.Mix(reader.DidReadLastField());
        return;
    }
    ConversionFunction conversion = nullptr;
    const int32_t answer = reader.BeginTransfer(AsClassesAsk(field.Name()), AsClassesAsk(field.Type()), &conversion, budget % 4 == 0);
    digest.Mix(static_cast<uint64_t>(answer) ^ reinterpret_cast<uintptr_t>(conversion));
    if (answer == SafeBinaryRead::kNotFound)
        return;
    uint64_t value = 0;
    if (answer == SafeBinaryRead::kFastPathMatchesType && (size == 1 || size == 2 || size == 4 || size == 8) && field.Children().IsNull())
        reader.ReadStoredValue(&value, static_cast<uint32_t>(size));
    else
        ReadChildren(reader, field, budget, digest);
    digest.Mix(value);
    reader.EndTransfer();
}

void ReadChildren(SafeBinaryRead& reader, TypeTreeIterator node, int& budget, ReadDigest& digest)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull() && budget > 0; child = child.Next())
        ReadField(reader, child, budget, digest);
}

uint64_t ReadObject(SafeBinaryRead& reader, const TypeTree& tree, MemoryCacheReader& source, uint64_t size, bool swap)
{
    ReadDigest digest;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(size), swap ? static_cast<uint32_t>(kSwapEndianness) : 0u, kMemSerialization).InitRead(&source, 0, size);
    int budget = kBudget;
    if (reader.BeginTransfer(AsClassesAsk(tree.Root().Name()), AsClassesAsk(tree.Root().Type()), nullptr, true))
    {
        ReadChildren(reader, tree.Root(), budget, digest);
        reader.EndTransfer();
    }
    // Where the stored bytes end is found from the object's start, or not at all.
    const int64_t storedEnd = reader.GetStoredObjectEnd();
    if (storedEnd < -1)
        __builtin_trap();
    digest.Mix(static_cast<uint64_t>(storedEnd));
    digest.Mix(reader.IsOutOfBounds());
    reader.GetCachedReader().End();
    return digest.hash;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 2)
        return 0;
    const int32_t version = data[0];
    const bool swap = (data[1] & 1) != 0;
    const uint8_t* cursor = data + 2;
    const uint8_t* const end = data + size;
    TypeTree tree(kMemTypeTree);
    if (!tree.Read(cursor, end, version, swap))
        return 0;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.resize(static_cast<uint64_t>(end - cursor));
    if (!bytes.empty())
        std::memcpy(bytes.data(), cursor, bytes.size());
    MemoryCacheReader source(bytes);

    // The same reader reads the object again from its first half: what it
    // kept of the stored tree must serve other bytes just as safely.
    SafeBinaryRead reader;
    ReadObject(reader, tree, source, bytes.size(), swap);
    // The second read of the tree records its plan, the third replays it.
    const uint64_t recorded = ReadObject(reader, tree, source, bytes.size() / 2, swap);
    const uint64_t replayed = ReadObject(reader, tree, source, bytes.size() / 2, swap);
    SafeBinaryRead fresh;
    if (recorded != replayed || replayed != ReadObject(fresh, tree, source, bytes.size() / 2, swap))
        __builtin_trap();

    CachedReader skipper;
    skipper.InitRead(&source, 0, bytes.size());
    int64_t position = 0;
    SafeBinaryRead::SkipStoredField(tree.Root(), skipper, position, swap);
    skipper.End();

    QuarnConnectSettings* settings = NewRegisteredObject<QuarnConnectSettings>();
    SafeBinaryRead settingsReader;
    settingsReader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), swap ? static_cast<uint32_t>(kSwapEndianness) : 0u, kMemSerialization)
        .InitRead(&source, 0, bytes.size());
    settings->VirtualTransfer(settingsReader);
    settingsReader.GetCachedReader().End();
    DestroySingleObject(settings);
    return 0;
}
