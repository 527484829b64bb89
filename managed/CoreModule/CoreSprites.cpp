// QuarnEngine.Sprite, SpriteRenderer, SpriteDataUtility and the late binding
// of atlases: QuarnEngine.U2D.SpriteAtlas and SpriteAtlasManager.
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using QuarnEngine::U2D::AtlasLoadedCallback;
using QuarnEngine::U2D::AtlasRegisteredHandler;
using QuarnEngine::U2D::AtlasRequestedHandler;
using QuarnEngine::U2D::SpriteAtlas;
using QuarnEngine::U2D::SpriteAtlasManager;

namespace
{
// Forwards the members of sprites, sprite renderers and atlases to engine functions and registers
// those classes with the runtime. A forwarding member keeps a function-local static call site
// holding a class slot address, the engine function's name and its parameter count; struct results
// come back through a reference argument. Late atlas binding runs over the static pointers here:
// RequestAtlas hands a listener the tag and a callback bound to Register, and PostRegisteredAtlas
// tells the listeners of the second event. The KX_CLASS blocks publish the names, which must stay
// equal to the strings in the call sites.
AtlasRequestedHandler* gAtlasRequested = nullptr;
AtlasRegisteredHandler* gOnAtlasRegistered = nullptr;
// Stays null until the first RequestAtlas that finds a listener, then is reused for later tags.
AtlasLoadedCallback* gRegisterCallback = nullptr;

// Value is deduced from the call site, so a getter's return type follows from the reference type
// its site declares.
template <class Value>
Value ReadInjected(Sprite* sprite, const KavexInternalCallSite<void(Sprite*, Value&)>& site)
{
    // Value-initialised before its reference goes to the engine, which fills it in place.
    Value result{};
    site(sprite, result);
    return result;
}

using RectSite = KavexInternalCallSite<void(Sprite*, Rect&)>;
using Vector4Site = KavexInternalCallSite<void(Sprite*, Vector4&)>;
// For engine functions that return their result directly. The sprite itself is not counted, so
// these sites pass a parameter count of 0, while the sites with a reference result pass 1.
template <class Value>
using SpriteGetter = KavexInternalCallSite<Value(Sprite*)>;

// Returns its argument so that callers can chain the member call behind the check. This relies on
// CorlibRaise not returning; otherwise the null pointer would be dereferenced.
Sprite* CheckedSprite(Sprite* sprite)
{
    if (!sprite)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    return sprite;
}

// Supplies the constructor that the Sprite registration needs without adding it to the public
// struct. It must stay free of fields, since it is applied to objects laid out as Sprite.
struct SpriteMembers : Sprite
{
    void ctor() {}
};

// Invoke of the delegates that take one atlas.
template <class Delegate>
struct AtlasDelegateMembers : Delegate
{
    // CorlibDelegateInvoke takes its arguments as an array of pointers, and an object argument
    // goes in as the object pointer itself.
    void Invoke(SpriteAtlas* atlas)
    {
        void* arguments[] = {atlas};
        CorlibDelegateInvoke(this, arguments);
    }
};

struct AtlasRequestedHandlerMembers : AtlasRequestedHandler
{
    // The array follows the handler's parameter order, tag first and callback second. RequestAtlas
    // builds the same array itself, so a change of the signature has to be made in both places.
    void Invoke(KavexString* tag, AtlasLoadedCallback* callback)
    {
        void* arguments[] = {tag, callback};
        CorlibDelegateInvoke(this, arguments);
    }
};

} // namespace

Rect Sprite::get_rect()
{
    // Built on the first call and kept for later ones. C++ guarantees that a function-local static
    // is initialised once even when threads race to it.
    static const RectSite site(&gKavexClassSlot<Sprite>, "get_rect_Injected", 1);
    return ReadInjected(this, site);
}

Vector4 Sprite::get_border()
{
    static const Vector4Site site(&gKavexClassSlot<Sprite>, "get_border_Injected", 1);
    return ReadInjected(this, site);
}

Bounds Sprite::get_bounds()
{
    static const KavexInternalCallSite<void(Sprite*, Bounds&)> site(&gKavexClassSlot<Sprite>, "get_bounds_Injected", 1);
    return ReadInjected(this, site);
}

Vector2 Sprite::get_pivot()
{
    static const KavexInternalCallSite<void(Sprite*, Vector2&)> site(&gKavexClassSlot<Sprite>, "get_pivot_Injected", 1);
    return ReadInjected(this, site);
}

float Sprite::get_pixelsPerUnit()
{
    static const SpriteGetter<float> site(&gKavexClassSlot<Sprite>, "get_pixelsPerUnit", 0);
    return site(this);
}

Texture2D* Sprite::get_texture()
{
    static const SpriteGetter<Texture2D*> site(&gKavexClassSlot<Sprite>, "get_texture", 0);
    return site(this);
}

Texture2D* Sprite::get_associatedAlphaSplitTexture()
{
    static const SpriteGetter<Texture2D*> site(&gKavexClassSlot<Sprite>, "get_associatedAlphaSplitTexture", 0);
    return site(this);
}

bool Sprite::get_packed()
{
    // The engine function is GetPacked and returns an integer. Just the value 1 counts as packed;
    // 0 or 2 would both give false.
    static const SpriteGetter<int32_t> site(&gKavexClassSlot<Sprite>, "GetPacked", 0);
    return site(this) == 1;
}

int32_t Sprite::get_packingMode()
{
    static const SpriteGetter<int32_t> site(&gKavexClassSlot<Sprite>, "GetPackingMode", 0);
    return site(this);
}

// Two facts decide the path. Packed with mode 0 gives the zero rectangle without asking for one;
// packed with mode 1 asks the engine; an unpacked sprite asks the engine too, and its packing mode
// is not even read because the && stops early.
Rect Sprite::get_textureRect()
{
    // A tightly packed sprite has no rectangle of its own in the atlas.
    if (get_packed() && get_packingMode() != 1)
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    static const RectSite site(&gKavexClassSlot<Sprite>, "GetTextureRect_Injected", 1);
    return ReadInjected(this, site);
}

KavexArrayOf<Vector2>* Sprite::get_vertices()
{
    static const SpriteGetter<KavexArrayOf<Vector2>*> site(&gKavexClassSlot<Sprite>, "get_vertices", 0);
    return site(this);
}

KavexArrayOf<uint16_t>* Sprite::get_triangles()
{
    static const SpriteGetter<KavexArrayOf<uint16_t>*> site(&gKavexClassSlot<Sprite>, "get_triangles", 0);
    return site(this);
}

KavexArrayOf<Vector2>* Sprite::get_uv()
{
    static const SpriteGetter<KavexArrayOf<Vector2>*> site(&gKavexClassSlot<Sprite>, "get_uv", 0);
    return site(this);
}

Vector4 Sprite::GetInnerUVs()
{
    static const Vector4Site site(&gKavexClassSlot<Sprite>, "GetInnerUVs_Injected", 1);
    return ReadInjected(this, site);
}

Vector4 Sprite::GetOuterUVs()
{
    static const Vector4Site site(&gKavexClassSlot<Sprite>, "GetOuterUVs_Injected", 1);
    return ReadInjected(this, site);
}

Vector4 Sprite::GetPadding()
{
    static const Vector4Site site(&gKavexClassSlot<Sprite>, "GetPadding_Injected", 1);
    return ReadInjected(this, site);
}

Color SpriteRenderer::get_color()
{
    static const KavexInternalCallSite<void(SpriteRenderer*, Color&)> site(&gKavexClassSlot<SpriteRenderer>,
                                                                           "get_color_Injected", 1);
    // The same steps as ReadInjected, written out because that helper takes sites whose first
    // parameter is a Sprite.
    Color result{};
    site(this, result);
    return result;
}

void SpriteRenderer::set_color(Color value)
{
    static const KavexInternalCallSite<void(SpriteRenderer*, Color&)> site(&gKavexClassSlot<SpriteRenderer>,
                                                                           "set_color_Injected", 1);
    // The engine receives a reference to this call's own copy of the colour, so the caller's value
    // can't be changed through it.
    site(this, value);
}

Vector4 SpriteDataUtility::GetInnerUV(Sprite* sprite)
{
    return CheckedSprite(sprite)->GetInnerUVs();
}

Vector4 SpriteDataUtility::GetOuterUV(Sprite* sprite)
{
    return CheckedSprite(sprite)->GetOuterUVs();
}

Vector4 SpriteDataUtility::GetPadding(Sprite* sprite)
{
    return CheckedSprite(sprite)->GetPadding();
}

// The border holds left in x, bottom in y, right in z and top in w, so opposite sides are added
// pairwise. A border of (4, 2, 6, 3) gives (4 + 6, 2 + 3) = (10, 5).
Vector2 SpriteDataUtility::GetMinimumSize(Sprite* sprite)
{
    const Vector4 border = CheckedSprite(sprite)->get_border();
    return Vector2(border.x + border.z, border.y + border.w);
}

bool SpriteAtlas::CanBindTo(Sprite* sprite)
{
    static const KavexInternalCallSite<bool(SpriteAtlas*, Sprite*)> site(&gKavexClassSlot<SpriteAtlas>, "CanBindTo", 1);
    return site(this, sprite);
}

// The helper gets the address of the static pointer because adding a handler replaces the stored
// delegate. The cast relies on the handler type starting with its System::Delegate base.
void SpriteAtlasManager::add_atlasRequested(AtlasRequestedHandler* handler)
{
    CorlibEventAdd(reinterpret_cast<System::Delegate**>(&gAtlasRequested), handler);
}

void SpriteAtlasManager::remove_atlasRequested(AtlasRequestedHandler* handler)
{
    CorlibEventRemove(reinterpret_cast<System::Delegate**>(&gAtlasRequested), handler);
}

void SpriteAtlasManager::add_onAtlasRegistered(AtlasRegisteredHandler* handler)
{
    CorlibEventAdd(reinterpret_cast<System::Delegate**>(&gOnAtlasRegistered), handler);
}

void SpriteAtlasManager::remove_onAtlasRegistered(AtlasRegisteredHandler* handler)
{
    CorlibEventRemove(reinterpret_cast<System::Delegate**>(&gOnAtlasRegistered), handler);
}

bool SpriteAtlasManager::RequestAtlas(KavexString* tag)
{
    // One load serves both the null test and the invocation. Reading the variable again could find
    // null if the last listener was removed in between. Acquire order keeps reads of the
    // delegate's contents from moving ahead of the load.
    AtlasRequestedHandler* listeners = __atomic_load_n(&gAtlasRequested, __ATOMIC_ACQUIRE);
    if (!listeners)
        return false;
    // Created after the listener test, so a request nobody hears makes no delegate.
    if (!gRegisterCallback)
    {
        // Finds the entry by name and parameter count. It is the internal call registered as
        // Register at the end, so renaming that entry breaks this lookup as well as the call site
        // in Register.
        KavexMethod* registerMethod = CoreFindDeclaredMethod(gKavexClassSlot<SpriteAtlasManager>, "Register", 1);
        // The target is null because Register is static.
        gRegisterCallback = static_cast<AtlasLoadedCallback*>(
            CorlibDelegateCreate(gKavexClassSlot<AtlasLoadedCallback>, nullptr, registerMethod));
    }
    void* arguments[] = {tag, gRegisterCallback};
    CorlibDelegateInvoke(listeners, arguments);
    // True means that a listener was told of the tag, not that an atlas has been registered. The
    // listener is free to keep the callback and use it later.
    return true;
}

void SpriteAtlasManager::PostRegisteredAtlas(SpriteAtlas* atlas)
{
    AtlasRegisteredHandler* listeners = __atomic_load_n(&gOnAtlasRegistered, __ATOMIC_ACQUIRE);
    // A null atlas is dropped silently and does not reach the listeners.
    if (!listeners || !atlas)
        return;
    void* arguments[] = {atlas};
    CorlibDelegateInvoke(listeners, arguments);
}

// For C++ callers. The callback made in RequestAtlas is bound to the registered internal call, not
// to this function, but both name the same engine entry.
void SpriteAtlasManager::Register(SpriteAtlas* atlas)
{
    static const KavexInternalCallSite<void(SpriteAtlas*)> site(&gKavexClassSlot<SpriteAtlasManager>, "Register", 1);
    site(atlas);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Sprite", Sprite, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The types given here leave out the instance. They must agree with the matching call site,
    // whose first parameter is the sprite.
    kx.InternalCall<int32_t()>("GetPackingMode");
    kx.InternalCall<int32_t()>("GetPacked");
    kx.InternalCall<void(Rect&)>("GetTextureRect_Injected");
    kx.InternalCall<void(Vector4&)>("GetInnerUVs_Injected");
    kx.InternalCall<void(Vector4&)>("GetOuterUVs_Injected");
    kx.InternalCall<void(Vector4&)>("GetPadding_Injected");
    kx.InternalCall<void(Bounds&)>("get_bounds_Injected");
    kx.InternalCall<void(Rect&)>("get_rect_Injected");
    kx.InternalCall<void(Vector4&)>("get_border_Injected");
    // A getter that returns its result directly appears under one name twice, as internal call
    // here and as method below. Getters with struct results carry the _Injected suffix on the
    // engine side instead.
    kx.InternalCall<Texture2D*()>("get_texture");
    kx.InternalCall<float()>("get_pixelsPerUnit");
    kx.InternalCall<Texture2D*()>("get_associatedAlphaSplitTexture");
    kx.InternalCall<void(Vector2&)>("get_pivot_Injected");
    kx.InternalCall<KavexArrayOf<Vector2>*()>("get_vertices");
    kx.InternalCall<KavexArrayOf<uint16_t>*()>("get_triangles");
    kx.InternalCall<KavexArrayOf<Vector2>*()>("get_uv");
    kx.Method<&SpriteMembers::ctor>(".ctor");
    kx.Method<&Self::get_rect>("get_rect");
    kx.Method<&Self::get_border>("get_border");
    kx.Method<&Self::get_bounds>("get_bounds");
    kx.Method<&Self::get_pivot>("get_pivot");
    kx.Method<&Self::get_pixelsPerUnit>("get_pixelsPerUnit");
    kx.Method<&Self::get_texture>("get_texture");
    kx.Method<&Self::get_associatedAlphaSplitTexture>("get_associatedAlphaSplitTexture");
    kx.Method<&Self::get_packed>("get_packed");
    kx.Method<&Self::get_packingMode>("get_packingMode");
    kx.Method<&Self::get_textureRect>("get_textureRect");
    kx.Method<&Self::get_vertices>("get_vertices");
    kx.Method<&Self::get_triangles>("get_triangles");
    kx.Method<&Self::get_uv>("get_uv");
    kx.Method<&Self::GetInnerUVs>("GetInnerUVs");
    kx.Method<&Self::GetOuterUVs>("GetOuterUVs");
    kx.Method<&Self::GetPadding>("GetPadding");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SpriteRenderer", SpriteRenderer, Renderer)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<void(Color&)>("get_color_Injected");
    kx.InternalCall<void(Color&)>("set_color_Injected");
    kx.Method<&Self::get_color>("get_color");
    kx.Method<&Self::set_color>("set_color");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SpriteDataUtility", SpriteDataUtility, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // Sealed together with abstract is how the CLI marks a static class, so script code can't
    // create an instance. SpriteAtlasManager uses the same pair.
    kx.StaticMethod<&Self::GetInnerUV>("GetInnerUV");
    kx.StaticMethod<&Self::GetOuterUV>("GetOuterUV");
    kx.StaticMethod<&Self::GetPadding>("GetPadding");
    kx.StaticMethod<&Self::GetMinimumSize>("GetMinimumSize");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.U2D", "SpriteAtlas", SpriteAtlas, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<bool(Sprite*)>("CanBindTo");
    kx.Method<&Self::CanBindTo>("CanBindTo");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.U2D", "AtlasLoadedCallback", AtlasLoadedCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&AtlasDelegateMembers<AtlasLoadedCallback>::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.U2D", "AtlasRequestedHandler", AtlasRequestedHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&AtlasRequestedHandlerMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.U2D", "AtlasRegisteredHandler", AtlasRegisteredHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&AtlasDelegateMembers<AtlasRegisteredHandler>::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.U2D", "SpriteAtlasManager", SpriteAtlasManager, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // The three static fields are bound to the C++ variables at the top, so both sides read and
    // write the same storage.
    kx.StaticField("atlasRequested", &gAtlasRequested, kKavexFieldPrivate);
    kx.StaticField("onAtlasRegistered", &gOnAtlasRegistered, kKavexFieldPrivate);
    kx.StaticField("s_RegisterDelegate", &gRegisterCallback, kKavexFieldPrivate);
    // Registered as an internal call alone; there is no StaticMethod entry for the C++ wrapper of
    // the same name.
    kx.StaticInternalCall<void(SpriteAtlas*)>("Register");
    kx.StaticMethod<&Self::add_atlasRequested>("add_atlasRequested");
    kx.StaticMethod<&Self::remove_atlasRequested>("remove_atlasRequested");
    kx.StaticMethod<&Self::add_onAtlasRegistered>("add_onAtlasRegistered");
    kx.StaticMethod<&Self::remove_onAtlasRegistered>("remove_onAtlasRegistered");
    kx.StaticMethod<&Self::RequestAtlas>("RequestAtlas");
    kx.StaticMethod<&Self::PostRegisteredAtlas>("PostRegisteredAtlas");
KX_END()
