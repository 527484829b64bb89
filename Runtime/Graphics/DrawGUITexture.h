#pragma once
// Drawing a texture in GUI space: one quad, or a grid of 3 x 3 cells when it
// has borders, tinted, through a material (by default the built-in
// "Hidden/Internal-GUITexture" one) into the active target with the device's
// current matrices. Also the GUI matrix and the pixel snapping the
// immediate-mode GUI sets and uses. Main thread.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Material;
class Shader;
class ShaderPropertySheet;
class Texture;
struct Matrix4x4f;

struct GUITextureDraw
{
    Rectf screenRect;
    const Texture* texture = nullptr;
    // In the texture's 0..1 space.
    Rectf sourceRect{0.0f, 0.0f, 1.0f, 1.0f};
    // Nine-slice borders in pixels; all 0 draws one quad.
    int32_t leftBorder = 0, rightBorder = 0, topBorder = 0, bottomBorder = 0;
    ColorRGBA color{255, 255, 255, 255};
    // Of the rounded-rectangle shader: zero widths fill the rectangle.
    Vector4f borderWidths{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f cornerRadiuses{0.0f, 0.0f, 0.0f, 0.0f};
    // Null: the built-in GUI texture material.
    Material* material = nullptr;
    // -1 draws every pass.
    int32_t pass = -1;
};

// Errors "DrawGUITexture: texture is null" and "DrawGUITexture: material is
// null" draw nothing; a pass at or above the material's pass count logs
// "Invalid pass number ..." after the material's values were written. The
// texture's values, "_ManualTex2SRGB" and the rounded-rectangle values stay
// in the material's live sheet.
void DrawGUITexture(const GUITextureDraw& draw);
// Source (0, 0, 1, 1), no borders, zero widths and radii.
void DrawGUITextureWithDefaultColor(const Rectf& screenRect, const Texture* texture, ColorRGBA color, Material* material, int32_t pass);
void DrawGUITextureWithBorders(const Rectf& screenRect, const Texture* texture, int32_t left, int32_t right, int32_t top, int32_t bottom,
                               ColorRGBA color, Material* material, int32_t pass);

// GUI space to the target's normalized device space and back; identity
// from class set-up on.
void SetGUIMatrix(const Matrix4x4f& matrix, const Matrix4x4f& inverse);
const Matrix4x4f& GetGUIMatrix();
const Matrix4x4f& GetGUIMatrixInverse();
// The pixel size of the GUI target; snapping is off while either is <= 0.
void SetGUIScreenSize(float width, float height);
Vector2f GetGUIScreenSize();

// The point moved onto the nearest pixel (a bias of 0.48 rounds 0.52 up and
// 0.51 down) in GUI space; `pixel` (when given) gets the pixel.
Vector2f SnapGUIPoint(const Vector2f& point, Vector2f* pixel = nullptr);
// Both corners snapped; `pixelRect` gets the snapped pixel rectangle.
Rectf SnapGUIRect(const Rectf& rect, Rectf* pixelRect = nullptr);

// The texture under the "_MainTex" names with its scale and offset, and
// "_ManualTex2SRGB" (1 in linear colour space).
void SetGUITextureMaterialProperties(ShaderPropertySheet& sheet, const Texture& texture);
// "_Rect", "_CornerRadiuses" (clamped to half the shorter side) and
// "_BorderWidths" (all zero: the whole rectangle) of the snapped rectangle.
void SetGUIRoundedRectProperties(ShaderPropertySheet& sheet, const Rectf& screenRect, const Vector4f& borderWidths,
                                 const Vector4f& cornerRadiuses);
// "_MainTex_ST" of a texture of that image size: a padded non-power-of-two
// 2D texture samples only its image.
Vector4f GetGUITextureScaleOffset(const Texture& texture, int32_t imageWidth, int32_t imageHeight);

// The material on the named built-in shader (hide flags 61), made when the
// one remembered in materialID is gone; null while the shader is not found.
Material* GetOrCreateBuiltinGUIMaterial(const char* shaderName, int32_t& materialID);
// Creates whichever built-in material is missing and whose shader is found
// (tried again on the next call while it is not).
void EnsureGUITextureMaterials();
Material* GetGUITextureMaterial();
Shader* GetGUITextureShader();
Material* GetGUIRoundedRectMaterial();
Shader* GetGUIRoundedRectShader();

// Class set-up (identity GUI matrices) and clean-up (the materials are
// forgotten, not destroyed).
void InitializeGUITextureDrawing();
void CleanupGUITextureDrawing();
