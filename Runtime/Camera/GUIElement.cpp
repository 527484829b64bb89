/*
 * Keeps the list of enabled GUI elements that hit tests walk, and registers the element classes.
 * An element joins the list when it is added to its manager and leaves it when removed or
 * destroyed, so the raw pointers in the list do not outlive their elements. The texture element
 * adds a serialized reference to the texture it shows.
 */
#include "Runtime/Camera/GUIElement.h"
#include <algorithm>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gGUIElementType;
Type gGUITextureType;
dynamic_array<GUIElement*> gGUIElements(kMemRenderer);

// An element that is not in the list is ignored, so removal on disabling and again on destruction
// does no harm.
void RemoveFromGUIElements(GUIElement* element)
{
    auto found = std::find(gGUIElements.begin(), gGUIElements.end(), element);
    if (found != gGUIElements.end())
        gGUIElements.erase(found);
}
} // namespace

// This is the live list, not a copy: enabling or disabling an element while walking it changes the
// list under the loop.
const dynamic_array<GUIElement*>& GetGUIElements()
{
    return gGUIElements;
}

GUIElement::~GUIElement()
{
    RemoveFromGUIElements(this);
}

const Type* GUIElement::GetClassType()
{
    return &gGUIElementType;
}

const Type* GUIElement::GetType() const
{
    return &gGUIElementType;
}

void GUIElement::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gGUIElementType, Behaviour::GetClassType(), "GUIElement", "", 133, sizeof(GUIElement), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

bool GUIElement::HitTest(float x, float y) const
{
    // With x = 10 and width 20, 10 hits and 30 misses, so two rectangles sharing an edge never
    // both claim a point on it. The default empty rectangle is never hit.
    return x >= m_ScreenRect.x && x < m_ScreenRect.GetXMax() && y >= m_ScreenRect.y && y < m_ScreenRect.GetYMax();
}

void GUIElement::AddToManager()
{
    // Adding an element twice keeps its first entry and position.
    if (std::find(gGUIElements.begin(), gGUIElements.end(), this) == gGUIElements.end())
        gGUIElements.push_back(this);
}

void GUIElement::RemoveFromManager()
{
    RemoveFromGUIElements(this);
}

const Type* GUITexture::GetClassType()
{
    return &gGUITextureType;
}

const Type* GUITexture::GetType() const
{
    return &gGUITextureType;
}

void GUITexture::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gGUITextureType, GUIElement::GetClassType(), "GUITexture", "", 131,
                                                     sizeof(GUITexture), false, true);
    desc.init.factory = &ProduceObjectOfClass<GUITexture>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Resolve();
}

void GUITexture::SetTexture(const Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
}

template <class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // The screen rectangle is not transferred, so a newly loaded element has an empty one until
    // SetScreenRect is called.
    transfer.Transfer(m_Texture, "m_Texture");
}

IMPLEMENT_OBJECT_TRANSFER(GUITexture)
