/*
 * Builds expected byte streams and managed objects for the tests, and passes both through one
 * writer and one reader. A test fills a StreamBytes piece by piece, makes an object with New, and
 * then compares the result of Write with those bytes, or gives the bytes to Read and looks at the
 * fields. SetUp publishes a style module that the fixture owns and clears the static call records
 * of TestStyle. TearDown withdraws the module only after the pending finalizers have run.
 */
#pragma once
// The fixture of the binary script-field tests: the engine's tables with a
// style row keyed by the test style class of a published GUI style module,
// and helpers that write and read objects through TransferScriptingObject.
#include <cstring>
#include <memory>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestClasses.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/FieldSerializationTestFixture.h"

namespace FieldSerializationTests
{
// Little-endian bytes of a stream, built piece by piece.
class StreamBytes
{
public:
    // Appends the memory of the value as it stands and adds no padding, so T must be trivially
    // copyable, and a value narrower than 4 bytes needs Pad() after it where the stream is
    // aligned.
    template <class T>
    StreamBytes& Value(T value)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + sizeof(T));
        memcpy(m_Bytes.data() + at, &value, sizeof(T));
        return *this;
    }
    StreamBytes& I32(int32_t value) { return Value(value); }
    StreamBytes& F32(float value) { return Value(value); }
    // Writes the length, the characters, then zeros: "abc" takes 4 + 3 + 1 = 8 bytes. Pad() counts
    // from the start of this builder, so a piece that is later joined to others must begin there
    // at a multiple of 4.
    StreamBytes& Text(const char* text)
    {
        const size_t length = strlen(text);
        I32(static_cast<int32_t>(length));
        m_Bytes.insert(m_Bytes.end(), text, text + length);
        return Pad();
    }
    StreamBytes& Zeros(size_t count)
    {
        m_Bytes.resize(m_Bytes.size() + count, 0);
        return *this;
    }
    // Zeros up to the next multiple of 4.
    StreamBytes& Pad() { return Zeros((4 - m_Bytes.size() % 4) % 4); }
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

class BinaryFieldTest : public FieldSerializationTest
{
public:
    template <class T>
    static Array<T>* NewArray(const char* elementNamespace, const char* elementName, uint32_t length,
                              const char* image = "mscorlib.dll")
    {
        ScriptingClassPtr element = Scripting::GetClassFromImage(image, elementNamespace, elementName);
        return reinterpret_cast<Array<T>*>(
            Scripting::NewScriptingArray(element, Scripting::GetClassArrayElementSize(element), length));
    }
    // The native value behind a wrapper of class-backed type.
    template <class Native, class Wrapper>
    static Native* NativeOf(Wrapper* wrapper)
    {
        return static_cast<Native*>(GetWrappedNativeValue(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
    }
    static KavexString* Text(const char* text) { return reinterpret_cast<KavexString*>(Scripting::NewString(text)); }

protected:
    void SetUp() override
    {
        FieldSerializationTest::SetUp();
        m_StyleModule = std::make_unique<GUIStyleModule>(Class("TestStyle"));
        SetIMGUIModule(m_StyleModule.get());
        RegisterEngineTransferFunctionScriptingTraits(m_StyleModule->GetGUIStyleClass());
        // These records are static and outlive a test, so what an earlier test left in them is
        // cleared here.
        TestStyle::s_AfterDeserializeCalls = 0;
        TestStyle::s_AfterDeserializeNames.clear();
        TestStyle::s_Throw = false;
    }
    void TearDown() override
    {
        FieldSerializationTest::TearDown();
        // The styles still alive free their native values through the module.
        Scripting::GarbageCollect(Scripting::GetMaxGCGeneration());
        Scripting::RunPendingFinalizers();
        // Withdrawn last, because the finalizers above still need it. The module object itself
        // lives on until the fixture is destroyed, since m_StyleModule owns it.
        SetIMGUIModule(nullptr);
    }

    template <class T>
    T* New(const char* className)
    {
        return reinterpret_cast<T*>(Scripting::NewObjectConstructedLogged(Class(className)));
    }

    static std::vector<uint8_t> Write(ScriptingObjectPtr object, uint32_t options = 0)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // The inner scope ends the transfer before its bytes are copied out of the temporary
            // array.
            BinaryWriteTransfer transfer(options, bytes);
            TransferScriptingObject(transfer, object, Scripting::GetObjectClass(object), nullptr);
            transfer.CompleteWriting();
        }
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // Returns whether the reader ended out of bounds.
    static bool Read(ScriptingObjectPtr object, const std::vector<uint8_t>& bytes, uint32_t options = 0)
    {
        BinaryReadTransfer transfer(options, bytes.data(), bytes.size());
        TransferScriptingObject(transfer, object, Scripting::GetObjectClass(object), nullptr);
        return transfer.HasFailed();
    }

    std::unique_ptr<GUIStyleModule> m_StyleModule;
};
} // namespace FieldSerializationTests
