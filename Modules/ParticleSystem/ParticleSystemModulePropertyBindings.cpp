// The animatable properties of each particle module: their names in the
// module's order and how each is read and written. A curve setting S gives
// S.scalar and S.minScalar, a colour setting C the eight names
// C.minColor.r .. C.maxColor.a. A setting the module does not hold yet
// keeps its name; it reads 0 and writing it does nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"

namespace ParticlePropertyDetail
{
// The kind settles how many indices a property takes, which name suffixes it gets and which
// accessors are used. Float and Bool are read and written alike; they differ in the binding type
// AddBindings registers.
enum class Kind : uint8_t
{
    Float,
    Bool,
    Curve,
    Color,
};

using Getter = float (*)(ParticleSystem&);
using Setter = void (*)(ParticleSystem&, float);
using CurveAccess = MinMaxCurve* (*)(ParticleSystem&);
using CurveRebuild = void (*)(MinMaxCurve&);
using ColorAccess = MinMaxGradient* (*)(ParticleSystem&);

// One row of a module's table. Float and Bool rows use get and set, Curve rows use curve and
// rebuild, Color rows use color; the others stay null. A Curve row that gives curve must give
// rebuild too, since SetValue calls it without a check.
struct Property
{
    const char* name;
    Kind kind;
    Getter get = nullptr;
    Setter set = nullptr;
    CurveAccess curve = nullptr;
    CurveRebuild rebuild = nullptr;
    ColorAccess color = nullptr;
};

// The position in this array is the component number: GetValue and SetValue take 0 as the scalar
// and 1 as the minimum scalar, so the order must not change.
const char* const kCurveSuffixes[] = {".scalar", ".minScalar"};
// The first four belong to minColor and the last four to maxColor, each in r, g, b, a order. The
// tests component < 4 and component & 3 rely on that layout.
const char* const kColorSuffixes[] = {".minColor.r", ".minColor.g", ".minColor.b", ".minColor.a",
                                      ".maxColor.r", ".maxColor.g", ".maxColor.b", ".maxColor.a"};

// The row builders fill Property by position, so a new field in the middle of Property would shift
// the arguments of all four.
constexpr Property Value(const char* name, Getter get = nullptr, Setter set = nullptr)
{
    return Property{name, Kind::Float, get, set};
}
constexpr Property Flag(const char* name, Getter get = nullptr, Setter set = nullptr)
{
    return Property{name, Kind::Bool, get, set};
}
// The two nulls stand in the places of get and set, which Curve rows do not use.
constexpr Property Curve(const char* name, CurveAccess curve = nullptr, CurveRebuild rebuild = nullptr)
{
    return Property{name, Kind::Curve, nullptr, nullptr, curve, rebuild};
}
constexpr Property Colors(const char* name, ColorAccess color = nullptr)
{
    return Property{name, Kind::Color, nullptr, nullptr, nullptr, nullptr, color};
}

// Must agree with the lengths of the two suffix arrays, because ForEachName uses this count to
// index them and PropertyOf uses it to step over rows.
int32_t ComponentCount(Kind kind)
{
    return kind == Kind::Curve ? 2 : kind == Kind::Color ? 8 : 1;
}

// Accessors built from member pointers.
template <auto Module>
auto& ModuleOf(ParticleSystem& s)
{
    // Module is a pointer to a member of ParticleSystemModules given at compile time. Each
    // instance of the templates built on this is therefore an ordinary function whose address fits
    // in a Property row.
    return s.GetModules().*Module;
}

template <auto Module>
float GetEnabled(ParticleSystem& s)
{
    return ModuleOf<Module>(s).GetEnabled() ? 1.0f : 0.0f;
}

// Goes through the module's own SetEnabled instead of writing a field, so whatever the module does
// on a switch also happens when the value is animated.
template <auto Module>
void SetEnabled(ParticleSystem& s, float value)
{
    ModuleOf<Module>(s).SetEnabled(AnimatedValueToBool(value));
}

// The "enabled" row, at index 0 of each table except the main module's, which has none.
template <auto Module>
constexpr Property Enabled()
{
    return Flag("enabled", &GetEnabled<Module>, &SetEnabled<Module>);
}

// Gives the address of the curve inside the system's own module, so a write through it changes the
// live setting and not a copy. A caller should use it at once and not keep it.
template <auto Module, auto Field>
MinMaxCurve* CurveOf(ParticleSystem& s)
{
    return &(ModuleOf<Module>(s).*Field);
}

// Wraps a member function in a free function, since a CurveRebuild is a plain function pointer and
// cannot hold a member pointer.
template <void (MinMaxCurve::*Rebuild)()>
void RebuildWith(MinMaxCurve& curve)
{
    (curve.*Rebuild)();
}

// The rebuild rules a Curve row can choose from. SetValue runs the chosen one after it has stored
// a scalar, so this choice is where a curve's limits are set; the limits themselves belong to
// MinMaxCurve. A further rule needs a MinMaxCurve method that takes no argument and returns
// nothing.
constexpr CurveRebuild kRebuild = &RebuildWith<&MinMaxCurve::Rebuild>;
constexpr CurveRebuild kReal = &RebuildWith<&MinMaxCurve::ClampAndBuildReal>;
constexpr CurveRebuild kAngle = &RebuildWith<&MinMaxCurve::ClampAndBuildAngle>;
constexpr CurveRebuild kPositive = &RebuildWith<&MinMaxCurve::ClampAndBuildPositive>;
constexpr CurveRebuild kLifetime = &RebuildWith<&MinMaxCurve::ClampAndBuildLifetime>;
constexpr CurveRebuild kAtLeastLifetime = &RebuildWith<&MinMaxCurve::ClampAndBuildAtLeastLifetime>;
constexpr CurveRebuild kRate = &RebuildWith<&MinMaxCurve::ClampAndBuildRate>;
constexpr CurveRebuild kNonNegative = &RebuildWith<&MinMaxCurve::ClampAndBuildNonNegative>;
constexpr CurveRebuild kUnit = &RebuildWith<&MinMaxCurve::ClampAndBuildUnit>;
constexpr CurveRebuild kBelowOne = &RebuildWith<&MinMaxCurve::ClampAndBuildBelowOne>;
constexpr CurveRebuild kZeroToTwo = &RebuildWith<&MinMaxCurve::ClampAndBuildZeroToTwo>;

// The usual Curve row: the curve is a direct member of a module. Curves that sit deeper, as in the
// emission, custom data and shape modules, have accessors of their own.
template <auto Module, auto Field>
constexpr Property CurveField(const char* name, CurveRebuild rebuild)
{
    return Curve(name, &CurveOf<Module, Field>, rebuild);
}

// Also serves FloatFlagField, so a switch reads back as exactly 0 or 1, whatever number was
// written to it.
template <auto Module, auto Field>
float GetFlag(ParticleSystem& s)
{
    return ModuleOf<Module>(s).*Field ? 1.0f : 0.0f;
}

// The cut between off and on is AnimatedValueToBool's, the same as for SetEnabled, so the switches
// written through here agree on it.
template <auto Module, auto Field>
void SetFlag(ParticleSystem& s, float value)
{
    ModuleOf<Module>(s).*Field = AnimatedValueToBool(value);
}

template <auto Module, auto Field>
constexpr Property FlagField(const char* name)
{
    return Flag(name, &GetFlag<Module, Field>, &SetFlag<Module, Field>);
}

// A written value held to [lo, hi]; not a number gives lo.
float Clamped(float value, float lo, float hi)
{
    // The lower test comes first and is written as value >= lo on purpose: a NaN fails it and ends
    // at lo. Turned round to value < lo, a NaN would pass on to the second test and come out as
    // hi. With [0, 1], 1.5 gives 1 and NaN gives 0.
    return value >= lo ? (value <= hi ? value : hi) : lo;
}

// Returns the stored value, so after a write outside the range the read gives the limit and not
// the number written.
template <auto Module, auto Field>
float ReadField(ParticleSystem& s)
{
    return float(ModuleOf<Module>(s).*Field);
}

// Slightly below the largest finite float (about 3.4028e38), so that clamping an infinity to it
// leaves a finite number.
constexpr float kHuge = 3.4e38f;

// The ranges plain settings are held to when written.
enum class Range
{
    // Still held to [-kHuge, kHuge], so infinities become finite. SetAxis also takes this value as
    // the sign to leave the other components alone.
    Any,
    NonNegative,
    // [0, 1].
    Unit,
    // [0, 90].
    RightAngle,
    Positive,        // at least 0.0001
    PositiveBounded, // [0.0001, 100000]
    OneToFour,
};

// The one place that turns a Range into numbers: RightAngle takes 120 to 90, Positive takes -2 to
// 0.0001, OneToFour takes 0 to 1. A new enumerator without a case here falls to the default and is
// treated as Any.
float ClampedTo(Range range, float value)
{
    switch (range)
    {
    case Range::NonNegative: return Clamped(value, 0.0f, kHuge);
    case Range::Unit: return Clamped(value, 0.0f, 1.0f);
    case Range::RightAngle: return Clamped(value, 0.0f, 90.0f);
    case Range::Positive: return Clamped(value, 0.0001f, kHuge);
    case Range::PositiveBounded: return Clamped(value, 0.0001f, 100000.0f);
    case Range::OneToFour: return Clamped(value, 1.0f, 4.0f);
    default: return Clamped(value, -kHuge, kHuge);
    }
}

// The range is a template argument and not a parameter, because a Setter gets nothing but the
// system and the value.
template <auto Module, auto Field, Range R>
void WriteField(ParticleSystem& s, float value)
{
    ModuleOf<Module>(s).*Field = ClampedTo(R, value);
}

// A row that names no range gets Range::Any, so a setting with limits has to state them in its
// table.
template <auto Module, auto Field, Range R = Range::Any>
constexpr Property ValueField(const char* name)
{
    return Value(name, &ReadField<Module, Field>, &WriteField<Module, Field, R>);
}

// A bool setting whose value type is float: written by the switch rule, read as 0 or 1.
template <auto Module, auto Field>
constexpr Property FloatFlagField(const char* name)
{
    // Shares the accessors of FlagField but builds a Float row, so AddBindings registers it as
    // kAnimationBindFloat and not as kAnimationBindBool.
    return Value(name, &GetFlag<Module, Field>, &SetFlag<Module, Field>);
}

template <auto Module, auto Field, int Axis>
float GetAxis(ParticleSystem& s)
{
    // Steps from x by Axis floats, so the vector's components must be consecutive floats and Axis
    // must be below their number; nothing here checks either. Axis 2 is the z of a three-component
    // vector.
    return (&(ModuleOf<Module>(s).*Field).x)[Axis];
}

// A vector with a range holds every component to it after a write to any one.
template <auto Module, auto Field, int Axis, Range R>
void SetAxis(ParticleSystem& s, float value)
{
    auto& vector = ModuleOf<Module>(s).*Field;
    float* components = &vector.x;
    components[Axis] = ClampedTo(R, value);
    // Example with NonNegative and a stored pair (-1, 5): writing 3 to axis 1 gives (-1, 3), then
    // the loop raises the untouched x to 0. For Range::Any the loop is not compiled in, and the
    // other components keep their values.
    if constexpr (R != Range::Any)
        for (size_t c = 0; c < sizeof(vector) / sizeof(float); ++c)
            components[c] = ClampedTo(R, components[c]);
}

// The axis number and the name are given separately and nothing ties them together, so a row must
// pair 0 with ".x", 1 with ".y" and 2 with ".z".
template <auto Module, auto Field, int Axis, Range R = Range::Any>
constexpr Property AxisField(const char* name)
{
    return Value(name, &GetAxis<Module, Field, Axis>, &SetAxis<Module, Field, Axis, R>);
}

// Gives the gradient inside the live module. No rebuild rule goes with it, since SetValue writes
// its colour components directly.
template <auto Module, auto Field>
MinMaxGradient* GradientOf(ParticleSystem& s)
{
    return &(ModuleOf<Module>(s).*Field);
}

// An integer setting written as a float: rounded towards zero, held to its range.
int32_t ToSetting(float value, int32_t lo, int32_t hi)
{
    // With lo = 0, 2.9 gives 2 and -3.2 becomes -3 and then 0. The clamp runs before the
    // conversion to an integer, so a NaN has already become lo and is not converted.
    return int32_t(Clamped(std::trunc(value), float(lo), float(hi)));
}

// Whether a module's writes also wait for the shared particle job fence:
// the geometry jobs read the settings of the modules that do.
enum class Fence : uint8_t
{
    System,
    // Makes SetValue pass true as syncShared to SyncJobs. The colour-by-speed, colour, trail and
    // UV modules use it; the others wait for the system's job alone.
    Shared,
};

// The module objects: one table of properties each.
class ModulePropertyTable : public IParticleSystemModulePropertyBindings
{
public:
    // The first `unprefixed` names stand without the module's name (the main settings).
    template <size_t N>
    constexpr ModulePropertyTable(const char* module, const Property (&properties)[N], size_t unprefixed = 0, Fence fence = Fence::System)
        : m_Module(module), m_Properties(properties), m_Count(N), m_Unprefixed(unprefixed), m_Fence(fence)
    {
    }
    // Lets a module choose its fence without spelling out a zero count of unprefixed names.
    template <size_t N>
    constexpr ModulePropertyTable(const char* module, const Property (&properties)[N], Fence fence)
        : ModulePropertyTable(module, properties, 0, fence)
    {
    }

    // Adds one entry per component: the hash of its full name, this table and its index. Whoever
    // finds the entry by its key can pass that index straight to GetValue or SetValue. The entry
    // keeps a bare pointer to this object, which therefore has to outlive the table of entries.
    void AddBindings(dynamic_array<ParticleSystemPropertyEntry>& table) const override
    {
        ForEachName([&](const char* name, const Property& property, int32_t index) {
            // The hash covers prefix, property name and suffix together. Renaming any of the three
            // changes the key, and a binding made from the old name no longer finds the setting.
            const int32_t key = int32_t(ComputeAnimationPathHash(name));
            // Curve and colour components are registered as floats; a Bool row alone gets the bool
            // type.
            table.push_back(ParticleSystemPropertyEntry{key, this, property.kind == Kind::Bool ? kAnimationBindBool : kAnimationBindFloat, index});
        });
    }

    void AppendNames(dynamic_array<core::string>& names) const override
    {
        // The name lies in a buffer that the walk overwrites at the next step, so a string is made
        // from it here. The names are appended in index order, the same order AddBindings uses.
        ForEachName([&](const char* name, const Property&, int32_t) { names.push_back(core::string(name)); });
    }

    // Reads do not wait for the system's job.
    float GetValue(ParticleSystem& target, int32_t index) const override
    {
        int32_t component = 0;
        // Turns the flat index into a row and a component within it. For Float and Bool rows the
        // component is 0 and is not used further.
        const Property* property = PropertyOf(index, component);
        if (!property)
            return 0.0f;
        switch (property->kind)
        {
        case Kind::Float:
        // A row without a getter reads as 0, the same answer as for an index outside the table.
        case Kind::Bool: return property->get ? property->get(target) : 0.0f;
        case Kind::Curve:
        {
            const MinMaxCurve* curve = property->curve ? property->curve(target) : nullptr;
            // Component 0 is the ".scalar" name and 1 is ".minScalar", matching kCurveSuffixes.
            return !curve ? 0.0f : component == 0 ? curve->GetScalar() : curve->GetMinScalar();
        }
        case Kind::Color:
        {
            const MinMaxGradient* gradient = property->color ? property->color(target) : nullptr;
            if (!gradient)
                return 0.0f;
            const ColorRGBAf& color = component < 4 ? gradient->minColor : gradient->maxColor;
            // Component 5 picks maxColor by the test above, and 5 & 3 = 1 picks its g, which is
            // the name ".maxColor.g". This needs r, g, b and a to be consecutive floats.
            return (&color.r)[component & 3];
        }
        }
        return 0.0f;
    }

    // Finds the row, waits for the jobs that may be reading the settings, then writes through the
    // row's accessors. Limits are applied by the row's setter or rebuild rule, so the value stored
    // can differ from the one passed in.
    void SetValue(ParticleSystem& target, int32_t index, float value) const override
    {
        int32_t component = 0;
        const Property* property = PropertyOf(index, component);
        // Returns before the wait below, so an index that names nothing does not stall the main
        // thread.
        if (!property)
            return;
        // Every write waits for the system's pending update job, which reads
        // the settings (the main module's too); the modules the geometry
        // jobs read wait for the shared fence as well.
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            manager->SyncJobs(target, m_Fence == Fence::Shared);
        // Nothing above this point touches the module; the writes below change it in place and so
        // must stay after the wait. Without a manager there is no wait and the write still
        // happens.
        switch (property->kind)
        {
        case Kind::Float:
        case Kind::Bool:
            if (property->set)
                property->set(target, value);
            return;
        case Kind::Curve:
            if (MinMaxCurve* curve = property->curve ? property->curve(target) : nullptr)
            {
                // The two scalars are set one at a time, so writing one component leaves the other
                // as it was until the rebuild.
                if (component == 0)
                    curve->SetScalar(value);
                else
                    curve->SetMinScalar(value);
                // Has to follow the store, because the rebuild rule works on the scalars just
                // written. It runs after a write to either component.
                property->rebuild(*curve);
            }
            return;
        case Kind::Color:
            if (MinMaxGradient* gradient = property->color ? property->color(target) : nullptr)
            {
                // Colour components are stored exactly as given, with no clamp and no rebuild.
                ColorRGBAf& color = component < 4 ? gradient->minColor : gradient->maxColor;
                (&color.r)[component & 3] = value;
            }
            return;
        }
    }

private:
    // Indices run over every component of every property in order; one
    // outside them (a negative one too) names nothing.
    const Property* PropertyOf(int32_t index, int32_t& component) const
    {
        // Rejected up front, since the test index < n below would take a negative index as a hit
        // on the first row.
        if (index < 0)
            return nullptr;
        for (size_t p = 0; p < m_Count; ++p)
        {
            const int32_t n = ComponentCount(m_Properties[p].kind);
            // Example in the ClampVelocityModule table: index 4 loses 1 for "enabled" and 2 for
            // "x", leaving 1, which is below the 2 components of "y". The result is "y" with
            // component 1, the name "ClampVelocityModule.y.minScalar".
            if (index < n)
            {
                component = index;
                return &m_Properties[p];
            }
            index -= n;
        }
        // Reached when the index is at or past the table's total number of components.
        return nullptr;
    }

    // Walks the rows in table order and hands each component's full name, row and flat index to
    // the callable. AddBindings and AppendNames both go through it, and PropertyOf reverses its
    // numbering, so the two must count components in the same way.
    template <class Each>
    void ForEachName(Each each) const
    {
        // One buffer serves the whole walk, so the pointer passed to the callable holds its name
        // only during that call.
        char name[160];
        int32_t index = 0;
        for (size_t p = 0; p < m_Count; ++p)
        {
            const Property& property = m_Properties[p];
            // Rows below m_Unprefixed lose both the module name and the dot, so the main module
            // gives "looping" but "InitialModule.startSpeed.scalar".
            const char* prefix = p < m_Unprefixed ? "" : m_Module;
            const char* point = p < m_Unprefixed ? "" : ".";
            for (int32_t c = 0; c < ComponentCount(property.kind); ++c)
            {
                const char* suffix = property.kind == Kind::Curve ? kCurveSuffixes[c] : property.kind == Kind::Color ? kColorSuffixes[c] : "";
                // A name longer than 159 characters would be cut, and its hash would be that of
                // the shortened text. The longest in these tables, such as
                // "EmissionModule.m_Bursts.Array.data[0].countCurve.minScalar", has 58.
                std::snprintf(name, sizeof(name), "%s%s%s%s", prefix, point, property.name, suffix);
                // The index counts components and not rows, and runs on across the whole table.
                each(name, property, index++);
            }
        }
    }

    const char* m_Module;
    // Points at the caller's array and does not copy it, so the array must outlive this object;
    // the tables below are namespace constants.
    const Property* m_Properties;
    size_t m_Count;
    // The number of leading rows, not of components, whose names stand alone.
    size_t m_Unprefixed;
    Fence m_Fence;
};

using M = ParticleSystemModules;

using CVM = ClampVelocityModule;
// Row order is the index order, so inserting or moving a row renumbers the components after it.
// Here "enabled" is 0, the four curves take 1 to 8, "dampen" is 9 and "drag" takes 10 and 11.
constexpr Property kClampVelocityProperties[] = {
    Enabled<&M::clampVelocity>(),
    CurveField<&M::clampVelocity, &CVM::m_X>("x", kNonNegative),
    CurveField<&M::clampVelocity, &CVM::m_Y>("y", kNonNegative),
    CurveField<&M::clampVelocity, &CVM::m_Z>("z", kNonNegative),
    CurveField<&M::clampVelocity, &CVM::m_Magnitude>("magnitude", kNonNegative),
    ValueField<&M::clampVelocity, &CVM::m_Dampen, Range::Unit>("dampen"),
    CurveField<&M::clampVelocity, &CVM::m_Drag>("drag", kPositive),
};

using CM = CollisionModule;
// The names are fixed keys and need not match the members: the "m_" stays in the three curve names
// here, while ClampVelocityModule publishes its m_Dampen as "dampen".
constexpr Property kCollisionProperties[] = {
    Enabled<&M::collision>(),
    CurveField<&M::collision, &CM::m_Dampen>("m_Dampen", kUnit),
    CurveField<&M::collision, &CM::m_Bounce>("m_Bounce", kZeroToTwo),
    CurveField<&M::collision, &CM::m_EnergyLossOnCollision>("m_EnergyLossOnCollision", kUnit),
    ValueField<&M::collision, &CM::minKillSpeed, Range::NonNegative>("minKillSpeed"),
    ValueField<&M::collision, &CM::maxKillSpeed, Range::NonNegative>("maxKillSpeed"),
    FloatFlagField<&M::collision, &CM::collidesWithDynamic>("collidesWithDynamic"),
    ValueField<&M::collision, &CM::radiusScale, Range::Positive>("radiusScale"),
    ValueField<&M::collision, &CM::colliderForce, Range::NonNegative>("colliderForce"),
};

// Writing either end of the range also holds the other end to 0 or more, through SetAxis.
constexpr Property kColorBySpeedProperties[] = {
    Enabled<&M::colorBySpeed>(),
    Colors("gradient", &GradientOf<&M::colorBySpeed, &ColorBySpeedModule::gradient>),
    AxisField<&M::colorBySpeed, &ColorBySpeedModule::range, 0, Range::NonNegative>("range.x"),
    AxisField<&M::colorBySpeed, &ColorBySpeedModule::range, 1, Range::NonNegative>("range.y"),
};

constexpr Property kColorProperties[] = {
    Enabled<&M::color>(),
    Colors("gradient", &GradientOf<&M::color, &ColorModule::gradient>),
};

// The name "vectorS_C" stands for m_Vectors[S][C], so "vector1_2" is built from CustomVectorOf<1,
// 2>.
template <int Stream, int Component>
MinMaxCurve* CustomVectorOf(ParticleSystem& s)
{
    return &s.GetModules().customData.m_Vectors[Stream][Component];
}

template <int Stream>
MinMaxGradient* CustomColorOf(ParticleSystem& s)
{
    return &s.GetModules().customData.m_Colors[Stream];
}

// Index 0 is the switch, the eight curves take 1 to 16, "color0" takes 17 to 24 and "color1" takes
// 25 to 32. These curves use the plain Rebuild, not one of the clamping rules.
constexpr Property kCustomDataProperties[] = {
    Enabled<&M::customData>(),
    Curve("vector0_0", &CustomVectorOf<0, 0>, kRebuild),
    Curve("vector0_1", &CustomVectorOf<0, 1>, kRebuild),
    Curve("vector0_2", &CustomVectorOf<0, 2>, kRebuild),
    Curve("vector0_3", &CustomVectorOf<0, 3>, kRebuild),
    Curve("vector1_0", &CustomVectorOf<1, 0>, kRebuild),
    Curve("vector1_1", &CustomVectorOf<1, 1>, kRebuild),
    Curve("vector1_2", &CustomVectorOf<1, 2>, kRebuild),
    Curve("vector1_3", &CustomVectorOf<1, 3>, kRebuild),
    Colors("color0", &CustomColorOf<0>),
    Colors("color1", &CustomColorOf<1>),
};

constexpr Property kExternalForcesProperties[] = {
    Enabled<&M::externalForces>(),
    Curve("multiplierCurve"),
};

template <int I>
MinMaxCurve* BurstCount(ParticleSystem& s)
{
    return &s.GetModules().emission.GetEmissionData().bursts[I].countCurve;
}

// Returns a reference into the emission data, through which the lambdas below read and write one
// pulse in place.
template <int I>
ParticleSystemEmissionBurst& BurstOf(ParticleSystem& s)
{
    return s.GetModules().emission.GetEmissionData().bursts[I];
}

// The names keep the stored form's: the pulses are the array "m_Bursts".
constexpr const char* kBurstNames[kMaxParticleEmissionBursts][5] = {
    {"m_Bursts.Array.data[0].countCurve", "m_Bursts.Array.data[0].time", "m_Bursts.Array.data[0].cycleCount",
     "m_Bursts.Array.data[0].repeatInterval", "m_Bursts.Array.data[0].probability"},
    {"m_Bursts.Array.data[1].countCurve", "m_Bursts.Array.data[1].time", "m_Bursts.Array.data[1].cycleCount",
     "m_Bursts.Array.data[1].repeatInterval", "m_Bursts.Array.data[1].probability"},
    {"m_Bursts.Array.data[2].countCurve", "m_Bursts.Array.data[2].time", "m_Bursts.Array.data[2].cycleCount",
     "m_Bursts.Array.data[2].repeatInterval", "m_Bursts.Array.data[2].probability"},
    {"m_Bursts.Array.data[3].countCurve", "m_Bursts.Array.data[3].time", "m_Bursts.Array.data[3].cycleCount",
     "m_Bursts.Array.data[3].repeatInterval", "m_Bursts.Array.data[3].probability"},
    {"m_Bursts.Array.data[4].countCurve", "m_Bursts.Array.data[4].time", "m_Bursts.Array.data[4].cycleCount",
     "m_Bursts.Array.data[4].repeatInterval", "m_Bursts.Array.data[4].probability"},
    {"m_Bursts.Array.data[5].countCurve", "m_Bursts.Array.data[5].time", "m_Bursts.Array.data[5].cycleCount",
     "m_Bursts.Array.data[5].repeatInterval", "m_Bursts.Array.data[5].probability"},
    {"m_Bursts.Array.data[6].countCurve", "m_Bursts.Array.data[6].time", "m_Bursts.Array.data[6].cycleCount",
     "m_Bursts.Array.data[6].repeatInterval", "m_Bursts.Array.data[6].probability"},
    {"m_Bursts.Array.data[7].countCurve", "m_Bursts.Array.data[7].time", "m_Bursts.Array.data[7].cycleCount",
     "m_Bursts.Array.data[7].repeatInterval", "m_Bursts.Array.data[7].probability"},
};

// Each pulse setting keeps the range of its stored form.
template <int I>
constexpr Property BurstCountCurve()
{
    // Column 0 of kBurstNames. As a Curve row it takes two indices and gets the ".scalar" and
    // ".minScalar" suffixes after the stored name.
    return Curve(kBurstNames[I][0], &BurstCount<I>, kPositive);
}

template <int I>
constexpr Property BurstTime()
{
    return Value(
        kBurstNames[I][1], [](ParticleSystem& s) { return BurstOf<I>(s).time; },
        [](ParticleSystem& s, float v) { BurstOf<I>(s).time = Clamped(v, 0.0f, kHuge); });
}

template <int I>
constexpr Property BurstCycles()
{
    // Stored as an integer: 3.8 is kept as 3 and a negative number as 0, and reading gives the
    // whole number back as a float.
    return Value(
        kBurstNames[I][2], [](ParticleSystem& s) { return float(BurstOf<I>(s).cycleCount); },
        [](ParticleSystem& s, float v) { BurstOf<I>(s).cycleCount = ToSetting(v, 0, INT32_MAX); });
}

template <int I>
constexpr Property BurstInterval()
{
    // Held to at least 0.0001, so writing 0 leaves a small positive interval and not a zero one.
    return Value(
        kBurstNames[I][3], [](ParticleSystem& s) { return BurstOf<I>(s).repeatInterval; },
        [](ParticleSystem& s, float v) { BurstOf<I>(s).repeatInterval = Clamped(v, 0.0001f, kHuge); });
}

template <int I>
constexpr Property BurstProbability()
{
    return Value(
        kBurstNames[I][4], [](ParticleSystem& s) { return BurstOf<I>(s).probability; },
        [](ParticleSystem& s, float v) { BurstOf<I>(s).probability = Clamped(v, 0.0f, 1.0f); });
}

// Picks one of a pulse's four single values, in the order of columns 1 to 4 of kBurstNames. A k
// other than 0, 1 or 2 gives the probability.
template <int I>
constexpr Property BurstValue(int k)
{
    return k == 0 ? BurstTime<I>() : k == 1 ? BurstCycles<I>() : k == 2 ? BurstInterval<I>() : BurstProbability<I>();
}

// The emission curves live in the emission data and not in the module itself, which is why
// CurveField cannot reach them and they have accessors of their own.
MinMaxCurve* RateOverTime(ParticleSystem& s)
{
    return &s.GetModules().emission.GetEmissionData().rateOverTime;
}

MinMaxCurve* RateOverDistance(ParticleSystem& s)
{
    return &s.GetModules().emission.GetEmissionData().rateOverDistance;
}

float GetBurstCount(ParticleSystem& s)
{
    return float(s.GetModules().emission.GetEmissionData().burstCount);
}

// Writing 2.7 stores 2, a negative number stores 0, and a number above the array's capacity stores
// kMaxParticleEmissionBursts, so the count does not run past the slots.
void SetBurstCount(ParticleSystem& s, float value)
{
    s.GetModules().emission.GetEmissionData().burstCount = ToSetting(value, 0, kMaxParticleEmissionBursts);
}

// Enabled, the two rates, the eight pulse curves, the pulses' four values each, the pulse count.
constexpr Property kEmissionProperties[] = {
    Enabled<&M::emission>(),
    Curve("rateOverTime", &RateOverTime, kRate),
    Curve("rateOverDistance", &RateOverDistance, kRate),
    BurstCountCurve<0>(), BurstCountCurve<1>(), BurstCountCurve<2>(), BurstCountCurve<3>(),
    BurstCountCurve<4>(), BurstCountCurve<5>(), BurstCountCurve<6>(), BurstCountCurve<7>(),
    BurstValue<0>(0), BurstValue<0>(1), BurstValue<0>(2), BurstValue<0>(3),
    BurstValue<1>(0), BurstValue<1>(1), BurstValue<1>(2), BurstValue<1>(3),
    BurstValue<2>(0), BurstValue<2>(1), BurstValue<2>(2), BurstValue<2>(3),
    BurstValue<3>(0), BurstValue<3>(1), BurstValue<3>(2), BurstValue<3>(3),
    BurstValue<4>(0), BurstValue<4>(1), BurstValue<4>(2), BurstValue<4>(3),
    BurstValue<5>(0), BurstValue<5>(1), BurstValue<5>(2), BurstValue<5>(3),
    BurstValue<6>(0), BurstValue<6>(1), BurstValue<6>(2), BurstValue<6>(3),
    BurstValue<7>(0), BurstValue<7>(1), BurstValue<7>(2), BurstValue<7>(3),
    Value("m_BurstCount", &GetBurstCount, &SetBurstCount),
};

// The curves use the plain Rebuild. The last row is a switch and is registered as a bool.
constexpr Property kForceProperties[] = {
    Enabled<&M::force>(),
    CurveField<&M::force, &ForceModule::m_X>("x", kRebuild),
    CurveField<&M::force, &ForceModule::m_Y>("y", kRebuild),
    CurveField<&M::force, &ForceModule::m_Z>("z", kRebuild),
    FlagField<&M::force, &ForceModule::m_RandomizePerFrame>("randomizePerFrame"),
};

// Three components in all: the switch at 0 and the two scalars of the curve at 1 and 2.
constexpr Property kInheritVelocityProperties[] = {
    Enabled<&M::inheritVelocity>(),
    CurveField<&M::inheritVelocity, &InheritVelocityModule::m_Curve>("m_Curve", kReal),
};

float GetRandomizeRotationDirection(ParticleSystem& s)
{
    return s.GetModules().initial.randomizeRotationDirection;
}

// A float and not a switch, so values between 0 and 1 are kept as they are.
void SetRandomizeRotationDirection(ParticleSystem& s, float value)
{
    s.GetModules().initial.randomizeRotationDirection = Clamped(value, 0.0f, 1.0f);
}

// The three main settings first, without the module's name.
constexpr Property kInitialProperties[] = {
    Flag(
        "looping", [](ParticleSystem& s) { return s.GetLooping() ? 1.0f : 0.0f; },
        [](ParticleSystem& s, float v) { s.SetLooping(AnimatedValueToBool(v)); }),
    Value(
        "simulationSpeed", [](ParticleSystem& s) { return s.GetSimulationSpeed(); }, [](ParticleSystem& s, float v) { s.SetSimulationSpeed(v); }),
    Value(
        "startDelay", [](ParticleSystem& s) { return s.GetStartDelayMultiplier(); },
        [](ParticleSystem& s, float v) {
            // Stored as written (a delay below 0 runs as none), rebuilt, evaluated anew.
            MinMaxCurve& delay = s.GetStartDelayCurve();
            // This is a Value row although a curve lies behind it: one index, no suffix, and the
            // curve's minimum scalar is not touched. The reading side uses
            // GetStartDelayMultiplier.
            delay.SetScalar(v);
            delay.Rebuild();
            // Comes last so that the delay is evaluated from the curve as just written and
            // rebuilt.
            s.EvaluateStartDelay();
        }),
    CurveField<&M::initial, &InitialModule::startLifetime>("startLifetime", kAtLeastLifetime),
    CurveField<&M::initial, &InitialModule::startSpeed>("startSpeed", kReal),
    CurveField<&M::initial, &InitialModule::startSize>("startSize", kPositive),
    CurveField<&M::initial, &InitialModule::startSizeY>("startSizeY", kPositive),
    CurveField<&M::initial, &InitialModule::startSizeZ>("startSizeZ", kPositive),
    CurveField<&M::initial, &InitialModule::startRotationX>("startRotationX", kAngle),
    CurveField<&M::initial, &InitialModule::startRotationY>("startRotationY", kAngle),
    CurveField<&M::initial, &InitialModule::startRotation>("startRotation", kAngle),
    Colors("startColor", &GradientOf<&M::initial, &InitialModule::startColor>),
    Value("randomizeRotationDirection", &GetRandomizeRotationDirection, &SetRandomizeRotationDirection),
    CurveField<&M::initial, &InitialModule::gravityModifier>("gravityModifier", kReal),
};
// Must equal the number of rows at the head of kInitialProperties that carry no module name. One
// too few would put "InitialModule." before "startDelay" and change its key; one too many would
// strip it from "startLifetime".
constexpr size_t kMainSettingCount = 3;

// The four switches are Bool rows; the two curves at the end take two indices each.
constexpr Property kLightsProperties[] = {
    Enabled<&M::lights>(),
    ValueField<&M::lights, &LightsModule::ratio, Range::Unit>("ratio"),
    FlagField<&M::lights, &LightsModule::randomDistribution>("randomDistribution"),
    FlagField<&M::lights, &LightsModule::useParticleColor>("useParticleColor"),
    FlagField<&M::lights, &LightsModule::sizeAffectsRange>("sizeAffectsRange"),
    FlagField<&M::lights, &LightsModule::alphaAffectsIntensity>("alphaAffectsIntensity"),
    CurveField<&M::lights, &LightsModule::rangeCurve>("rangeCurve", kNonNegative),
    CurveField<&M::lights, &LightsModule::intensityCurve>("intensityCurve", kNonNegative),
};

using NM = NoiseModule;
// The frequency is held to [0.0001, 100000], so it cannot be set to 0. The "damping" row makes its
// own test against 0 and does not call AnimatedValueToBool, so a small value such as 0.1 turns it
// on.
constexpr Property kNoiseProperties[] = {
    Enabled<&M::noise>(),
    CurveField<&M::noise, &NM::m_Strength>("strength", kReal),
    CurveField<&M::noise, &NM::m_StrengthY>("strengthY", kReal),
    CurveField<&M::noise, &NM::m_StrengthZ>("strengthZ", kReal),
    CurveField<&M::noise, &NM::m_ScrollSpeed>("scrollSpeed", kReal),
    CurveField<&M::noise, &NM::m_Remap>("remap", kReal),
    CurveField<&M::noise, &NM::m_RemapY>("remapY", kReal),
    CurveField<&M::noise, &NM::m_RemapZ>("remapZ", kReal),
    CurveField<&M::noise, &NM::m_PositionAmount>("positionAmount", kRebuild),
    CurveField<&M::noise, &NM::m_RotationAmount>("rotationAmount", kRebuild),
    CurveField<&M::noise, &NM::m_SizeAmount>("sizeAmount", kRebuild),
    ValueField<&M::noise, &NM::m_Frequency, Range::PositiveBounded>("frequency"),
    // Damping is on for any value but 0.
    Flag(
        "damping", [](ParticleSystem& s) { return s.GetModules().noise.m_Damping ? 1.0f : 0.0f; },
        [](ParticleSystem& s, float v) { s.GetModules().noise.m_Damping = v != 0.0f; }),
    ValueField<&M::noise, &NM::m_OctaveMultiplier, Range::Unit>("octaveMultiplier"),
    ValueField<&M::noise, &NM::m_OctaveScale, Range::OneToFour>("octaveScale"),
};

using RS = RotationBySpeedModule;
// The third curve is published as "curve" and not as "z", here and in kRotationProperties.
constexpr Property kRotationBySpeedProperties[] = {
    Enabled<&M::rotationBySpeed>(),
    CurveField<&M::rotationBySpeed, &RS::m_X>("x", kRebuild),
    CurveField<&M::rotationBySpeed, &RS::m_Y>("y", kRebuild),
    CurveField<&M::rotationBySpeed, &RS::m_Curve>("curve", kRebuild),
    AxisField<&M::rotationBySpeed, &RS::m_Range, 0, Range::NonNegative>("range.x"),
    AxisField<&M::rotationBySpeed, &RS::m_Range, 1, Range::NonNegative>("range.y"),
};

constexpr Property kRotationProperties[] = {
    Enabled<&M::rotation>(),
    CurveField<&M::rotation, &RotationModule::m_X>("x", kRebuild),
    CurveField<&M::rotation, &RotationModule::m_Y>("y", kRebuild),
    CurveField<&M::rotation, &RotationModule::m_Curve>("curve", kRebuild),
};

// Parameter is a pointer to one of the shape module's MultiModeParameter members. Each of them is
// published in three pieces: speed as a curve, value and spread as plain floats.
template <auto Parameter>
MinMaxCurve* ShapeSpeedOf(ParticleSystem& s)
{
    return &(s.GetModules().shape.*Parameter).speed;
}

template <auto Parameter>
float GetShapeParameterValue(ParticleSystem& s)
{
    return (s.GetModules().shape.*Parameter).value;
}

// Stores the raw number first and lets the parameter clamp itself, so the allowed range is known
// to MultiModeParameter and is not repeated in the table.
template <auto Parameter>
void SetShapeParameterValue(ParticleSystem& s, float value)
{
    MultiModeParameter& parameter = s.GetModules().shape.*Parameter;
    parameter.value = value;
    parameter.ClampValue();
}

template <auto Parameter>
float GetShapeParameterSpread(ParticleSystem& s)
{
    return (s.GetModules().shape.*Parameter).spread;
}

// Unlike the value, the spread has one fixed range, [0, 1], for the three parameters that use it.
template <auto Parameter>
void SetShapeParameterSpread(ParticleSystem& s, float value)
{
    (s.GetModules().shape.*Parameter).spread = Clamped(value, 0.0f, 1.0f);
}

template <auto Parameter>
constexpr Property ShapeParameterValue(const char* name)
{
    return Value(name, &GetShapeParameterValue<Parameter>, &SetShapeParameterValue<Parameter>);
}

template <auto Parameter>
constexpr Property ShapeParameterSpread(const char* name)
{
    return Value(name, &GetShapeParameterSpread<Parameter>, &SetShapeParameterSpread<Parameter>);
}

using S = ShapeModule;
// The three speed curves come first and take indices 1 to 6, so "radius.value" is 7 although it
// belongs with "radius.speed". A write to one axis of boxThickness holds all three to [0, 1]; the
// position, rotation and scale axes are independent of each other.
constexpr Property kShapeProperties[] = {
    Enabled<&M::shape>(),
    Curve("radius.speed", &ShapeSpeedOf<&S::radius>, kRebuild),
    Curve("arc.speed", &ShapeSpeedOf<&S::arc>, kRebuild),
    Curve("m_MeshSpawn.speed", &ShapeSpeedOf<&S::m_MeshSpawn>, kRebuild),
    ShapeParameterValue<&S::radius>("radius.value"),
    ShapeParameterSpread<&S::radius>("radius.spread"),
    ValueField<&M::shape, &S::radiusThickness, Range::Unit>("radiusThickness"),
    ValueField<&M::shape, &S::angle, Range::RightAngle>("angle"),
    ValueField<&M::shape, &S::length, Range::NonNegative>("length"),
    AxisField<&M::shape, &S::boxThickness, 0, Range::Unit>("boxThickness.x"),
    AxisField<&M::shape, &S::boxThickness, 1, Range::Unit>("boxThickness.y"),
    AxisField<&M::shape, &S::boxThickness, 2, Range::Unit>("boxThickness.z"),
    ShapeParameterValue<&S::arc>("arc.value"),
    ShapeParameterSpread<&S::arc>("arc.spread"),
    Value(
        "m_MeshMaterialIndex", [](ParticleSystem& s) { return float(s.GetModules().shape.m_MeshMaterialIndex); },
        [](ParticleSystem& s, float v) {
            // Cut to a whole number and raised to 0 first, so ClampMeshMaterialIndex on the next
            // line starts from an index that is not negative.
            s.GetModules().shape.m_MeshMaterialIndex = ToSetting(v, 0, INT32_MAX);
            s.GetModules().shape.ClampMeshMaterialIndex();
        }),
    ValueField<&M::shape, &S::m_MeshNormalOffset>("m_MeshNormalOffset"),
    ShapeParameterValue<&S::m_MeshSpawn>("m_MeshSpawn.value"),
    ShapeParameterSpread<&S::m_MeshSpawn>("m_MeshSpawn.spread"),
    FlagField<&M::shape, &S::alignToDirection>("alignToDirection"),
    ValueField<&M::shape, &S::randomDirectionAmount, Range::Unit>("randomDirectionAmount"),
    ValueField<&M::shape, &S::sphericalDirectionAmount, Range::Unit>("sphericalDirectionAmount"),
    ValueField<&M::shape, &S::randomPositionAmount, Range::NonNegative>("randomPositionAmount"),
    FlagField<&M::shape, &S::m_UseMeshMaterialIndex>("m_UseMeshMaterialIndex"),
    FlagField<&M::shape, &S::m_UseMeshColors>("m_UseMeshColors"),
    AxisField<&M::shape, &S::m_Position, 0>("m_Position.x"),
    AxisField<&M::shape, &S::m_Position, 1>("m_Position.y"),
    AxisField<&M::shape, &S::m_Position, 2>("m_Position.z"),
    AxisField<&M::shape, &S::m_Rotation, 0>("m_Rotation.x"),
    AxisField<&M::shape, &S::m_Rotation, 1>("m_Rotation.y"),
    AxisField<&M::shape, &S::m_Rotation, 2>("m_Rotation.z"),
    AxisField<&M::shape, &S::m_Scale, 0>("m_Scale.x"),
    AxisField<&M::shape, &S::m_Scale, 1>("m_Scale.y"),
    AxisField<&M::shape, &S::m_Scale, 2>("m_Scale.z"),
    ValueField<&M::shape, &S::m_TextureClipThreshold, Range::Unit>("m_TextureClipThreshold"),
};

using SS = SizeBySpeedModule;
// Here the first curve is the one published as "curve", followed by "y" and "z"; kSizeProperties
// names its curves in the same way.
constexpr Property kSizeBySpeedProperties[] = {
    Enabled<&M::sizeBySpeed>(),
    CurveField<&M::sizeBySpeed, &SS::m_Curve>("curve", kRebuild),
    CurveField<&M::sizeBySpeed, &SS::m_Y>("y", kRebuild),
    CurveField<&M::sizeBySpeed, &SS::m_Z>("z", kRebuild),
    AxisField<&M::sizeBySpeed, &SS::m_Range, 0, Range::NonNegative>("range.x"),
    AxisField<&M::sizeBySpeed, &SS::m_Range, 1, Range::NonNegative>("range.y"),
};

constexpr Property kSizeProperties[] = {
    Enabled<&M::size>(),
    CurveField<&M::size, &SizeModule::m_Curve>("curve", kRebuild),
    CurveField<&M::size, &SizeModule::m_Y>("y", kRebuild),
    CurveField<&M::size, &SizeModule::m_Z>("z", kRebuild),
};

using TM = TrailModule;
// The member m_MinVertexDistance is published without its "m_". Both colour rows take eight
// indices each, which puts "shadowBias" far behind its row number: it is at index 27.
constexpr Property kTrailProperties[] = {
    Enabled<&M::trails>(),
    ValueField<&M::trails, &TM::ratio, Range::Unit>("ratio"),
    CurveField<&M::trails, &TM::lifetime>("lifetime", kUnit),
    CurveField<&M::trails, &TM::widthOverTrail>("widthOverTrail", kNonNegative),
    ValueField<&M::trails, &TM::m_MinVertexDistance, Range::NonNegative>("minVertexDistance"),
    FlagField<&M::trails, &TM::dieWithParticles>("dieWithParticles"),
    FlagField<&M::trails, &TM::sizeAffectsWidth>("sizeAffectsWidth"),
    FlagField<&M::trails, &TM::sizeAffectsLifetime>("sizeAffectsLifetime"),
    FlagField<&M::trails, &TM::inheritParticleColor>("inheritParticleColor"),
    Colors("colorOverLifetime", &GradientOf<&M::trails, &TM::colorOverLifetime>),
    Colors("colorOverTrail", &GradientOf<&M::trails, &TM::colorOverTrail>),
    ValueField<&M::trails, &TM::shadowBias, Range::NonNegative>("shadowBias"),
};

// The radius scale is held to at least 0.0001, as in the collision module, so it cannot be set to
// 0 or below.
constexpr Property kTriggerProperties[] = {
    Enabled<&M::trigger>(),
    ValueField<&M::trigger, &TriggerModule::radiusScale, Range::Positive>("radiusScale"),
};

// The two frame curves use the rule kBelowOne and not kUnit, and "fps" cannot fall below 0.0001.
constexpr Property kUVProperties[] = {
    Enabled<&M::uv>(),
    CurveField<&M::uv, &UVModule::frameOverTime>("frameOverTime", kBelowOne),
    CurveField<&M::uv, &UVModule::startFrame>("startFrame", kBelowOne),
    ValueField<&M::uv, &UVModule::fps, Range::PositiveBounded>("fps"),
    AxisField<&M::uv, &UVModule::speedRange, 0, Range::NonNegative>("speedRange.x"),
    AxisField<&M::uv, &UVModule::speedRange, 1, Range::NonNegative>("speedRange.y"),
};

using V = VelocityModule;
// All eleven curves use the plain Rebuild. The switch and the curves together make 23 components,
// so the last index is 22.
constexpr Property kVelocityProperties[] = {
    Enabled<&M::velocity>(),
    CurveField<&M::velocity, &V::x>("x", kRebuild),
    CurveField<&M::velocity, &V::y>("y", kRebuild),
    CurveField<&M::velocity, &V::z>("z", kRebuild),
    CurveField<&M::velocity, &V::orbitalX>("orbitalX", kRebuild),
    CurveField<&M::velocity, &V::orbitalY>("orbitalY", kRebuild),
    CurveField<&M::velocity, &V::orbitalZ>("orbitalZ", kRebuild),
    CurveField<&M::velocity, &V::orbitalOffsetX>("orbitalOffsetX", kRebuild),
    CurveField<&M::velocity, &V::orbitalOffsetY>("orbitalOffsetY", kRebuild),
    CurveField<&M::velocity, &V::orbitalOffsetZ>("orbitalOffsetZ", kRebuild),
    CurveField<&M::velocity, &V::radial>("radial", kRebuild),
    CurveField<&M::velocity, &V::speedModifier>("speedModifier", kRebuild),
};

// This class and the ones after it add no behaviour. Each ties a module name, which becomes the
// prefix of its names, to its table and, where needed, to a fence or a count of unprefixed rows.
class ClampVelocityModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr ClampVelocityModulePropertyBindings() : ModulePropertyTable("ClampVelocityModule", kClampVelocityProperties) {}
};
class CollisionModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr CollisionModulePropertyBindings() : ModulePropertyTable("CollisionModule", kCollisionProperties) {}
};
class ColorBySpeedModulePropertyBindings final : public ModulePropertyTable
{
public:
    // Fence::Shared selects the constructor without the unprefixed count. A module whose settings
    // the geometry jobs read needs it, or a write could change a colour while such a job is
    // reading it.
    constexpr ColorBySpeedModulePropertyBindings() : ModulePropertyTable("ColorBySpeedModule", kColorBySpeedProperties, Fence::Shared) {}
};
class ColorModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr ColorModulePropertyBindings() : ModulePropertyTable("ColorModule", kColorProperties, Fence::Shared) {}
};
class CustomDataModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr CustomDataModulePropertyBindings() : ModulePropertyTable("CustomDataModule", kCustomDataProperties) {}
};
class ExternalForcesModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr ExternalForcesModulePropertyBindings() : ModulePropertyTable("ExternalForcesModule", kExternalForcesProperties) {}
};
class EmissionModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr EmissionModulePropertyBindings() : ModulePropertyTable("EmissionModule", kEmissionProperties) {}
};
class ForceModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr ForceModulePropertyBindings() : ModulePropertyTable("ForceModule", kForceProperties) {}
};
class InheritVelocityModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr InheritVelocityModulePropertyBindings() : ModulePropertyTable("InheritVelocityModule", kInheritVelocityProperties) {}
};
class InitialModulePropertyBindings final : public ModulePropertyTable
{
public:
    // The one table with names that stand without the module's name; it keeps the default fence.
    constexpr InitialModulePropertyBindings() : ModulePropertyTable("InitialModule", kInitialProperties, kMainSettingCount) {}
};
class LightsModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr LightsModulePropertyBindings() : ModulePropertyTable("LightsModule", kLightsProperties) {}
};
class NoiseModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr NoiseModulePropertyBindings() : ModulePropertyTable("NoiseModule", kNoiseProperties) {}
};
class RotationBySpeedModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr RotationBySpeedModulePropertyBindings() : ModulePropertyTable("RotationBySpeedModule", kRotationBySpeedProperties) {}
};
class RotationModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr RotationModulePropertyBindings() : ModulePropertyTable("RotationModule", kRotationProperties) {}
};
class ShapeModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr ShapeModulePropertyBindings() : ModulePropertyTable("ShapeModule", kShapeProperties) {}
};
class SizeBySpeedModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr SizeBySpeedModulePropertyBindings() : ModulePropertyTable("SizeBySpeedModule", kSizeBySpeedProperties) {}
};
class SizeModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr SizeModulePropertyBindings() : ModulePropertyTable("SizeModule", kSizeProperties) {}
};
class TrailModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr TrailModulePropertyBindings() : ModulePropertyTable("TrailModule", kTrailProperties, Fence::Shared) {}
};
class TriggerModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr TriggerModulePropertyBindings() : ModulePropertyTable("TriggerModule", kTriggerProperties) {}
};
class UVModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr UVModulePropertyBindings() : ModulePropertyTable("UVModule", kUVProperties, Fence::Shared) {}
};
class VelocityModulePropertyBindings final : public ModulePropertyTable
{
public:
    constexpr VelocityModulePropertyBindings() : ModulePropertyTable("VelocityModule", kVelocityProperties) {}
};

// constinit makes the compiler refuse an object that would need code at start-up, so these tables
// can be used from other static initialisers whatever the order those run in.
constinit const ClampVelocityModulePropertyBindings kClampVelocityBindings;
constinit const CollisionModulePropertyBindings kCollisionBindings;
constinit const ColorBySpeedModulePropertyBindings kColorBySpeedBindings;
constinit const ColorModulePropertyBindings kColorBindings;
constinit const CustomDataModulePropertyBindings kCustomDataBindings;
constinit const ExternalForcesModulePropertyBindings kExternalForcesBindings;
constinit const EmissionModulePropertyBindings kEmissionBindings;
constinit const ForceModulePropertyBindings kForceBindings;
constinit const InheritVelocityModulePropertyBindings kInheritVelocityBindings;
constinit const InitialModulePropertyBindings kInitialBindings;
constinit const LightsModulePropertyBindings kLightsBindings;
constinit const NoiseModulePropertyBindings kNoiseBindings;
constinit const RotationBySpeedModulePropertyBindings kRotationBySpeedBindings;
constinit const RotationModulePropertyBindings kRotationBindings;
constinit const ShapeModulePropertyBindings kShapeBindings;
constinit const SizeBySpeedModulePropertyBindings kSizeBySpeedBindings;
constinit const SizeModulePropertyBindings kSizeBindings;
constinit const TrailModulePropertyBindings kTrailBindings;
constinit const TriggerModulePropertyBindings kTriggerBindings;
constinit const UVModulePropertyBindings kUVBindings;
constinit const VelocityModulePropertyBindings kVelocityBindings;

// The array's size is fixed by kParticleModulePropertyBindingCount. An entry too many does not
// compile, but one too few leaves a null pointer at the end, so a new module needs its object, its
// entry here and a higher count.
const IParticleSystemModulePropertyBindings* const kModuleBindings[kParticleModulePropertyBindingCount] = {
    &kClampVelocityBindings, &kCollisionBindings,  &kColorBySpeedBindings,     &kColorBindings,    &kCustomDataBindings,
    &kExternalForcesBindings, &kEmissionBindings,  &kForceBindings,            &kInheritVelocityBindings, &kInitialBindings,
    &kLightsBindings,        &kNoiseBindings,      &kRotationBySpeedBindings,  &kRotationBindings, &kShapeBindings,
    &kSizeBySpeedBindings,   &kSizeBindings,       &kTrailBindings,            &kTriggerBindings,  &kUVBindings,
    &kVelocityBindings,
};
} // namespace ParticlePropertyDetail

// Returns the first of kParticleModulePropertyBindingCount pointers to static objects. The caller
// takes the length from that constant, as the array has no end marker, and owns none of what it
// gets.
const IParticleSystemModulePropertyBindings* const* GetParticleModulePropertyBindings()
{
    return ParticlePropertyDetail::kModuleBindings;
}
