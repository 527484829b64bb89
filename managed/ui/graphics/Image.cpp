// QuarnEngine.UI.Image: the sprite and its shortcuts on change, pixels per
// unit, texture and material, layout sizes, the alpha hit test, stored-data
// repair and the images waiting for their sprite's atlas.
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreSpriteTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/ui/layout/LayoutInterfaces.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine::UI
{
namespace
{
// A named array, because a string literal cannot be a template argument.
constexpr char kImageFormerSprite[] = "m_Frame";
// Compared with a squared length, which saves the root; it stands for a length of about 0.00001.
constexpr float kSpriteSizeZeroSquared = 9.99999944e-11f;
// Stands in for the sprite's value when there is no sprite, and for the canvas's reference when
// there is no canvas.
constexpr float kDefaultPixelsPerUnit = 100.0f;

// The cast from void is unchecked, so pass only pointers to engine objects.
bool Present(const void* object)
{
    return IsPresentObject(static_cast<const Object*>(object));
}

bool SameReference(const Object* stored, const Object* value)
{
    return (!stored && !value) || stored == value;
}

// Stores a changed value; true when it changed.
template <class T>
bool SetValue(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

bool SetFlag(KavexBoolean& field, bool value)
{
    if (static_cast<bool>(field) == value)
        return false;
    field = KavexBoolean::From(value);
    return true;
}

bool IsSlicedOrTiled(int32_t type)
{
    return type == kImageTypeSliced || type == kImageTypeTiled;
}

// The engine's error for a texture whose pixels scripts cannot read.
bool IsEngineError(KavexObject* exception)
{
    static KavexClass* const engineError = KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "QuarnException");
    return exception && engineError && KavexClassIsSubclassOf(KavexObjectGetClass(exception), engineError, false);
}

KavexString* ExceptionMessage(KavexObject* exception)
{
    return reinterpret_cast<KavexException*>(exception)->m_Message;
}

int32_t IndexInList(ObjectList* list, KavexObject* item)
{
    for (int32_t i = 0; i < list->m_Size; ++i)
    {
        if (list->get_Item(i) == item)
            return i;
    }
    return -1;
}

// Each prefix byte is widened to one UTF-16 unit, so the prefix must be ASCII. A null rest gives
// the prefix alone.
KavexString* JoinText(const char* prefix, KavexString* rest)
{
    std::u16string text(prefix, prefix + strlen(prefix));
    if (rest)
        text.append(KavexStringGetChars(rest), size_t(KavexStringGetLength(rest)));
    return KavexStringNewUTF16(text.data(), int32_t(text.size()));
}
} // namespace

Material* Image::s_ETC1DefaultUI = nullptr;
// Images whose active sprite had no texture when they were last checked; RebuildImage takes them
// out when a fitting atlas arrives.
ObjectList* Image::s_TrackedTexturelessImages = nullptr;
bool Image::s_Initialized = false;

void Image::ctor()
{
    // These are set before the base constructor runs, the order in which C# runs field
    // initialisers.
    m_Type = kImageTypeSimple;
    m_FillCenter = KavexBoolean::From(true);
    m_FillMethod = kFillMethodRadial360;
    m_FillAmount = 1.0f;
    m_FillClockwise = KavexBoolean::From(true);
    m_PixelsPerUnitMultiplier = 1.0f;
    m_CachedReferencePixelsPerUnit = kDefaultPixelsPerUnit;
    MaskableGraphic::ctor();
    // Comes after the base constructor so that nothing assigned there can override it.
    useLegacyMeshGeneration = false;
}

Sprite* Image::get_activeSprite()
{
    return Present(m_OverrideSprite) ? m_OverrideSprite : m_Sprite;
}

// Compares the old and new sprite to find out which work the change can skip. Swapping one 64x64
// sprite for another on the same texture sets both flags, as neither layout nor material changes.
// The flags must be in place before SetAllDirty.
void Image::set_sprite(Sprite* value)
{
    if (Present(m_Sprite))
    {
        if (SameEngineObject(m_Sprite, value))
            return;
        const Vector2 oldSize = m_Sprite->get_rect().get_size();
        const Vector2 newSize = Present(value) ? value->get_rect().get_size() : Vector2(0.0f, 0.0f);
        m_SkipLayoutUpdate = oldSize.x == newSize.x && oldSize.y == newSize.y;
        m_SkipMaterialUpdate = SameEngineObject(m_Sprite->get_texture(), Present(value) ? value->get_texture() : nullptr);
    }
    else
    {
        if (!Present(value))
            return;
        // Coming from no sprite, a sprite without size cannot alter the layout, and one without a
        // texture cannot alter the material.
        m_SkipLayoutUpdate = Vector2::SqrMagnitudeOf(value->get_rect().get_size()) < kSpriteSizeZeroSquared;
        m_SkipMaterialUpdate = !Present(value->get_texture());
    }
    KavexGCWriteBarrier(&m_Sprite, value);
    SetAllDirty();
    // Must follow the store, because it looks at the sprite that is active now.
    TrackSprite();
}

void Image::set_overrideSprite(Sprite* value)
{
    if (SameReference(m_OverrideSprite, value))
        return;
    KavexGCWriteBarrier(&m_OverrideSprite, value);
    SetAllDirty();
    TrackSprite();
}

void Image::set_type(int32_t value)
{
    if (SetValue(m_Type, value))
        SetVerticesDirty();
}

void Image::set_preserveAspect(bool value)
{
    if (SetFlag(m_PreserveAspect, value))
        SetVerticesDirty();
}

void Image::set_fillCenter(bool value)
{
    if (SetFlag(m_FillCenter, value))
        SetVerticesDirty();
}

// The origin goes back to 0 because its range depends on the method: 3 is valid for a radial fill,
// but a horizontal or vertical one has only 0 and 1.
void Image::set_fillMethod(int32_t value)
{
    if (!SetValue(m_FillMethod, value))
        return;
    SetVerticesDirty();
    m_FillOrigin = 0;
}

void Image::set_fillAmount(float value)
{
    // Clamped before the comparison, so setting 1.5 on a full image changes nothing and causes no
    // rebuild.
    if (SetValue(m_FillAmount, Mathf::ClampUnit(value)))
        SetVerticesDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (SetFlag(m_FillClockwise, value))
        SetVerticesDirty();
}

void Image::set_fillOrigin(int32_t value)
{
    if (SetValue(m_FillOrigin, value))
        SetVerticesDirty();
}

void Image::set_useSpriteMesh(bool value)
{
    if (SetFlag(m_UseSpriteMesh, value))
        SetVerticesDirty();
}

void Image::set_pixelsPerUnitMultiplier(float value)
{
    // The floor keeps the multiplier above zero: 0 and negative values are stored as 0.01.
    m_PixelsPerUnitMultiplier = Mathf::Max(0.01f, value);
}

// Gives sprite pixels per canvas unit: a sprite of 200 on a canvas with reference 100 gives 2, so
// 64 pixels cover 32 units. It also refreshes the cached reference, which is used as it stands
// while there is no canvas.
float Image::get_pixelsPerUnit()
{
    Sprite* sprite = get_activeSprite();
    const float spritePixelsPerUnit = Present(sprite) ? sprite->get_pixelsPerUnit() : kDefaultPixelsPerUnit;
    Canvas* canvas = get_canvas();
    if (Present(canvas))
        m_CachedReferencePixelsPerUnit = canvas->get_referencePixelsPerUnit();
    return spritePixelsPerUnit / m_CachedReferencePixelsPerUnit;
}

bool Image::get_hasBorder()
{
    Sprite* sprite = get_activeSprite();
    return Present(sprite) && sprite->get_border().get_sqrMagnitude() > 0.0f;
}

// A present sprite decides alone, even when its texture is still missing; the material's texture
// and then the white one serve only images without a sprite.
Texture* Image::get_mainTexture()
{
    Sprite* sprite = get_activeSprite();
    if (Present(sprite))
        return sprite->get_texture();
    Material* material = get_material();
    if (Present(material))
    {
        auto* texture = reinterpret_cast<Texture*>(material->get_mainTexture());
        if (Present(texture))
            return texture;
    }
    return s_WhiteTexture;
}

Material* Image::get_defaultETC1GraphicMaterial()
{
    // Fetched on first need, and again if the shared material is no longer present.
    if (!Present(s_ETC1DefaultUI))
        KavexGCWriteBarrier(&s_ETC1DefaultUI, Canvas::GetETC1SupportedCanvasMaterial());
    return s_ETC1DefaultUI;
}

// A material set on the image wins. Otherwise a sprite with its alpha in a separate texture needs
// the material that can combine the two.
Material* Image::get_material()
{
    if (Present(m_Material))
        return m_Material;
    Sprite* sprite = get_activeSprite();
    if (Present(sprite) && Present(sprite->get_associatedAlphaSplitTexture()))
        return get_defaultETC1GraphicMaterial();
    return get_defaultMaterial();
}

// The flags describe a sprite swap only. After a change of size, parent or the like, layout and
// material must not be skipped on their account.
void Image::DisableSpriteChangeShortcuts()
{
    m_SkipLayoutUpdate = false;
    m_SkipMaterialUpdate = false;
}

void Image::SetNativeSize()
{
    Sprite* sprite = get_activeSprite();
    if (!Present(sprite))
        return;
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Rect rect = sprite->get_rect();
    RectTransformApi* transform = Api(get_rectTransform());
    // With both anchors at one point on each axis, sizeDelta is the size itself and not a
    // difference from the parent's. A 200x100 sprite at 2 pixels per unit then becomes 100x50.
    transform->set_anchorMax(transform->get_anchorMin());
    transform->set_sizeDelta(Vector2(rect.m_Width / pixelsPerUnit, rect.m_Height / pixelsPerUnit));
    SetAllDirty();
}

// Without a sprite the base class fills the mesh. With one, the type picks the generator, and an
// unknown type adds nothing.
void Image::OnPopulateMesh(VertexHelper* toFill)
{
    if (!Present(get_activeSprite()))
    {
        Graphic::OnPopulateMesh(toFill);
        return;
    }
    const bool preserveAspect = get_preserveAspect();
    switch (m_Type)
    {
    case kImageTypeSimple:
        if (get_useSpriteMesh())
            GenerateSprite(toFill, preserveAspect);
        else
            GenerateSimpleSprite(toFill, preserveAspect);
        break;
    case kImageTypeSliced:
        GenerateSlicedSprite(toFill);
        break;
    case kImageTypeTiled:
        GenerateTiledSprite(toFill);
        break;
    case kImageTypeFilled:
        GenerateFilledSprite(toFill, preserveAspect);
        break;
    default:
        break;
    }
}

void Image::UpdateMaterial()
{
    Graphic::UpdateMaterial();
    Sprite* sprite = get_activeSprite();
    if (!Present(sprite))
    {
        // Without a sprite there is no split alpha, so the renderer's alpha texture is cleared.
        get_canvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    Texture2D* alpha = sprite->get_associatedAlphaSplitTexture();
    if (Present(alpha))
        get_canvasRenderer()->SetAlphaTexture(alpha);
}

float Image::get_preferredWidth()
{
    Sprite* sprite = get_activeSprite();
    if (!Present(sprite))
        return 0.0f;
    // Sliced and tiled images can stretch or repeat their middle, so they ask for the sprite's
    // minimum size and not its full one.
    if (IsSlicedOrTiled(m_Type))
        return SpriteDataUtility::GetMinimumSize(sprite).x / get_pixelsPerUnit();
    return sprite->get_rect().m_Width / get_pixelsPerUnit();
}

float Image::get_preferredHeight()
{
    Sprite* sprite = get_activeSprite();
    if (!Present(sprite))
        return 0.0f;
    if (IsSlicedOrTiled(m_Type))
        return SpriteDataUtility::GetMinimumSize(sprite).y / get_pixelsPerUnit();
    return sprite->get_rect().m_Height / get_pixelsPerUnit();
}

// Turns a point measured from the rect's lower-left corner into sprite pixels. A simple or filled
// image scales evenly: 100 in a rect 200 wide over a 50 pixel sprite gives 25. The caller must
// make sure a sprite is active.
Vector2 Image::MapCoordinate(Vector2 local, Rect rect)
{
    Sprite* sprite = get_activeSprite();
    const Rect spriteRect = sprite->get_rect();
    if (!IsSlicedOrTiled(m_Type))
        return Vector2(local.x * spriteRect.m_Width / rect.m_Width, local.y * spriteRect.m_Height / rect.m_Height);
    const Vector4 border = sprite->get_border();
    const Vector4 adjusted = GetAdjustedBorders(border / get_pixelsPerUnit(), rect);
    const Vector2 rectSize = rect.get_size(), spriteSize = spriteRect.get_size();
    // One pass per axis, x then y; border components i and i + 2 are its near and far sides. Take
    // a sprite 100 wide with borders of 10, a rect 300 wide and 1 pixel per unit: a point at 5
    // lies in the near border and stays 5.
    for (int32_t i = 0; i < 2; ++i)
    {
        if (local[i] <= adjusted[i])
            continue;
        if (rectSize[i] - local[i] <= adjusted[i + 2])
        {
            // The far border is measured from the far edge: 295 in that rect loses 300 - 100 and
            // becomes 95.
            local[i] -= rectSize[i] - spriteSize[i];
            continue;
        }
        if (m_Type == kImageTypeSliced)
        {
            // The stretched middle maps in proportion: 150 lies halfway between 10 and 290, so it
            // becomes 50, halfway between 10 and 90.
            const float t = Mathf::InverseLerp(adjusted[i], rectSize[i] - adjusted[i + 2], local[i]);
            local[i] = Mathf::Lerp(border[i], spriteSize[i] - border[i + 2], t);
            continue;
        }
        // The tiled middle repeats every 80 pixels: 150 is 140 past the border, which wraps to 60
        // and becomes 70.
        local[i] = Mathf::Repeat(local[i] - adjusted[i], spriteSize[i] - border[i] - border[i + 2]) + border[i];
    }
    return local;
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    const float threshold = m_AlphaHitTestMinimumThreshold;
    // The default case, settled without reading a pixel. Above 1 no alpha can reach the threshold,
    // so nothing is hit.
    if (threshold <= 0.0f)
        return true;
    if (threshold > 1.0f)
        return false;
    Sprite* sprite = get_activeSprite();
    if (!Present(sprite))
        return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, local))
        return false;
    const Rect rect = GetPixelAdjustedRect();
    const Vector2 pivot = Api(get_rectTransform())->get_pivot();
    // The point comes relative to the pivot, while MapCoordinate counts from the corner. With a
    // width of 200 and a pivot of 0.5, -100 to 100 becomes 0 to 200.
    local.x += pivot.x * rect.m_Width;
    local.y += pivot.y * rect.m_Height;
    local = MapCoordinate(local, rect);

    // A sprite still waiting for its atlas has no pixels to test.
    Texture2D* texture = sprite->get_texture();
    if (!Present(texture))
        return true;
    const Rect textureRect = sprite->get_textureRect();
    // Adds the sprite's place in its texture and divides by the texture's size: x 256 plus 64 in a
    // texture 1024 wide gives 0.3125.
    const float u = (textureRect.m_X + local.x) / float(Api(static_cast<Texture*>(texture))->get_width());
    const float v = (textureRect.m_Y + local.y) / float(Api(static_cast<Texture*>(texture))->get_height());
    static KavexMethod* const bilinear = CoreFindDeclaredMethod(gKavexClassSlot<Texture2D>, "GetPixelBilinear", 2);
    // The runtime takes value arguments as pointers, so u and v must live until the call returns.
    void* arguments[] = {const_cast<float*>(&u), const_cast<float*>(&v)};
    KavexObject* exception = nullptr;
    KavexObject* sample = KavexRuntimeInvoke(bilinear, texture, arguments, &exception);
    if (exception)
    {
        // An engine error is logged and counts as a hit, so the image still receives input; other
        // exceptions go on to the caller.
        if (!IsEngineError(exception))
            KavexRaiseException(exception);
        DebugLogError(JoinText("The alpha hit test of an image needs a readable sprite texture: ", ExceptionMessage(exception)), this);
        return true;
    }
    return static_cast<const Color*>(KavexObjectUnbox(sample))->a >= threshold;
}

// Repairs stored values that the setters would not have produced. An origin of 3 becomes 0 for a
// horizontal fill but stays for a radial one. The fields are written directly, so nothing is
// marked dirty.
void Image::OnAfterDeserialize()
{
    const bool linear = m_FillMethod == kFillMethodHorizontal || m_FillMethod == kFillMethodVertical;
    if (m_FillOrigin < 0 || (linear && m_FillOrigin > 1) || m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = Mathf::Clamp(m_FillAmount, 0.0f, 1.0f);
}

void Image::OnEnable()
{
    MaskableGraphic::OnEnable();
    // The sprite may have been assigned, or its atlas may still be missing, while the image was
    // disabled, so it is checked again here.
    TrackSprite();
}

void Image::OnDisable()
{
    MaskableGraphic::OnDisable();
    // The flag stays set after RebuildImage has dropped the image from the list, so UnTrackImage
    // has to accept an image it does not find.
    if (m_Tracked)
        UnTrackImage(this);
}

void Image::OnRectTransformDimensionsChange()
{
    Graphic::OnRectTransformDimensionsChange();
    DisableSpriteChangeShortcuts();
}

void Image::OnTransformParentChanged()
{
    MaskableGraphic::OnTransformParentChanged();
    DisableSpriteChangeShortcuts();
}

// Brings the cached reference up to date with the new canvas, or back to the default without one.
// Only sliced and tiled images are marked, because their borders are scaled by it.
void Image::OnCanvasHierarchyChanged()
{
    MaskableGraphic::OnCanvasHierarchyChanged();
    Canvas* canvas = get_canvas();
    if (!Present(canvas))
    {
        m_CachedReferencePixelsPerUnit = kDefaultPixelsPerUnit;
        return;
    }
    const float reference = canvas->get_referencePixelsPerUnit();
    if (reference == m_CachedReferencePixelsPerUnit)
        return;
    m_CachedReferencePixelsPerUnit = reference;
    if (IsSlicedOrTiled(m_Type))
    {
        SetVerticesDirty();
        SetLayoutDirty();
    }
}

void Image::TrackSprite()
{
    Sprite* sprite = get_activeSprite();
    // A present sprite without a texture is taken to be waiting for its atlas.
    if (Present(sprite) && !Present(sprite->get_texture()))
    {
        TrackImage(this);
        m_Tracked = true;
    }
}

void Image::TrackImage(Image* image)
{
    // The first image to wait subscribes the handler once for all images. The method is looked up
    // by name, so the registration of RebuildImage in the class table must keep that name.
    if (!s_Initialized)
    {
        static KavexMethod* const rebuild = CoreFindDeclaredMethod(gKavexClassSlot<Image>, "RebuildImage", 1);
        U2D::SpriteAtlasManager::add_onAtlasRegistered(static_cast<U2D::AtlasRegisteredHandler*>(
            CorlibDelegateCreate(gKavexClassSlot<U2D::AtlasRegisteredHandler>, nullptr, rebuild)));
        s_Initialized = true;
    }
    if (!s_TrackedTexturelessImages)
        KavexGCWriteBarrier(&s_TrackedTexturelessImages, KavexObjectNew(gKavexClassSlot<ObjectList>));
    // Enabled and given a sprite, an image waits once, not once per call.
    if (IndexInList(s_TrackedTexturelessImages, image) < 0)
        s_TrackedTexturelessImages->Add(image);
}

void Image::UnTrackImage(Image* image)
{
    // The list may not have been made yet, which counts as not found.
    const int32_t index = s_TrackedTexturelessImages ? IndexInList(s_TrackedTexturelessImages, image) : -1;
    if (index >= 0)
        s_TrackedTexturelessImages->RemoveAt(index);
}

// Marks each waiting image whose sprite belongs to the new atlas and takes it off the list; the
// others wait for a later atlas.
void Image::RebuildImage(U2D::SpriteAtlas* spriteAtlas)
{
    ObjectList* tracked = s_TrackedTexturelessImages;
    if (!tracked)
        return;
    // Runs backwards because RemoveAt shifts later entries down: after removing index 2, the old 3
    // sits at 2 and has already been visited.
    for (int32_t i = tracked->m_Size - 1; i >= 0; --i)
    {
        auto* image = static_cast<Image*>(tracked->get_Item(i));
        if (!spriteAtlas->CanBindTo(image->get_activeSprite()))
            continue;
        image->SetAllDirty();
        tracked->RemoveAt(i);
    }
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Image", Image, MaskableGraphic)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<QuarnEngine::ISerializationCallbackReceiver>();
    kx.Implements<ILayoutElement>();
    kx.Implements<QuarnEngine::ICanvasRaycastFilter>();
    kx.Field("m_Sprite", &Self::m_Sprite, kKavexFieldPrivate);
    // Attributes attach to the field registered just before them, so their order in this table
    // matters.
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kImageFormerSprite>);
    // Has no SerializeField, so as a private field it is not stored with the image; the same goes
    // for the alpha threshold, m_Tracked and the cached reference below.
    kx.Field("m_OverrideSprite", &Self::m_OverrideSprite, kKavexFieldPrivate);
    kx.Field("m_Type", &Self::m_Type, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_PreserveAspect", &Self::m_PreserveAspect, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FillCenter", &Self::m_FillCenter, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FillMethod", &Self::m_FillMethod, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FillAmount", &Self::m_FillAmount, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FillClockwise", &Self::m_FillClockwise, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FillOrigin", &Self::m_FillOrigin, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_AlphaHitTestMinimumThreshold", &Self::m_AlphaHitTestMinimumThreshold, kKavexFieldPrivate);
    kx.Field("m_Tracked", &Self::m_Tracked, kKavexFieldPrivate);
    kx.Field("m_UseSpriteMesh", &Self::m_UseSpriteMesh, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_PixelsPerUnitMultiplier", &Self::m_PixelsPerUnitMultiplier, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CachedReferencePixelsPerUnit", &Self::m_CachedReferencePixelsPerUnit, kKavexFieldPrivate);
    // The statics are exposed to the runtime as fields, so the collector can see the material and
    // the list they hold.
    kx.StaticField("s_ETC1DefaultUI", &Image::s_ETC1DefaultUI, kKavexFieldPrivate);
    kx.StaticField("s_TrackedTexturelessImages", &Image::s_TrackedTexturelessImages, kKavexFieldPrivate);
    kx.StaticField("s_Initialized", &Image::s_Initialized, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_sprite)
    KX_METHOD(set_sprite)
    KX_METHOD(get_overrideSprite)
    KX_METHOD(set_overrideSprite)
    KX_METHOD(get_activeSprite)
    KX_METHOD(get_type)
    KX_METHOD(set_type)
    KX_METHOD(get_preserveAspect)
    KX_METHOD(set_preserveAspect)
    KX_METHOD(get_fillCenter)
    KX_METHOD(set_fillCenter)
    KX_METHOD(get_fillMethod)
    KX_METHOD(set_fillMethod)
    KX_METHOD(get_fillAmount)
    KX_METHOD(set_fillAmount)
    KX_METHOD(get_fillClockwise)
    KX_METHOD(set_fillClockwise)
    KX_METHOD(get_fillOrigin)
    KX_METHOD(set_fillOrigin)
    KX_METHOD(get_alphaHitTestMinimumThreshold)
    KX_METHOD(set_alphaHitTestMinimumThreshold)
    KX_METHOD(get_eventAlphaThreshold)
    KX_METHOD(set_eventAlphaThreshold)
    KX_METHOD(get_useSpriteMesh)
    KX_METHOD(set_useSpriteMesh)
    KX_METHOD(get_pixelsPerUnitMultiplier)
    KX_METHOD(set_pixelsPerUnitMultiplier)
    KX_METHOD(get_pixelsPerUnit)
    KX_METHOD(get_multipliedPixelsPerUnit)
    KX_METHOD(get_hasBorder)
    kx.Method<&Self::get_mainTexture>("get_mainTexture", kVirtual);
    kx.Method<&Self::get_material>("get_material", kVirtual);
    kx.Method<&Self::set_material>("set_material", kVirtual);
    kx.StaticMethod<&Self::get_defaultETC1GraphicMaterial>("get_defaultETC1GraphicMaterial");
    KX_METHOD(DisableSpriteChangeShortcuts)
    kx.Method<&Self::SetNativeSize>("SetNativeSize", kVirtual);
    kx.Method<&Self::OnPopulateMesh>("OnPopulateMesh", kVirtual);
    kx.Method<&Self::UpdateMaterial>("UpdateMaterial", kVirtual);
    kx.Method<&Self::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    kx.Method<&Self::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    kx.Method<&Self::get_minWidth>("get_minWidth", kVirtual);
    kx.Method<&Self::get_preferredWidth>("get_preferredWidth", kVirtual);
    kx.Method<&Self::get_flexibleWidth>("get_flexibleWidth", kVirtual);
    kx.Method<&Self::get_minHeight>("get_minHeight", kVirtual);
    kx.Method<&Self::get_preferredHeight>("get_preferredHeight", kVirtual);
    kx.Method<&Self::get_flexibleHeight>("get_flexibleHeight", kVirtual);
    kx.Method<&Self::get_layoutPriority>("get_layoutPriority", kVirtual);
    kx.Method<&Self::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual);
    kx.Method<&Self::OnBeforeSerialize>("OnBeforeSerialize", kVirtual);
    kx.Method<&Self::OnAfterDeserialize>("OnAfterDeserialize", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
    kx.Method<&Self::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
    kx.Method<&Self::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
    // TrackImage finds this entry by name and with one parameter.
    kx.StaticMethod<&Self::RebuildImage>("RebuildImage");
    KX_METHOD(GetDrawingDimensions)
    KX_METHOD(GetAdjustedBorders)
KX_END()
