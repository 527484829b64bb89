/*
 * Lets native code call a managed stream through the five abstract members registered for
 * System.IO.Stream. Each wrapper packs its arguments and goes through CallStream, which asks
 * StreamOverride for the object's own implementation, invokes it and unboxes the result. The names
 * passed by the wrappers must match the registered ones, since the lookup is by text on every
 * call.
 */
#include "managed/corlib/CorlibStream.h"
#include <cstring>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
using System::IO::Stream;

// The override of Stream's abstract member on the object.
KavexMethod* StreamOverride(const Stream* stream, const char* name)
{
    // Finds the abstract declaration on Stream first, then resolves it against the object's class.
    // The iterator has to start as null and carries the position between calls.
    KavexMethod* declared = nullptr;
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<Stream>, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0)
            declared = method;
    }
    KavexMethod* method = declared ? KavexObjectGetVirtualMethod(stream, declared) : nullptr;
    if (!method)
        CorlibRaise("MissingMethodException", name);
    return method;
}

// T must be the exact value type the member returns, because the boxed result is read as a T
// without a check.
template <class T>
T CallStream(Stream* stream, const char* name, void** arguments)
{
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(StreamOverride(stream, name), stream, arguments, &exception);
    if (exception)
        KavexRaiseException(exception);
    // A null result gives T{}, that is false or 0.
    return result ? *static_cast<const T*>(KavexObjectUnbox(result)) : T{};
}
} // namespace

bool Stream::get_CanRead()
{
    return CallStream<bool>(this, "get_CanRead", nullptr);
}

bool Stream::get_CanSeek()
{
    return CallStream<bool>(this, "get_CanSeek", nullptr);
}

int64_t Stream::get_Length()
{
    return CallStream<int64_t>(this, "get_Length", nullptr);
}

int64_t Stream::Seek(int64_t offset, SeekOrigin origin)
{
    void* arguments[] = {&offset, &origin};
    return CallStream<int64_t>(this, "Seek", arguments);
}

int32_t Stream::Read(KavexArray* buffer, int32_t offset, int32_t count)
{
    // Value arguments are passed by address, the array reference as it is.
    void* arguments[] = {buffer, &offset, &count};
    return CallStream<int32_t>(this, "Read", arguments);
}

KX_CLASS(kCorlibImage, "System.IO", "SeekOrigin", System::IO::SeekOrigin, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()

KX_CLASS(kCorlibImage, "System.IO", "Stream", Stream, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    kx.Abstract<bool()>("get_CanRead");
    kx.Abstract<bool()>("get_CanSeek");
    kx.Abstract<int64_t()>("get_Length");
    kx.Abstract<int64_t(int64_t, System::IO::SeekOrigin)>("Seek");
    kx.Abstract<int32_t(KavexArrayOf<uint8_t>*, int32_t, int32_t)>("Read");
KX_END()
