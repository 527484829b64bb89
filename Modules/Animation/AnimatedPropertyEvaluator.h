#pragma once
// Plays the float curves of one clip onto the fields of a managed object's
// data: each curve whose attribute names a boolean, float or double field
// of the object's class (a dotted path goes into value-type fields) writes
// that field. The evaluator keeps its own copies of the curves, so the clip
// may change or go afterwards. Its owner calls Evaluate from one thread at a
// time.
#include <cstdint>
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
struct FloatCurve;

// A field found by path: its element type code (2 boolean, 12 float, 13
// double) and its byte offset from the start of the object's field data.
struct PropertyFieldBinding
{
    int32_t kind = 0;
    int32_t offset = 0;
};

// Resolves a dotted field path in the class (and its base classes), going
// into nested value types; false unless it ends at a boolean, float or
// double field.
bool BindPropertyByPath(ScriptingClassPtr klass, const char* path, PropertyFieldBinding& out);

struct AnimatedPropertyEntry
{
    PropertyFieldBinding binding;
    AnimationCurve curve;
};

class AnimatedPropertyEvaluator final : public IAnimatedPropertyEvaluator
{
public:
    AnimatedPropertyEvaluator();
    ~AnimatedPropertyEvaluator() override;
    AnimatedPropertyEvaluator(const AnimatedPropertyEvaluator&) = delete;
    AnimatedPropertyEvaluator& operator=(const AnimatedPropertyEvaluator&) = delete;

    // Every float curve of the clip, in order, against the object's class.
    void Init(const FloatCurve* curves, uint64_t count, ScriptingObjectPtr object);
    // False (nothing kept) when there is no object or the curve binds no field.
    bool AddCurve(const FloatCurve& curve, ScriptingObjectPtr object);
    void Evaluate(void* data, float time) override;
    uint64_t GetEntryCount() const { return m_Entries.size(); }

private:
    dynamic_array<AnimatedPropertyEntry*> m_Entries;
};

// Null for a null clip.
IAnimatedPropertyEvaluator* BuildAnimatedPropertyEvaluator(AnimationClip* clip, ScriptingObjectPtr object);
