// The memory profiler's metadata block and snapshot-finished hand-off, and
// the assertion checks it relies on (QuarnEngine.Assertions). The engine
// reaches PrepareMetadata and FinalizeSnapshot by name.
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine::Profiling::Memory::Experimental
{
// Packs a script-supplied description and screenshot into one byte block for a memory snapshot,
// and tells a handler when a snapshot has finished. PrepareMetadata lets the request handler fill
// a SnapshotMetadata, works out the exact size of the block, writes it through MetadataWriter and
// checks with AreEqualInt that size and writes agree. FinalizeSnapshot runs independently of that
// and uses up its handler. Failed checks meet in Fail, where gThrowOnFailure chooses between an
// exception and a log entry. The KX_CLASS tables at the end bind the C++ fields and functions to
// their managed names.
struct SnapshotMetadata : KavexObject
{
    KavexString* content;
    KavexString* platform;
    Texture2D* screenshot;
    void ctor() {}
};
// What fills a snapshot's metadata, and what hears that a snapshot is written.
struct MetadataRequestCallback : System::MulticastDelegate {};
struct SnapshotFinishedCallback : System::MulticastDelegate {};
struct MemoryProfiler : KavexObject {};
} // namespace QuarnEngine::Profiling::Memory::Experimental

namespace QuarnEngine::Assertions
{
struct AssertionFailureException : System::Exception
{
    // May be null; get_Message then returns the base message alone.
    KavexString* m_UserMessage;
};
struct AssertionChecks : KavexObject {};
} // namespace QuarnEngine::Assertions

namespace
{
using namespace QuarnEngine::Profiling::Memory::Experimental;
using QuarnEngine::Assertions::AssertionChecks;
using QuarnEngine::Assertions::AssertionFailureException;

// PrepareMetadata reads this and leaves it set, so the same handler is asked again for the next
// snapshot. gSnapshotFinishedHandler, in contrast, is emptied on use.
MetadataRequestCallback* gMetadataRequestHandler = nullptr;
SnapshotFinishedCallback* gSnapshotFinishedHandler = nullptr;
// Registered by address as the static field throwOnFailure. It is read at each failure, so a
// change takes effect from the next one.
bool gThrowOnFailure = true;

// ---- Assertions ----
AssertionFailureException* NewAssertionFailure(KavexString* message, KavexString* userMessage)
{
    auto* exception = static_cast<AssertionFailureException*>(KavexObjectNew(gKavexClassSlot<AssertionFailureException>));
    // The same two assignments as AssertionFailureMembers::ctor, made directly instead of through
    // a constructor call; keep the two in step.
    exception->m_Message = message;
    exception->m_UserMessage = userMessage;
    return exception;
}

// Adds methods but no fields, so an exception object can be used through this type with its layout
// unchanged. The class table binds .ctor and get_Message from here.
struct AssertionFailureMembers : AssertionFailureException
{
    void ctor(KavexString* message, KavexString* userMessage)
    {
        m_Message = message;
        m_UserMessage = userMessage;
    }
    // The base message, then the user's on a line of its own.
    KavexString* get_Message()
    {
        // A null base message counts as empty text. With "Values differ" and the user message
        // "score" the result is "Values differ", a line break, then "score".
        const core::string base = m_Message ? Scripting::ScriptingStringToCoreString(m_Message) : core::string();
        if (!m_UserMessage)
            return KavexStringNew(base.c_str());
        const core::string user = Scripting::ScriptingStringToCoreString(m_UserMessage);
        return KavexStringNew((base + "\n" + user).c_str());
    }
};

void Fail(KavexString* message, KavexString* userMessage)
{
    // With the flag set the failure leaves as an exception that carries both messages apart;
    // otherwise they are joined into one text and logged.
    if (gThrowOnFailure)
        KavexRaiseException(NewAssertionFailure(message, userMessage));
    core::string text = message ? Scripting::ScriptingStringToCoreString(message) : core::string("Assertion failed");
    // The user's text comes first here, the reverse of get_Message: "score", a line break, then
    // "Values differ".
    if (userMessage)
        text = Scripting::ScriptingStringToCoreString(userMessage) + "\n" + text;
    // Looked up on the first logged failure and kept for later ones. The 1 is the parameter count,
    // which selects the overload that takes just the message.
    static KavexMethod* const logAssertion = QuarnEngine::CoreFindDeclaredMethod(
        KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "Debug"), "LogAssertion", 1);
    void* arguments[] = {KavexStringNew(text.c_str())};
    QuarnEngine::CoreInvokeOrRaise(logAssertion, nullptr, arguments);
}

void FailEquality(const char* actual, const char* expected, bool expectEqual, KavexString* userMessage)
{
    // expectEqual sets both the wording and the operator, so the two stay consistent.
    // AreEqualInt(12, 10) gives "Assertion failure. Values are not equal." and, on the next line,
    // "Expected: 10 == 12".
    const core::string message = core::string("Assertion failure. Values are ") + (expectEqual ? "not equal" : "equal") +
                                 ".\nExpected: " + actual + (expectEqual ? " == " : " != ") + expected;
    Fail(KavexStringNew(message.c_str()), userMessage);
}

void AreEqualInt(int32_t expected, int32_t actual)
{
    // Leaves before any string is built, so a passing check costs one comparison.
    if (expected == actual)
        return;
    FailEquality(std::to_string(actual).c_str(), std::to_string(expected).c_str(), true, nullptr);
}

void AreEqualObject(QuarnEngine::Object* expected, QuarnEngine::Object* actual, KavexString* message)
{
    // The engine-object comparison: a destroyed object equals null.
    const void* left = expected ? expected->m_CachedPtr : nullptr;
    const void* right = actual ? actual->m_CachedPtr : nullptr;
    // Two wrappers without a native object are equal even when they are different wrappers, or
    // when one side is null. In all other cases only the same wrapper is equal to itself.
    const bool equal = (left == nullptr && right == nullptr) || expected == actual;
    if (!equal)
        FailEquality(actual ? "Object" : "null", expected ? "Object" : "null", true, message);
}

// ---- The metadata block ----
// Little-endian writes that refuse to pass the end of the block.
struct MetadataWriter
{
    KavexArrayOf<uint8_t>* block;
    // Offset of the next byte to write. It never exceeds the block's length, which the subtraction
    // in Bytes depends on.
    uintptr_t position = 0;

    void Bytes(const void* data, uintptr_t size)
    {
        // Compares with the room left rather than testing position + size, a sum that could wrap
        // for a huge size. With 12 bytes and position 8, a size of 4 passes and 5 raises before
        // anything is copied.
        if (size > block->Length() - position)
            CorlibRaise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
        memcpy(block->Data() + position, data, size);
        position += size;
    }
    void Int(int32_t value)
    {
        // Shifts fix the byte order whatever the host's own is: 258 is written as 2, 1, 0, 0.
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                                  static_cast<uint8_t>(value >> 24)};
        Bytes(bytes, sizeof(bytes));
    }
    void Text(const KavexString* text)
    {
        // The prefix counts UTF-16 units, not bytes, and no terminator follows. "AB" takes 8
        // bytes: 2, 0, 0, 0, then 65, 0, 66, 0.
        Int(text->m_Length);
        for (int32_t i = 0; i < text->m_Length; ++i)
        {
            const uint16_t unit = static_cast<uint16_t>(text->m_Chars[i]);
            const uint8_t bytes[2] = {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)};
            Bytes(bytes, sizeof(bytes));
        }
    }
};

KavexArrayOf<uint8_t>* NewByteArray(uintptr_t length)
{
    static KavexClass* const byteClass = KavexClassFromName(KavexGetCorlib(), "System", "Byte");
    return static_cast<KavexArrayOf<uint8_t>*>(KavexArrayNew(byteClass, length));
}

KavexArrayOf<uint8_t>* PrepareMetadata()
{
    // Read once into a local, so the null test and the call below use the same delegate.
    MetadataRequestCallback* handler = gMetadataRequestHandler;
    // Without a handler the block has no bytes at all, not even the zero lengths that an unfilled
    // SnapshotMetadata would produce.
    if (!handler)
        return NewByteArray(0);
    auto* metadata = static_cast<SnapshotMetadata*>(KavexObjectNew(gKavexClassSlot<SnapshotMetadata>));
    void* arguments[] = {metadata};
    CorlibDelegateInvoke(handler, arguments);
    // The handler may leave either string null. Text reads the length through the pointer, so null
    // becomes an empty string, written as a zero length.
    if (!metadata->content)
        metadata->content = KavexStringNew("");
    if (!metadata->platform)
        metadata->platform = KavexStringNew("");

    auto* screenshot = static_cast<QuarnEngine::Texture2DApi*>(metadata->screenshot);
    // A destroyed texture still has a wrapper but no native object; it is treated like no
    // screenshot.
    KavexArrayOf<uint8_t>* raw = screenshot && screenshot->m_CachedPtr ? screenshot->GetRawTextureData() : nullptr;
    const uintptr_t textBytes = 2 * (static_cast<uintptr_t>(metadata->content->m_Length) + metadata->platform->m_Length);
    // The 24 is six 4-byte integers: two text lengths, the raw size, width, height and format.
    // Without a screenshot only two text lengths and a zero size remain, hence 12. Content "ab",
    // an empty platform and 4 raw bytes give 4 + 4 + 24 = 32. A new field must be added both here
    // and to the writes below.
    const uintptr_t length = raw ? textBytes + raw->Length() + 24 : textBytes + 12;
    MetadataWriter writer{NewByteArray(length)};
    writer.Text(metadata->content);
    writer.Text(metadata->platform);
    if (raw)
    {
        // The size goes ahead of the pixels so that a reader can step over them to the width,
        // height and format.
        writer.Int(static_cast<int32_t>(raw->Length()));
        writer.Bytes(raw->Data(), raw->Length());
        auto* texture = reinterpret_cast<QuarnEngine::TextureApi*>(screenshot);
        writer.Int(texture->get_width());
        writer.Int(texture->get_height());
        writer.Int(screenshot->get_format());
    }
    else
    {
        // A zero size ends the block; no width, height or format follows it.
        writer.Int(0);
    }
    // Bytes already stops a write past the end, so this catches the opposite case, a block longer
    // than what was written. If throwOnFailure is off, the mismatch is logged and the block is
    // still returned.
    AreEqualInt(static_cast<int32_t>(writer.block->Length()), static_cast<int32_t>(writer.position));
    return writer.block;
}

void FinalizeSnapshot(KavexString* path, bool result)
{
    // Taken and cleared first: the handler hears of one snapshot only.
    SnapshotFinishedCallback* handler = __atomic_exchange_n(&gSnapshotFinishedHandler, nullptr, __ATOMIC_ACQ_REL);
    if (!handler)
        return;
    // References go into the array as they are and the bool by address, so result has to stay
    // alive until the invocation returns.
    void* arguments[] = {path, &result};
    CorlibDelegateInvoke(handler, arguments);
}

// Supplies the managed Invoke without adding a field, so this remains the delegate itself and can
// be passed on directly.
struct MetadataCallbackMembers : MetadataRequestCallback
{
    void Invoke(SnapshotMetadata* metadata)
    {
        void* arguments[] = {metadata};
        CorlibDelegateInvoke(this, arguments);
    }
};
struct FinishedCallbackMembers : SnapshotFinishedCallback
{
    void Invoke(KavexString* path, bool result)
    {
        void* arguments[] = {path, &result};
        CorlibDelegateInvoke(this, arguments);
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine.Profiling.Memory.Experimental", "SnapshotMetadata", SnapshotMetadata, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("content", &Self::content, kKavexFieldPublic);
    kx.Field("platform", &Self::platform, kKavexFieldPublic);
    kx.Field("screenshot", &Self::screenshot, kKavexFieldPublic);
    kx.Method<&Self::ctor>(".ctor", kKavexMethodPublic);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Profiling.Memory.Experimental", "MetadataRequestCallback", MetadataRequestCallback,
         System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&MetadataCallbackMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Profiling.Memory.Experimental", "SnapshotFinishedCallback", SnapshotFinishedCallback,
         System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&FinishedCallbackMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Profiling.Memory.Experimental", "MemoryProfiler", MemoryProfiler, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("metadataRequestHandler", &gMetadataRequestHandler, kKavexFieldPrivate);
    kx.StaticField("snapshotFinishedHandler", &gSnapshotFinishedHandler, kKavexFieldPrivate);
    kx.StaticMethod<&PrepareMetadata>("PrepareMetadata");
    kx.StaticMethod<&FinalizeSnapshot>("FinalizeSnapshot");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Assertions", "AssertionFailureException", AssertionFailureException, System::Exception)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_UserMessage", &Self::m_UserMessage, kKavexFieldPrivate);
    kx.Method<&AssertionFailureMembers::ctor>(".ctor", kKavexMethodPublic);
    kx.Method<&AssertionFailureMembers::get_Message>("get_Message", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Assertions", "AssertionChecks", AssertionChecks, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("throwOnFailure", &gThrowOnFailure, kKavexFieldPublic);
    // Both checks share the name AreEqual and differ in parameter count, two for the integers and
    // three for the objects.
    kx.StaticMethod<&AreEqualInt>("AreEqual");
    kx.StaticMethod<&AreEqualObject>("AreEqual");
    kx.StaticMethod<&Fail>("Fail");
KX_END()
