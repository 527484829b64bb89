// A script component whose script holds every field family, moved whole:
// written and read back through its own transfer, and instantiated.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestFixture.h"

namespace FieldSerializationTests
{
namespace
{
class ScriptComponentFieldsTest : public BinaryFieldTest
{
protected:
    // The script names its class by namespace, class name and image. The test asserts GetClass()
    // before use, since a script without a class could give the component no instance.
    KavexScript* EveryFamilyScript()
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string("EveryFamily"), core::string(kFieldTestsNamespace),
                     core::string(KavexTests::kImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        return script;
    }

    // Writes through the component's own transfer. Each call also runs the script's
    // OnBeforeSerialize callbacks, so it changes the counters in the instance.
    static std::vector<uint8_t> WriteComponent(::KavexBehaviour& behaviour)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            BinaryWriteTransfer writer(0, bytes);
            behaviour.VirtualTransfer(writer);
            // Writing is completed, and the writer gone, before the bytes are copied out below.
            writer.CompleteWriting();
        }
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

// T must be the native mirror of the named class, as the cast does not check it.
template <class T>
T* NewCoreObject(const char* name)
{
    return reinterpret_cast<T*>(
        Scripting::NewObjectConstructedLogged(Scripting::GetClassFromImage(kCoreModuleImage, "QuarnEngine", name)));
}
} // namespace

TEST_F(ScriptComponentFieldsTest, AComponentReadBackFromItsBytesHoldsTheSameScriptInstanceAndFields)
{
    KavexScript* script = EveryFamilyScript();
    ASSERT_NE(script->GetClass(), nullptr);
    GameObject* referenced = nullptr;
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    ::KavexBehaviour* original = NewRegisteredObject<::KavexBehaviour>();
    gameObject->AddComponentInternal(original);
    // The instance fetched next exists only once the component has its script.
    original->SetScript(script);
    EveryFamily* fields = reinterpret_cast<EveryFamily*>(original->GetInstance());
    ASSERT_NE(fields, nullptr);
    fields->m_Int = 42;
    // 2 rather than 1, so that a read that reduced the byte to 0 or 1 would show.
    fields->m_Flag.m_Byte = 2;
    fields->m_Name = Text("every");
    fields->m_Shorts = NewArray<int16_t>("System", "Int16", 3);
    (*fields->m_Shorts)[2] = -5;
    fields->m_Curve = NewCoreObject<QuarnEngine::AnimationCurve>("AnimationCurve");
    // The setting lives in the native curve behind the wrapper, so this tests more than copying
    // the field's pointer.
    NativeOf<AnimationCurve>(fields->m_Curve)->SetPostInfinity(1);
    referenced = NewRegisteredObject<GameObject>();
    fields->m_GameObject = reinterpret_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(referenced));
    const std::vector<uint8_t> bytes = WriteComponent(*original);

    ::KavexBehaviour* loaded = NewRegisteredObject<::KavexBehaviour>();
    {
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        loaded->VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
        // Ending exactly at the last byte shows that the read consumed as much as the write
        // produced.
        EXPECT_EQ(reader.GetPosition(), bytes.size());
    }
    EXPECT_EQ(loaded->GetScriptRef().GetScriptInstanceID(), script->GetInstanceID());
    const EveryFamily* read = reinterpret_cast<const EveryFamily*>(loaded->GetInstance());
    ASSERT_NE(read, nullptr) << "reading m_Script binds the script and builds the instance the fields go to";
    EXPECT_EQ(read->m_Int, 42);
    EXPECT_EQ(read->m_Flag.m_Byte, 2);
    EXPECT_EQ((*read->m_Shorts)[2], -5);
    EXPECT_EQ(NativeOf<AnimationCurve>(read->m_Curve)->GetPostInfinity(), 1);
    // Both fields lead to the same wrapper, as the stored reference resolves to the object that is
    // still registered.
    EXPECT_EQ(read->m_GameObject, fields->m_GameObject);
    const std::vector<uint8_t> again = WriteComponent(*loaded);
    // The sizes must agree first: std::mismatch walks the length of the first range and would run
    // past the end of a shorter second one.
    ASSERT_EQ(again.size(), bytes.size());
    // Index of the first byte that differs. The tail counted below is 8 + 12 + 44 = 64 bytes, so
    // with 1000 bytes it would have to be 936; an earlier difference in any field gives a smaller
    // index.
    const size_t differs = static_cast<size_t>(std::mismatch(again.begin(), again.end(), bytes.begin()).first - again.begin());
    // Only the nested struct's OnBeforeSerialize counter (the 8 bytes before the
    // references block: one null record of 12 bytes and the terminator's 44) moved on.
    EXPECT_EQ(differs, bytes.size() - 8 - 12 - 44) << "the same bytes again";
    // The first write raised the counter to 1 and stored it, the read brought that 1 back, and the
    // second write raised it to 2.
    EXPECT_EQ(read->m_WithCallbacks->m_Struct.m_Before, 2);

    // An instantiated component has its script, its own instance and the field values.
    Object* copy = CloneObject(*gameObject);
    // The game object is cloned, and the behaviour is then looked up on the copy, as its
    // components come along.
    ASSERT_NE(copy, nullptr);
    ::KavexBehaviour* cloned = static_cast<::KavexBehaviour*>(static_cast<GameObject*>(copy)->QueryComponentByType(::KavexBehaviour::GetClassType()));
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetScriptRef().GetScriptInstanceID(), script->GetInstanceID());
    const EveryFamily* clonedFields = reinterpret_cast<const EveryFamily*>(cloned->GetInstance());
    ASSERT_NE(clonedFields, nullptr);
    // A shared instance would pass the value checks below, so the pointers are compared first.
    EXPECT_NE(clonedFields, fields);
    EXPECT_EQ(clonedFields->m_Int, 42);
    EXPECT_EQ((*clonedFields->m_Shorts)[2], -5);
}
} // namespace FieldSerializationTests
