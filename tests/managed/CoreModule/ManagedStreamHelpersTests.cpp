// QuarnEngine.ManagedStreamHelpers as the engine reaches it by name: the
// address is checked first, then null, readable and seekable in that order;
// each operation's result lands at the address, and nothing when a check fails.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "managed/corlib/CorlibStream.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ManagedStreamHelpersTests
{
// The class registration and the image list in SetUp both use this name, so the stream class
// belongs to the image that the fixture starts.
inline constexpr char kStreamTestsImage[] = "StreamHelperTests.dll";

// A script's stream: fixed answers, the last seek recorded, reads fill the
// buffer with 1, 2, 3, … from the offset.
struct ScriptStream : System::IO::Stream
{
    bool m_CanRead;
    bool m_CanSeek;
    // Counts CanRead and CanSeek calls together, so a total of 1 after a failed check shows that
    // the second question was not asked.
    int32_t m_Queries;
    int64_t m_LastSeekOffset;
    int32_t m_LastSeekOrigin;

    bool CanRead()
    {
        ++m_Queries;
        return m_CanRead;
    }
    bool CanSeek()
    {
        ++m_Queries;
        return m_CanSeek;
    }
    // Too large for 32 bits, so a length cut short on its way to the result address would not
    // compare equal.
    int64_t Length() { return 1234567890123; }
    // The answer differs from the offset by 100, so a test can tell the stream's returned position
    // from the offset that was passed in.
    int64_t SeekTo(int64_t offset, System::IO::SeekOrigin origin)
    {
        m_LastSeekOffset = offset;
        m_LastSeekOrigin = origin;
        return offset + 100;
    }
    // The value depends on i and the place on offset + i, so a wrong offset and a wrong count each
    // leave a different pattern in the buffer.
    int32_t ReadInto(KavexArrayOf<uint8_t>* buffer, int32_t offset, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            (*buffer)[static_cast<uintptr_t>(offset + i)] = static_cast<uint8_t>(i + 1);
        return count;
    }
};
} // namespace ManagedStreamHelpersTests

KX_CLASS(ManagedStreamHelpersTests::kStreamTestsImage, "StreamHelperTests", "ScriptStream", ManagedStreamHelpersTests::ScriptStream,
         System::IO::Stream)
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::CanRead>("get_CanRead", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::CanSeek>("get_CanSeek", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Length>("get_Length", kKavexMethodPublic | kKavexMethodVirtual);
    // The managed name differs from the C++ one here and for Read below. Callers look for the
    // managed name, so renaming the C++ method changes nothing for them, but changing this string
    // does.
    kx.Method<&Self::SeekTo>("Seek", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::ReadInto>("Read", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

namespace ManagedStreamHelpersTests
{
// The tests build ScriptStream objects, pass them to the static helpers and look at three things:
// the exception, the memory behind the result address and what the stream recorded.
class ManagedStreamHelpersTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kStreamTestsImage, 0}});
        m_Helpers = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "ManagedStreamHelpers");
        ASSERT_NE(m_Helpers, nullptr);
    }
    // Only the two answers are set. The query count is left alone, and the later expectation of
    // exactly 1 relies on it starting at zero in a new object.
    static ScriptStream* NewStream(bool canRead, bool canSeek)
    {
        auto* stream = static_cast<ScriptStream*>(KavexObjectNew(gKavexClassSlot<ScriptStream>));
        stream->m_CanRead = canRead;
        stream->m_CanSeek = canSeek;
        return stream;
    }

    KavexClass* m_Helpers = nullptr;
};

// The length call goes through the method the engine holds in its core classes; seek and read go
// through a lookup by name and parameter count.
TEST_F(ManagedStreamHelpersTest, TheEngineReachesEachHelperByNameAndGetsTheResultAtItsAddress)
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    ASSERT_NE(core->ManagedStreamHelpers_ManagedStreamLength, nullptr);
    ScriptStream* stream = NewStream(true, true);

    int64_t length = 0;
    ScriptingInvocation lengthCall(core->ManagedStreamHelpers_ManagedStreamLength);
    lengthCall.Arguments().AddObject(stream);
    lengthCall.Arguments().AddPointer(&length);
    // Starts null, so anything else after Invoke means that the helper threw.
    ScriptingExceptionPtr exception = nullptr;
    lengthCall.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(length, 1234567890123);

    int64_t position = 0;
    int64_t offset = -5;
    uint32_t origin = 2;
    // CallManaged takes the address of each plain value, and the result address is itself such a
    // value. It therefore needs a variable of its own, whose address is passed. The stream is an
    // object and goes in directly.
    void* positionAddress = &position;
    EXPECT_EQ(CallManaged(ManagedMethod(m_Helpers, "ManagedStreamSeek", 4), nullptr, {&offset, &origin, stream, &positionAddress}).exception, "");
    // The stream answers offset + 100, so -5 gives 95.
    EXPECT_EQ(position, 95);
    EXPECT_EQ(stream->m_LastSeekOffset, -5);
    EXPECT_EQ(stream->m_LastSeekOrigin, 2);

    auto* buffer = static_cast<KavexArrayOf<uint8_t>*>(KavexArrayNew(KavexClassFromName(KavexGetCorlib(), "System", "Byte"), 6));
    int32_t read = 0, at = 2, count = 3;
    void* readAddress = &read;
    EXPECT_EQ(CallManaged(ManagedMethod(m_Helpers, "ManagedStreamRead", 5), nullptr, {buffer, &at, &count, stream, &readAddress}).exception, "");
    EXPECT_EQ(read, 3);
    // Reading 3 bytes at offset 2 fills indexes 2, 3 and 4 with 1, 2 and 3. Indexes 0, 1 and 5
    // must keep the zeros of the new array.
    const uint8_t expected[] = {0, 0, 1, 2, 3, 0};
    EXPECT_EQ(memcmp(buffer->Data(), expected, sizeof(expected)), 0);
}

TEST_F(ManagedStreamHelpersTest, ChecksRunAddressFirstThenNullReadableSeekable)
{
    // No stream here reports a length of -1, so any store to this variable would show.
    int64_t result = -1;
    void* address = &result;
    void* noAddress = nullptr;
    ScriptStream* writeOnly = NewStream(false, true);
    // The rows that break two rules at once fix the order: a zero address with a null stream
    // reports the address, and a stream that can neither read nor seek reports reading.
    const struct
    {
        const char* label;
        ScriptStream* stream;
        // Points at the variable holding the result address, so even the zero-address rows have a
        // valid pointer here, to a variable that is null.
        void** address;
        const char* exception;
        const char* messageStart;
    } cases[] = {
        {"zero address, null stream", nullptr, &noAddress, "ArgumentException", "Return value address"},
        {"zero address, good stream", NewStream(true, true), &noAddress, "ArgumentException", "Return value address"},
        {"null stream", nullptr, &address, "ArgumentNullException", "Value cannot be null"},
        {"write-only", writeOnly, &address, "ArgumentException", "Stream is not readable"},
        {"not seekable", NewStream(true, false), &address, "ArgumentException", "Stream is not seekable"},
        {"neither", NewStream(false, false), &address, "ArgumentException", "Stream is not readable"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const ManagedCallResult outcome = CallManaged(ManagedMethod(m_Helpers, "ManagedStreamLength", 2), nullptr, {c.stream, c.address});
        EXPECT_EQ(outcome.exception, c.exception);
        // Searching backwards from position 0 can match only at the start, so this compares a
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(outcome.message.rfind(c.messageStart, 0), 0u) << outcome.message;
        EXPECT_EQ(result, -1) << "nothing is stored after a failed check";
    }
    EXPECT_EQ(writeOnly->m_Queries, 1) << "a stream that cannot be read is not asked about seeking";

    // ValidateStream alone.
    EXPECT_EQ(CallManaged(ManagedMethod(m_Helpers, "ValidateStream", 1), nullptr, {NewStream(true, false)}).exception, "ArgumentException");
    // ValidateStream takes no result address, so it can be called with the stream alone; one that
    // reads and seeks passes without an exception.
    EXPECT_EQ(CallManaged(ManagedMethod(m_Helpers, "ValidateStream", 1), nullptr, {NewStream(true, true)}).exception, "");
}
} // namespace ManagedStreamHelpersTests
