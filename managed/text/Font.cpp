// QuarnEngine.Font: bindings into the native font and the rebuild event.
#include "managed/text/Font.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// One handler list shared by all fonts, null while nobody subscribes. The add and remove methods
// below change it through its address, because each change replaces the stored list.
System::Delegate* gFontTextureRebuilt = nullptr;

template <class Signature>
using FontCall = KavexInternalCallSite<Signature>;

struct FontTextureRebuildCallbackMembers : FontTextureRebuildCallback
{
    // The delegate has no parameters, so there is no argument array to pass.
    void Invoke() { CorlibDelegateInvoke(this, nullptr); }
};

struct FontTextureRebuiltHandlerMembers : FontTextureRebuiltHandler
{
    void Invoke(Font* font)
    {
        // The font is a reference type, so its pointer is the array element itself.
        void* arguments[] = {font};
        CorlibDelegateInvoke(this, arguments);
    }
};
} // namespace

void Font::ctor()
{
    // Internal_CreateFont is registered as static, so the count of 2 includes the font. The null
    // is the name, which leaves the new font unnamed.
    static const FontCall<void(Font*, KavexString*)> site(&gKavexClassSlot<Font>, "Internal_CreateFont", 2);
    site(this, nullptr);
}

Material* Font::get_material()
{
    // Constructed once, on the first call, and then reused. The count is 0 although the signature
    // has a Font*: for an instance call the object itself is not counted.
    static const FontCall<Material*(Font*)> site(&gKavexClassSlot<Font>, "get_material", 0);
    return site(this);
}

bool Font::get_dynamic()
{
    static const FontCall<bool(Font*)> site(&gKavexClassSlot<Font>, "get_dynamic", 0);
    return site(this);
}

int32_t Font::get_fontSize()
{
    static const FontCall<int32_t(Font*)> site(&gKavexClassSlot<Font>, "get_fontSize", 0);
    return site(this);
}

bool Font::HasCharacter(char16_t c)
{
    static const FontCall<bool(Font*, int32_t)> site(&gKavexClassSlot<Font>, "HasCharacter", 1);
    // Widened because the internal call takes an int32_t: 'A' is passed as 65. One char16_t is one
    // UTF-16 unit, so a character outside the basic plane cannot be asked for as a whole.
    return site(this, static_cast<int32_t>(c));
}

void Font::add_textureRebuilt(FontTextureRebuiltHandler* handler)
{
    CorlibEventAdd(&gFontTextureRebuilt, handler);
}

void Font::remove_textureRebuilt(FontTextureRebuiltHandler* handler)
{
    CorlibEventRemove(&gFontTextureRebuilt, handler);
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    void* arguments[] = {font};
    // Runs before the null test, so handlers can be called with a null font and must allow for it.
    CorlibEventRaise(&gFontTextureRebuilt, arguments);
    if (!font)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // Read after the subscribers ran, so a callback that one of them has just set or cleared is
    // respected. A font without a callback is normal and ends here.
    if (FontTextureRebuildCallback* callback = font->m_FontTextureRebuildCallback)
        CorlibDelegateInvoke(callback, nullptr);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kTextRenderingModuleImage, "QuarnEngine", "Font", Font, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Binds the C++ variable as the static field's storage, so both sides work on one list.
    kx.StaticField("textureRebuilt", &gFontTextureRebuilt, kKavexFieldPrivate);
    kx.Field("m_FontTextureRebuildCallback", &Self::m_FontTextureRebuildCallback, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor", kKavexMethodPublic);
    kx.StaticInternalCall<void(Font*, KavexString*)>("Internal_CreateFont");
    // The three getters and HasCharacter are registered under one name twice: here as the internal
    // calls, and below as the C++ methods that wrap them. The signatures here leave out the Font*
    // that the call sites spell out.
    kx.InternalCall<Material*()>("get_material");
    kx.InternalCall<bool()>("get_dynamic");
    kx.InternalCall<int32_t()>("get_fontSize");
    kx.InternalCall<bool(int32_t)>("HasCharacter");
    kx.Method<&Self::get_material>("get_material");
    kx.Method<&Self::get_dynamic>("get_dynamic");
    kx.Method<&Self::get_fontSize>("get_fontSize");
    kx.Method<&Self::HasCharacter>("HasCharacter");
    kx.StaticMethod<&Self::add_textureRebuilt>("add_textureRebuilt");
    kx.StaticMethod<&Self::remove_textureRebuilt>("remove_textureRebuilt");
    kx.StaticMethod<&Self::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal");
KX_END()

KX_CLASS(kTextRenderingModuleImage, "QuarnEngine", "FontTextureRebuildCallback", FontTextureRebuildCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Makes this a nested type, so scripts name it Font.FontTextureRebuildCallback.
    kx.NestedIn<Font>();
    kx.Method<&FontTextureRebuildCallbackMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kTextRenderingModuleImage, "QuarnEngine", "FontTextureRebuiltHandler", FontTextureRebuiltHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<Font>();
    kx.Method<&FontTextureRebuiltHandlerMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
