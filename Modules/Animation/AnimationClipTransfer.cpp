// The stored form of an animation clip and its records, for every transfer
// kind. Keys of the three curve types lie in memory exactly as they are
// stored (seven packed 4-byte members), so the binary reader and writer move
// a curve's keys as one block.
#include <cstring>
#include <type_traits>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Modules/Animation/kinora/TransferKinds.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Moves an animation clip and its curve, binding and event records between memory and stored data
// through one set of templates, where `if constexpr` picks the steps for a type tree, a write, a
// fast read, a tolerant read or a reference remap. AnimationClip::Transfer drives it field by
// field, and small wrappers around a reference give keys, curves and bounds their stored names.
// The order of the calls is the binary layout, and m_Compressed must be known before the rotation
// curves are reached. Damaged rotation data is remembered while the later fields are still read,
// and DropReadData then empties the clip.
static_assert(sizeof(KeyframeTpl<float>) == 28 && sizeof(KeyframeTpl<Vector3f>) == 68 && sizeof(KeyframeTpl<Quaternionf>) == 88,
              "keys are moved as their stored bytes");

namespace
{
const char kSourceFile[] = "Modules/Animation/AnimationClipTransfer";
// Fields shown but not editable.
constexpr uint32_t kNotEditableFlag = 1u << 4;


template <class T>
T ZeroCurveValue()
{
    // The quaternion zero is four zeros, not the identity rotation, so a new rotation key holds
    // the same plain zeros as the other two kinds.
    if constexpr (std::is_same_v<T, float>)
        return 0.0f;
    else if constexpr (std::is_same_v<T, Vector3f>)
        return Vector3f(0.0f, 0.0f, 0.0f);
    else
        return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
}

// A key as stored: "Keyframe", version 3.
template <class T>
struct StoredKeyframe
{
    // Only a reference is held: the wrapper lives for one transfer call, and what is read through
    // it lands directly in the caller's key.
    KeyframeTpl<T>& key;

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these seven calls must stay the order of the members in memory. The block
        // copies in StoredCurveKeys skip this method, so a field moved here alone would make the
        // type tree and the tolerant read disagree with the bytes written.
        constexpr uint32_t kValueFlags = std::is_same_v<T, Vector3f> ? uint32_t(kMathValueFlag) : 0u;
        transfer.SetVersion(3);
        transfer.Transfer(key.time, "time");
        transfer.Transfer(key.value, "value", kValueFlags);
        transfer.Transfer(key.inSlope, "inSlope", kValueFlags);
        transfer.Transfer(key.outSlope, "outSlope", kValueFlags);
        transfer.Transfer(key.weightedMode, "weightedMode");
        transfer.Transfer(key.inWeight, "inWeight", kValueFlags);
        transfer.Transfer(key.outWeight, "outWeight", kValueFlags);
    }
};

// A curve's keys: "vector" of "Keyframe". The binary kinds move them as one
// block; the tolerant read gives a key whatever its stored form lacks from
// a new key (zeros, weights of a third).
template <class T>
struct StoredCurveKeys
{
    dynamic_array<KeyframeTpl<T>>& keys;

    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        using Key = KeyframeTpl<T>;
        // A type tree describes a layout and not data, so one sample key is passed through
        // StoredKeyframe and the curve's own keys are left alone. This is what describes to a
        // reader the bytes that the block write produces.
        if constexpr (kinora::kTypeTree<TransferFunction>)
        {
            int32_t size = 0;
            transfer.BeginArrayTransfer("Array", "Array", &size, 0);
            Key sample(0.0f, ZeroCurveValue<T>());
            StoredKeyframe<T> field{sample};
            transfer.Transfer(field, "data");
            transfer.EndArrayTransfer();
        }
        else if constexpr (kinora::kWrite<TransferFunction>)
        {
            // The count goes out first as 4 bytes, then the raw keys. Three float keys give 4 + 3
            // * 28 = 88 bytes before the alignment, and an empty curve gives just the zero count.
            int32_t count = int32_t(keys.size());
            transfer.Transfer(count, "size");
            transfer.WriteDirect(keys.data(), keys.size() * sizeof(Key));
        }
        else if constexpr (kinora::kFastRead<TransferFunction>)
        {
            // The count is checked against the bytes left before the keys
            // are sized: inline where it fits, by the reader (which raises
            // its flag) where it does not.
            CachedReader& reader = transfer.GetCachedReader();
            int32_t count = 0;
            reader.Read(&count, sizeof(count));
            // The product is taken in 64 bits so that a large count cannot wrap to a small size:
            // 2147483647 quaternion keys of 88 bytes are far beyond 32 bits. A negative count
            // turns into a huge value here, but the sign test comes first and rejects it.
            const uint64_t bytes = uint64_t(uint32_t(count)) * sizeof(Key);
            if (count < 0 || !reader.IsInRange(reader.GetPosition(), bytes))
            {
                // The refused count leaves an empty curve and returns at once, without the closing
                // Align, because the position no longer marks the end of a key block.
                transfer.CheckCount(count, sizeof(Key));
                keys.clear();
                return;
            }
            keys.resize(uint64_t(count));
            if (count != 0)
                reader.Read(keys.data(), bytes);
        }
        else if constexpr (kinora::kTolerantRead<TransferFunction>)
        {
            int32_t size = int32_t(keys.size());
            // With no array to open, the keys stay as they were and there is nothing to close, so
            // EndArrayTransfer is not called on this path.
            if (transfer.BeginArrayTransfer("Array", "Array", size) == 0)
                return;
            // The stored key can differ in size from the one in memory, so the count is judged
            // against the open stored array and not with sizeof(Key) as in the fast read.
            if (!transfer.OpenArrayCountFits(size))
            {
                keys.clear();
                transfer.EndArrayTransfer();
                return;
            }
            keys.resize(uint64_t(size));
            for (Key& key : keys)
            {
                // resize can leave keys from an earlier read in place. Resetting each one first
                // keeps an old slope or weight from showing through where the stored key has no
                // such field.
                key = Key(0.0f, ZeroCurveValue<T>());
                StoredKeyframe<T> field{key};
                transfer.Transfer(field, "data");
                if (transfer.IsOutOfBounds())
                    break;
            }
            // The array is closed after an early break too, to match BeginArrayTransfer. Only then
            // are the keys cleared, so a curve cut off in the middle comes out empty and not
            // partly filled.
            transfer.EndArrayTransfer();
            if (transfer.IsOutOfBounds())
                keys.clear();
        }
        transfer.Align();
    }
};

// "AnimationCurve", version 2: the keys and the three modes.
template <class T>
struct StoredCurve
{
    AnimationCurveTpl<T>& curve;

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The modes pass through locals because the curve offers them by getter and setter. A mode
        // that the stored data lacks leaves its local at the current value, and the comparison
        // below then finds nothing to set.
        transfer.SetVersion(2);
        StoredCurveKeys<T> keys{curve.GetKeysForEditing()};
        if constexpr (kinora::kTolerantRead<TransferFunction>)
            TransferFieldIgnoringTypeName(transfer, keys, "m_Curve", kHideInEditorMask);
        else
            transfer.Transfer(keys, "m_Curve", kHideInEditorMask);
        int32_t preInfinity = curve.GetPreInfinity();
        int32_t postInfinity = curve.GetPostInfinity();
        int32_t rotationOrder = curve.GetRotationOrder();
        transfer.Transfer(preInfinity, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(postInfinity, "m_PostInfinity", kHideInEditorMask);
        transfer.Transfer(rotationOrder, "m_RotationOrder", kHideInEditorMask);
        if constexpr (TransferFunction::IsReading())
        {
            // Setting a mode clears the caches; the keys read did already.
            if (preInfinity != curve.GetPreInfinity())
                curve.SetPreInfinity(preInfinity);
            if (postInfinity != curve.GetPostInfinity())
                curve.SetPostInfinity(postInfinity);
            curve.SetRotationOrder(rotationOrder);
            // The keys were filled through the reference that GetKeysForEditing returned earlier,
            // so the caches are invalidated once more when keys and modes are all in place.
            curve.InvalidateCache();
        }
    }
};

// A curve record's path or attribute. The binary read checks its count
// inline where the bytes are there, as for keys.
template <class TransferFunction>
void TransferRecordText(TransferFunction& transfer, core::string& text, const char* name)
{
    // The text is stored as a 4-byte count, that many bytes and an alignment. A refused count,
    // negative or larger than what is left, gives an empty text. The text is sized only after the
    // check, so a damaged count cannot ask for a huge string.
    if constexpr (kinora::kFastRead<TransferFunction>)
    {
        CachedReader& reader = transfer.GetCachedReader();
        int32_t count = 0;
        reader.Read(&count, sizeof(count));
        if (count < 0 || !reader.IsInRange(reader.GetPosition(), uint64_t(uint32_t(count))))
        {
            transfer.CheckCount(count, 1);
            text.clear();
        }
        else
        {
            text.resize(uint64_t(count));
            if (count != 0)
                reader.Read(text.data(), uint64_t(count));
        }
        transfer.Align();
    }
    else
    {
        transfer.Transfer(text, name);
    }
}

template <class TransferFunction, class T>
void TransferStoredCurve(TransferFunction& transfer, AnimationCurveTpl<T>& curve)
{
    // The wrapper is a named local because Transfer takes its field by non-const reference, to
    // which a temporary cannot bind.
    StoredCurve<T> field{curve};
    transfer.Transfer(field, "curve");
}

// Turns a stored class id into its type, or null for -1. An id that the registry does not know
// gives whatever FindTypeByClassIDGlobal returns, and that answer is kept like any other until the
// registry's generation changes.
const Type* LookUpStoredClass(int32_t persistentTypeID)
{
    if (persistentTypeID == -1)
        return nullptr;
    // Only registered classes: ids from data never add types to the
    // registry. A clip's curves mostly name one class after another, so the
    // last answer is kept while the registry stays as it was.
    struct LastLookUp
    {
        uint32_t generation = 0;
        // The starting -1 can never match a request, since -1 has returned before the cache is
        // consulted. The first real id therefore always causes a look-up, even if the generation
        // is 0.
        int32_t id = -1;
        const Type* type = nullptr;
    };
    // One entry per thread lets clips be read on several threads without a lock around the cache.
    // The initial-exec model reaches the variable at a fixed offset from the thread pointer,
    // without a call.
    thread_local LastLookUp last __attribute__((tls_model("initial-exec")));
    const uint32_t generation = GetTypeGeneration();
    // All three members are replaced together, so the type always belongs to the id and generation
    // beside it. For the ids 7, 7, 9 with an unchanged registry, the look-up runs for the first 7
    // and for the 9.
    if (last.generation != generation || last.id != persistentTypeID)
        last = {generation, persistentTypeID, FindTypeByClassIDGlobal(persistentTypeID)};
    return last.type;
}

// A class stored as its persistent id ("Type*", 4 bytes, -1 for none).
template <class TransferFunction>
void TransferClassID(TransferFunction& transfer, const Type*& type, const char* name)
{
    if constexpr (kinora::kTypeTree<TransferFunction>)
    {
        int32_t id = -1;
        transfer.TransferWithTypeString(id, name, "Type*");
    }
    else if constexpr (kinora::kWrite<TransferFunction>)
    {
        int32_t id = type ? type->GetPersistentTypeID() : -1;
        transfer.Transfer(id, name);
    }
    else if constexpr (kinora::kFastRead<TransferFunction>)
    {
        int32_t id = -1;
        transfer.Transfer(id, name);
        type = LookUpStoredClass(id);
    }
    else if constexpr (kinora::kTolerantRead<TransferFunction>)
    {
        // Stored as "Type*" or as a plain integer of 1, 2 or 4 bytes.
        ConversionFunction conversion = nullptr;
        const int32_t answer = transfer.BeginTransfer(name, "Type*", &conversion, true);
        // A missing field leaves the caller's type untouched and returns before EndTransfer, as no
        // field was opened.
        if (answer == SafeBinaryRead::kNotFound)
            return;
        const TypeTreeIterator stored = transfer.GetActiveOldTypeTree();
        const int32_t size = stored.GetNode().m_ByteSize;
        // Signedness matters only when a 1- or 2-byte value is widened. A stored type name that
        // starts with 'U' is taken as unsigned, anything else as signed.
        const bool isUnsigned = stored.Type() && stored.Type()[0] == 'U';
        int32_t id = -1;
        if (size == 4)
        {
            transfer.ReadStoredValue(&id, 4);
        }
        else if (size == 2)
        {
            uint16_t value = 0;
            transfer.ReadStoredValue(&value, 2);
            // The stored bits 0xFFFF become 65535 when unsigned and -1, which means no class, when
            // signed. The cast to int16_t before the widening is what carries the sign over.
            id = isUnsigned ? int32_t(value) : int32_t(int16_t(value));
        }
        else if (size == 1)
        {
            uint8_t value = 0;
            transfer.ReadStoredValue(&value, 1);
            // The same for one byte: 0xFF becomes 255 or -1. A field of any size other than 1, 2
            // or 4 leaves the id at -1, so the type becomes null.
            id = isUnsigned ? int32_t(value) : int32_t(int8_t(value));
        }
        transfer.EndTransfer();
        type = LookUpStoredClass(id);
    }
}

// What a float or object-reference curve animates, after its keys.
template <class TransferFunction>
void TransferCurveTarget(TransferFunction& transfer, core::string& attribute, core::string& path, const Type*& classID, PPtr<KavexScript>& script)
{
    // Attribute comes before path here, while rotation and vector curves store a path alone. The
    // binary kinds have no names to go by, so swapping two of these calls would read one text as
    // the other.
    TransferRecordText(transfer, attribute, "attribute");
    TransferRecordText(transfer, path, "path");
    TransferClassID(transfer, classID, "classID");
    transfer.Transfer(script, "script");
}

template <class TransferFunction>
void TransferBindingScript(TransferFunction& transfer, int32_t& instanceID)
{
    // The binding keeps a bare instance id. Wrapping it in a PPtr lets every transfer kind treat
    // it as an object reference, and the id is copied back afterwards so that a read or a remap
    // reaches the binding.
    PPtr<Object> script;
    script.SetInstanceID(instanceID);
    transfer.Transfer(script, "script");
    instanceID = script.GetInstanceID();
}

// "GenericBinding", version 2, 28 bytes stored; the integer-curve flag is
// not stored. Version 1 stored the class as "classID".
template <class TransferFunction>
void TransferGenericBinding(TransferFunction& transfer, GenericBinding& binding)
{
    transfer.SetVersion(2);
    // The script is the only reference in a binding, so a remap visits that field and skips the
    // hashes, the ids and the flags.
    if constexpr (kinora::kRemap<TransferFunction>)
    {
        TransferBindingScript(transfer, binding.script);
        return;
    }
    transfer.Transfer(binding.path, "path");
    transfer.Transfer(binding.attribute, "attribute");
    TransferBindingScript(transfer, binding.script);
    if constexpr (kinora::kTolerantRead<TransferFunction>)
    {
        if (transfer.IsVersionAtMost(1))
        {
            const Type* type = nullptr;
            TransferClassID(transfer, type, "classID");
            // The old form goes through the type registry and back to a number. A version 1 class
            // that is not registered therefore ends as -1 and does not keep its stored id.
            binding.typeID = type ? type->GetPersistentTypeID() : -1;
        }
        else
        {
            transfer.Transfer(binding.typeID, "typeID");
        }
    }
    else
    {
        transfer.Transfer(binding.typeID, "typeID");
    }
    transfer.Transfer(binding.customType, "customType");
    transfer.Transfer(binding.isPPtrCurve, "isPPtrCurve");
    // The two small fields before this leave the position uneven, and the alignment is part of the
    // 28 bytes that each binding takes in the stored form.
    transfer.Align();
}

// "m_Bounds": centre and extent.
struct StoredBounds
{
    AABB& box;

    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(box.m_Center, "m_Center", kMathValueFlag);
        transfer.Transfer(box.m_Extent, "m_Extent", kMathValueFlag);
    }
};

// A packed curve whose counts its bytes can hold: the reader unpacks
// nothing past its data and makes no more keys than its values hold.
bool IsUnpackableRotationCurve(const CompressedAnimationCurve& packed)
{
    // Each key needs 4 bytes of packed values and one time, and may have up to 8 slopes. With 10
    // keys that is at least 40 bytes of values, exactly 10 times and at most 80 slopes. No keys at
    // all passes when times and slopes are empty too.
    const uint64_t keys = packed.m_Values.m_NumItems;
    return packed.m_Times.IsConsistent() && packed.m_Slopes.IsConsistent() && packed.m_Values.m_Data.size() >= keys * 4 &&
           packed.m_Times.m_NumItems == keys && packed.m_Slopes.m_NumItems <= keys * 8;
}
} // namespace

// GenericBinding gets its transfer from outside through this specialisation. It has to be declared
// before the first use that would instantiate the general template, here the array of bindings in
// AnimationClipBindingConstant::Transfer.
template <>
struct SerializeTraits<GenericBinding>
{
    using value_type = GenericBinding;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = false;
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction>
    static void Transfer(GenericBinding& binding, TransferFunction& transfer)
    {
        TransferGenericBinding(transfer, binding);
    }
};

template <>
constexpr uint64_t MinimumSerializedSize<GenericBinding>()
{
    // This has to change together with the fields in TransferGenericBinding. An array of 10
    // bindings then counts as at least 280 bytes.
    return 28;
}

template <>
struct SerializeTraits<QuaternionCurve>
{
    using value_type = QuaternionCurve;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = false;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction>
    static void Transfer(QuaternionCurve& record, TransferFunction& transfer)
    {
        TransferStoredCurve(transfer, record.curve);
        TransferRecordText(transfer, record.path, "path");
    }
};

template <class TransferFunction>
void Vector3Curve::Transfer(TransferFunction& transfer)
{
    TransferStoredCurve(transfer, curve);
    TransferRecordText(transfer, path, "path");
}

template <class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    // In a remap the keys and texts are skipped, since the script is the one reference the record
    // holds.
    if constexpr (kinora::kRemap<TransferFunction>)
    {
        transfer.Transfer(script, "script");
        return;
    }
    TransferStoredCurve(transfer, curve);
    TransferCurveTarget(transfer, attribute, path, classID, script);
}

template <class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}

template <class TransferFunction>
void PPtrCurve::Transfer(TransferFunction& transfer)
{
    if constexpr (kinora::kRemap<TransferFunction>)
    {
        // Here the keys hold references themselves, so a remap visits the value of each key and
        // leaves out the times.
        for (PPtrKeyframe& key : curve)
            transfer.Transfer(key.value, "value");
        transfer.Transfer(script, "script");
        return;
    }
    transfer.Transfer(curve, "curve");
    TransferCurveTarget(transfer, attribute, path, classID, script);
}

template <class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
}

// Renames in place the seven motion attributes of Animator curves to the root attribute at the
// same index, so "MotionQ.w" at index 6 becomes "RootQ.w". The two tables must keep the same
// length and order, since the loop bound comes from kMotion alone. Other attributes and curves of
// other classes are left as they are.
void ConvertMotionCurvesToRootCurves(AnimationClip::FloatCurves& curves)
{
    static const char* const kMotion[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    static const char* const kRoot[] = {"RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};
    for (FloatCurve& curve : curves)
    {
        if (curve.classID != Animator::GetClassType())
            continue;
        for (size_t i = 0; i < sizeof(kMotion) / sizeof(kMotion[0]); ++i)
        {
            if (curve.attribute == kMotion[i])
            {
                curve.attribute = kRoot[i];
                break;
            }
        }
    }
}

// Returns false only when a read meets a packed curve whose counts do not fit its data; a write, a
// type tree and a skipped field all give true. It relies on m_Compressed having been transferred
// already, as that flag selects the form.
template <class TransferFunction>
bool AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    const bool skipPacked = (transfer.GetOptions() & kSkipCompressedRotationData) != 0;
    if constexpr (kinora::kTypeTree<TransferFunction>)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        dynamic_array<CompressedAnimationCurve> packed(kMemTempAlloc);
        // The packed field is left out of the tree under the same condition that makes the code
        // below leave it out of the data: a compressed clip with the skip option set.
        if (!(m_Compressed && skipPacked))
            transfer.Transfer(packed, "m_CompressedRotationCurves", kHideInEditorMask);
        return true;
    }
    if (!m_Compressed)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        // An uncompressed clip still has the packed field in its layout, so an empty list is
        // written. In a read, whatever stands there is consumed and discarded.
        dynamic_array<CompressedAnimationCurve> none(kMemTempAlloc);
        transfer.Transfer(none, "m_CompressedRotationCurves", kHideInEditorMask);
        return true;
    }
    // Compressed: the rotation curves go packed only.
    QuaternionCurves unpacked(kMemTempAlloc);
    // The plain field keeps its place as an empty list in a write. In a read its contents go to a
    // temporary, and m_RotationCurves is filled from the packed curves instead.
    transfer.Transfer(unpacked, "m_RotationCurves", kHideInEditorMask);
    if (skipPacked)
        return true;
    dynamic_array<CompressedAnimationCurve> packed(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
        BuildCompressedRotationCurves(packed);
    transfer.Transfer(packed, "m_CompressedRotationCurves", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (kinora::kTolerantRead<TransferFunction>)
        {
            // If the stored clip has no packed field, the empty temporary must not be loaded over
            // the rotation curves.
            if (!transfer.DidReadLastField())
                return true;
        }
        // All packed curves are checked before the first is unpacked, so one damaged curve stops
        // the load before any of them reaches the clip.
        for (const CompressedAnimationCurve& curve : packed)
        {
            if (!IsUnpackableRotationCurve(curve))
            {
                const core::string message =
                    Format("The compressed rotation curves of animation clip '%s' are damaged: the clip is read without curves and events.", GetName());
                LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
                entry.instanceID = GetInstanceID();
                SubmitLogEntry(entry);
                return false;
            }
        }
        LoadCompressedRotationCurves(packed);
    }
    return true;
}

template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Motion::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    if constexpr (kinora::kRemap<TransferFunction>)
    {
        // Only the float, object-reference and binding records and the
        // events hold references.
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
        transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
        transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
        return;
    }
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kNotEditableFlag);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kNotEditableFlag);
    transfer.Align();
    // The result is only noted here. Returning at once would leave the remaining fields unread, so
    // the clip is emptied at the end instead.
    const bool rotationsRead = TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHideInEditorMask);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    StoredBounds bounds{m_Bounds};
    transfer.Transfer(bounds, "m_Bounds");
    if constexpr (kinora::kTolerantRead<TransferFunction>)
    {
        // This has to follow the transfer of m_FloatCurves, whose attributes it renames. A version
        // 4 clip also takes the version 5 step below.
        if (transfer.IsVersionAtMost(4) && !HasHumanoidCurves())
            ConvertMotionCurvesToRootCurves(m_FloatCurves);
        if (transfer.IsVersionAtMost(5))
        {
            // Before version 6 the clip's kind was stored; 1 (or none) is legacy.
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            // This replaces the m_Legacy value transferred at the top. A stored 2 gives false, and
            // a missing field keeps the preset 1 and gives true.
            m_Legacy = animationType == 1;
        }
    }
    kinora::TransferMuscleClip(transfer, m_MuscleClip, "m_MuscleClip", m_MuscleClipSize, "m_MuscleClipSize", m_ClipAllocator);
    if constexpr (TransferFunction::IsReading())
    {
        // The sampler follows the stored counts and curve indices: a compiled
        // clip that does not hold together is dropped here and built anew
        // from the curves when it is needed.
        if (m_MuscleClip && !kinora::IsValidClipMuscleConstant(*m_MuscleClip))
        {
            const core::string message =
                Format("The compiled curves of animation clip '%s' are damaged: they are dropped and built again from the clip's curves.", GetName());
            LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
            entry.instanceID = GetInstanceID();
            SubmitLogEntry(entry);
            // The pointer and the size are cleared along with the allocator that the transfer was
            // given, so the clip does not go on naming memory the reset has released.
            m_MuscleClip = nullptr;
            m_MuscleClipSize = 0;
            m_ClipAllocator.Reset();
        }
    }
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_HasGenericRootTransform, "m_HasGenericRootTransform", kNotEditableFlag);
    transfer.Transfer(m_HasMotionFloatCurves, "m_HasMotionFloatCurves", kNotEditableFlag);
    transfer.Align();
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
    {
        // The failure flag is asked for once, after the last field, so a failure in any field
        // empties the clip and not just the field it struck.
        if (!rotationsRead || transfer.HasFailed())
            DropReadData();
    }
}

// Leaves the clip without curves, events or compiled data, giving the memory back as well. The
// name and simple settings such as the sample rate keep the values that were read.
void AnimationClip::DropReadData()
{
    ReleaseMuscleClip();
    m_RotationCurves.clear_dealloc();
    m_EulerCurves.clear_dealloc();
    m_PositionCurves.clear_dealloc();
    m_ScaleCurves.clear_dealloc();
    m_FloatCurves.clear_dealloc();
    m_PPtrCurves.clear_dealloc();
    m_Events.clear_dealloc();
    // The range starts above its end, so it contains no time and cannot pass for the span of the
    // dropped curves.
    m_CachedTimeRange = {INFINITY, -INFINITY};
}

IMPLEMENT_OBJECT_TRANSFER(AnimationClip)
