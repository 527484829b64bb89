// A clip's stored form: its type tree, a hand-written byte fixture against
// the writer and both readers, the reference walk, the upgrades of older
// versions, compressed rotation curves, and data that cannot be read.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/StoredClassTypes.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/kinora/StoredCompiledClip.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace
{
using AnimationTests::MakeCurve;
using AnimationTests::NewClip;
using AnimationTests::V3;

// Stored bytes written by hand, little-endian, aligned as the writer aligns.
class Bytes
{
public:
    Bytes& U8(uint8_t v) { return Put(&v, 1); }
    Bytes& I32(int32_t v) { return Put(&v, 4); }
    Bytes& U32(uint32_t v) { return Put(&v, 4); }
    Bytes& F32(float v) { return Put(&v, 4); }
    // A reference is stored as twelve bytes, a four-byte id followed by an eight-byte path id. The
    // path id is zero here, so the id alone tells one fixture reference from another.
    Bytes& Reference(int32_t instanceID)
    {
        const int64_t pathID = 0;
        I32(instanceID);
        return Put(&pathID, 8);
    }
    // Strings carry a length and no terminator, then padding up to the next multiple of four.
    // "Child" takes 4 + 5 + 3 = 12 bytes, "Jump" takes 8 with no padding, and an empty string is
    // just its four-byte zero length.
    Bytes& Text(const char* text)
    {
        I32(int32_t(std::strlen(text)));
        Put(text, std::strlen(text));
        return Align();
    }
    // Padding is counted from the start of this buffer and adds nothing when the size is already a
    // multiple of four. A block added with Append must therefore land on such a multiple, or its
    // own padding would no longer agree with the whole.
    Bytes& Align()
    {
        while (m_Data.size() % 4)
            m_Data.push_back(0);
        return *this;
    }
    Bytes& Append(const dynamic_array<uint8_t>& more) { return Put(more.data(), more.size()); }
    Bytes& Floats(std::initializer_list<float> values)
    {
        for (float v : values)
            F32(v);
        return *this;
    }
    size_t Size() const { return m_Data.size(); }
    dynamic_array<uint8_t> Get() const
    {
        dynamic_array<uint8_t> out(kMemTempAlloc);
        out.insert(out.end(), m_Data.data(), m_Data.size());
        return out;
    }

private:
    // Copies the value's memory as it lies, so the little-endian layout holds on a little-endian
    // host. Nothing is aligned here; a caller that has written single bytes has to call Align
    // itself.
    Bytes& Put(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Data.insert(m_Data.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Data;
};

// The stored compiled clip of a clip that has none: a default constant.
dynamic_array<uint8_t> DefaultCompiledClipBytes()
{
    // The compiled clip is large, so its bytes come from the writer itself rather than by hand.
    // The fixture comparison thus checks where this block sits in a clip and what surrounds it,
    // not the layout inside the block.
    AnimationTests::StoredCompiledClip holder;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(holder, "AnimationClip");
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

// What varies between fixtures. The defaults give the bytes that FixtureClip produces when
// written: 25 is the stored id that the writer gives for Renderer's type, and no binding is
// present.
struct FixtureOptions
{
    int32_t classID = 25;
    bool binding = false;
};

// A legacy clip "Jump": one position curve of one key on "Child", one float
// curve of one key on the renderer's "m_Enabled", bounds, one event "Hello";
// with a binding when asked.
dynamic_array<uint8_t> ClipFixture(const FixtureOptions& options = FixtureOptions())
{
    Bytes b;
    b.Text("Jump");
    // The three flags are legacy, compressed and high quality, in the order of the type tree. They
    // fill three bytes and Align adds the fourth, so the array counts that follow start on a
    // multiple of four.
    b.U8(1).U8(0).U8(1).Align();
    b.I32(0);                                                   // m_RotationCurves
    b.I32(0);                                                   // m_CompressedRotationCurves
    b.I32(0);                                                   // m_EulerCurves
    b.I32(1);                                                   // m_PositionCurves
    // An array count of one, then the key: time, value, in-slope and out-slope as nine floats, the
    // weighted mode, and two weight vectors of one third. The key alone is 4 + 36 + 4 + 24 = 68
    // bytes.
    b.I32(1).F32(0.5f).Floats({1, 2, 3, 0, 0, 0, 0, 0, 0}).I32(0).Floats({1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3});
    b.I32(2).I32(2).I32(4).Text("Child");
    b.I32(0);                                                   // m_ScaleCurves
    b.I32(1);                                                   // m_FloatCurves
    // The same key layout for a plain float: time, three floats for value and slopes, the mode and
    // two weights, 28 bytes after the count.
    b.I32(1).F32(0.25f).Floats({1, 0, 0}).I32(0).Floats({1.0f / 3, 1.0f / 3});
    // A float curve stores its attribute before its path, then the class id as a number and the
    // script reference. The class id is the field that the class id test varies through the
    // options.
    b.I32(2).I32(2).I32(4).Text("m_Enabled").Text("").I32(options.classID).Reference(0);
    b.I32(0);                                                   // m_PPtrCurves
    b.F32(30.0f).I32(kWrapRepeat);
    b.Floats({1, 2, 3, 4, 5, 6});
    // This block supplies both m_MuscleClipSize and m_MuscleClip, which lie between the bounds and
    // the binding constant in the stored order.
    b.Append(DefaultCompiledClipBytes());
    // With a binding the array holds one record of 4 + 4 + 12 + 4 + 2 bytes and two of padding, 28
    // in all; without one just the zero count remains. The count is written either way, so the
    // size difference is exactly the record.
    if (options.binding)
        b.I32(1).U32(0x1234).U32(0x5678).Reference(0).I32(114).U8(3).U8(1).Align();
    else
        b.I32(0);
    b.I32(0);                                                   // pptrCurveMapping
    b.U8(0).U8(0).Align();
    b.I32(1).F32(0.75f).Text("Hello").Text("").Reference(0).F32(1.5f).I32(7).I32(0);
    return b.Get();
}

// The fixture gives each test the two ways of reading a clip: the fast reader, which is handed
// nothing but bytes and options, and the tolerant one, which is guided by a type tree. FixtureClip
// and ClipFixture describe the same clip, one through the clip's interface and one as bytes, so a
// change to either needs the same change in the other and in ExpectFixtureContent.
class AnimationClipTransferTest : public ObjectModelTest
{
protected:
    static AnimationClip* FixtureClip()
    {
        AnimationClip* clip = NewClip(true);
        clip->SetName("Jump");
        clip->AddPositionCurve(MakeCurve<Vector3f>({{0.5f, V3(1, 2, 3)}}), core::string("Child"));
        clip->AddFloatCurve(MakeCurve<float>({{0.25f, 1.0f}}), core::string(""), Renderer::GetClassType(), core::string("m_Enabled"),
                            PPtr<KavexScript>());
        clip->SetSampleRate(30.0f);
        clip->SetWrapMode(kWrapRepeat);
        clip->SetBounds(AABB(V3(1, 2, 3), V3(4, 5, 6)));
        AnimationEvent event;
        event.time = 0.75f;
        event.functionName = "Hello";
        event.floatParameter = 1.5f;
        event.intParameter = 7;
        clip->GetEvents().push_back(event);
        return clip;
    }

    // Being void lets this helper use ASSERT, which guards each index below with a size check. A
    // failed ASSERT leaves the helper alone, and the calling test goes on with its next statement.
    static void ExpectFixtureContent(AnimationClip& clip)
    {
        EXPECT_STREQ(clip.GetName(), "Jump");
        EXPECT_TRUE(clip.IsLegacyClip());
        ASSERT_EQ(clip.GetPositionCurves().size(), 1u);
        const Vector3Curve& position = clip.GetPositionCurves()[0];
        EXPECT_EQ(position.path, "Child");
        ASSERT_EQ(position.curve.GetKeyCount(), 1);
        EXPECT_EQ(position.curve.GetKey(0).value, V3(1, 2, 3));
        EXPECT_EQ(position.curve.GetKey(0).outWeight, V3(1.0f / 3, 1.0f / 3, 1.0f / 3));
        ASSERT_EQ(clip.GetFloatCurves().size(), 1u);
        EXPECT_EQ(clip.GetFloatCurves()[0].attribute, "m_Enabled");
        // In memory the class is a type pointer, whereas the stored form holds its number. This
        // checks that the reader has turned 25 back into Renderer's type.
        EXPECT_EQ(clip.GetFloatCurves()[0].classID, Renderer::GetClassType());
        EXPECT_EQ(clip.GetSampleRate(), 30.0f);
        EXPECT_EQ(clip.GetWrapMode(), int32_t(kWrapRepeat));
        EXPECT_EQ(clip.GetBounds(), AABB(V3(1, 2, 3), V3(4, 5, 6)));
        ASSERT_EQ(clip.GetEvents().size(), 1u);
        EXPECT_EQ(clip.GetEvents()[0].functionName, "Hello");
        EXPECT_EQ(clip.GetEvents()[0].intParameter, 7);
    }

    // Fills the caller's tree with the layout that the running code would write for this object.
    // It returns that same tree so a call can be nested in a read; the tree has to outlive
    // whatever walks it. The layout depends on the object's state and the options as well as its
    // class.
    static TypeTree& RunningTree(Object& object, TypeTree& tree, uint32_t options = 0)
    {
        TypeTreeBuildTransfer builder(tree, options);
        object.VirtualTransfer(builder);
        return tree;
    }

    static dynamic_array<uint8_t> Write(AnimationClip& clip, uint32_t options)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(options, bytes);
        clip.VirtualTransfer(writer);
        EXPECT_TRUE(writer.CompleteWriting());
        return bytes;
    }

    // Succeeds only if the reader reports no failure and stops exactly at the last byte. A field
    // that is missing or too short in the transfer code shows up as leftover bytes even when no
    // error was raised. The options must be those used for writing, since they can change which
    // fields are present.
    static bool ReadFast(AnimationClip& clip, const dynamic_array<uint8_t>& bytes, uint32_t options = 0)
    {
        BinaryReadTransfer reader(options, bytes.data(), bytes.size());
        clip.VirtualTransfer(reader);
        return !reader.HasFailed() && reader.End() == bytes.size();
    }
};

// Every reference the walk offers, with its flags.
class ReferenceRecorder : public GenerateIDFunctor
{
public:
    // Returning the id unchanged makes the remap a pure visit that leaves the clip's references as
    // they were.
    int32_t MapInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        // Other meta flags are masked away, so the expected list depends on the hide-in-editor bit
        // and on the order of the visits.
        seen.push_back({instanceID, metaFlags & kHideInEditorMask});
        return instanceID;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};

// An older stored clip: the fields the upgrades read, as older versions stored them.
struct OldFloatCurve
{
    AnimationCurve curve;
    core::string attribute;
    core::string path;
    // Kept as the plain stored number, so a test can write ids for which no type exists. The
    // "Type*" type string in Transfer gives the node the same type name as in the current tree.
    int32_t classID = -1;
    PPtr<Object> script;
    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.TransferWithTypeString(classID, "classID", "Type*");
        transfer.Transfer(script, "script");
    }
};

// Whether the old bindings store their class (the tree is built from a
// default element, so the choice is the test's, not the element's).
bool gOldBindingsStoreClassID = true;

// Binding as stored before its version 2. The order of the calls in Transfer is the stored layout,
// with the script ahead of the class id, and Align pads the two trailing bytes to a multiple of
// four.
struct OldBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    int32_t classID = -1;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        // Leaving the call out removes the field from the tree and from the data alike, which is
        // how a binding without any class id is made.
        if (gOldBindingsStoreClassID)
            transfer.TransferWithTypeString(classID, "classID", "Type*");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }
};
} // namespace

// A specialization has to stand in a namespace enclosing the template and ahead of the first use
// that would instantiate it. That is why the unnamed namespace is closed here and opened again
// before OldClip, whose array holds these curves.
template <>
struct IsTriviallyRelocatable<OldFloatCurve> : std::true_type
{
};

namespace
{
// Wraps the list in a node of its own, so that the bindings are found under
// m_ClipBindingConstant.genericBindings as in the current layout.
struct OldBindingConstant
{
    dynamic_array<OldBinding> genericBindings{kMemTempAlloc};
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
    }
};

// A clip cut down to the fields the upgrades look at. A clip read from it must cope with the
// absence of all the others. Its version decides which upgrades run, and the default of 4 is old
// enough for the motion curves to be renamed.
struct OldClip
{
    int32_t version = 4;
    core::string m_Name;
    bool storesAnimationType = false;
    int32_t m_AnimationType = 0;
    bool m_Legacy = false;
    dynamic_array<OldFloatCurve> m_FloatCurves{kMemTempAlloc};
    OldBindingConstant m_ClipBindingConstant;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Name, "m_Name");
        // The legacy flag is part of this layout from version 6 on. For lower versions the reader
        // has to work it out from the animation type, or do without that too.
        if (version >= 6)
            transfer.Transfer(m_Legacy, "m_Legacy");
        if (storesAnimationType)
            transfer.Transfer(m_AnimationType, "m_AnimationType");
        transfer.Transfer(m_FloatCurves, "m_FloatCurves");
        transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    }
};

// One key on an Animator property. The class matters as well as the name, because the curves under
// test are the Animator's own motion curves.
OldFloatCurve AnimatorCurve(const char* attribute)
{
    OldFloatCurve curve;
    curve.curve = MakeCurve<float>({{0, 1}});
    curve.attribute = attribute;
    curve.classID = Animator::GetClassType()->GetPersistentTypeID();
    return curve;
}
} // namespace

// The clip is empty, yet nodes inside its arrays can be looked up, since the tree describes an
// element's layout whether or not there are elements. Names and order are checked for the top
// level, then versions, type names and flags at chosen nodes deeper down.
TEST_F(AnimationClipTransferTest, TheTypeTreeHasTheStoredFieldsInOrder)
{
    AnimationClip* clip = NewClip();
    TypeTree tree(kMemTypeTree);
    RunningTree(*clip, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "AnimationClip");
    EXPECT_EQ(root.GetNode().m_Version, 6);
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_Name", "m_Legacy", "m_Compressed", "m_UseHighQualityCurve", "m_RotationCurves",
                                               "m_CompressedRotationCurves", "m_EulerCurves", "m_PositionCurves", "m_ScaleCurves",
                                               "m_FloatCurves", "m_PPtrCurves", "m_SampleRate", "m_WrapMode", "m_Bounds",
                                               "m_MuscleClipSize", "m_MuscleClip", "m_ClipBindingConstant", "m_HasGenericRootTransform",
                                               "m_HasMotionFloatCurves", "m_Events"};
    EXPECT_EQ(names, expected);
    // Just this one bit is compared, so other flags on the node may change without failing the
    // test.
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_Compressed").GetNode().m_MetaFlag & 0x10u, 0x10u);
    const TypeTreeIterator key = FindTypeTreeNodeByPath(root, "m_PositionCurves.Array.data.curve.m_Curve.Array.data");
    ASSERT_FALSE(key.IsNull());
    EXPECT_STREQ(key.Type(), "Keyframe");
    EXPECT_EQ(key.GetNode().m_Version, 3);
    EXPECT_EQ(FindTypeTreeNodeByPath(key, "value").GetNode().m_MetaFlag & kMathValueFlag, uint32_t(kMathValueFlag));
    EXPECT_EQ(FindTypeTreeNodeByPath(root, "m_FloatCurves.Array.data.curve").GetNode().m_Version, 2);
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_FloatCurves.Array.data.classID").Type(), "Type*");
    // The binding's own version is what lets the reader tell current records from version 1
    // records, whose class has to be converted.
    const TypeTreeIterator binding = FindTypeTreeNodeByPath(root, "m_ClipBindingConstant.genericBindings.Array.data");
    EXPECT_EQ(binding.GetNode().m_Version, 2);
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_CompressedRotationCurves.Array.data.m_Values").Type(), "PackedBitVector");
    EXPECT_TRUE(FindTypeTreeNodeByPath(root, "m_CompressedRotationCurves.Array.data.m_Values.m_BitSize").IsNull()) << "quaternions take 32 bits";

    // The tree is built again with the clip marked compressed and the skip option passed, and the
    // packed curves then vanish from the layout altogether instead of appearing as an empty array.
    clip->SetCompressed(true);
    TypeTree skipping(kMemTypeTree);
    RunningTree(*clip, skipping, AnimationClip::kSkipCompressedRotationData);
    EXPECT_TRUE(FindTypeTreeNodeByPath(skipping.Root(), "m_CompressedRotationCurves").IsNull());
}

// The same bytes are checked in three directions: written from a clip built through its interface,
// read by the fast reader, and read by the tolerant reader. Matching bytes alone would miss a
// reader fault, and a round trip alone would miss a mistake that writer and reader share.
TEST_F(AnimationClipTransferTest, AHandWrittenFixtureIsWhatTheWriterWritesAndBothReadersRead)
{
    AnimationClip* clip = FixtureClip();
    const dynamic_array<uint8_t> fixture = ClipFixture();
    const dynamic_array<uint8_t> written = WriteStoredObject(*clip);
    // The sizes must agree before the comparison, which would otherwise run past the end of the
    // shorter buffer.
    ASSERT_EQ(written.size(), fixture.size());
    EXPECT_EQ(std::memcmp(written.data(), fixture.data(), fixture.size()), 0);

    AnimationClip* fast = NewClip();
    EXPECT_TRUE(ReadFast(*fast, fixture));
    ExpectFixtureContent(*fast);

    TypeTree tree(kMemTypeTree);
    AnimationClip* tolerant = NewClip();
    ReadStoredObjectTolerant(*tolerant, RunningTree(*tolerant, tree), fixture);
    ExpectFixtureContent(*tolerant);

    // A binding record is 28 bytes, and what is read is written back as it was.
    FixtureOptions withBinding;
    withBinding.binding = true;
    const dynamic_array<uint8_t> bound = ClipFixture(withBinding);
    EXPECT_EQ(bound.size(), fixture.size() + 28);
    AnimationClip* reread = NewClip();
    EXPECT_TRUE(ReadFast(*reread, bound));
    ASSERT_EQ(reread->GetBindingConstant().genericBindings.size(), 1u);
    const GenericBinding& binding = reread->GetBindingConstant().genericBindings[0];
    EXPECT_EQ(binding.path, 0x1234u);
    EXPECT_EQ(binding.typeID, 114);
    EXPECT_EQ(binding.customType, 3);
    EXPECT_EQ(binding.isPPtrCurve, 1);
    // Writes the clip that was just read, so the binding has passed through both reader and
    // writer. A byte difference here means that something in the record was lost or altered on the
    // way.
    const dynamic_array<uint8_t> again = WriteStoredObject(*reread);
    ASSERT_EQ(again.size(), bound.size());
    EXPECT_EQ(std::memcmp(again.data(), bound.data(), bound.size()), 0);
}

// Neither -1 nor an id without a registered type may create a type. Both readers have to leave the
// curve in place with a null class, so the curve count is checked along with the pointer.
TEST_F(AnimationClipTransferTest, AStoredClassIdIsOnlyLookedUp)
{
    // Taken before any read, so the comparison after the loop covers both readers and both ids.
    const uint32_t placeholders = GetStoredPlaceholderTypeCount();
    for (int32_t classID : {-1, 987654})
    {
        SCOPED_TRACE(classID);
        FixtureOptions options;
        options.classID = classID;
        const dynamic_array<uint8_t> fixture = ClipFixture(options);
        AnimationClip* fast = NewClip();
        EXPECT_TRUE(ReadFast(*fast, fixture));
        ASSERT_EQ(fast->GetFloatCurves().size(), 1u);
        EXPECT_EQ(fast->GetFloatCurves()[0].classID, nullptr);
        TypeTree tree(kMemTypeTree);
        AnimationClip* tolerant = NewClip();
        ReadStoredObjectTolerant(*tolerant, RunningTree(*tolerant, tree), fixture);
        ASSERT_EQ(tolerant->GetFloatCurves().size(), 1u);
        EXPECT_EQ(tolerant->GetFloatCurves()[0].classID, nullptr);
        const dynamic_array<uint8_t> written = WriteStoredObject(*fast);
        EXPECT_EQ(written.size(), ClipFixture().size());
        // A null class is written as -1, so 987654 does not survive a round trip. The expected
        // bytes are therefore those of the -1 fixture for both ids; the size stays the same
        // because the id has a fixed width.
        EXPECT_EQ(std::memcmp(written.data(), ClipFixture(FixtureOptions{-1, false}).data(), written.size()), 0) << "written back as -1";
    }
    EXPECT_EQ(FindTypeByClassIDGlobal(987654), nullptr);
    EXPECT_EQ(GetStoredPlaceholderTypeCount(), placeholders) << "data adds no types";
}

// The walk is a transfer like reading and writing, so it meets the references in stored order.
TEST_F(AnimationClipTransferTest, TheReferenceWalkVisitsScriptsObjectKeysBindingsAndEvents)
{
    AnimationClip* clip = NewClip();
    GameObject* a = NewRegisteredObject<GameObject>();
    GameObject* b = NewRegisteredObject<GameObject>();
    clip->AddFloatCurve(MakeCurve<float>({{0, 1}}), core::string(""), KavexBehaviour::GetClassType(), core::string("m_Speed"),
                        PPtr<KavexScript>());
    dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
    keys.push_back(PPtrKeyframe{0.0f, PPtr<Object>(a)});
    clip->AddPPtrCurve(keys, core::string(""), Renderer::GetClassType(), core::string("m_Material"), PPtr<KavexScript>());
    AnimationEvent event;
    event.objectReferenceParameter = PPtr<Object>(b);
    clip->GetEvents().push_back(event);
    ReferenceRecorder recorder;
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&recorder);
    clip->VirtualTransfer(remap);
    // In order: the float curve's script, the object key a, the object curve's script, and the
    // event's object b. The zeros show that null references are offered too, and that an object
    // curve's keys come before its script.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{0, 1}, {a->GetInstanceID(), 1}, {0, 1}, {b->GetInstanceID(), 1}};
    EXPECT_EQ(recorder.seen, expected);
}

// Each case writes a reduced old layout and reads it into a new clip. Below version 5 the motion
// curve is renamed, so "MotionQ.w" becomes "RootQ.w". Below version 6 animation type 2 gives a
// clip that is not legacy, while type 1 or no stored type gives a legacy one. At version 6 the
// stored flag wins even with a type of 1 beside it.
TEST_F(AnimationClipTransferTest, OlderVersionsAreUpgraded)
{
    struct Case
    {
        const char* name;
        int32_t version;
        bool storesAnimationType;
        int32_t animationType;
        bool legacy;
        const char* attribute;
    };
    const Case cases[] = {
        {"version 4 renames the motion curves", 4, false, 0, true, "RootQ.w"},
        {"version 5 keeps them", 5, false, 0, true, "MotionQ.w"},
        {"version 5 with animation type 2", 5, true, 2, false, "MotionQ.w"},
        {"version 5 with animation type 1", 5, true, 1, true, "MotionQ.w"},
        {"version 6 takes the flag as stored", 6, true, 1, false, "MotionQ.w"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldClip old;
        old.version = c.version;
        old.storesAnimationType = c.storesAnimationType;
        old.m_AnimationType = c.animationType;
        old.m_FloatCurves.push_back(AnimatorCurve("MotionQ.w"));
        // A second Animator curve with an ordinary name shows that the rename leaves other
        // attributes alone and that the order is kept.
        old.m_FloatCurves.push_back(AnimatorCurve("Speed"));
        AnimationClip* clip = NewClip();
        ReadStoredLayout(*clip, old, "AnimationClip");
        EXPECT_EQ(clip->IsLegacyClip(), c.legacy);
        ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
        EXPECT_EQ(clip->GetFloatCurves()[0].attribute, c.attribute);
        EXPECT_EQ(clip->GetFloatCurves()[1].attribute, "Speed");
    }

    // A humanoid clip keeps its motion curves: here one whose compiled clip,
    // read before, has humanoid curves.
    AnimationClip* humanoid = NewClip();
    OldClip current;
    current.version = 6;
    ReadStoredLayout(*humanoid, current, "AnimationClip");
    humanoid->EnsureMuscleClip();
    // One valid entry in the index array is enough for the clip to count as humanoid, which the
    // next line confirms. The getter hands out a const pointer, hence the cast.
    const_cast<kinora::ClipMuscleConstant*>(humanoid->GetMuscleClip())->m_IndexArray[20] = 0;
    ASSERT_TRUE(humanoid->HasHumanoidCurves());
    // This has the default version 4, the same as the case above that renames the curve, so the
    // humanoid state is what makes the difference. The old layout holds no compiled clip, and the
    // state set up above is still there when the upgrade looks at it.
    OldClip old;
    old.m_FloatCurves.push_back(AnimatorCurve("MotionQ.w"));
    ReadStoredLayout(*humanoid, old, "AnimationClip");
    ASSERT_EQ(humanoid->GetFloatCurves().size(), 1u);
    EXPECT_EQ(humanoid->GetFloatCurves()[0].attribute, "MotionQ.w");
}

// A known id such as 114 carries over as the type id. A missing field, an unknown id and -1 all
// end as -1. Checking the path of 9 as well shows that the rest of the record is read correctly
// whichever layout was stored.
TEST_F(AnimationClipTransferTest, BindingsOfVersionOneTakeTheirTypeFromTheClassId)
{
    struct Case
    {
        bool storesClassID;
        int32_t classID;
        int32_t typeID;
    };
    for (const Case& c : {Case{true, 114, 114}, Case{false, 0, -1}, Case{true, 987654, -1}, Case{true, -1, -1}})
    {
        SCOPED_TRACE(c.classID);
        OldClip old;
        old.version = 6;
        OldBinding binding;
        binding.path = 9;
        // Has to be set before the read, as both the old tree and the old data are made by
        // transfers that consult it.
        gOldBindingsStoreClassID = c.storesClassID;
        binding.classID = c.classID;
        old.m_ClipBindingConstant.genericBindings.push_back(binding);
        AnimationClip* clip = NewClip();
        ReadStoredLayout(*clip, old, "AnimationClip");
        ASSERT_EQ(clip->GetBindingConstant().genericBindings.size(), 1u);
        EXPECT_EQ(clip->GetBindingConstant().genericBindings[0].path, 9u);
        EXPECT_EQ(clip->GetBindingConstant().genericBindings[0].typeID, c.typeID);
    }
    gOldBindingsStoreClassID = true;
}

// Packing is lossy in time: keys are shifted so that the first lies at zero, then cut to whole
// hundredths. Here -0.5 becomes 0, and 0.255 becomes 0.755 and then 0.75. The three curves differ
// in their slopes alone, which decide how many slope values are packed.
TEST_F(AnimationClipTransferTest, CompressedRotationCurvesRoundTripOnHundredthsFromTheirStart)
{
    AnimationClip* clip = NewClip();
    clip->SetName("Spin");
    clip->SetCompressed(true);
    const Quaternionf slope(0.0f, 0.25f, 0.0f, 0.0f);
    AnimationCurveQuat same = MakeCurve<Quaternionf>({{-0.5f, Quaternionf(0, 0, 0, 1), slope}, {0.255f, Quaternionf(0, 0.6f, 0, 0.8f), slope}});
    AnimationCurveQuat differing = same;
    // One differing out-slope on one key is enough to make the whole curve store both sets of
    // slopes.
    differing.GetKeysForEditing()[1].outSlope = Quaternionf(0, 0, 0.5f, 0);
    AnimationCurveQuat stepped = same;
    for (KeyframeTpl<Quaternionf>& key : stepped.GetKeysForEditing())
        key.inSlope = key.outSlope = Quaternionf(INFINITY, 0, 0, 0);
    clip->AddRotationCurve(same, core::string("A"));
    clip->AddRotationCurve(differing, core::string("B"));
    clip->AddRotationCurve(stepped, core::string("Stepped"));

    dynamic_array<CompressedAnimationCurve> packed(kMemTempAlloc);
    ScopedLogCapture capture;
    clip->BuildCompressedRotationCurves(packed);
    ASSERT_EQ(packed.size(), 3u);
    // Two keys of four components give 8 numbers when in- and out-slopes agree. Curve B needs both
    // sets and so has 16.
    EXPECT_EQ(packed[0].m_Slopes.m_NumItems, 4u * 2) << "equal in- and out-slopes are stored once";
    EXPECT_EQ(packed[1].m_Slopes.m_NumItems, 8u * 2);
    EXPECT_EQ(capture.CountContaining("Animation Clip Spin contains negative time keys."), 1u) << "one warning for all the curves";
    // Writing packs the curves again and warns again. Without clearing, the next count would
    // include the warning from the direct call above.
    capture.Clear();

    const dynamic_array<uint8_t> bytes = WriteStoredObject(*clip);
    EXPECT_EQ(capture.CountContaining("contains negative time keys"), 1u);
    AnimationClip* read = NewClip();
    ASSERT_TRUE(ReadFast(*read, bytes));
    EXPECT_TRUE(read->IsCompressed());
    ASSERT_EQ(read->GetRotationCurves().size(), 3u) << "stepped slopes pack too, as the range's start";
    for (const QuaternionCurve& curve : read->GetRotationCurves())
    {
        ASSERT_EQ(curve.curve.GetKeyCount(), 2);
        EXPECT_EQ(curve.curve.GetKey(0).time, 0.0f) << "shifted by +0.5";
        EXPECT_FLOAT_EQ(curve.curve.GetKey(1).time, 0.75f) << "0.755 truncated to hundredths";
        EXPECT_EQ(curve.curve.GetKey(1).weightedMode, 0);
        EXPECT_EQ(curve.curve.GetKey(1).inWeight, Quaternionf(1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3));
    }
    EXPECT_EQ(read->GetRotationCurves()[0].path, "A");
    // The single stored set has to serve as both slopes of curve A, while curve B must come back
    // with its two sets still distinct.
    EXPECT_EQ(read->GetRotationCurves()[0].curve.GetKey(1).outSlope, read->GetRotationCurves()[0].curve.GetKey(1).inSlope);
    EXPECT_NE(read->GetRotationCurves()[1].curve.GetKey(1).outSlope, read->GetRotationCurves()[1].curve.GetKey(1).inSlope);

    // With the option the compressed clip stores no rotation data at all.
    const dynamic_array<uint8_t> bare = Write(*clip, AnimationClip::kSkipCompressedRotationData);
    EXPECT_LT(bare.size(), bytes.size());
    AnimationClip* bareRead = NewClip();
    // The reader needs the same option as the writer, because these bytes have no packed curve
    // field and it would otherwise take the following data for one.
    EXPECT_TRUE(ReadFast(*bareRead, bare, AnimationClip::kSkipCompressedRotationData));
    EXPECT_TRUE(bareRead->GetRotationCurves().empty());
}

// Each case overwrites one field of a good clip and reads it with both readers. The undamaged
// position curve comes later in the data and must be gone too, since the clip is to end up empty
// rather than partly filled.
TEST_F(AnimationClipTransferTest, DamagedDataFailsTheClipWithAnError)
{
    AnimationClip* clip = NewClip();
    clip->SetCompressed(true);
    clip->AddRotationCurve(MakeCurve<Quaternionf>({{0, Quaternionf(0, 0, 0, 1)}, {1, Quaternionf(0, 1, 0, 0)}}), core::string());
    clip->AddPositionCurve(MakeCurve<Vector3f>({{0, V3(1, 2, 3)}}), core::string("Kept"));
    const dynamic_array<uint8_t> bytes = WriteStoredObject(*clip);
    dynamic_array<CompressedAnimationCurve> packed(kMemTempAlloc);
    clip->BuildCompressedRotationCurves(packed);
    // Empty name, three flags and alignment, two array counts, an empty path:
    // then the key times' item count, byte count and bytes, and bit size.
    const size_t numItemsAt = 20;
    // Rounds the packed bytes up to a multiple of four, as the writer pads them: 3 bytes take 4,
    // which would put the bit size at 32. The check on the next line catches a layout change that
    // would make the cases damage some other field.
    const size_t bitSizeAt = 28 + ((packed[0].m_Times.m_Data.size() + 3) & ~size_t(3));
    ASSERT_EQ(bytes[bitSizeAt], packed[0].m_Times.m_BitSize);
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
        uint32_t width;
    };
    const Case cases[] = {
        {"a bit size above 32", bitSizeAt, 33, 1},
        {"more items than the bytes hold", numItemsAt, 1u << 30, 4},
        {"more packed curves than the stored bytes", 12, 1u << 20, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> damaged(bytes);
        // Copies the low bytes of the value. With a width of 1 the 33 replaces the bit size byte
        // and leaves its neighbours as they are.
        std::memcpy(&damaged[c.at], &c.value, c.width);
        ScopedLogCapture capture;
        AnimationClip* fast = NewClip();
        // Read directly instead of through ReadFast, because what counts here is the logged error
        // and the emptied clip, not where the reader stopped.
        BinaryReadTransfer reader(0, damaged.data(), damaged.size());
        fast->VirtualTransfer(reader);
        EXPECT_GE(capture.Count(), 1u);
        EXPECT_TRUE(fast->GetRotationCurves().empty());
        EXPECT_TRUE(fast->GetPositionCurves().empty()) << "nothing half read stays";
        TypeTree tree(kMemTypeTree);
        AnimationClip* tolerant = NewClip();
        dynamic_array<uint8_t> copy(damaged);
        MemoryCacheReader source(copy);
        SafeBinaryRead safe;
        safe.Init(RunningTree(*tolerant, tree).Root(), 0, int64_t(copy.size()), 0, kMemSerialization).InitRead(&source, 0, copy.size());
        tolerant->VirtualTransfer(safe);
        // The cached reader is ended after the transfer and while the source it reads from is
        // still alive.
        safe.GetCachedReader().End();
        EXPECT_TRUE(tolerant->GetRotationCurves().empty());
        EXPECT_TRUE(tolerant->GetPositionCurves().empty());
    }
}

// Here the bytes are well formed but the compiled clip contradicts itself. In contrast to damaged
// packed curves, this costs the clip its compiled form alone, and the editable curves remain.
TEST_F(AnimationClipTransferTest, AStoredCompiledClipThatDoesNotHoldTogetherIsDroppedWithAnError)
{
    AnimationClip* clip = NewClip();
    clip->SetLegacy(false);
    clip->AddPositionCurve(MakeCurve<Vector3f>({{0, V3(1, 2, 3)}, {1, V3(2, 3, 4)}}), core::string("Moved"));
    clip->EnsureMuscleClip();
    ASSERT_NE(nullptr, clip->GetMuscleClip());
    // Written before the damage and read back first, to show that a sound compiled clip survives
    // the round trip and that the later loss comes from the changed count.
    const dynamic_array<uint8_t> good = WriteStoredObject(*clip);
    {
        AnimationClip* reread = NewClip();
        BinaryReadTransfer reader(0, good.data(), good.size());
        reread->VirtualTransfer(reader);
        EXPECT_NE(nullptr, reread->GetMuscleClip());
    }
    // A curve count below the stored curve indices.
    kinora::Clip* compiled = const_cast<kinora::Clip*>(clip->GetMuscleClip()->m_Clip.Get());
    ASSERT_GT(compiled->m_StreamedClip.curveCount, 0u);
    // Changed in place inside the clip, so the writer stores the low count together with the
    // untouched curve indices.
    compiled->m_StreamedClip.curveCount = 1;
    const dynamic_array<uint8_t> damaged = WriteStoredObject(*clip);
    // Capture starts after the good read and both writes, so the single expected message belongs
    // to the damaged read.
    ScopedLogCapture capture;
    AnimationClip* reread = NewClip();
    BinaryReadTransfer reader(0, damaged.data(), damaged.size());
    reread->VirtualTransfer(reader);
    EXPECT_EQ(1u, capture.Count());
    EXPECT_EQ(nullptr, reread->GetMuscleClip());
    EXPECT_EQ(1u, reread->GetPositionCurves().size()) << "the curves stay to build from";
}
