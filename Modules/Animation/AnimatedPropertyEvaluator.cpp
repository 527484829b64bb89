/*
 * Turns a clip's float curves into writes on an object's fields in two stages. Building resolves
 * each curve's attribute to a field kind and byte offset and keeps that with the curve in an
 * entry; curves that don't bind are skipped. Evaluate then walks the entries in order, samples
 * each curve and writes through the stored offset without further name lookups. The data it is
 * given must therefore have the layout of the class used for binding.
 */
#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include <cstring>
#include <new>
#include "Modules/Animation/AnimationClip.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/AnimatedPropertyEvaluator";

// Element type codes of the fields a curve may drive, and of nested value types.
constexpr int32_t kFieldBoolean = 0x02;
constexpr int32_t kFieldFloat = 0x0c;
constexpr int32_t kFieldDouble = 0x0d;
constexpr int32_t kFieldValueType = 0x11;
// Field offsets count the object header; a value's own fields count it too.
constexpr int32_t kFieldHeaderSize = 16;
// Deep enough for any real path; a longer one binds nothing.
constexpr int32_t kMaxFieldPathDepth = 16;
constexpr float kEvaluatorBoolThreshold = 0.001f;

ScriptingFieldPtr FindPropertyFieldInHierarchy(ScriptingClassPtr klass, const char* name)
{
    // Starts at the most derived class, so a field there hides a base-class field of the same
    // name.
    for (ScriptingClassPtr walk = klass; walk; walk = Scripting::GetParentClass(walk))
    {
        if (ScriptingFieldPtr field = Scripting::GetFieldFromName(walk, name))
            return field;
    }
    return nullptr;
}
} // namespace

bool BindPropertyByPath(ScriptingClassPtr klass, const char* path, PropertyFieldBinding& out)
{
    if (!klass || !path || !*path)
        return false;
    int32_t offset = 0;
    const char* cursor = path;
    for (int32_t depth = 0; depth < kMaxFieldPathDepth && klass; ++depth)
    {
        const char* dot = std::strchr(cursor, '.');
        const size_t length = dot ? size_t(dot - cursor) : std::strlen(cursor);
        char name[256];
        // Rejects empty segments, as in "a..b" or "a.", and names over 255 characters, which would
        // leave no room for the terminator.
        if (length == 0 || length >= sizeof(name))
            return false;
        std::memcpy(name, cursor, length);
        name[length] = '\0';
        ScriptingFieldPtr field = FindPropertyFieldInHierarchy(klass, name);
        if (!field)
            return false;
        // Each level's offset includes a 16-byte header, so it is taken off every time. An outer
        // field at 24 holding an inner field at 20 gives 8 + 4 = 12.
        offset += Scripting::GetFieldOffset(field) - kFieldHeaderSize;
        ScriptingTypePtr type = Scripting::GetFieldType(field);
        // A missing type becomes kind 0, which matches no accepted code, so the path fails below.
        const int32_t kind = type ? Scripting::GetTypeKind(type) : 0;
        if (!dot)
        {
            if (kind != kFieldBoolean && kind != kFieldFloat && kind != kFieldDouble)
                return false;
            out.kind = kind;
            out.offset = offset;
            return true;
        }
        // Only value types are stored inline; a single offset cannot follow a reference into
        // another object.
        if (kind != kFieldValueType)
            return false;
        klass = Scripting::ClassFromType(type);
        cursor = dot + 1;
    }
    // Reached when the path has more than 16 segments or a nested type yields no class.
    return false;
}

AnimatedPropertyEvaluator::AnimatedPropertyEvaluator() : m_Entries(kMemDynamicArray)
{
}

AnimatedPropertyEvaluator::~AnimatedPropertyEvaluator()
{
    for (AnimatedPropertyEntry* entry : m_Entries)
    {
        // Entries were built by placement new, so the destructor is called by hand before the
        // memory goes back under its label.
        entry->~AnimatedPropertyEntry();
        FreeMemory(entry, kMemAnimation);
    }
}

void AnimatedPropertyEvaluator::Init(const FloatCurve* curves, uint64_t count, ScriptingObjectPtr object)
{
    for (uint64_t i = 0; i < count; ++i)
        AddCurve(curves[i], object);
}

bool AnimatedPropertyEvaluator::AddCurve(const FloatCurve& curve, ScriptingObjectPtr object)
{
    if (!object)
        return false;
    PropertyFieldBinding binding;
    // Binding comes before the allocation, so a rejected curve has nothing to free.
    if (!BindPropertyByPath(Scripting::GetObjectClass(object), curve.attribute.c_str(), binding))
        return false;
    void* memory = AllocateMemory(sizeof(AnimatedPropertyEntry), alignof(AnimatedPropertyEntry), kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return false;
    AnimatedPropertyEntry* entry = new (memory) AnimatedPropertyEntry{binding, curve.curve};
    m_Entries.push_back(entry);
    return true;
}

void AnimatedPropertyEvaluator::Evaluate(void* data, float time)
{
    if (!data)
        return;
    char* fields = static_cast<char*>(data);
    for (const AnimatedPropertyEntry* entry : m_Entries)
    {
        const AnimationCurve& curve = entry->curve;
        float value = 0.0f;
        // One key means a constant value, whatever the time.
        if (curve.GetKeyCount() == 1)
        {
            value = curve.GetKey(0).value;
        }
        else
        {
            // A fresh cache per sample, so no lookup state carries over between curves or calls.
            AnimationCurve::Cache cache;
            value = curve.Evaluate(time, &cache);
        }
        // The header is already subtracted from the offset, so data must point at the first field
        // byte, not the object's start.
        char* field = fields + entry->binding.offset;
        switch (entry->binding.kind)
        {
        case kFieldFloat:
            std::memcpy(field, &value, sizeof(value));
            break;
        case kFieldDouble:
        {
            const double wide = value;
            std::memcpy(field, &wide, sizeof(wide));
            break;
        }
        // Values within 0.001 of zero, bounds included, write 0; both 0.5 and -0.5 write 1.
        case kFieldBoolean:
            *reinterpret_cast<uint8_t*>(field) = (value < -kEvaluatorBoolThreshold || value > kEvaluatorBoolThreshold) ? 1 : 0;
            break;
        default:
            break;
        }
    }
}

IAnimatedPropertyEvaluator* BuildAnimatedPropertyEvaluator(AnimationClip* clip, ScriptingObjectPtr object)
{
    if (!clip)
        return nullptr;
    void* memory = AllocateMemory(sizeof(AnimatedPropertyEvaluator), 8, kMemAnimation, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    AnimatedPropertyEvaluator* evaluator = new (memory) AnimatedPropertyEvaluator();
    // With a null object no curve binds, yet the caller still gets an evaluator, one whose
    // Evaluate writes nothing.
    evaluator->Init(clip->GetFloatCurves().data(), clip->GetFloatCurves().size(), object);
    return evaluator;
}
