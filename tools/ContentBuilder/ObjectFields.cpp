/*
 * Copies a serialized object from one byte buffer to another along its type tree, changing chosen
 * parts on the way. ApplySourceFields lays JSON values over default bytes, and RewriteReferences
 * replaces the references in finished data. Both run a TreeWalk: Walk picks a method by the node's
 * shape, and compounds, arrays and reference records call Walk again for what they hold. Input and
 * output positions move separately, because a replaced array or string can change the length.
 * Afterwards both callers compare the bytes consumed with the input's size, so a tree that covers
 * too little is an error.
 */
#include "tools/ContentBuilder/ObjectFields.h"
#include <cfloat>
#include <cmath>
#include <cstring>
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedReferencesBlock.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TypeTreeScriptFields.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Meta flag that lets a one-byte number take true or false in WalkLeaf.
constexpr uint32_t kBoolLikeByteFlag = 0x100;
// A 4-byte file ID and an 8-byte path ID, with no padding between them.
constexpr int32_t kReferenceSize = 12;

enum class LeafKind
{
    kBool,
    kSigned,
    kUnsigned,
    kReal,
};

// Ties a type name to the way WalkLeaf checks and writes a value. The size is compared with the
// node's own, so a matching name alone is not enough.
struct LeafType
{
    const char* name;
    LeafKind kind;
    int32_t size;
};

// Only the types listed here can be given in a source; other leaves are still copied from the
// input.
const LeafType kLeafTypes[] = {
    {"bool", LeafKind::kBool, 1},
    {"char", LeafKind::kSigned, 1},
    {"SInt8", LeafKind::kSigned, 1},
    {"UInt8", LeafKind::kUnsigned, 1},
    {"SInt16", LeafKind::kSigned, 2},
    {"short", LeafKind::kSigned, 2},
    {"UInt16", LeafKind::kUnsigned, 2},
    {"unsigned short", LeafKind::kUnsigned, 2},
    {"int", LeafKind::kSigned, 4},
    {"SInt32", LeafKind::kSigned, 4},
    {"UInt32", LeafKind::kUnsigned, 4},
    {"unsigned int", LeafKind::kUnsigned, 4},
    {"SInt64", LeafKind::kSigned, 8},
    {"long long", LeafKind::kSigned, 8},
    {"UInt64", LeafKind::kUnsigned, 8},
    {"unsigned long long", LeafKind::kUnsigned, 8},
    {"float", LeafKind::kReal, 4},
    {"double", LeafKind::kReal, 8},
};

const LeafType* FindLeafType(const char* name)
{
    for (const LeafType& leaf : kLeafTypes)
    {
        if (strcmp(leaf.name, name) == 0)
            return &leaf;
    }
    return nullptr;
}

bool IsReferenceType(const char* type) { return strncmp(type, "PPtr<", 5) == 0; }

bool IsReferencesBlock(const TypeTreeNode& node) { return (node.m_NodeFlags & kTypeTreeNodeIsManagedReferenceRegistry) != 0; }

// Gives the next multiple of 4 and leaves a multiple alone: 5 becomes 8, and 8 stays 8.
uint64_t AlignUp4(uint64_t value) { return (value + 3) & ~uint64_t(3); }

// One walk of a tree over input bytes, producing output bytes. Positions
// count from the object's start in both.
class TreeWalk
{
public:
    // The input is kept by reference and must outlive the walk. The resolver is used where a
    // source value is given and the mapper where none is, so each entry point passes just the one
    // it needs.
    TreeWalk(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, ReferenceResolver* resolver, ReferenceMapper* mapper)
        : m_In(in), m_Out(&out), m_Resolver(resolver), m_Mapper(mapper)
    {
    }

    // A null value means that the source says nothing about this node, so its input bytes are
    // kept. The path serves messages only.
    bool Walk(const TypeTreeIterator& node, const JsonValue* value, const std::string& path);
    uint64_t Consumed() const { return m_InPos; }
    ContentError& Error() { return m_Error; }

private:
    bool WalkCompound(const TypeTreeIterator& node, const JsonValue* value, const std::string& path);
    bool WalkArray(const TypeTreeIterator& node, const JsonValue* value, const std::string& path);
    bool WalkReference(const TypeTreeIterator& node, const JsonValue* value, const std::string& path);
    bool WalkReferencesBlock(const TypeTreeIterator& node, const JsonValue* value, const std::string& path);
    bool WalkBlockString(core::string& text, const std::string& path);
    bool WalkLeaf(const TypeTreeIterator& node, const JsonValue* value, const std::string& path);
    bool WalkEmpty(const TypeTreeIterator& node, const JsonValue* value, const std::string& path);
    bool Skip(const TypeTreeIterator& node, const std::string& path);

    bool Take(void* dst, uint64_t size, const std::string& path);
    void Put(const void* data, uint64_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Out->insert(m_Out->end(), bytes, bytes + size);
    }
    bool Fail(int32_t line, std::string message)
    {
        m_Error.line = line;
        m_Error.message = std::move(message);
        return false;
    }
    bool WrongKind(const std::string& path, const char* type, const char* expected, const JsonValue& value)
    {
        const char* given = JsonKindName(value.kind);
        const char* article = value.kind == JsonValue::kNull ? "" : (value.kind == JsonValue::kArray || value.kind == JsonValue::kObject) ? "an " : "a ";
        return Fail(value.line, "field '" + path + "' (" + type + ") takes " + expected + ", not " + article + given);
    }

    const std::vector<uint8_t>& m_In;
    uint64_t m_InPos = 0;
    // A pointer and not a reference, because Skip aims it at a scratch buffer for a while.
    std::vector<uint8_t>* m_Out;
    ReferenceResolver* m_Resolver;
    ReferenceMapper* m_Mapper;
    // Elements that the source adds to an array have no default bytes: their
    // unnamed members start from zero.
    bool m_NoInput = false;
    ContentError m_Error;
};

std::string Join(const std::string& path, const char* name) { return path.empty() ? std::string(name) : path + "." + name; }

// With m_NoInput this yields zeros and leaves the position alone, so the methods that read need no
// separate path for added array elements.
bool TreeWalk::Take(void* dst, uint64_t size, const std::string& path)
{
    if (m_NoInput)
    {
        memset(dst, 0, size);
        return true;
    }
    // Subtracting only after size is known to fit keeps the unsigned arithmetic from wrapping. In
    // a buffer of 10 at position 8, a read of 4 fails because 8 > 6.
    if (size > m_In.size() || m_InPos > m_In.size() - size)
        return Fail(0, "the written data of '" + path + "' ends early (the class's tree and its Transfer disagree)");
    memcpy(dst, m_In.data() + m_InPos, size);
    m_InPos += size;
    return true;
}

bool TreeWalk::Walk(const TypeTreeIterator& node, const JsonValue* value, const std::string& path)
{
    const TypeTreeNode& data = node.GetNode();
    const char* type = node.Type();
    bool ok = false;
    // The order of the tests matters. A reference has child nodes and would also pass as a
    // compound, where its two IDs would be copied without being resolved or mapped.
    if (IsReferenceType(type) && !node.Children().IsNull())
        ok = WalkReference(node, value, path);
    else if (IsReferencesBlock(data))
        ok = WalkReferencesBlock(node, value, path);
    else if (data.IsArray())
        ok = WalkArray(node, value, path);
    else if (!node.Children().IsNull())
        ok = WalkCompound(node, value, path);
    else if (data.m_ByteSize <= 0)
        ok = WalkEmpty(node, value, path);
    else
        ok = WalkLeaf(node, value, path);
    if (!ok)
        return false;
    // Each side is padded from its own position, as the two may differ. If a string at 0 goes from
    // 2 bytes to 5, count and text end at 6 in the input and 9 in the output, padded to 8 and 12.
    if (data.m_MetaFlag & kAlignAfterFieldFlag)
    {
        if (!m_NoInput)
            m_InPos = AlignUp4(m_InPos);
        m_Out->resize(AlignUp4(m_Out->size()), 0);
    }
    return true;
}

bool TreeWalk::WalkCompound(const TypeTreeIterator& node, const JsonValue* value, const std::string& path)
{
    const char* type = node.Type();
    const TypeTreeIterator first = node.Children();
    // A container ("vector", "string", ...) takes its array's value directly.
    const bool singleArrayChild = first.Next().IsNull() && first.GetNode().IsArray();
    if (value && singleArrayChild)
    {
        // A string takes text; other containers take an array.
        const bool isString = strcmp(type, "string") == 0;
        if (value->kind != (isString ? JsonValue::kString : JsonValue::kArray))
            return WrongKind(path, type, isString ? "a string" : "an array", *value);
        // The path stays the container's own, so messages name the field and not its inner array
        // node.
        return Walk(first, value, path);
    }
    if (value && value->kind != JsonValue::kObject)
        return WrongKind(path, type, "an object", *value);
    if (value)
    {
        // Names are checked before a child is walked. The loop below looks up only names the tree
        // knows and would pass over a misspelled member.
        for (const auto& member : value->members)
        {
            bool known = false;
            for (TypeTreeIterator child = first; !child.IsNull() && !known; child = child.Next())
                known = member.name == child.Name();
            if (!known)
            {
                const std::string owner = path.empty() ? std::string(type) : "field '" + path + "' (" + type + ")";
                return Fail(member.value.line, owner + " has no field '" + member.name + "'");
            }
        }
    }
    for (TypeTreeIterator child = first; !child.IsNull(); child = child.Next())
    {
        // Children follow the tree's order whatever the order in the source, since that is the
        // order of the bytes.
        const JsonValue* childValue = value ? value->Find(child.Name()) : nullptr;
        if (!Walk(child, childValue, Join(path, child.Name())))
            return false;
    }
    return true;
}

// Moves the input past a node without keeping its output. It needs a full walk, because strings
// and nested arrays have lengths that only reading reveals. The mapper is off so that dropped
// references are not mapped, and both members are put back even after a failure.
bool TreeWalk::Skip(const TypeTreeIterator& node, const std::string& path)
{
    std::vector<uint8_t> discard;
    std::vector<uint8_t>* saved = m_Out;
    ReferenceMapper* savedMapper = m_Mapper;
    m_Out = &discard;
    m_Mapper = nullptr;
    const bool ok = Walk(node, nullptr, path);
    m_Out = saved;
    m_Mapper = savedMapper;
    return ok;
}

bool TreeWalk::WalkArray(const TypeTreeIterator& node, const JsonValue* value, const std::string& path)
{
    const TypeTreeIterator sizeNode = node.Children();
    const TypeTreeIterator element = sizeNode.Next();
    if (element.IsNull())
        return Fail(0, "array '" + path + "' has no element node");
    // Inside an added element this reads as 0, so an array the source does not name starts empty.
    int32_t count = 0;
    if (!Take(&count, sizeof(count), path))
        return false;
    if (count < 0)
        return Fail(0, "array '" + path + "' holds a negative count");
    const TypeTreeNode& elementData = element.GetNode();
    // Elements without children or padding can be copied as one block: three 4-byte numbers are
    // one copy of 12 bytes. References have children and go through Walk one by one.
    const bool plainElements = element.Children().IsNull() && elementData.m_ByteSize > 0 &&
                               (elementData.m_MetaFlag & (kAlignAfterFieldFlag | kAnyChildAlignsFlag)) == 0;

    if (!value)
    {
        Put(&count, sizeof(count));
        if (plainElements && !m_NoInput)
        {
            const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(elementData.m_ByteSize);
            if (bytes > m_In.size() - m_InPos)
                return Fail(0, "array '" + path + "' runs past the written data");
            Put(m_In.data() + m_InPos, bytes);
            m_InPos += bytes;
            return true;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (!Walk(element, nullptr, path + "[" + std::to_string(i) + "]"))
                return false;
        }
        return true;
    }

    // The source replaces the whole array: skip the default elements.
    for (int32_t i = 0; i < count; ++i)
    {
        // The old elements are dropped, but the next field's bytes begin after them.
        if (!Skip(element, path))
            return false;
    }
    // Text is accepted for arrays of single bytes, with its byte count in front and no terminator:
    // "abc" becomes the count 3 and three bytes.
    if (value->kind == JsonValue::kString)
    {
        if (!plainElements || elementData.m_ByteSize != 1)
            return WrongKind(path, node.Type(), "an array", *value);
        const int32_t length = static_cast<int32_t>(value->text.size());
        Put(&length, sizeof(length));
        Put(value->text.data(), value->text.size());
        return true;
    }
    if (value->kind != JsonValue::kArray)
        return WrongKind(path, node.Type(), "an array", *value);
    const int32_t length = static_cast<int32_t>(value->items.size());
    Put(&length, sizeof(length));
    const bool savedNoInput = m_NoInput;
    // The input position is already past the old elements, so new ones must not read from it:
    // {"x": 1} writes x and zeros for its other members. The former setting is restored, and not
    // simply false, because this array may itself lie inside an added element.
    m_NoInput = true;
    bool ok = true;
    for (int32_t i = 0; i < length && ok; ++i)
        ok = Walk(element, &value->items[i], path + "[" + std::to_string(i) + "]");
    m_NoInput = savedNoInput;
    return ok;
}

bool TreeWalk::WalkReference(const TypeTreeIterator& node, const JsonValue* value, const std::string& path)
{
    if (node.GetNode().m_ByteSize != kReferenceSize)
        return Fail(0, "reference '" + path + "' is not 12 bytes");
    // Both IDs are read even when a value replaces them, to move the input past the reference.
    int32_t fileID = 0;
    int64_t pathID = 0;
    if (!Take(&fileID, sizeof(fileID), path) || !Take(&pathID, sizeof(pathID), path))
        return false;
    if (value)
    {
        if (value->kind != JsonValue::kNull && value->kind != JsonValue::kObject)
            return WrongKind(path, node.Type(), "a reference", *value);
        // Drops the 5 characters "PPtr<" and the closing bracket, so "PPtr<Material>" asks the
        // resolver for "Material".
        std::string targetClass(node.Type() + 5);
        if (!targetClass.empty() && targetClass.back() == '>')
            targetClass.pop_back();
        int32_t instanceID = 0;
        std::string message;
        if (value->kind == JsonValue::kObject && !m_Resolver->Resolve(*value, targetClass.c_str(), instanceID, message))
            return Fail(value->line, "field '" + path + "': " + message);
        // A resolved reference carries the instance ID in the file ID's place, with path ID 0. An
        // explicit null leaves both at 0.
        fileID = instanceID;
        pathID = 0;
    }
    else if (m_Mapper)
    {
        std::string message;
        // The number in the file ID's place goes in as the reference to map, and the IDs that come
        // back replace both.
        if (!m_Mapper->Map(fileID, fileID, pathID, message))
            return Fail(0, "field '" + path + "': " + message);
    }
    Put(&fileID, sizeof(fileID));
    Put(&pathID, sizeof(pathID));
    return true;
}

// One string of a record's type: its byte count, its bytes, padding to 4.
bool TreeWalk::WalkBlockString(core::string& text, const std::string& path)
{
    int32_t length = 0;
    if (!Take(&length, sizeof(length), path))
        return false;
    if (length < 0 || static_cast<uint64_t>(length) > m_In.size() - m_InPos)
        return Fail(0, "a record of '" + path + "' names a type past the written data");
    // The text is read straight from m_In and not through Take, which works because
    // WalkReferencesBlock refuses to run without input.
    text.assign(reinterpret_cast<const char*>(m_In.data() + m_InPos), static_cast<size_t>(length));
    m_InPos += static_cast<uint64_t>(length);
    Put(&length, sizeof(length));
    Put(text.data(), text.size());
    // A name of 5 bytes whose count starts at 0 ends at 9, so the next item starts at 12.
    m_InPos = AlignUp4(m_InPos);
    m_Out->resize(AlignUp4(m_Out->size()), 0);
    return true;
}

// The objects held by reference: the tree describes the block by one template
// record, so each record's data is walked with its own class's tree until the
// terminator.
bool TreeWalk::WalkReferencesBlock(const TypeTreeIterator&, const JsonValue* value, const std::string& path)
{
    if (value)
        return Fail(value->line, "field '" + path + "' cannot be given in the sources");
    if (m_NoInput)
        return Fail(0, "'" + path + "' has no written data");
    // No count is stored: the loop ends at the terminator or at a failure. A null record has no
    // data after its names but still counts in the path.
    for (int32_t record = 0;; ++record)
    {
        const std::string recordPath = path + "[" + std::to_string(record) + "]";
        ReferencedManagedType type;
        if (!WalkBlockString(type.className, recordPath) || !WalkBlockString(type.nameSpace, recordPath) ||
            !WalkBlockString(type.assemblyName, recordPath))
            return false;
        if (IsNullReferencedManagedType(type))
            continue;
        const ScriptingClassPtr klass = ResolveReferencedManagedType(type);
        // The terminator's three names are already in the output here, so the copied block stays
        // complete.
        if (klass == kReferenceTerminatorClass)
            return true;
        const std::string className =
            (type.nameSpace.empty() ? std::string() : std::string(type.nameSpace.c_str()) + ".") + type.className.c_str();
        // The builder's trees are built with options 0, and so are the referenced classes'.
        TypeTree tree(kMemTypeTree);
        if (!klass || !GetManagedReferenceClassTree(klass, 0, tree))
            return Fail(0, "'" + recordPath + "' holds an object of the class " + className + " (" + type.assemblyName.c_str() +
                               "), which has no tree");
        // The mapper is still in force, so references inside the held objects are mapped as well.
        if (!Walk(tree.Root(), nullptr, recordPath + "." + className))
            return false;
    }
}

// A field without members or bytes (a class that stores nothing has only
// its root): it takes an empty object.
bool TreeWalk::WalkEmpty(const TypeTreeIterator& node, const JsonValue* value, const std::string& path)
{
    // Neither outcome reads or writes a byte; a value is looked at only to catch members that the
    // class does not have.
    if (!value)
        return true;
    const std::string owner = path.empty() ? std::string(*node.Type() ? node.Type() : "the class") : "field '" + path + "'";
    if (value->kind != JsonValue::kObject)
        return WrongKind(path, node.Type(), "an object", *value);
    if (!value->members.empty())
        return Fail(value->members.front().value.line, owner + " has no field '" + value->members.front().name + "'");
    return true;
}

// Without a value the bytes are copied whatever the leaf's type or size. With one, the method
// checks kind and range first and then writes exactly the leaf's size.
bool TreeWalk::WalkLeaf(const TypeTreeIterator& node, const JsonValue* value, const std::string& path)
{
    const TypeTreeNode& data = node.GetNode();
    const char* type = node.Type();
    if (!value)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(data.m_ByteSize));
        if (!Take(bytes.data(), bytes.size(), path))
            return false;
        Put(bytes.data(), bytes.size());
        return true;
    }
    // Must come before the read below, whose buffer holds 8 bytes.
    if (data.m_ByteSize > 8)
        return Fail(value->line, "field '" + path + "' (" + type + ") cannot be given in the sources");
    uint8_t bytes[8] = {};
    // The bytes are not used; the read moves the input past the default that the value replaces.
    if (!Take(bytes, static_cast<uint64_t>(data.m_ByteSize), path))
        return false;
    const LeafType* leaf = FindLeafType(type);
    if (!leaf || leaf->size != data.m_ByteSize)
        return Fail(value->line, "field '" + path + "' (" + type + ") cannot be given in the sources");

    // A "bool" takes only true and false, while a flagged one-byte number takes those and numbers
    // too.
    const bool boolLike = leaf->kind == LeafKind::kBool || (leaf->size == 1 && (data.m_MetaFlag & kBoolLikeByteFlag) != 0);
    if (value->kind == JsonValue::kBool && boolLike)
    {
        const uint8_t byte = value->boolean ? 1 : 0;
        Put(&byte, 1);
        return true;
    }
    if (leaf->kind == LeafKind::kBool)
        return WrongKind(path, type, "a boolean", *value);
    if (value->kind != JsonValue::kNumber)
        return WrongKind(path, type, "a number", *value);

    const auto outOfRange = [&]() { return Fail(value->line, "field '" + path + "' (" + type + "): the value is out of range"); };
    if (leaf->kind == LeafKind::kReal)
    {
        if (leaf->size == 4)
        {
            // Checked before the cast, because a number such as 1e39 is finite as a double but has
            // no finite float.
            if (!std::isfinite(value->real) || std::fabs(value->real) > FLT_MAX)
                return outOfRange();
            const float real = static_cast<float>(value->real);
            Put(&real, sizeof(real));
        }
        else
            Put(&value->real, sizeof(value->real));
        return true;
    }
    if (!value->isInteger)
        return WrongKind(path, type, "an integer", *value);
    const int bits = leaf->size * 8;
    if (leaf->kind == LeafKind::kSigned)
    {
        // For 8 bits this gives 127 and -128. 64 bits is a case of its own, since 1 shifted by 63
        // leaves the range of int64_t.
        const int64_t max = bits == 64 ? INT64_MAX : (int64_t(1) << (bits - 1)) - 1;
        const int64_t min = -max - 1;
        // Negative numbers are compared as signed and others as unsigned, so 2^63 for a 64-bit
        // field counts as too large and not as negative.
        if (value->isNegative ? value->signedValue < min : value->unsignedValue > static_cast<uint64_t>(max))
            return outOfRange();
        const int64_t number = value->signedValue;
        Put(&number, static_cast<uint64_t>(leaf->size)); // little-endian: the low bytes first
        return true;
    }
    // For 8 bits the limit is 255, so 256 and -1 are refused. Shifting a 64-bit value by 64 is
    // undefined, hence the separate case.
    const uint64_t max = bits == 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1;
    if (value->isNegative || value->unsignedValue > max)
        return outOfRange();
    Put(&value->unsignedValue, static_cast<uint64_t>(leaf->size));
    return true;
}
}

// out is cleared first, so it must not be the same vector as defaults. With null fields the result
// is the defaults with zeroed padding. After a failure out may hold part of an object, and only
// the error's line and message have been set.
bool ApplySourceFields(const TypeTree& tree, const std::vector<uint8_t>& defaults, const JsonValue* fields, ReferenceResolver& resolver,
                       std::vector<uint8_t>& out, ContentError& error)
{
    out.clear();
    TreeWalk walk(defaults, out, &resolver, nullptr);
    if (!walk.Walk(tree.Root(), fields, ""))
    {
        error.line = walk.Error().line ? walk.Error().line : (fields ? fields->line : 0);
        error.message = walk.Error().message;
        return false;
    }
    // Input left over means that the tree misses part of what was written, so the output would
    // lack those bytes.
    if (walk.Consumed() != defaults.size())
    {
        error.line = fields ? fields->line : 0;
        error.message = "the class's tree covers " + std::to_string(walk.Consumed()) + " of its " + std::to_string(defaults.size()) +
                        " written bytes";
        return false;
    }
    return true;
}

// This walk carries no JSON value, so the null resolver is not called and whatever is not a
// reference is copied. After a failure out may be incomplete.
bool RewriteReferences(const TypeTree& tree, const std::vector<uint8_t>& data, ReferenceMapper& mapper, std::vector<uint8_t>& out,
                       std::string& error)
{
    out.clear();
    TreeWalk walk(data, out, nullptr, &mapper);
    if (!walk.Walk(tree.Root(), nullptr, ""))
    {
        error = walk.Error().message;
        return false;
    }
    // A mapped reference keeps its 12 bytes, so the output must be exactly as long as the input.
    if (walk.Consumed() != data.size() || out.size() != data.size())
    {
        error = "the class's tree covers " + std::to_string(walk.Consumed()) + " of its " + std::to_string(data.size()) + " written bytes";
        return false;
    }
    return true;
}
