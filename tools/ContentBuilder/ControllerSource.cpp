/*
 * Turns the JSON description of an animator controller into the binary constant that the
 * controller holds. BuildControllerSource clears the controller's old constant and clips, then a
 * ControllerBuilder reads parameters first and layers second, since conditions look their
 * parameters up by name. States, transitions and blend trees become records in the controller's
 * own allocator, linked by offset pointers and identified by CRC hashes of their names. The
 * finished constant is validated, measured by writing it out and reading it back, and only then
 * handed to the controller. The first failure ends the build with a message and a source line.
 */
#include "tools/ContentBuilder/ControllerSource.h"
#include <map>
#include <new>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Utilities/Crc32.h"
#include "tools/ContentBuilder/SourceMemberReader.h"

namespace ControllerSourceDetail
{
using namespace SourceMemberReading;
using namespace kinora;

// The members each kind of object may have. The matching table goes to Members before anything
// else of the object is read, so a new member has to be listed here as well as read below.
const char* const kControllerMembers[] = {"parameters", "layers"};
const char* const kParameterMembers[] = {"name", "type", "default"};
const char* const kLayerMembers[] = {"name", "weight", "blending", "ikPass", "defaultState", "states"};
const char* const kStateMembers[] = {"name", "clip", "speed", "cycleOffset", "loop", "mirror", "tag", "transitions"};
const char* const kTransitionMembers[] = {"to", "duration", "fixedDuration", "offset", "exitTime", "conditions"};
const char* const kConditionMembers[] = {"parameter", "mode", "threshold"};
// Source words and the numbers stored for them. Named looks a word up and yields the number, which
// goes into the records as it is.
const NamedNumber kParameterTypes[] = {{"float", kFloatType}, {"int", kIntType}, {"bool", kBoolType}, {"trigger", kTriggerType}};
const NamedNumber kConditionModes[] = {{"if", kConditionIf},         {"ifNot", kConditionIfNot},   {"greater", kConditionGreater},
                                       {"less", kConditionLess},     {"equals", kConditionEquals}, {"notEqual", kConditionNotEqual}};
const NamedNumber kBlendings[] = {{"override", 0}, {"additive", 1}};

// The id used throughout the constant: a CRC-32 of the text's bytes, without a terminator. A
// condition finds its parameter at run time only because both sides hash the same name, so the two
// must keep using this one function.
uint32_t HashName(const std::string& text)
{
    uint32_t crc = Crc32Init();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    Crc32Update(crc, bytes, bytes + text.size());
    return Crc32Finish(crc);
}

// What a read of the constant stores as its size: the bytes the readers
// place its records in.
struct StoredConstant
{
    // Takes blocks of 1 << 24 = 16,777,216 bytes, so that a whole constant normally lands in the
    // first block, the one ReadSize measures.
    memory::ChainedAllocator allocator{uint64_t(1) << 24, kMemTempAlloc};
    ControllerConstant* root = nullptr;
    uint32_t size = 0;
    static const char* GetTypeString() { return "AnimatorController"; }
    // Used for the read direction: the records are created in this holder's allocator and root is
    // pointed at them.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferControllerConstant(transfer, root, size, allocator);
    }
};

// Measures the constant by a round trip: it is written to a temporary buffer, then read into a
// fresh allocator, and the bytes used there are the size. Adding up the records in the builder's
// allocator would not do, since that one also holds whatever else was allocated and in another
// order. Returns 0 when the write or the read fails.
uint32_t ReadSize(ControllerConstant& constant, memory::ChainedAllocator& allocator)
{
    StoredConstant written;
    written.root = &constant;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    // The written holder's allocator is never used: every record exists.
    TransferControllerConstant(writer, written.root, written.size, allocator);
    if (!writer.CompleteWriting())
        return 0;
    StoredConstant read;
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read.Transfer(reader);
    const memory::ChainedAllocator::Block* block = read.allocator.GetFirstBlock();
    // The distance from the first block's payload to the cursor covers alignment gaps between
    // records too. It is the full size only while the cursor is still in that first block.
    return block && !reader.HasFailed() ? uint32_t(read.allocator.GetCursor() - block->payload) : 0;
}

// Holds the state of one build. The maps and value lists grow while the source is read, and Build
// copies the lists into records at the end, so one builder serves one controller once.
struct ControllerBuilder : SourceMemberReader
{
    ControllerBuilder(const std::string& fileName, ContentError& failure, ReferenceResolver& references, AnimatorController& built)
        : SourceMemberReader{fileName, failure, references}, controller(built), a(built.GetAllocator())
    {
    }

    AnimatorController& controller;
    // The controller's own allocator. The records must outlive the builder, because the controller
    // keeps pointing at them after the build.
    memory::ChainedAllocator& a;
    struct Parameter
    {
        uint32_t type;
        // Position in the default list of the parameter's own type, not among all parameters.
        // Float Speed, bool Jump, float Turn and trigger Fire get 0, 0, 1 and 1, as triggers share
        // the bool list.
        uint32_t index;
    };
    std::map<std::string, Parameter> parameters;
    // From a clip's instance id to its position in the controller's clip list; the two grow
    // together in LeafTree.
    std::map<int32_t, uint32_t> clipIndices;
    // One entry per parameter in source order, whatever its type.
    std::vector<ValueConstant> values;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<bool> bools;

    // Constructs a default record in the controller's allocator. Nothing here deletes one: records
    // left behind by a failed read stay with the allocator.
    template <class T>
    T* New()
    {
        return new (a.Allocate(sizeof(T), alignof(T))) T();
    }
    // Copies a list into one contiguous block and points data at it. An empty list sets the count
    // to 0 and leaves data as constructed, so readers must go by the count.
    template <class T, class Source>
    void Array(uint32_t& count, OffsetPtr<T>& data, const std::vector<Source>& items)
    {
        count = uint32_t(items.size());
        if (items.empty())
            return;
        T* elements = static_cast<T*>(a.Allocate(items.size() * sizeof(T), alignof(T)));
        // Raw memory needs placement new. Converting through T also turns the proxy that
        // std::vector<bool> yields into a real bool.
        for (size_t i = 0; i < items.size(); ++i)
            new (&elements[i]) T(items[i]);
        data.Set(elements);
    }
    // Like Array, but for a block of offset pointers to records that already exist. Each pointer
    // is constructed at its final place and set there, rather than set elsewhere and copied in.
    template <class T>
    void Pointers(uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, const std::vector<T*>& records)
    {
        count = uint32_t(records.size());
        if (records.empty())
            return;
        OffsetPtr<T>* elements = static_cast<OffsetPtr<T>*>(a.Allocate(records.size() * sizeof(OffsetPtr<T>), 8));
        for (size_t i = 0; i < records.size(); ++i)
        {
            new (&elements[i]) OffsetPtr<T>();
            elements[i].Set(records[i]);
        }
        data.Set(elements);
    }
    // Registers the text behind a hash with the controller, so that an id stored in the constant
    // can be turned back into a name.
    void Name(uint32_t id, const std::string& text) { controller.AddString(id, core::string(text.c_str())); }

    // Reads a member that must be present and not empty. A missing one is reported at the object's
    // line, an empty one at the value's own line. After success, callers may use Find on the same
    // member without a null check.
    bool RequiredText(const JsonValue& object, const char* member, const char* what, std::string& out)
    {
        const JsonValue* value = object.Find(member);
        if (!value)
            return Fail(object.line, std::string(what) + " needs \"" + member + "\"");
        if (!Text(*value, member, out))
            return false;
        if (out.empty())
            return Fail(value->line, std::string("\"") + member + "\" takes a name that is not empty");
        return true;
    }

    bool ReadParameter(const JsonValue& source)
    {
        std::string name;
        if (!Members(source, "a parameter", kParameterMembers) || !RequiredText(source, "name", "a parameter", name))
            return false;
        const JsonValue* typeValue = source.Find("type");
        // A parameter without "type" is a float.
        int32_t type = kFloatType;
        if (typeValue && !Named(*typeValue, "type", kParameterTypes, type))
            return false;
        // Names must be unique because conditions refer to a parameter by name alone, and a second
        // entry would also repeat the hash in the value table.
        if (parameters.count(name))
            return Fail(source.Find("name")->line, "parameter '" + name + "' is listed twice");
        const JsonValue* given = source.Find("default");
        uint32_t index = 0;
        if (type == kFloatType)
        {
            float value = 0.0f;
            if (given && !Number(*given, "default", value))
                return false;
            index = uint32_t(floats.size());
            floats.push_back(value);
        }
        else if (type == kIntType)
        {
            int32_t value = 0;
            if (given && !Integer(*given, "default", INT32_MIN, INT32_MAX, value))
                return false;
            index = uint32_t(ints.size());
            ints.push_back(value);
        }
        else
        {
            // Bools and triggers both arrive here, so a trigger's "default" is also true or false.
            bool value = false;
            if (given && !Boolean(*given, "default", value))
                return false;
            index = uint32_t(bools.size());
            bools.push_back(value);
        }
        // The map serves lookups during the build, while the value table goes into the constant.
        // Both must carry the same type and index.
        parameters[name] = Parameter{uint32_t(type), index};
        values.push_back(ValueConstant{HashName(name), uint32_t(type), index});
        Name(HashName(name), name);
        return true;
    }

    bool ReadCondition(const JsonValue& source, ConditionConstant*& out)
    {
        std::string name;
        if (!Members(source, "a condition", kConditionMembers) || !RequiredText(source, "parameter", "a condition", name))
            return false;
        // Works only for parameters already read, which is why Build handles the whole
        // "parameters" array before any layer.
        if (!parameters.count(name))
            return Fail(source.Find("parameter")->line, "a condition on unknown parameter '" + name + "'");
        const JsonValue* mode = source.Find("mode");
        if (!mode)
            return Fail(source.line, "a condition needs \"mode\"");
        int32_t modeValue = 0;
        if (!Named(*mode, "mode", kConditionModes, modeValue))
            return false;
        out = New<ConditionConstant>();
        out->m_ConditionMode = uint32_t(modeValue);
        out->m_EventID = HashName(name);
        // Without a threshold the record keeps its constructed value.
        const JsonValue* threshold = source.Find("threshold");
        return !threshold || Number(*threshold, "threshold", out->m_EventThreshold);
    }

    // The states map already holds the whole layer, so a transition may lead to a state listed
    // later or back to its own. Destinations in other layers are not found.
    bool ReadTransition(const JsonValue& source, const std::map<std::string, uint32_t>& states, const std::string& fromPath, const std::string& layer,
                        TransitionConstant*& out)
    {
        std::string to;
        if (!Members(source, "a transition", kTransitionMembers) || !RequiredText(source, "to", "a transition", to))
            return false;
        const auto destination = states.find(to);
        if (destination == states.end())
            return Fail(source.Find("to")->line, "a transition to unknown state '" + to + "'");
        out = New<TransitionConstant>();
        out->m_DestinationState = destination->second;
        // The id hashes both full paths: from "Base.Idle" to "Run" in layer "Base" it is the hash
        // of "Base.Idle -> Base.Run".
        out->m_ID = HashName(fromPath + " -> " + layer + "." + to);
        out->m_FullPathID = out->m_ID;
        // The default must be set before the source is read, so that a given "duration" replaces
        // it.
        out->m_TransitionDuration = 0.25f;
        const JsonValue* duration = source.Find("duration");
        const JsonValue* fixed = source.Find("fixedDuration");
        const JsonValue* offset = source.Find("offset");
        const JsonValue* exitTime = source.Find("exitTime");
        if ((duration && !Number(*duration, "duration", out->m_TransitionDuration)) || (fixed && !Boolean(*fixed, "fixedDuration", out->m_HasFixedDuration)) ||
            (offset && !Number(*offset, "offset", out->m_TransitionOffset)) || (exitTime && !Number(*exitTime, "exitTime", out->m_ExitTime)))
            return false;
        // Giving "exitTime" is what turns the exit time on, even when its value is 0.
        out->m_HasExitTime = exitTime != nullptr;
        std::vector<ConditionConstant*> conditions;
        if (const JsonValue* list = source.Find("conditions"))
        {
            if (list->kind != JsonValue::kArray)
                return Fail(list->line, "\"conditions\" takes an array of conditions");
            for (const JsonValue& item : list->items)
            {
                ConditionConstant* condition = nullptr;
                if (!ReadCondition(item, condition))
                    return false;
                conditions.push_back(condition);
            }
        }
        Pointers(out->m_ConditionConstantCount, out->m_ConditionConstantArray, conditions);
        return true;
    }

    // A state's motion: one blend tree of one leaf playing its clip.
    BlendTreeConstant* LeafTree(int32_t clipID, const StateConstant& state)
    {
        // The size is taken before the entry is inserted, so a new clip gets the next free index
        // and a known clip keeps its own. Clips 40, 52 and 40 give 0, 1 and 0, with two entries in
        // the controller's list.
        auto [it, added] = clipIndices.emplace(clipID, uint32_t(clipIndices.size()));
        if (added)
            controller.GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(nullptr));
        controller.GetAnimationClipsForEditing()[it->second].SetInstanceID(clipID);
        BlendTreeNodeConstant* leaf = New<BlendTreeNodeConstant>();
        leaf->m_ClipID = it->second;
        // The leaf's time scale: the state machine multiplies it with the
        // clip's length, so a plain clip state lasts its clip.
        leaf->m_Duration = 1.0f;
        // Copied from the state, so ReadState must have read "cycleOffset" and "mirror" before it
        // calls this.
        leaf->m_CycleOffset = state.m_CycleOffset;
        leaf->m_Mirror = state.m_Mirror;
        // Even a plain leaf gets all three blend records, left at their defaults, so none of these
        // pointers stays unset.
        leaf->m_Blend1dData.Set(New<Blend1dDataConstant>());
        leaf->m_Blend2dData.Set(New<Blend2dDataConstant>());
        leaf->m_BlendDirectData.Set(New<BlendDirectDataConstant>());
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        Pointers(tree->m_NodeCount, tree->m_NodeArray, std::vector<BlendTreeNodeConstant*>{leaf});
        return tree;
    }

    // Builds one state with its motion and outgoing transitions. The states map is only passed on
    // to ReadTransition; the state's own index is its place in the layer's list.
    bool ReadState(const JsonValue& source, const std::string& layer, const std::map<std::string, uint32_t>& states, StateConstant*& out)
    {
        std::string name;
        if (!Members(source, "a state", kStateMembers) || !RequiredText(source, "name", "a state", name))
            return false;
        out = New<StateConstant>();
        // The path joins layer and state, as in "Base.Idle". States of the same name in two layers
        // thus share a name id but have different path ids.
        const std::string path = layer + "." + name;
        out->m_NameID = HashName(name);
        out->m_PathID = HashName(path);
        out->m_FullPathID = out->m_PathID;
        Name(out->m_NameID, name);
        Name(out->m_PathID, path);
        const JsonValue* speed = source.Find("speed");
        const JsonValue* cycleOffset = source.Find("cycleOffset");
        const JsonValue* loop = source.Find("loop");
        const JsonValue* mirror = source.Find("mirror");
        if ((speed && !Number(*speed, "speed", out->m_Speed)) || (cycleOffset && !Number(*cycleOffset, "cycleOffset", out->m_CycleOffset)) ||
            (loop && !Boolean(*loop, "loop", out->m_Loop)) || (mirror && !Boolean(*mirror, "mirror", out->m_Mirror)))
            return false;
        if (const JsonValue* tag = source.Find("tag"))
        {
            std::string text;
            if (!Text(*tag, "tag", text))
                return false;
            out->m_TagID = HashName(text);
            Name(out->m_TagID, text);
        }
        // Stays 0 when no clip is given, and 0 stands for a state without motion.
        int32_t clip = 0;
        if (const JsonValue* reference = source.Find("clip"); reference && !Reference(*reference, "AnimationClip", "clip", clip))
            return false;
        std::vector<BlendTreeConstant*> trees;
        if (clip != 0)
            trees.push_back(LeafTree(clip, *out));
        // One entry either way, in line with the synchronized layer count of 1 set in ReadLayer: 0
        // picks the only tree, -1 says there is none and goes with an empty tree array.
        Array(out->m_BlendTreeConstantIndexCount, out->m_BlendTreeConstantIndexArray, std::vector<int32_t>{clip != 0 ? 0 : -1});
        Pointers(out->m_BlendTreeConstantCount, out->m_BlendTreeConstantArray, trees);
        std::vector<TransitionConstant*> transitions;
        if (const JsonValue* list = source.Find("transitions"))
        {
            if (list->kind != JsonValue::kArray)
                return Fail(list->line, "\"transitions\" takes an array of transitions");
            for (const JsonValue& item : list->items)
            {
                TransitionConstant* transition = nullptr;
                if (!ReadTransition(item, states, path, layer, transition))
                    return false;
                transitions.push_back(transition);
            }
        }
        Pointers(out->m_TransitionConstantCount, out->m_TransitionConstantArray, transitions);
        return true;
    }

    // Builds a layer together with its state machine. The index is the layer's position, and Build
    // appends both records in step, so layer 2 uses machine 2.
    bool ReadLayer(const JsonValue& source, uint32_t index, LayerConstant*& layer, StateMachineConstant*& machine)
    {
        std::string name;
        if (!Members(source, "a layer", kLayerMembers) || !RequiredText(source, "name", "a layer", name))
            return false;
        const JsonValue* list = source.Find("states");
        if (!list || list->kind != JsonValue::kArray || list->items.empty())
            return Fail(list ? list->line : source.line, "a layer needs \"states\", an array of at least one state");
        // A first pass numbers the states before any is built, so that transitions can point
        // forward: Idle, Run and Jump become 0, 1 and 2.
        std::map<std::string, uint32_t> states;
        for (const JsonValue& item : list->items)
        {
            const JsonValue* stateName = item.kind == JsonValue::kObject ? item.Find("name") : nullptr;
            // An item without a usable name gets no number here, which would shift those after it.
            // ReadState then rejects that item, so in a successful build each number equals the
            // position in the records.
            if (stateName && stateName->kind == JsonValue::kString && !states.emplace(stateName->text, uint32_t(states.size())).second)
                return Fail(stateName->line, "state '" + stateName->text + "' is listed twice in layer '" + name + "'");
        }
        machine = New<StateMachineConstant>();
        machine->m_SynchronizedLayerCount = 1;
        std::vector<StateConstant*> records;
        for (const JsonValue& item : list->items)
        {
            StateConstant* state = nullptr;
            if (!ReadState(item, name, states, state))
                return false;
            records.push_back(state);
        }
        Pointers(machine->m_StateConstantCount, machine->m_StateConstantArray, records);
        // Without "defaultState" the machine keeps the value it was constructed with.
        if (const JsonValue* initial = source.Find("defaultState"))
        {
            std::string text;
            if (!Text(*initial, "defaultState", text))
                return false;
            const auto found = states.find(text);
            if (found == states.end())
                return Fail(initial->line, "the default state '" + text + "' is not a state of layer '" + name + "'");
            machine->m_DefaultState = found->second;
        }
        layer = New<LayerConstant>();
        layer->m_StateMachineIndex = index;
        // Full weight unless the source says otherwise; set before "weight" is read so that the
        // read can replace it.
        layer->m_DefaultWeight = 1.0f;
        layer->m_SkeletonMask.Set(New<SkeletonMask>());
        Name(HashName(name), name);
        const JsonValue* weight = source.Find("weight");
        const JsonValue* blending = source.Find("blending");
        const JsonValue* ikPass = source.Find("ikPass");
        return (!weight || Number(*weight, "weight", layer->m_DefaultWeight)) &&
               (!blending || Named(*blending, "blending", kBlendings, layer->m_LayerBlendingMode)) && (!ikPass || Boolean(*ikPass, "ikPass", layer->m_IKPass));
    }

    bool Build(const JsonValue& source)
    {
        if (!Members(source, "a controller", kControllerMembers))
            return false;
        if (const JsonValue* list = source.Find("parameters"))
        {
            if (list->kind != JsonValue::kArray)
                return Fail(list->line, "\"parameters\" takes an array of parameters");
            for (const JsonValue& item : list->items)
            {
                if (!ReadParameter(item))
                    return false;
            }
        }
        std::vector<LayerConstant*> layers;
        std::vector<StateMachineConstant*> machines;
        if (const JsonValue* list = source.Find("layers"))
        {
            if (list->kind != JsonValue::kArray)
                return Fail(list->line, "\"layers\" takes an array of layers");
            std::map<std::string, int32_t> names;
            for (const JsonValue& item : list->items)
            {
                const JsonValue* name = item.kind == JsonValue::kObject ? item.Find("name") : nullptr;
                // Layer names must differ because they begin every state path: two layers named
                // "Base" could both hold a "Base.Idle" with the same hash.
                if (name && name->kind == JsonValue::kString && !names.emplace(name->text, name->line).second)
                    return Fail(name->line, "layer '" + name->text + "' is listed twice");
                LayerConstant* layer = nullptr;
                StateMachineConstant* machine = nullptr;
                // Passing the current count gives the layer its own position, as it is appended
                // only after the read succeeds.
                if (!ReadLayer(item, uint32_t(layers.size()), layer, machine))
                    return false;
                layers.push_back(layer);
                machines.push_back(machine);
            }
        }
        // The root comes last, once all lists are complete, because the counts and arrays are
        // copied at this point and later additions would not reach it.
        ControllerConstant* root = New<ControllerConstant>();
        Pointers(root->m_LayerCount, root->m_LayerArray, layers);
        Pointers(root->m_StateMachineCount, root->m_StateMachineArray, machines);
        ValueArrayConstant* table = New<ValueArrayConstant>();
        Array(table->m_Count, table->m_ValueArray, values);
        root->m_Values.Set(table);
        ValueArray* defaults = New<ValueArray>();
        // The order inside each list must stay as read, since the value table's indices point into
        // them.
        Array(defaults->m_FloatCount, defaults->m_FloatValues, floats);
        Array(defaults->m_IntCount, defaults->m_IntValues, ints);
        Array(defaults->m_BoolCount, defaults->m_BoolValues, bools);
        root->m_DefaultValues.Set(defaults);
        const char* reason = "";
        // Checked before the controller sees the root, with the number of clips collected by
        // LeafTree as the limit for clip indices. A source without layers is also left to this
        // check.
        if (!ValidateControllerConstant(*root, uint32_t(controller.GetAnimationClips().size()), reason))
            return Fail(source.line, std::string("the compiled controller is not valid: ") + reason);
        controller.SetControllerConstant(root, ReadSize(*root, a));
        return true;
    }
};
} // namespace ControllerSourceDetail

// Names the serialized fields that belong to the compiled controller, as opposed to the ones a
// source leaves to the ordinary field reader.
bool IsControllerSourceField(const std::string& name)
{
    static const char* const kFields[] = {"m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips"};
    return SourceMemberReading::IsOneOf(name, kFields);
}

// Replaces the controller's constant with one built from the source. On failure it returns false
// with the old constant already cleared and no new one set, so the controller must not be used as
// if it were unchanged.
bool BuildControllerSource(AnimatorController& controller, const JsonValue& source, const std::string& fileName, ReferenceResolver& resolver,
                           ContentError& error)
{
    // The constant the fields left (a default one) gives way to the source's.
    controller.ClearControllerConstant();
    // LeafTree numbers clips from 0 and appends to this list, so clips left from the fields would
    // put every index out of step.
    controller.GetAnimationClipsForEditing().clear();
    ControllerSourceDetail::ControllerBuilder builder(fileName, error, resolver, controller);
    return builder.Build(source);
}
