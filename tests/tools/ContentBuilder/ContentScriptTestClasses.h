#pragma once
// A script class of the content builder tests ("ContentTests.dll", namespace
// "ContentTests"): fields a scene source sets by name, and two fields held by
// reference.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace ContentScriptTests
{
inline constexpr const char kContentTestsImage[] = "ContentTests.dll";
inline constexpr const char kContentTestsNamespace[] = "ContentTests";

struct Spot
{
    int32_t x;
    int32_t y;
};
struct Settings : KavexObject
{
    KavexString* m_Title;
    int32_t m_Level;
    Spot m_Spot;
};
struct Leaf : KavexObject
{
    int32_t m_Value;
    QuarnEngine::GameObject* m_Owner;
};
struct Mover : QuarnEngine::KavexBehaviour
{
    int32_t m_Speed;
    float m_Scale;
    KavexString* m_Label;
    KavexArrayOf<int32_t>* m_Steps;
    System::Collections::Generic::List<int32_t>* m_Counts;
    Settings* m_Settings;
    Spot m_Offset;
    QuarnEngine::GameObject* m_Target;
    Leaf* m_First;
    Leaf* m_Second;
    Mover* m_Partner;
    System::Collections::Generic::List<KavexString*>* m_Names;
};
} // namespace ContentScriptTests
