/*
 * Turns the JSON "mixer" member of a source into a MixerConstantDescription, and that into the
 * constant of a live AudioMixer. BuildMixerSource makes one reader per call, and Read takes
 * groups, effects, snapshots and exposed names in that order, because later kinds refer to earlier
 * ones. They meet in a flat list of parameter defaults: groups and effects append to it and keep
 * the index, while snapshots and exposed names look that index up. A failed check writes the
 * shared error and ends the whole read. Finish links the objects and hands over the constant only
 * once all entries are accepted.
 */
#include "tools/ContentBuilder/MixerSource.h"
#include <xxhash.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstantCheck.h"
#include "Modules/Audio/Public/mixer/AudioMixerDuckDSP.h"
#include "Modules/Audio/Public/mixer/AudioMixerGroup.h"
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include "Modules/Audio/Public/mixer/AudioMixerSnapshot.h"
#include "Modules/Audio/Public/AudioPluginInterface.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "tools/ContentBuilder/MixerConstantWriter.h"
#include "tools/ContentBuilder/ObjectFields.h"

namespace MixerSourceDetail
{
using audio::mixer::kNoIndex;

// Used when a group gives no pitch; a missing volume falls back to 0 instead.
constexpr float kDefaultPitch = 1.0f;
// Upper bound of the type numbers a source may give directly: ReadEffectType takes 1 to 999 and
// refuses 0 and 1000.
constexpr int32_t kLastKitType = 999;
// The position in this table is the number stored as the transition type, so "linear" is 0 and
// "squared" is 2. Reordering the names changes what is written for sources that already use them.
const char* const kTransitionNames[] = {"linear", "smoothstep", "squared", "squareroot", "stepatstart", "stepatend"};

// A GUID from a text: the same text gives the same GUID in every build.
GUID PlaceGUID(const std::string& place)
{
    // The 128-bit hash is cut into four 32-bit words, low half first. Changing the split or the
    // text passed in would give the same group, effect or snapshot another GUID.
    const XXH128_hash_t hash = XXH3_128bits(place.data(), place.size());
    return GUID(static_cast<uint32_t>(hash.low64), static_cast<uint32_t>(hash.low64 >> 32), static_cast<uint32_t>(hash.high64),
                static_cast<uint32_t>(hash.high64 >> 32));
}

// Holds the state of one read. Its lists only grow, so a group, effect or parameter index stays
// valid once it is handed out. Nothing resets them, so a reader serves a single source.
class MixerSourceReader
{
public:
    MixerSourceReader(AudioMixer& mixer, MixerSourceContext& context, ContentError& error) : m_Mixer(mixer), m_Context(context), m_Error(error) {}

    // Stops at the first entry that fails. Up to Finish this class has not changed the mixer
    // itself, though the groups and snapshots read so far have been readied through the context.
    bool Read(const JsonValue& source)
    {
        if (source.kind != JsonValue::kObject)
            return Fail(source.line, "\"mixer\" takes an object of \"groups\", \"effects\", \"snapshots\" and \"exposed\"");
        if (!CheckMembers(source, {"groups", "effects", "snapshots", "exposed"}, "\"mixer\""))
            return false;
        // Both required arrays are looked up and checked before an entry is read, so a source
        // without snapshots fails before ReadPart resolves or readies a group.
        const JsonValue* groups = source.Find("groups");
        const JsonValue* snapshots = source.Find("snapshots");
        if (!groups || groups->kind != JsonValue::kArray || groups->items.empty())
            return Fail(groups ? groups->line : source.line, "a mixer's \"groups\" lists its groups, the root first");
        if (!snapshots || snapshots->kind != JsonValue::kArray || snapshots->items.empty())
            return Fail(snapshots ? snapshots->line : source.line, "a mixer's \"snapshots\" lists at least one snapshot");
        // FindGroup must already know the names that effects, snapshot values and exposed
        // parameters use.
        for (const JsonValue& group : groups->items)
            if (!ReadGroup(group))
                return false;
        if (const JsonValue* effects = source.Find("effects"))
        {
            if (effects->kind != JsonValue::kArray)
                return Fail(effects->line, "a mixer's \"effects\" is an array");
            for (const JsonValue& effect : effects->items)
                if (!ReadEffect(effect))
                    return false;
            // Runs after the whole array, since a send may target an effect listed after it: with
            // a send at 0 and a receive at 1, the target's type is not known while effect 0 is
            // read.
            if (!CheckSendTargets(*effects))
                return false;
        }
        // A snapshot starts as a copy of m_Defaults, so all groups and effects must have added
        // their parameters by now. A copy taken earlier would be too short for the indices that
        // FindParameter returns.
        for (const JsonValue& snapshot : snapshots->items)
            if (!ReadSnapshot(snapshot))
                return false;
        if (const JsonValue* exposed = source.Find("exposed"))
        {
            if (exposed->kind != JsonValue::kArray)
                return Fail(exposed->line, "a mixer's \"exposed\" is an array");
            for (const JsonValue& entry : exposed->items)
                if (!ReadExposed(entry))
                    return false;
        }
        return Finish(source);
    }

private:
    // Where one effect's parameters lie in m_Defaults. It is kept in m_Effects at the effect's own
    // index, so that FindParameter can turn "wet" or a position into a parameter index. kNoIndex
    // in wet means that the effect has no such parameter.
    struct EffectParameters
    {
        uint32_t wet = kNoIndex;
        std::vector<uint32_t> parameters;
    };

    // Returns false so that a check can report and leave in one statement.
    bool Fail(int32_t line, std::string message)
    {
        m_Error = {m_Context.fileName, line, std::move(message)};
        return false;
    }

    // Refuses names outside the list, so a misspelled "volum" is an error on its own line and does
    // not silently leave the default in place.
    bool CheckMembers(const JsonValue& object, std::initializer_list<const char*> allowed, const char* what)
    {
        for (const JsonMember& member : object.members)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* name) { return member.name == name; }))
                return Fail(member.value.line, std::string(what) + " has no member '" + member.name + "'");
        return true;
    }

    // An absent member gives the fallback and counts as success. A member that is present must be
    // a finite number, so an explicit null is refused and not treated as absent.
    bool ReadNumber(const JsonValue& object, const char* name, float fallback, float& out)
    {
        out = fallback;
        const JsonValue* value = object.Find(name);
        if (!value)
            return true;
        if (value->kind != JsonValue::kNumber || !std::isfinite(value->real))
            return Fail(value->line, std::string("\"") + name + "\" takes a number");
        out = static_cast<float>(value->real);
        return true;
    }

    // Unlike ReadNumber this has no fallback: when the member is absent, out keeps what the caller
    // put there, which is the false from the description's field initializers.
    bool ReadBool(const JsonValue& object, const char* name, bool& out)
    {
        const JsonValue* value = object.Find(name);
        if (!value)
            return true;
        if (value->kind != JsonValue::kBool)
            return Fail(value->line, std::string("\"") + name + "\" takes a boolean");
        out = value->boolean;
        return true;
    }

    // Gives the next free index. With two groups, the first has 0 for volume and 1 for pitch, the
    // second 2 and 3, and a wet level on the first effect takes 4. The order of calls is therefore
    // the layout of a snapshot's values.
    uint32_t AddParameter(float defaultValue)
    {
        m_Defaults.push_back(defaultValue);
        return static_cast<uint32_t>(m_Defaults.size() - 1);
    }

    // Sees only the groups pushed so far, which ReadGroup relies on. Names are unique in the list,
    // so the first match is the only one; an unknown name gives -1.
    int32_t FindGroup(const std::string& name) const
    {
        for (size_t i = 0; i < m_Description.groups.size(); ++i)
            if (m_Description.groups[i].name == name)
                return static_cast<int32_t>(i);
        return -1;
    }

    // The referenced object of the class, readied; its source fields and place.
    Object* ReadPart(const JsonValue& entry, const char* className, std::string& place)
    {
        // The entry also carries members such as "parent" or "values" that belong to the mixer.
        // The resolver gets a copy with just "ref" and "file", at the entry's line.
        JsonValue reference;
        reference.kind = JsonValue::kObject;
        reference.line = entry.line;
        for (const JsonMember& member : entry.members)
            if (member.name == "ref" || member.name == "file")
                reference.members.push_back(member);
        int32_t instanceID = 0;
        std::string message;
        if (!m_Context.resolver->Resolve(reference, className, instanceID, message))
        {
            Fail(entry.line, std::string("a mixer's ") + className + ": " + message);
            return nullptr;
        }
        const JsonValue* fields = nullptr;
        // The callback is given m_Error itself, so its own message stands and is not replaced
        // here.
        if (!m_Context.prepare(instanceID, fields, place, m_Error))
            return nullptr;
        // Finish sets these fields from the mixer and would overwrite a value from the part's own
        // source, so such a value is refused.
        for (const JsonMember& field : fields ? fields->members : std::vector<JsonMember>())
            if (IsMixerPartSourceField(field.name))
            {
                Fail(field.value.line, "field '" + field.name + "' of a " + className + " comes from its mixer's \"mixer\"");
                return nullptr;
            }
        // Compares instance IDs, so two different references that lead to one object are caught
        // too. One list serves groups and snapshots.
        if (std::find(m_Parts.begin(), m_Parts.end(), instanceID) != m_Parts.end())
        {
            Fail(entry.line, std::string("the mixer lists this ") + className + " twice");
            return nullptr;
        }
        m_Parts.push_back(instanceID);
        return Object::IDToPointer(instanceID);
    }

    bool ReadGroup(const JsonValue& entry)
    {
        if (entry.kind != JsonValue::kObject)
            return Fail(entry.line, "a mixer's group is {\"ref\": id, \"parent\": name, \"volume\": dB, ...}");
        if (!CheckMembers(entry, {"ref", "file", "parent", "volume", "pitch", "mute", "solo", "bypassEffects"}, "a mixer's group"))
            return false;
        std::string place;
        // The static cast checks nothing at run time; the class name passed to ReadPart is what
        // ties the object to this type.
        AudioMixerGroup* group = static_cast<AudioMixerGroup*>(ReadPart(entry, "AudioMixerGroup", place));
        if (!group)
            return false;
        // A group passes when it has no mixer yet (ID 0) or already points to this one.
        if (group->GetAudioMixerInstanceID() != 0 && group->GetAudioMixerInstanceID() != m_Mixer.GetInstanceID())
            return Fail(entry.line, std::string("the group '") + group->GetName() + "' belongs to another mixer");
        MixerGroupDescription described;
        described.name = group->GetName();
        // The name is the key by which "parent" and "group" find a group, so an empty or repeated
        // one could not be addressed clearly.
        if (described.name.empty() || FindGroup(described.name) >= 0)
            return Fail(entry.line, "a mixer's groups have names of their own (their m_Name), not '" + described.name + "'");
        const JsonValue* parent = entry.Find("parent");
        if (m_Description.groups.empty() && parent)
            return Fail(parent->line, "the first group is the root: it has no parent");
        if (!m_Description.groups.empty())
        {
            // The group being read is not in the list yet, so its parent can be neither itself nor
            // a later group. Each parent index is below the child's, which rules out cycles:
            // Master, Music under Master and Drums under Music give -1, 0 and 1.
            described.parent = parent && parent->kind == JsonValue::kString ? FindGroup(parent->text) : -1;
            if (described.parent < 0)
                return Fail(parent ? parent->line : entry.line, "a group after the root names an earlier group as its \"parent\"");
        }
        float volume = 0.0f, pitch = kDefaultPitch;
        if (!ReadNumber(entry, "volume", 0.0f, volume) || !ReadNumber(entry, "pitch", kDefaultPitch, pitch) || !ReadBool(entry, "mute", described.mute) ||
            !ReadBool(entry, "solo", described.solo) || !ReadBool(entry, "bypassEffects", described.bypassEffects))
            return false;
        // The volume goes in before the pitch. The send index gets no parameter of its own but
        // shares the volume's.
        described.volumeIndex = AddParameter(volume);
        described.pitchIndex = AddParameter(pitch);
        described.sendIndex = described.volumeIndex;
        described.guid = PlaceGUID(place);
        // Both lists grow together and only after the last check, so one index serves
        // m_Description.groups and m_Groups.
        m_Description.groups.push_back(described);
        m_Groups.push_back(group);
        return true;
    }

    // The effect's type: a name of the mixer's own effects, a kit type number or a plug-in.
    bool ReadEffectType(const JsonValue& entry, int32_t& type)
    {
        const JsonValue* kind = entry.Find("type");
        const JsonValue* plugin = entry.Find("plugin");
        if (kind && plugin)
            return Fail(plugin->line, "an effect has a \"type\" or a \"plugin\", not both");
        if (plugin)
        {
            if (plugin->kind != JsonValue::kString || plugin->text.empty())
                return Fail(plugin->line, "\"plugin\" names a native audio plug-in effect");
            // A plug-in used by several effects is stored once: effects naming A, B and A get the
            // base plus 0, 1 and 0.
            auto known = std::find(m_Description.plugins.begin(), m_Description.plugins.end(), plugin->text);
            // Growing the vector may invalidate the iterator from the search, so the one that
            // insert returns replaces it before the subtraction below.
            if (known == m_Description.plugins.end())
                known = m_Description.plugins.insert(m_Description.plugins.end(), plugin->text);
            type = audio::mixer::kMixerEffectPluginBase + static_cast<int32_t>(known - m_Description.plugins.begin());
            return true;
        }
        const struct
        {
            const char* name;
            int32_t type;
        } kOwn[] = {{"send", audio::mixer::kMixerEffectSend},
                    {"receive", audio::mixer::kMixerEffectReceive},
                    {"duck", audio::mixer::kMixerEffectDuckVolume},
                    {"fader", audio::mixer::kMixerEffectEmbeddedFader}};
        // A text that matches none of these names is no integer either, so it ends in the message
        // at the bottom.
        if (kind && kind->kind == JsonValue::kString)
            for (const auto& own : kOwn)
                if (kind->text == own.name)
                {
                    type = own.type;
                    return true;
                }
        if (kind && kind->isInteger && !kind->isNegative && kind->unsignedValue >= 1 && kind->unsignedValue <= kLastKitType)
        {
            type = static_cast<int32_t>(kind->unsignedValue);
            return true;
        }
        return Fail(kind ? kind->line : entry.line,
                    "an effect's \"type\" is \"send\", \"receive\", \"duck\", \"fader\" or a kit effect type from 1 to 999 (or it names a \"plugin\")");
    }

    // The type is read first because it decides which other members are allowed. Parameters are
    // then added in a fixed order, the wet level before the effect's own values.
    bool ReadEffect(const JsonValue& entry)
    {
        using namespace audio::mixer;
        if (entry.kind != JsonValue::kObject)
            return Fail(entry.line, "a mixer's effect is {\"group\": name, \"type\": ..., ...}");
        if (!CheckMembers(entry, {"group", "type", "plugin", "target", "wet", "bypass", "parameters"}, "a mixer's effect"))
            return false;
        MixerEffectDescription described;
        if (!ReadEffectType(entry, described.type))
            return false;
        const JsonValue* group = entry.Find("group");
        const int32_t groupIndex = group && group->kind == JsonValue::kString ? FindGroup(group->text) : -1;
        if (groupIndex < 0)
            return Fail(group ? group->line : entry.line, "an effect names the \"group\" it sits on");
        described.group = static_cast<uint32_t>(groupIndex);
        const bool ownMix = described.type != kMixerEffectDuckVolume && described.type != kMixerEffectReceive &&
                            described.type != kMixerEffectEmbeddedFader;
        const JsonValue* wet = entry.Find("wet");
        if (wet && !ownMix)
            return Fail(wet->line, "a duck, receive or fader effect has no \"wet\" level");
        if (!ReadBool(entry, "bypass", described.bypass))
            return false;
        EffectParameters parameters;
        float wetLevel = 0.0f;
        // A send gets a wet parameter even when none is given, at 0, while another effect gets one
        // only if the source names it. Without one, snapshots and exposed parameters cannot
        // address "wet" on that effect.
        if (wet || described.type == kMixerEffectSend)
        {
            if (!ReadNumber(entry, "wet", 0.0f, wetLevel))
                return false;
            parameters.wet = AddParameter(wetLevel);
        }
        if (!ReadEffectParameters(entry, described.type, parameters.parameters))
            return false;
        described.wetIndex = parameters.wet;
        described.parameterIndices = parameters.parameters;
        // An effect has no object with a place of its own, so its GUID comes from the mixer's
        // place and its position: the first hashes the place followed by ":effect:0". Moving an
        // effect in the array changes its GUID.
        described.guid = PlaceGUID(m_Context.mixerPlace + ":effect:" + std::to_string(m_Description.effects.size()));
        m_Description.effects.push_back(described);
        m_Effects.push_back(parameters);
        return true;
    }

    // A duck effect has a fixed count of parameters, and those the source leaves out take the duck
    // definition's defaults. For another effect that takes parameters the array alone sets the
    // count, so leaving it out adds none.
    bool ReadEffectParameters(const JsonValue& entry, int32_t type, std::vector<uint32_t>& out)
    {
        using namespace audio::mixer;
        const JsonValue* values = entry.Find("parameters");
        const bool duck = type == kMixerEffectDuckVolume;
        const bool takesParameters = duck || type > 0;
        if (values && (!takesParameters || values->kind != JsonValue::kArray))
            return Fail(values->line, takesParameters ? "\"parameters\" is an array of numbers, one per parameter of the effect"
                                                      : "a send, receive or fader effect has no \"parameters\"");
        const size_t given = values ? values->items.size() : 0;
        if (duck && given > static_cast<size_t>(kDuckVolumeParameterCount))
            return Fail(values->line, "a duck effect has " + std::to_string(kDuckVolumeParameterCount) + " parameters");
        const size_t count = duck ? static_cast<size_t>(kDuckVolumeParameterCount) : given;
        const AudioEffectDefinition& duckDefinition = GetDuckVolumeDefinition();
        for (size_t k = 0; k < count; ++k)
        {
            // k passes the given values only for a duck effect. With 2 values given, parameters 0
            // and 1 come from the source and any from 2 on keep the definition's default.
            float value = duck ? duckDefinition.paramDefs[k].defaultValue : 0.0f;
            if (k < given)
            {
                const JsonValue& item = values->items[k];
                if (item.kind != JsonValue::kNumber || !std::isfinite(item.real))
                    return Fail(item.line, "\"parameters\" is an array of numbers, one per parameter of the effect");
                value = static_cast<float>(item.real);
            }
            out.push_back(AddParameter(value));
        }
        return true;
    }

    // A send's "target" is the index of a receive or duck effect, whose side-chain buffer it writes.
    bool CheckSendTargets(const JsonValue& effects)
    {
        using namespace audio::mixer;
        // items[i] and effects[i] belong together, because ReadEffect pushes one description per
        // item or ends the read.
        for (size_t i = 0; i < m_Description.effects.size(); ++i)
        {
            const JsonValue* target = effects.items[i].Find("target");
            MixerEffectDescription& effect = m_Description.effects[i];
            if (effect.type != kMixerEffectSend)
            {
                if (target)
                    return Fail(target->line, "only a send effect has a \"target\"");
                continue;
            }
            // The target may lie before or after the send. Since it must be a receive or duck
            // effect, a send cannot name itself or another send.
            const bool inRange = target && target->isInteger && !target->isNegative && target->unsignedValue < m_Description.effects.size();
            const int32_t targetType = inRange ? m_Description.effects[target->unsignedValue].type : 0;
            if (targetType != kMixerEffectReceive && targetType != kMixerEffectDuckVolume)
                return Fail(target ? target->line : effects.items[i].line, "a send's \"target\" is the index of a receive or duck effect");
            effect.sendTarget = static_cast<uint32_t>(target->unsignedValue);
        }
        return true;
    }

    // {"group": name, "parameter": "volume" | "pitch"} or {"effect": index, "parameter": "wet" | k}.
    bool FindParameter(const JsonValue& address, uint32_t& index)
    {
        const JsonValue* group = address.Find("group");
        const JsonValue* effect = address.Find("effect");
        const JsonValue* parameter = address.Find("parameter");
        // An address with both "group" and "effect" meets neither branch and fails, as does a
        // group address whose parameter is a number.
        if (group && !effect && group->kind == JsonValue::kString && parameter && parameter->kind == JsonValue::kString)
        {
            const int32_t at = FindGroup(group->text);
            if (at >= 0 && (parameter->text == "volume" || parameter->text == "pitch"))
            {
                const MixerGroupDescription& described = m_Description.groups[at];
                index = parameter->text == "volume" ? described.volumeIndex : described.pitchIndex;
                return true;
            }
        }
        if (effect && !group && effect->isInteger && !effect->isNegative && effect->unsignedValue < m_Effects.size() && parameter)
        {
            const EffectParameters& parameters = m_Effects[effect->unsignedValue];
            // The kind of "parameter" picks the list: "wet" gives the wet index if there is one,
            // and a number k gives the effect's own parameter k. With parameters at 5, 6 and 7, k
            // = 1 gives 6 and k = 3 fails.
            if (parameter->kind == JsonValue::kString && parameter->text == "wet" && parameters.wet != kNoIndex)
            {
                index = parameters.wet;
                return true;
            }
            if (parameter->isInteger && !parameter->isNegative && parameter->unsignedValue < parameters.parameters.size())
            {
                index = parameters.parameters[parameter->unsignedValue];
                return true;
            }
        }
        return Fail(address.line,
                    "a parameter is {\"group\": name, \"parameter\": \"volume\" or \"pitch\"} or {\"effect\": index, \"parameter\": \"wet\" or "
                    "the index of one of its \"parameters\"}");
    }

    bool ReadSnapshot(const JsonValue& entry)
    {
        if (entry.kind != JsonValue::kObject)
            return Fail(entry.line, "a mixer's snapshot is {\"ref\": id, \"values\": [...]}");
        if (!CheckMembers(entry, {"ref", "file", "values"}, "a mixer's snapshot"))
            return false;
        std::string place;
        AudioMixerSnapshot* snapshot = static_cast<AudioMixerSnapshot*>(ReadPart(entry, "AudioMixerSnapshot", place));
        if (!snapshot)
            return false;
        MixerSnapshotDescription described;
        described.name = snapshot->GetName();
        for (const MixerSnapshotDescription& other : m_Description.snapshots)
            if (other.name == described.name)
                return Fail(entry.line, "a mixer's snapshots have names of their own (their m_Name), not '" + described.name + "'");
        // Starting from the defaults gives the snapshot one value per parameter even when the
        // entry lists none; "values" overrides single positions.
        described.values = m_Defaults;
        described.guid = PlaceGUID(place);
        const JsonValue* values = entry.Find("values");
        if (values && values->kind != JsonValue::kArray)
            return Fail(values->line, "a snapshot's \"values\" is an array of {parameter, \"value\": number}");
        for (const JsonValue& value : values ? values->items : std::vector<JsonValue>())
        {
            // CheckMembers has already written its error for an object with a wrong member, so
            // only a value that is not an object gets a new message.
            if (value.kind != JsonValue::kObject || !CheckMembers(value, {"group", "effect", "parameter", "value", "transition"}, "a snapshot value"))
                return value.kind == JsonValue::kObject ? false : Fail(value.line, "a snapshot value is an object");
            uint32_t index = 0;
            float number = 0.0f;
            if (!FindParameter(value, index))
                return false;
            // ReadNumber would take a missing "value" as 0, so its presence is checked first.
            if (!value.Find("value"))
                return Fail(value.line, "a snapshot value has its \"value\"");
            if (!ReadNumber(value, "value", 0.0f, number))
                return false;
            // When a snapshot lists one parameter twice, the later number stays.
            described.values[index] = number;
            if (const JsonValue* transition = value.Find("transition"))
            {
                const auto known = std::find_if(std::begin(kTransitionNames), std::end(kTransitionNames),
                                                [&](const char* name) { return transition->kind == JsonValue::kString && transition->text == name; });
                if (known == std::end(kTransitionNames))
                    return Fail(transition->line,
                                "a \"transition\" is linear, smoothstep, squared, squareroot, stepatstart or stepatend");
                // Only values with a "transition" add an entry. The distance from the table's
                // start is the type, so "stepatend" is stored as 5.
                described.transitions.push_back({index, static_cast<uint32_t>(known - std::begin(kTransitionNames))});
            }
        }
        m_Description.snapshots.push_back(described);
        m_Snapshots.push_back(snapshot);
        return true;
    }

    // Names must be unique, but two names may lead to the same parameter, as the index is not
    // compared.
    bool ReadExposed(const JsonValue& entry)
    {
        if (entry.kind != JsonValue::kObject)
            return Fail(entry.line, "an exposed parameter is {\"name\": text, parameter}");
        if (!CheckMembers(entry, {"name", "group", "effect", "parameter"}, "an exposed parameter"))
            return false;
        const JsonValue* name = entry.Find("name");
        if (!name || name->kind != JsonValue::kString || name->text.empty())
            return Fail(name ? name->line : entry.line, "an exposed parameter has a \"name\"");
        for (const MixerExposedDescription& other : m_Description.exposed)
            if (other.name == name->text)
                return Fail(name->line, "the exposed name '" + name->text + "' is given twice");
        MixerExposedDescription described;
        described.name = name->text;
        if (!FindParameter(entry, described.parameterIndex))
            return false;
        m_Description.exposed.push_back(described);
        return true;
    }

    // The groups and snapshots join the mixer, and the mixer takes its constant.
    bool Finish(const JsonValue& source)
    {
        // The child lists of all groups are emptied before the next loop appends to them, so
        // children left from before do not stay beside the new ones.
        for (AudioMixerGroup* group : m_Groups)
        {
            group->SetAudioMixer(&m_Mixer);
            group->GetChildrenForChange().clear();
        }
        for (size_t i = 0; i < m_Groups.size(); ++i)
        {
            const MixerGroupDescription& described = m_Description.groups[i];
            m_Groups[i]->SetGroupID(described.guid);
            // Siblings keep the order of the source. The parent's index fits m_Groups because
            // ReadGroup took it from the parallel list.
            if (described.parent >= 0)
                m_Groups[described.parent]->GetChildrenForChange().push_back(PPtr<AudioMixerGroup>(m_Groups[i]));
        }
        m_Mixer.GetSnapshotsForChange().clear();
        for (size_t i = 0; i < m_Snapshots.size(); ++i)
        {
            m_Snapshots[i]->SetAudioMixer(&m_Mixer);
            m_Snapshots[i]->SetSnapshotID(m_Description.snapshots[i].guid);
            m_Mixer.GetSnapshotsForChange().push_back(PPtr<AudioMixerSnapshot>(m_Snapshots[i]));
        }
        // front() needs a list that is not empty, which Read has ensured for both arrays.
        m_Mixer.SetMasterGroup(m_Groups.front());
        m_Mixer.SetStartSnapshot(m_Snapshots.front());
        audio::mixer::AudioMixerConstant* constant = WriteMixerConstant(m_Description, m_Mixer.GetAllocator());
        // The constant is checked first but handed to the mixer either way; a fault only turns the
        // result into false. By then the links above have been made.
        const char* fault = audio::mixer::FindMixerConstantFault(*constant);
        m_Mixer.SetConstant(constant);
        if (fault)
            return Fail(source.line, std::string("the mixer breaks a rule of the player's mixers: ") + fault);
        return true;
    }

    // These three belong to the caller of BuildMixerSource and must outlive the reader.
    AudioMixer& m_Mixer;
    MixerSourceContext& m_Context;
    ContentError& m_Error;
    MixerConstantDescription m_Description;
    // One default per parameter, at the parameter's index.
    std::vector<float> m_Defaults;
    std::vector<EffectParameters> m_Effects;
    std::vector<AudioMixerGroup*> m_Groups;
    std::vector<AudioMixerSnapshot*> m_Snapshots;
    // Instance IDs of the parts accepted so far, for the duplicate check in ReadPart.
    std::vector<int32_t> m_Parts;
};
} // namespace MixerSourceDetail

// Finish also sets the start snapshot, but that field is not in this list.
bool IsMixerSourceField(const std::string& name)
{
    return name == "m_MasterGroup" || name == "m_Snapshots" || name == "m_MixerConstant";
}

// One list covers both kinds of part, since ReadPart asks the same question for groups and
// snapshots.
bool IsMixerPartSourceField(const std::string& name)
{
    return name == "m_AudioMixer" || name == "m_GroupID" || name == "m_Children" || name == "m_SnapshotID";
}

bool BuildMixerSource(AudioMixer& mixer, const JsonValue& source, MixerSourceContext& context, ContentError& error)
{
    MixerSourceDetail::MixerSourceReader reader(mixer, context, error);
    return reader.Read(source);
}
