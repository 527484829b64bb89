/*
 * Declares the native layouts of managed objects and value types that cover many field kinds:
 * numbers, strings, arrays, nested structs, engine types and references. The source file registers
 * the same members by name.
 */
#pragma once
// Managed classes of the remote-settings reader tests ("RemoteSettingsTests.dll").
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace RemoteSettingsTests
{
inline constexpr const char kRemoteSettingsImage[] = "RemoteSettingsTests.dll";
inline constexpr const char kRemoteSettingsNamespace[] = "RemoteSettingsTests";

struct RSFixedInts
{
    // Start of a fixed buffer: this int and the three of m_Rest make four in a row, 16 bytes.
    int32_t FixedElementField;
    int32_t m_Rest[3];
};
struct RSBufferHolder
{
    RSFixedInts m_Buffer;
};
struct RSInner : KavexObject
{
    int32_t v;
};
struct RSNode : KavexObject
{
    int32_t m_Value;
};
struct RSFields : KavexObject
{
    float m_Single;
    double m_Double;
    int32_t m_Int;
    uint8_t m_Byte;
    KavexBoolean m_Bool;
    KavexString* m_String;
    KavexString* m_Other;
    KavexArrayOf<int32_t>* m_Ints;
    RSBufferHolder m_Buffers;
    QuarnEngine::Color32 m_Color32;
    QuarnEngine::LayerMask m_Mask;
    QuarnEngine::Gradient* m_Gradient;
    QuarnEngine::Matrix4x4 m_Matrix;
    QuarnEngine::AnimationCurve* m_Curve;
    QuarnEngine::Vector3 m_Position;
    RSInner* m_Inner;
    KavexArrayOf<RSInner*>* m_Inners;
    // Registered with the SerializeReference attribute, unlike m_Inner above.
    RSNode* m_Reference;
};
} // namespace RemoteSettingsTests
