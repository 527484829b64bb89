#pragma once
// What animation clips may drive on a particle system: the modules' enabled
// flags, the scalars of their curves, the components of their colours and a
// few plain values, 340 property names in all ("looping",
// "VelocityModule.x.scalar", "ColorModule.gradient.maxColor.b"). One binding
// object, made at start-up when the program has an animation module, keeps a
// table of the names' CRC-32 keys, sorted, and hands each read and write to
// the object that knows the property's module.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

inline constexpr int32_t kParticleSystemBindingKind = 27;

struct ParticleSystemPropertyEntry
{
    int32_t key; // CRC-32 of the name, compared as signed
    const IParticleSystemModulePropertyBindings* owner;
    int32_t valueType; // kAnimationBindFloat or kAnimationBindBool
    int32_t index;     // the property inside its module object
};

// The properties of one module: its names, and reading and writing them on
// a system. Booleans read as 1 or 0; a curve scalar written rebuilds the
// curve within the setting's range.
class IParticleSystemModulePropertyBindings
{
public:
    virtual ~IParticleSystemModulePropertyBindings() = default;
    // One entry per name, in the module's order.
    virtual void AddBindings(dynamic_array<ParticleSystemPropertyEntry>& table) const = 0;
    virtual float GetValue(ParticleSystem& target, int32_t index) const = 0;
    virtual void SetValue(ParticleSystem& target, int32_t index, float value) const = 0;
    // The names, in the order of AddBindings.
    virtual void AppendNames(dynamic_array<core::string>& names) const = 0;
};

class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    ParticleSystemPropertyBinding();
    ~ParticleSystemPropertyBinding();
    ParticleSystemPropertyBinding(const ParticleSystemPropertyBinding&) = delete;
    ParticleSystemPropertyBinding& operator=(const ParticleSystemPropertyBinding&) = delete;

    // Unknown keys read 0 and write nothing.
    float GetFloatValue(const BoundCurveTarget& target) const override;
    void SetFloatValue(const BoundCurveTarget& target, float value) const override;
    void SetPPtrValue(const BoundCurveTarget& target, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurveTarget& target) const override;
    // The key of the name into the record; whether a property has it.
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    // The key into the target; "float" or "bool" by the property's kind.
    const Type* BindValue(Object& target, const GenericBinding& binding, BoundCurveTarget& out) const override;
    core::string GetPropertyPathName(const GenericBinding& binding) const override;
    core::string GetCurveAttributeName(const GenericBinding& binding) const override;

    // The entry of the key, or null: a binary search of the sorted table
    // between the first and last key of the key's top byte.
    const ParticleSystemPropertyEntry* Find(int32_t key) const;
    const dynamic_array<ParticleSystemPropertyEntry>& GetTable() const { return m_Table; }
    // Every property name, in module order.
    void CollectNames(dynamic_array<core::string>& names) const;

private:
    dynamic_array<ParticleSystemPropertyEntry> m_Table;
    static constexpr uint32_t kKeyBuckets = 256;
    // The table's keys on their own, for the search, and where the keys of
    // each top byte begin among them.
    dynamic_array<int32_t> m_Keys;
    uint16_t m_BucketStart[kKeyBuckets + 1];
};

// The 21 module objects, in the order their names join the table:
// ClampVelocity, Collision, ColorBySpeed, Color, CustomData, ExternalForces,
// Emission, Force, InheritVelocity, Initial (with the three main settings),
// Lights, Noise, RotationBySpeed, Rotation, Shape, SizeBySpeed, Size, Trail,
// Trigger, UV, Velocity.
inline constexpr int32_t kParticleModulePropertyBindingCount = 21;
const IParticleSystemModulePropertyBindings* const* GetParticleModulePropertyBindings();

// At the particle system's start-up, only with an animation module: the
// binding made and registered for ParticleSystem under kind 27.
void RegisterParticleSystemAnimationBinding();
// At shutdown: the binding freed (nothing without one).
void DestroyParticleSystemAnimationBinding();
// Null while there is none.
ParticleSystemPropertyBinding* GetParticleSystemAnimationBinding();
