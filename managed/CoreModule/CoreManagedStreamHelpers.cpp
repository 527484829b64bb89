// QuarnEngine.ManagedStreamHelpers: how engine code reads a stream that a
// script hands it. The engine calls these by name with the address of its
// result; each checks the address, then the stream, performs one operation
// and stores the result there. Nothing is stored when a check fails.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibStream.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct ManagedStreamHelpers : KavexObject {};
} // namespace QuarnEngine

namespace
{
using System::IO::Stream;

[[noreturn]] void RaiseArgumentException(const char* message, const char* parameterName)
{
    KavexObject* exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentException", message);
    static_cast<System::ArgumentException*>(exception)->m_ParamName = KavexStringNew(parameterName);
    KavexRaiseException(exception);
}

void ValidateStream(Stream* stream)
{
    if (!stream)
        KavexRaiseException(KavexGetArgumentNullException("stream"));
    if (!stream->get_CanRead())
        RaiseArgumentException("Stream is not readable.", "stream");
    if (!stream->get_CanSeek())
        RaiseArgumentException("Stream is not seekable.", "stream");
}

void ValidateResultAddress(void* address)
{
    if (!address)
        RaiseArgumentException("Return value address cannot be 0.", "returnValueAddress");
}

void ManagedStreamRead(KavexArrayOf<uint8_t>* buffer, int32_t offset, int32_t count, Stream* stream, void* returnValueAddress)
{
    ValidateResultAddress(returnValueAddress);
    ValidateStream(stream);
    *static_cast<int32_t*>(returnValueAddress) = stream->Read(buffer, offset, count);
}

void ManagedStreamSeek(int64_t offset, uint32_t origin, Stream* stream, void* returnValueAddress)
{
    ValidateResultAddress(returnValueAddress);
    ValidateStream(stream);
    *static_cast<int64_t*>(returnValueAddress) = stream->Seek(offset, static_cast<System::IO::SeekOrigin>(origin));
}

void ManagedStreamLength(Stream* stream, void* returnValueAddress)
{
    ValidateResultAddress(returnValueAddress);
    ValidateStream(stream);
    *static_cast<int64_t*>(returnValueAddress) = stream->get_Length();
}
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ManagedStreamHelpers", QuarnEngine::ManagedStreamHelpers, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    kx.StaticMethod<&ValidateStream>("ValidateStream");
    kx.StaticMethod<&ManagedStreamRead>("ManagedStreamRead");
    kx.StaticMethod<&ManagedStreamSeek>("ManagedStreamSeek");
    kx.StaticMethod<&ManagedStreamLength>("ManagedStreamLength");
KX_END()
