#pragma once
// What the stereo splash screens share: the image they show (the player
// settings' VR splash image, else the built-in logo), a textured quad under
// their root, its vertex colours, and the angle the head-follow measures.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class Texture2D;
class Transform;

// The player settings' VR splash image when it resolves, else null.
Texture2D* ResolveVRSplashImage();
// The VR splash image, else the built-in "QuarnSplash-cube.png"; null when neither loads.
Texture2D* ResolveStereoSplashTexture();
// The quad size that fits a 1 x 1 square keeping the aspect (width / height), times scale.
Vector3f StereoSplashQuadScale(float aspect, float scale);
// width / height of the texture, 1 for an empty one.
float StereoSplashAspect(const Texture2D& texture);
// "Quad" with the built-in quad mesh in half grey and a GUI-texture material
// showing the texture, parented to root (world position kept), then placed at
// the local position and scale. Null when the object cannot be made.
GameObject* CreateStereoSplashQuad(Transform& root, Texture2D* texture, const Vector3f& localPosition, const Vector3f& localScale);
// Every vertex colour of the quad's mesh set to (c, c, c, c).
void SetStereoSplashQuadColor(GameObject& quad, float c);

// The rotation applied to (0, 0, 1).
Vector3f StereoSplashForward(const Quaternionf& rotation);
// The angle in degrees between the forward axes of two rotations.
float StereoSplashDegreesBetween(const Quaternionf& a, const Quaternionf& b);
// The rotation without its roll (Euler order ZXY, third angle zero).
Quaternionf StereoSplashWithoutRoll(const Quaternionf& rotation);
