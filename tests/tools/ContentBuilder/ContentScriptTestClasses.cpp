/*
 * Describes four script classes to the Kavex class builder, tying the field names a scene source
 * may use to members of the matching C++ structs. Spot is a value type that Settings and Mover
 * hold inline, while Settings and Leaf are objects reached through pointers. Mover brings these
 * together with scalars, arrays, lists and references to scene objects, so one component covers
 * many kinds of field.
 */
#include "tests/tools/ContentBuilder/ContentScriptTestClasses.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace ContentScriptTests
{
// Shared by Spot, Settings and Leaf; Mover derives from KavexBehaviour and sets no flags here.
constexpr uint32_t kContentSerializable = kKavexClassPublic | kKavexClassSerializable;

KX_CLASS(kContentTestsImage, kContentTestsNamespace, "Spot", Spot, System::ValueType)
    kx.Flags(kContentSerializable | kKavexClassSealed);
    kx.Field("x", &Self::x);
    kx.Field("y", &Self::y);
KX_END()

KX_CLASS(kContentTestsImage, kContentTestsNamespace, "Settings", Settings, KavexObject)
    kx.Flags(kContentSerializable);
    kx.Field("m_Title", &Self::m_Title);
    kx.Field("m_Level", &Self::m_Level);
    kx.Field("m_Spot", &Self::m_Spot);
KX_END()

KX_CLASS(kContentTestsImage, kContentTestsNamespace, "Leaf", Leaf, KavexObject)
    kx.Flags(kContentSerializable);
    kx.Field("m_Value", &Self::m_Value);
    kx.Field("m_Owner", &Self::m_Owner);
KX_END()

KX_CLASS(kContentTestsImage, kContentTestsNamespace, "Mover", Mover, QuarnEngine::KavexBehaviour)
    kx.Field("m_Speed", &Self::m_Speed);
    kx.Field("m_Scale", &Self::m_Scale);
    kx.Field("m_Label", &Self::m_Label);
    kx.Field("m_Steps", &Self::m_Steps);
    kx.Field("m_Counts", &Self::m_Counts);
    kx.Field("m_Settings", &Self::m_Settings);
    kx.Field("m_Offset", &Self::m_Offset);
    kx.Field("m_Target", &Self::m_Target);
    kx.Field("m_First", &Self::m_First);
    // Applies to the field registered just before it, m_First, so a Field call placed between the
    // two would receive the attribute instead.
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Second", &Self::m_Second);
    kx.FieldAttribute<QuarnEngine::SerializeReference>();
    kx.Field("m_Partner", &Self::m_Partner);
    kx.Field("m_Names", &Self::m_Names);
KX_END()
} // namespace ContentScriptTests
