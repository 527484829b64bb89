#pragma once
// The display kind (manifest array "displays"): an XR display plug-in drives
// stereo rendering. Once per frame, on the graphics thread, the provider
// describes the next frame (up to four render passes into textures of the
// texture manager, each with one or two eye views, and up to four culling
// views); it is told what the application wants (the frame hints) and is
// called back at fixed points of every frame on the main and graphics threads.
//
// The main thread writes only the back setup block and reads only the current
// frame block; the graphics thread reads only the front setup block and
// writes only the next frame block. The blocks swap on list 9, right after the
// graphics fence has passed, so no lock is taken.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/Display/XRTextureManager.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Modules/XR/XRProjection.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ModuleInterfaces.h"

struct XRDisplayKind
{
    static constexpr const char* kArrayName = "displays";
    static constexpr const char* kDescriptorClass = "XRDisplaySubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRDisplaySubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRDisplaySubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 2;
    struct Fields
    {
        bool splashScreenIsWorldLocked = false;
        bool disablesLegacyVr = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(splashScreenIsWorldLocked, "splashScreenIsWorldLocked");
            reader.TransferBool(disablesLegacyVr, "disablesLegacyVr");
        }
    };
    static void RegisterInterface();
};

// ---- Provider ABI (little-endian, natural alignment) ----

struct XRDisplayState
{
    uint8_t focusLost;
    uint8_t padding[7];
    void* nativePointer;
};
static_assert(sizeof(XRDisplayState) == 16, "XRDisplayState is provider ABI");

struct XRFrameConfig
{
    uint8_t noSinglePass;
    // Every graphics-thread provider call is bracketed by the device's plug-in calls.
    uint8_t resetDeviceState;
    uint16_t padding;
    float frameAgeThreshold;
    uint32_t flags;
};
static_assert(sizeof(XRFrameConfig) == 12, "XRFrameConfig is provider ABI");

enum XRFrameHintChanges : uint64_t
{
    kXRHintSinglePassChanged = 0x1,
    kXRHintViewportChanged = 0x2,
    kXRHintScaleChanged = 0x4,
};

struct XRFrameHints
{
    uint8_t singlePassAllowed;
    uint8_t padding0[3];
    Rectf viewport;
    float nearPlane;
    float farPlane;
    uint8_t linearColorSpace;
    uint8_t no32BitDisplayBuffer;
    uint8_t padding1[2];
    float textureResolutionScale;
    uint8_t reserved[44];
    uint64_t changedMask;
};
static_assert(sizeof(XRFrameHints) == 88 && offsetof(XRFrameHints, changedMask) == 80, "XRFrameHints is provider ABI");
static_assert(offsetof(XRFrameHints, textureResolutionScale) == 32, "XRFrameHints is provider ABI");

struct XREyeViewDesc
{
    Vector3f position;
    Quaternionf rotation;
    XRProjection projection;
    int32_t textureArraySlice;
    Rectf viewport;
};
static_assert(sizeof(XREyeViewDesc) == 116 && offsetof(XREyeViewDesc, viewport) == 100, "XREyeViewDesc is provider ABI");

struct XRRenderPassDesc
{
    int32_t textureId;
    int32_t cullingViewIndex;
    XREyeViewDesc eyes[2];
    int32_t eyeViewCount;
};
static_assert(sizeof(XRRenderPassDesc) == 244, "XRRenderPassDesc is provider ABI");

struct XRCullingViewDesc
{
    Vector3f position;
    Quaternionf rotation;
    XRProjection projection;
    int32_t legacyValue;
};
static_assert(sizeof(XRCullingViewDesc) == 100, "XRCullingViewDesc is provider ABI");

constexpr int32_t kXRMaxRenderPasses = 4;
constexpr int32_t kXRMaxEyeViews = 2;
constexpr int32_t kXRMaxCullingViews = 4;

struct XRFrameLayout
{
    XRRenderPassDesc renderPasses[kXRMaxRenderPasses];
    XRCullingViewDesc cullingViews[kXRMaxCullingViews];
    int32_t renderPassCount;
};
static_assert(sizeof(XRFrameLayout) == 1380 && offsetof(XRFrameLayout, renderPassCount) == 1376, "XRFrameLayout is provider ABI");

struct QuarnXRDisplayStateProvider
{
    void* userData;
    int32_t (*UpdateDisplayState)(QuarnSubsystemHandle handle, void* userData, XRDisplayState* state);
    int32_t (*ReportFrameAge)(QuarnSubsystemHandle handle, void* userData, const XRFrameLayout* layout, float age, float threshold);
};

struct QuarnXRDisplayFrameProvider
{
    void* userData;
    int32_t (*StartGraphicsThread)(QuarnSubsystemHandle handle, void* userData, XRFrameConfig* config);
    int32_t (*SubmitFrame)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*FillNextFrame)(QuarnSubsystemHandle handle, void* userData, const XRFrameHints* hints, XRFrameLayout* layout);
    int32_t (*StopGraphicsThread)(QuarnSubsystemHandle handle, void* userData);
};

// The provider interface of the current version, seven slots.
struct IQuarnXRDisplay
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterDisplayStateProvider)(QuarnSubsystemHandle handle, const QuarnXRDisplayStateProvider* provider);
    int32_t (*RegisterDisplayFrameProvider)(QuarnSubsystemHandle handle, const QuarnXRDisplayFrameProvider* provider);
    int32_t (*CreateTexture)(QuarnSubsystemHandle handle, const XRTextureDesc* desc, uint32_t* outId);
    int32_t (*QueryTextureDesc)(QuarnSubsystemHandle handle, uint32_t id, XRTextureDesc* out);
    int32_t (*DestroyTexture)(QuarnSubsystemHandle handle, uint32_t id);
    int32_t (*GetLegacyNativePointer)(QuarnSubsystemHandle handle, void** out);
};

// The current table's entries.
void FillXRDisplayInterface(IQuarnXRDisplay& table);

// Bits of GetFrameShape.
enum XRFrameShape : uint32_t
{
    kXRFrameShapeMultipleEyeViews = 1u << 0,
    kXRFrameShapeArraySlices = 1u << 8,
};

// The render viewport scale and the eye texture resolution scale the legacy
// VR device interface sets (both 1 at start).
float GetXRRenderViewportScale();
void SetXRRenderViewportScale(float scale);
float GetXRTextureResolutionScale();
void SetXRTextureResolutionScale(float scale);

class XRDisplaySubsystem final : public XRSubsystem
{
public:
    XRDisplaySubsystem();
    ~XRDisplaySubsystem() override;

    int32_t Initialize() override;
    int32_t Start() override;
    void Stop() override;
    void Shutdown() override;
    const char* GetManagedClass() const override { return XRDisplayKind::kManagedClass; }

    // The interface entries behind IQuarnXRDisplay.
    void SetStateProvider(const QuarnXRDisplayStateProvider& provider);
    void SetFrameProvider(const QuarnXRDisplayFrameProvider& provider);
    XRTextureManager& GetTextureManager() { return m_Textures; }

    // Main-thread steps of a frame (the lists they hang on in brackets).
    void UpdateState();        // 1
    void UpdateFrameHints();   // 4, first
    void CheckGraphicsThread(); // 4
    void SwapFrameBuffers();   // 9
    void IssueSubmit();        // 5: SubmitFrame on the graphics thread
    void IssueFill();          // 6: FillNextFrame on the graphics thread, then a CPU fence

    // Over the current layout: bit 0 some pass has two eye views, bit 8 some view an array slice.
    uint32_t GetFrameShape() const;
    // The current layout with the counts clamped: passes at most 4, eye views at most 2.
    int32_t GetRenderPassCount() const;
    int32_t GetEyeViewCount(int32_t pass) const;
    // The culling view of an index; an index outside 0..3 is an all-zero view.
    XRCullingViewDesc GetCullingView(int32_t index) const;

    const XRFrameLayout& GetCurrentLayout() const { return m_Current->layout; }
    int32_t GetCurrentStatus() const { return m_Current->status; }
    const XRFrameConfig& GetCurrentConfig() const { return m_Current->config; }
    const XRFrameHints& GetBackHints() const { return m_Back->hints; }
    const XRDisplayState& GetDisplayState() const { return m_State; }
    // Any thread: an old provider's adapter sets it from its fill on the
    // graphics thread while the main thread reads it.
    bool GetLegacyPoses() const { return m_LegacyPoses.load(std::memory_order_acquire); }
    void SetLegacyPoses(bool legacy) { m_LegacyPoses.store(legacy, std::memory_order_release); }

private:
    struct SetupBlock
    {
        const QuarnXRDisplayFrameProvider* provider;
        QuarnSubsystemHandle handle;
        XRFrameHints hints;
    };
    struct FrameBlock
    {
        int32_t status;
        XRFrameLayout layout;
        double fillTime;
        XRFrameConfig config;
        Rectf viewportHint;
    };
    // What every graphics-thread call reads.
    struct GraphicsCallRecord
    {
        XRDisplaySubsystem* display;
        XRFrameConfig config;
    };

    enum GraphicsCall : int32_t
    {
        kCallStart,
        kCallSubmit,
        kCallFill,
        kCallStop,
    };
    void Issue(GraphicsCall call);
    template <GraphicsCall Call>
    static void RunOnGraphicsThread(int32_t eventId, void* record);
    void RunStart();
    void RunSubmit();
    void RunFill();
    void RunStop();
    void BeforeProviderCall() const;
    void AfterProviderCall() const;

    static void OnPauseChanged(void* display, bool paused);
    void RegisterFrameCallbacks();
    void UnregisterFrameCallbacks();

    std::atomic<bool> m_LegacyPoses{false};
    QuarnXRDisplayStateProvider m_StateProvider;
    QuarnXRDisplayFrameProvider m_FrameProvider;
    SetupBlock m_SetupBlocks[2];
    SetupBlock* m_Front;
    SetupBlock* m_Back;
    FrameBlock m_FrameBlocks[2];
    FrameBlock* m_Current;
    FrameBlock* m_Next;
    GraphicsCallRecord m_CallRecord;
    XRTextureManager m_Textures;
    XRDisplayState m_State = {};
    bool m_PauseHandlerRegistered = false;
};

class XRDisplaySubsystemDescriptor final : public XRKindDescriptor<XRDisplayKind>, public IVRDeviceInitialization
{
public:
    XRSubsystem* CreateInstance() const override;
    XRJsonObject* CreateJsonObject(const char* manifestText) const override;
    void OnAdopted() override;
    void OnReleased() override;

    void LoadDeviceByName(const char* name) override;
    void GetSupportedDevices(VRDeviceNameList& devices) override;
    void SetEnabled(bool enabled) override;
};
