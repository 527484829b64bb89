/*
 * Describes the test structs of the header to the managed runtime as classes of one image, so that
 * tests can find them by name with their fields, flags and attributes. A static-init entry
 * separately registers the internal calls that two engine classes used as fields depend on. Each
 * class block must stay in step with its struct, since the runtime sees just the fields listed
 * here.
 */
#include "tests/Modules/QuarnAnalytics/RemoteSettingsTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Support/InternalCallRows.h"

namespace RemoteSettingsTests
{
namespace
{
constexpr uint32_t kRemoteSettingsSerializable = kKavexClassPublic | kKavexClassSerializable;

// The wrappers' constructors reach their internal calls, registered before any test starts the domain.
void RegisterRemoteSettingsInternalCalls(void*)
{
    // Only rows under these two prefixes are registered. An engine class added to RSFields whose
    // constructor makes internal calls needs its prefix here too.
    static const char* const kClasses[] = {"QuarnEngine.AnimationCurve::", "QuarnEngine.Gradient::"};
    RegisterInternalCallRowsWithPrefixes(kClasses);
}
// Does nothing on purpose: the registered rows stay in place at cleanup.
void KeepRemoteSettingsInternalCalls(void*) {}
} // namespace

static StaticInitCleanupEntry gRemoteSettingsInternalCallsStaticInit(&RegisterRemoteSettingsInternalCalls,
                                                                     &KeepRemoteSettingsInternalCalls, 10);

using System::Runtime::CompilerServices::FixedBufferAttribute;

KX_CLASS(kRemoteSettingsImage, kRemoteSettingsNamespace, "RSFixedInts", RSFixedInts, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Only the first element is listed; the three ints of m_Rest have no managed field of their
    // own.
    kx.Field("FixedElementField", &Self::FixedElementField);
KX_END()

KX_CLASS(kRemoteSettingsImage, kRemoteSettingsNamespace, "RSBufferHolder", RSBufferHolder, System::ValueType)
    kx.Flags(kRemoteSettingsSerializable | kKavexClassSealed);
    kx.Field("m_Buffer", &Self::m_Buffer);
    // Applies to the field added just before it, so it must directly follow m_Buffer.
    kx.FieldAttribute<FixedBufferAttribute>();
KX_END()

KX_CLASS(kRemoteSettingsImage, kRemoteSettingsNamespace, "RSInner", RSInner, KavexObject)
    kx.Flags(kRemoteSettingsSerializable);
    KX_FIELD(v);
KX_END()

KX_CLASS(kRemoteSettingsImage, kRemoteSettingsNamespace, "RSNode", RSNode, KavexObject)
    kx.Flags(kRemoteSettingsSerializable);
    KX_FIELD(m_Value);
KX_END()

KX_CLASS(kRemoteSettingsImage, kRemoteSettingsNamespace, "RSFields", RSFields, KavexObject)
    kx.Flags(kRemoteSettingsSerializable);
    KX_FIELD(m_Single);
    KX_FIELD(m_Double);
    KX_FIELD(m_Int);
    KX_FIELD(m_Byte);
    KX_FIELD(m_Bool);
    KX_FIELD(m_String);
    KX_FIELD(m_Other);
    KX_FIELD(m_Ints);
    KX_FIELD(m_Buffers);
    KX_FIELD(m_Color32);
    KX_FIELD(m_Mask);
    KX_FIELD(m_Gradient);
    KX_FIELD(m_Matrix);
    KX_FIELD(m_Curve);
    KX_FIELD(m_Position);
    KX_FIELD(m_Inner);
    KX_FIELD(m_Inners);
    KX_FIELD(m_Reference);
    // Marks m_Reference alone, as the last field added; m_Inner and m_Inners stay without the
    // attribute. A field inserted between these two lines would take it over.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
KX_END()
} // namespace RemoteSettingsTests
