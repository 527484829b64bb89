#pragma once
// The camera kind: manifest array "cameras". Each frame (list 1) the provider
// fills a camera frame: light values, matrices, a timestamp and up to eight
// native camera textures, which the instance wraps as engine textures.
//
// The kind's material and camera references have no setter here: they stay
// empty, so the matrices and textures reach no camera or material, and the
// near and far planes handed to the provider are 0.
#include <cstddef>
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

// Plug-in ABI, 20 bytes.
struct XRCameraParams
{
    float zNear;
    float zFar;
    float screenWidth;
    float screenHeight;
    int32_t screenOrientation; // 1-4 as the screen reports it, else 0
};
static_assert(sizeof(XRCameraParams) == 20);

constexpr uint32_t kXRCameraMaxTextures = 8;
constexpr size_t kXRCameraPropertyNameSize = 128;

// Plug-in ABI, 160 bytes.
struct XRCameraTextureDesc
{
    uint64_t nativeTexture;
    uint64_t width;  // the low 32 bits are used
    uint64_t height; // the low 32 bits are used
    int32_t graphicsFormat;
    char propertyName[kXRCameraPropertyNameSize]; // byte 127 is forced to 0
    uint8_t padding[4];
};
static_assert(sizeof(XRCameraTextureDesc) == 160);
static_assert(offsetof(XRCameraTextureDesc, graphicsFormat) == 24);
static_assert(offsetof(XRCameraTextureDesc, propertyName) == 28);

// The frame's provided-values bits.
enum XRCameraFrameValues : uint32_t
{
    kXRCameraFrameTimestamp = 0x1,
    kXRCameraFrameAverageBrightness = 0x2,
    kXRCameraFrameAverageColorTemperature = 0x4,
    kXRCameraFrameProjectionMatrix = 0x8,
    kXRCameraFrameDisplayMatrix = 0x10,
};

// Plug-in ABI, 1440 bytes, zeroed by the engine before each call.
struct XRCameraFrame
{
    int64_t timestamp;
    float averageBrightness;
    float averageColorTemperature;
    Matrix4x4f projectionMatrix;
    Matrix4x4f displayMatrix;
    XRCameraTextureDesc textures[kXRCameraMaxTextures];
    uint64_t textureCount; // above 8 counts as 8
    uint32_t providedValues;
    uint32_t padding;
};
static_assert(sizeof(XRCameraFrame) == 1440);
static_assert(offsetof(XRCameraFrame, projectionMatrix) == 16);
static_assert(offsetof(XRCameraFrame, displayMatrix) == 80);
static_assert(offsetof(XRCameraFrame, textures) == 144);
static_assert(offsetof(XRCameraFrame, textureCount) == 1424);
static_assert(offsetof(XRCameraFrame, providedValues) == 1432);

// Plug-in ABI, 32 bytes. The second and third functions are kept for the
// provider and never called here; the third is required.
struct QuarnXRCameraProvider
{
    void* userData;
    int32_t (*GetCameraFrame)(QuarnSubsystemHandle handle, void* userData, const XRCameraParams* params, XRCameraFrame* frame);
    void* (*SecondFunction)(void* first);
    int32_t (*ThirdFunction)(QuarnSubsystemHandle handle, void* userData);
};
static_assert(sizeof(QuarnXRCameraProvider) == 32);

// Plug-in ABI: the table under the camera kind's GUID.
struct IQuarnXRCamera
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterCameraProvider)(QuarnSubsystemHandle handle, const QuarnXRCameraProvider* provider);
};
static_assert(sizeof(IQuarnXRCamera) == 16);

class XRCameraSubsystem;

struct XRCameraKind
{
    static constexpr const char* kArrayName = "cameras";
    static constexpr const char* kDescriptorClass = "XRCameraSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRCameraSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRCameraSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        bool providesAverageColorTemperature = false;
        bool providesAverageBrightness = false;
        bool providesProjectionMatrix = false;
        bool providesDisplayMatrix = false;
        bool providesTimestamp = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(providesAverageColorTemperature, "providesAverageColorTemperature");
            reader.TransferBool(providesAverageBrightness, "providesAverageBrightness");
            reader.TransferBool(providesProjectionMatrix, "providesProjectionMatrix");
            reader.TransferBool(providesDisplayMatrix, "providesDisplayMatrix");
            reader.TransferBool(providesTimestamp, "providesTimestamp");
        }
    };
    static void RegisterInterface();
};

// The instance's values bits (another order than the frame's).
enum XRCameraValues : uint32_t
{
    kXRCameraAverageBrightness = 0x1,
    kXRCameraAverageColorTemperature = 0x2,
    kXRCameraProjectionMatrix = 0x4,
    kXRCameraDisplayMatrix = 0x8,
    kXRCameraTimestamp = 0x10,
};

class XRCameraSubsystem final : public XRKindSubsystem<XRCameraKind>
{
public:
    struct TextureEntry
    {
        int32_t textureInstanceId; // 0 when none
        XRCameraTextureDesc desc;
    };

    XRCameraSubsystem();
    // Destroys the camera textures still held.
    ~XRCameraSubsystem() override;

    int32_t Start() override;
    void Stop() override;
    void Shutdown() override;

    // 2 (and the defaults) unless GetCameraFrame and the third function are given.
    int32_t RegisterCameraProvider(const QuarnXRCameraProvider* provider);
    // List 1: asks the provider for a frame; a failing call changes nothing.
    void UpdateFrame();
    // The entries follow the first count descriptions (at most 8).
    void UpdateTextures(XRCameraTextureDesc* descriptions, uint32_t count);

    const QuarnXRCameraProvider& GetProvider() const { return m_Provider; }
    const dynamic_array<TextureEntry>& GetTextureEntries() const { return m_Textures; }
    int32_t GetLastFrameCount() const { return m_LastFrameCount; }
    float GetAverageBrightness() const { return m_AverageBrightness; }
    float GetAverageColorTemperature() const { return m_AverageColorTemperature; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    const Matrix4x4f& GetDisplayMatrix() const { return m_DisplayMatrix; }
    int64_t GetTimestamp() const { return m_Timestamp; }
    uint32_t GetProvidedValues() const { return m_ProvidedValues; }

private:
    void DestroyTextures();

    dynamic_array<TextureEntry> m_Textures;
    QuarnXRCameraProvider m_Provider;
    int32_t m_LastFrameCount = 0;
    float m_AverageBrightness = 0.0f;
    float m_AverageColorTemperature = 0.0f;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_DisplayMatrix;
    int64_t m_Timestamp = 0;
    uint32_t m_ProvidedValues = 0;
};

using XRCameraSubsystemDescriptor = XRKindDescriptor<XRCameraKind, XRCameraSubsystem>;
