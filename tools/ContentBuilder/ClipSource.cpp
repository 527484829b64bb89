/*
 * Fills an AnimationClip from its JSON description. BuildClipSource sets the plain properties
 * first, then hands settings, curves and events to a ClipSourceReader, whose methods check each
 * value and store it in the clip. A false result is passed straight up to the caller, with the
 * fault left in the shared error. "legacy" is read before the rest because it decides whether
 * settings are allowed and whether the muscle clip is built. That build comes last, when all
 * curves and events are in.
 */
#include "tools/ContentBuilder/ClipSource.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexScript.h"
#include "tools/ContentBuilder/ObjectFields.h"
#include "tools/ContentBuilder/SourceMemberReader.h"

namespace ClipSourceDetail
{
using namespace SourceMemberReading;

const char* const kClipMembers[] = {"legacy", "sampleRate", "wrapMode", "compressed", "highQualityCurves", "bounds", "settings", "curves", "events"};
const char* const kCurveMembers[] = {"kind", "path", "class", "attribute", "script", "rotationOrder", "tangents", "preWrap", "postWrap", "keys"};
const char* const kKeyMembers[] = {"time", "value", "inSlope", "outSlope"};
const char* const kEventMembers[] = {"time", "function", "string", "float", "int", "object", "options"};

const NamedNumber kWrapModes[] = {{"default", kWrapDefault}, {"stopAtEnd", kWrapStopAtEnd}, {"repeat", kWrapRepeat},
                                  {"mirror", kWrapMirror}, {"holdLast", kWrapHoldLast}};
// The curves' own wrap modes beyond their keys.
const NamedNumber kCurveWraps[] = {{"pingPong", 0}, {"loop", 1}, {"clamp", 2}};

// Adds the clip's own shapes to the shared member reader. The Value overloads let the Keys
// template read a key's value and slopes with the same code for floats, vectors and quaternions.
struct ClipSourceReader : SourceMemberReader
{
    // A float may be written as a bare number or as an array of one, so 0.5 and [0.5] mean the
    // same.
    bool Value(const JsonValue& value, const char* what, float& out) { return value.kind == JsonValue::kArray ? Floats(value, what, 1, &out) : Number(value, what, out); }
    bool Value(const JsonValue& value, const char* what, Vector3f& out)
    {
        // Read into a local array first, so a failed read leaves "out" as it was.
        float v[3];
        if (!Floats(value, what, 3, v))
            return false;
        out = Vector3f(v[0], v[1], v[2]);
        return true;
    }
    bool Value(const JsonValue& value, const char* what, Quaternionf& out)
    {
        float v[4];
        if (!Floats(value, what, 4, v))
            return false;
        // The four numbers are taken in the order given and are not normalized here.
        out = Quaternionf(v[0], v[1], v[2], v[3]);
        return true;
    }

    // Keys as [time, value] or {"time", "value", "inSlope", "outSlope"}, in
    // rising time order; slopes are flat or linear unless a key gives them.
    template <class T>
    bool Keys(const JsonValue& curve, const JsonValue& keys, AnimationCurveTpl<T>& out)
    {
        std::string tangents = "flat";
        if (const JsonValue* value = curve.Find("tangents"))
        {
            if (!Text(*value, "tangents", tangents))
                return false;
            if (tangents != "flat" && tangents != "linear")
                return Fail(value->line, "\"tangents\" is \"flat\" or \"linear\"");
        }
        // A reference to the curve's own key array, so each push below changes "out" directly.
        // That is why its cache has to be dropped at the end.
        dynamic_array<KeyframeTpl<T>>& stored = out.GetKeysForEditing();
        // Runs parallel to the stored keys and marks those whose slopes came from the source.
        std::vector<bool> sloped;
        for (const JsonValue& item : keys.items)
        {
            float time = 0.0f;
            T value{};
            KeyframeTpl<T> key;
            bool givenSlopes = false;
            if (item.kind == JsonValue::kArray)
            {
                if (item.items.size() != 2)
                    return Fail(item.line, "a key is [time, value] or an object of \"time\", \"value\", \"inSlope\", \"outSlope\"");
                if (!Number(item.items[0], "time", time) || !Value(item.items[1], "value", value))
                    return false;
                key = KeyframeTpl<T>(time, value);
            }
            else
            {
                if (!Members(item, "a key", kKeyMembers))
                    return false;
                const JsonValue* timeValue = item.Find("time");
                const JsonValue* valueValue = item.Find("value");
                if (!timeValue || !valueValue)
                    return Fail(item.line, "a key needs \"time\" and \"value\"");
                if (!Number(*timeValue, "time", time) || !Value(*valueValue, "value", value))
                    return false;
                // Built before the slopes are read, so a slope the source leaves out keeps the
                // value the constructor gave it.
                key = KeyframeTpl<T>(time, value);
                const JsonValue* in = item.Find("inSlope");
                const JsonValue* outSlope = item.Find("outSlope");
                if ((in && !Value(*in, "inSlope", key.inSlope)) || (outSlope && !Value(*outSlope, "outSlope", key.outSlope)))
                    return false;
                // One given slope is enough to mark the key. Linear tangents then leave both of
                // its slopes alone, including the one not given.
                givenSlopes = in || outSlope;
            }
            // Written as a negated "greater than" so that equal times fail as well as falling
            // ones: times 0, 0.5, 0.5 are refused at the third key.
            if (!stored.empty() && !(time > stored.back().time))
                return Fail(item.line, "keys are in rising time order");
            stored.push_back(key);
            sloped.push_back(givenSlopes);
        }
        if (tangents == "linear")
        {
            // The linear slopes are worked out on a copy, where every key takes part, and only
            // keys without slopes of their own are copied back. Of three keys where the middle one
            // gives "inSlope", the first and last come from the copy and the middle one stays as
            // written.
            AnimationCurveTpl<T> linear = out;
            linear.SetLinearTangents();
            for (size_t i = 0; i < stored.size(); ++i)
            {
                if (!sloped[i])
                    stored[i] = linear.GetKey(int(i));
            }
        }
        // Clamp, the default for both sides.
        int32_t wrap = 2;
        if (const JsonValue* value = curve.Find("preWrap"))
        {
            if (!Named(*value, "preWrap", kCurveWraps, wrap))
                return false;
        }
        out.SetPreInfinity(wrap);
        // Set back to clamp, or a "preWrap" of "loop" would carry over to a curve without
        // "postWrap".
        wrap = 2;
        if (const JsonValue* value = curve.Find("postWrap"))
        {
            if (!Named(*value, "postWrap", kCurveWraps, wrap))
                return false;
        }
        out.SetPostInfinity(wrap);
        // The keys were edited through the reference, behind the back of anything the curve had
        // cached.
        out.InvalidateCache();
        return true;
    }

    // The class, attribute and script of a float or object curve.
    bool Target(const JsonValue& curve, const Type*& type, std::string& attribute, int32_t& script)
    {
        const JsonValue* className = curve.Find("class");
        const JsonValue* attributeValue = curve.Find("attribute");
        // Both are required, since unlike a transform curve the kind alone does not say what is
        // animated.
        if (!className || !attributeValue)
            return Fail(curve.line, "a float or object curve needs \"class\" and \"attribute\"");
        std::string name;
        if (!Text(*className, "class", name) || !Text(*attributeValue, "attribute", attribute))
            return false;
        type = FindTypeByNameGlobal(name.c_str());
        // The name is looked up among the registered types, so a misspelt class stops the build
        // here instead of giving a curve with no target.
        if (!type)
            return Fail(className->line, "unknown class '" + name + "'");
        // Stays 0 when the curve names no script, and 0 is then stored as the instance ID of the
        // script reference.
        script = 0;
        if (const JsonValue* value = curve.Find("script"))
            return Reference(*value, "KavexScript", "script", script);
        return true;
    }

    // Checks the members all kinds share, then branches by kind. Each branch reads its keys into a
    // local curve and adds it to the clip only when everything has been read, so a faulty curve is
    // not left half made in the clip.
    bool Curve(AnimationClip& clip, const JsonValue& curve)
    {
        if (!Members(curve, "a curve", kCurveMembers))
            return false;
        const JsonValue* kind = curve.Find("kind");
        const JsonValue* keys = curve.Find("keys");
        std::string kindName;
        if (!kind || !Text(*kind, "kind", kindName))
            return Fail(curve.line, "a curve needs \"kind\": \"position\", \"rotation\", \"euler\", \"scale\", \"float\" or \"object\"");
        if (!keys || keys->kind != JsonValue::kArray)
            return Fail(curve.line, "a curve needs \"keys\", an array");
        // Stays empty when "path" is left out.
        std::string pathText;
        if (const JsonValue* value = curve.Find("path"); value && !Text(*value, "path", pathText))
            return false;
        const core::string path(pathText.c_str(), pathText.size());
        const bool transformCurve = kindName == "position" || kindName == "rotation" || kindName == "euler" || kindName == "scale";
        // A transform curve's kind already fixes its target, so these members are refused rather
        // than silently ignored.
        for (const char* member : {"class", "attribute", "script"})
        {
            if (transformCurve && curve.Find(member))
                return Fail(curve.Find(member)->line, std::string("a ") + kindName + " curve takes no \"" + member + "\"");
        }
        if (curve.Find("rotationOrder") && kindName != "euler")
            return Fail(curve.Find("rotationOrder")->line, "only an euler curve takes \"rotationOrder\"");
        if (kindName == "position" || kindName == "scale" || kindName == "euler")
        {
            AnimationCurveVec3 values;
            if (!Keys(curve, *keys, values))
                return false;
            if (kindName == "position")
            {
                clip.AddPositionCurve(values, path);
            }
            else if (kindName == "scale")
            {
                clip.AddScaleCurve(values, path);
            }
            else
            {
                // Order 4 is used when the source gives none; numbers outside 0 to 5 are refused.
                int32_t order = 4;
                if (const JsonValue* value = curve.Find("rotationOrder"); value && !Integer(*value, "rotationOrder", 0, 5, order))
                    return false;
                values.SetRotationOrder(order);
                // Appended only after the order has been read, as a record placed earlier would
                // stay in the clip if that failed.
                Vector3Curve& record = clip.GetEulerCurves().emplace_back();
                record.path = path;
                record.curve = values;
            }
            return true;
        }
        if (kindName == "rotation")
        {
            AnimationCurveQuat values;
            if (!Keys(curve, *keys, values))
                return false;
            clip.AddRotationCurve(values, path);
            return true;
        }
        const Type* type = nullptr;
        std::string attribute;
        int32_t script = 0;
        PPtr<KavexScript> scriptReference;
        if (kindName == "float")
        {
            AnimationCurve values;
            // The target is read before the keys, so an unknown class is reported ahead of any
            // fault in the keys.
            if (!Target(curve, type, attribute, script) || !Keys(curve, *keys, values))
                return false;
            scriptReference.SetInstanceID(script);
            clip.AddFloatCurve(values, path, type, core::string(attribute.c_str(), attribute.size()), scriptReference);
            return true;
        }
        // Every other kind has returned by now, so any name left except "object" is unknown.
        if (kindName != "object")
            return Fail(kind->line, "unknown curve kind '" + kindName + "'");
        // Object keys hold references, which have no values in between to shape, so these members
        // are refused.
        for (const char* member : {"tangents", "preWrap", "postWrap"})
        {
            if (curve.Find(member))
                return Fail(curve.Find(member)->line, std::string("an object curve takes no \"") + member + "\"");
        }
        if (!Target(curve, type, attribute, script))
            return false;
        dynamic_array<PPtrKeyframe> objectKeys(kMemTempAlloc);
        for (const JsonValue& item : keys->items)
        {
            float time = 0.0f;
            int32_t object = 0;
            // Object keys have only the array form, since there are no slopes to give.
            if (item.kind != JsonValue::kArray || item.items.size() != 2)
                return Fail(item.line, "an object key is [time, reference]");
            if (!Number(item.items[0], "time", time) || !Reference(item.items[1], "Object", "value", object))
                return false;
            // The same strict order as for the other curves: two keys at one time are refused.
            if (!objectKeys.empty() && !(time > objectKeys.back().time))
                return Fail(item.line, "keys are in rising time order");
            PPtrKeyframe key;
            key.time = time;
            // Stores the instance ID the resolver gave for the reference, not the object itself.
            key.value.SetInstanceID(object);
            objectKeys.push_back(key);
        }
        scriptReference.SetInstanceID(script);
        clip.AddPPtrCurve(objectKeys, path, type, core::string(attribute.c_str(), attribute.size()), scriptReference);
        return true;
    }

    bool Event(AnimationClip& clip, const JsonValue& value)
    {
        if (!Members(value, "an event", kEventMembers))
            return false;
        AnimationEvent event;
        const JsonValue* time = value.Find("time");
        const JsonValue* function = value.Find("function");
        std::string text;
        if (!time || !function)
            return Fail(value.line, "an event needs \"time\" and \"function\"");
        if (!Number(*time, "time", event.time) || !Text(*function, "function", text))
            return false;
        // An event with an empty name would have no method to call.
        if (text.empty())
            return Fail(function->line, "an event's \"function\" names a method");
        // Copied before "string" is read, because that read reuses the same text variable.
        event.functionName.assign(text.c_str(), text.size());
        if (const JsonValue* data = value.Find("string"))
        {
            if (!Text(*data, "string", text))
                return false;
            event.data.assign(text.c_str(), text.size());
        }
        // Remains 0 when the event names no object, and is stored as the ID in either case.
        int32_t object = 0;
        if (const JsonValue* number = value.Find("float"); number && !Number(*number, "float", event.floatParameter))
            return false;
        if (const JsonValue* number = value.Find("int"); number && !Integer(*number, "int", INT32_MIN, INT32_MAX, event.intParameter))
            return false;
        if (const JsonValue* number = value.Find("options"); number && !Integer(*number, "options", INT32_MIN, INT32_MAX, event.messageOptions))
            return false;
        if (const JsonValue* reference = value.Find("object"); reference && !Reference(*reference, "Object", "object", object))
            return false;
        event.objectReferenceParameter.SetInstanceID(object);
        AnimationClip::Events& events = clip.GetEvents();
        // Unlike keys, events may share a time: 0.5 followed by 0.5 is accepted and keeps the
        // source order, while 0.5 followed by 0.4 is refused.
        if (!events.empty() && event.time < events.back().time)
            return Fail(time->line, "events are in time order");
        events.push_back(event);
        return true;
    }

    bool Settings(AnimationClip& clip, const JsonValue& value)
    {
        // A reference to the settings inside the clip. The tables below point at its fields, so
        // each value lands in the clip as soon as it is read, and settings the source does not
        // name keep what the clip had.
        AnimationClipSettings& settings = clip.GetAnimationClipSettings();
        struct FloatSetting
        {
            const char* name;
            float* target;
        };
        struct BoolSetting
        {
            const char* name;
            bool* target;
        };
        const FloatSetting floats[] = {{"startTime", &settings.m_StartTime}, {"stopTime", &settings.m_StopTime},
                                       {"orientationOffsetY", &settings.m_OrientationOffsetY}, {"level", &settings.m_Level},
                                       {"cycleOffset", &settings.m_CycleOffset}};
        const BoolSetting bools[] = {{"loopTime", &settings.m_LoopTime}, {"loopBlend", &settings.m_LoopBlend},
                                     {"loopBlendOrientation", &settings.m_LoopBlendOrientation},
                                     {"loopBlendPositionY", &settings.m_LoopBlendPositionY},
                                     {"loopBlendPositionXZ", &settings.m_LoopBlendPositionXZ},
                                     {"keepOriginalOrientation", &settings.m_KeepOriginalOrientation},
                                     {"keepOriginalPositionY", &settings.m_KeepOriginalPositionY},
                                     {"keepOriginalPositionXZ", &settings.m_KeepOriginalPositionXZ},
                                     {"heightFromFeet", &settings.m_HeightFromFeet}, {"mirror", &settings.m_Mirror}};
        if (value.kind != JsonValue::kObject)
            return Fail(value.line, "\"settings\" is an object");
        for (const JsonMember& member : value.members)
        {
            // Both tables are searched by name, and the one that matches decides how the value is
            // read. A new float or boolean setting needs only a row in its table.
            const auto isFloat = std::find_if(std::begin(floats), std::end(floats), [&](const FloatSetting& s) { return member.name == s.name; });
            const auto isBool = std::find_if(std::begin(bools), std::end(bools), [&](const BoolSetting& s) { return member.name == s.name; });
            if (isFloat != std::end(floats))
            {
                if (!Number(member.value, isFloat->name, *isFloat->target))
                    return false;
            }
            else if (isBool != std::end(bools))
            {
                if (!Boolean(member.value, isBool->name, *isBool->target))
                    return false;
            }
            else
            {
                return Fail(member.value.line, "unknown member '" + member.name + "' of the settings");
            }
        }
        return true;
    }
};
} // namespace ClipSourceDetail

// Tells whether a serialized field of the clip belongs to the clip source. The list also has
// fields that no source member names directly, such as m_MuscleClip and m_ClipBindingConstant.
bool IsClipSourceField(const std::string& name)
{
    static const char* const kFields[] = {"m_Legacy", "m_Compressed", "m_UseHighQualityCurve", "m_RotationCurves",
                                          "m_CompressedRotationCurves", "m_EulerCurves", "m_PositionCurves", "m_ScaleCurves",
                                          "m_FloatCurves", "m_PPtrCurves", "m_SampleRate", "m_WrapMode", "m_Bounds", "m_MuscleClipSize",
                                          "m_MuscleClip", "m_ClipBindingConstant", "m_HasGenericRootTransform", "m_HasMotionFloatCurves",
                                          "m_Events"};
    return ClipSourceDetail::IsOneOf(name, kFields);
}

// Writes into the clip as it reads, so after a false result the clip may be partly filled and
// should not be used.
bool BuildClipSource(AnimationClip& clip, const JsonValue& source, const std::string& fileName, ReferenceResolver& resolver, ContentError& error)
{
    using namespace ClipSourceDetail;
    // The inner braces fill the base reader with the file name, the error and the resolver, which
    // all its methods share.
    ClipSourceReader read{{fileName, error, resolver}};
    if (!read.Members(source, "a clip", kClipMembers))
        return false;
    // A clip is legacy unless the source says otherwise, and this is set even when the member is
    // missing. The other properties are set only when given and otherwise keep the clip's own
    // value.
    bool legacy = true;
    if (const JsonValue* value = source.Find("legacy"); value && !read.Boolean(*value, "legacy", legacy))
        return false;
    clip.SetLegacy(legacy);
    if (const JsonValue* value = source.Find("sampleRate"))
    {
        float rate = 0.0f;
        if (!read.Number(*value, "sampleRate", rate))
            return false;
        // Refuses 0, negative rates and NaN in one test, as NaN is not greater than 0 either.
        if (!(rate > 0.0f))
            return read.Fail(value->line, "\"sampleRate\" takes a positive number");
        clip.SetSampleRate(rate);
    }
    if (const JsonValue* value = source.Find("wrapMode"))
    {
        int32_t mode = kWrapDefault;
        if (!read.Named(*value, "wrapMode", kWrapModes, mode))
            return false;
        clip.SetWrapMode(mode);
    }
    // Shared by the two members below; each use reads a new value into it first.
    bool flag = false;
    if (const JsonValue* value = source.Find("compressed"))
    {
        if (!read.Boolean(*value, "compressed", flag))
            return false;
        clip.SetCompressed(flag);
    }
    if (const JsonValue* value = source.Find("highQualityCurves"))
    {
        if (!read.Boolean(*value, "highQualityCurves", flag))
            return false;
        clip.SetUseHighQualityCurve(flag);
    }
    if (const JsonValue* value = source.Find("bounds"))
    {
        static const char* const kBoundsMembers[] = {"center", "extent"};
        // A part left out stays zero: {"extent": [1, 1, 1]} gives a box around the origin.
        float center[3] = {0, 0, 0};
        float extent[3] = {0, 0, 0};
        if (!read.Members(*value, "\"bounds\"", kBoundsMembers))
            return false;
        if (const JsonValue* c = value->Find("center"); c && !read.Floats(*c, "center", 3, center))
            return false;
        if (const JsonValue* e = value->Find("extent"); e && !read.Floats(*e, "extent", 3, extent))
            return false;
        clip.SetBounds(AABB(Vector3f(center[0], center[1], center[2]), Vector3f(extent[0], extent[1], extent[2])));
    }
    if (const JsonValue* value = source.Find("settings"))
    {
        // Tests the value settled above, so it does not matter where "legacy" stands in the
        // source.
        if (legacy)
            return read.Fail(value->line, "only a clip for the Animator (\"legacy\": false) takes \"settings\"");
        if (!read.Settings(clip, *value))
            return false;
    }
    if (const JsonValue* curves = source.Find("curves"))
    {
        if (curves->kind != JsonValue::kArray)
            return read.Fail(curves->line, "\"curves\" takes an array of curves");
        for (const JsonValue& curve : curves->items)
        {
            if (!read.Curve(clip, curve))
                return false;
        }
    }
    if (const JsonValue* events = source.Find("events"))
    {
        if (events->kind != JsonValue::kArray)
            return read.Fail(events->line, "\"events\" takes an array of events");
        for (const JsonValue& event : events->items)
        {
            if (!read.Event(clip, event))
                return false;
        }
    }
    // Comes after the last curve and event and before the muscle clip is built, so that the build
    // follows the notice of all edits.
    clip.NotifyModified(true);
    if (!legacy)
    {
        // The compiled clip is stored with the clip; its bindings come from
        // the module's binding cache, made for the build when the module is not running.
        const bool ownCache = !GetGenericAnimationBindingCache();
        if (ownCache)
            CreateGenericAnimationBindingCache();
        // Needs the finished clip; a curve added after this call would not be part of the compiled
        // form.
        clip.BuildMuscleClip();
        // Only a cache made here is destroyed; one that already existed stays for its owner.
        if (ownCache)
            DestroyGenericAnimationBindingCache();
    }
    return true;
}
