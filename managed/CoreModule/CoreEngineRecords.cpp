/*
 * Tells the script runtime about two sealed engine object types and two value types: their names,
 * base classes, flags, and the fields and methods scripts can see. The engine object types carry
 * one empty static method each, while the value types bind their fields to the C++ members that
 * store them.
 */
#include "managed/CoreModule/CoreEngineRecords.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using QuarnEngine::Experimental::U2D::SpriteBone;

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PreloadData", PreloadData, Object)
    kx.Flags(kKavexClassSealed);
    kx.StaticMethod<&Self::PreloadDataDontStripMe>("PreloadDataDontStripMe");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "LowerResBlitTexture", LowerResBlitTexture, Texture)
    kx.Flags(kKavexClassSealed);
    kx.StaticMethod<&Self::LowerResBlitTextureDontStripMe>("LowerResBlitTextureDontStripMe");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Resolution", Resolution, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Width", &Self::m_Width, kKavexFieldPrivate);
    kx.Field("m_Height", &Self::m_Height, kKavexFieldPrivate);
    kx.Field("m_RefreshRate", &Self::m_RefreshRate, kKavexFieldPrivate);
    KX_METHOD(get_width)
    KX_METHOD(get_height)
    KX_METHOD(get_refreshRate)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.U2D", "SpriteBone", SpriteBone, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // These fields are private and no accessor is described with them, unlike Resolution, whose
    // three getters read its fields.
    kx.Field("m_Name", &Self::m_Name, kKavexFieldPrivate);
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("m_Rotation", &Self::m_Rotation, kKavexFieldPrivate);
    kx.Field("m_Length", &Self::m_Length, kKavexFieldPrivate);
    kx.Field("m_ParentId", &Self::m_ParentId, kKavexFieldPrivate);
KX_END()
