#pragma once
// A renderer drawing one sprite (class 212), tinted by its colour: the
// colour multiplies the sprite's vertex colours when the geometry is built.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Color.h"

class Sprite;

class SpriteRenderer : public Renderer
{
public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const ColorRGBAf& GetColor() const { return m_Color; }
    // Stored as given; nothing else is told.
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    Sprite* GetSprite() const;
    void SetSprite(const Sprite* sprite);
    int32_t GetSpriteInstanceID() const { return m_Sprite.GetInstanceID(); }
    // An unchanged id is left alone.
    void SetSpriteInstanceID(int32_t instanceID);

    DECLARE_OBJECT_TRANSFER();

private:
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
};
