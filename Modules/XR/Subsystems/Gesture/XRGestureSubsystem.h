#pragma once
// The gesture kind: manifest array "gestures". The provider pushes gestures
// from any thread into a fixed queue; the pump (list 1) calls the provider's
// Update and then hands every queued gesture to scripts, one managed call each.
#include <cstddef>
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"

// The five gestures' type codes and payload sizes; the payloads' layouts are
// the scripts' and are copied as bytes.
enum XRGestureType : int32_t
{
    kXRGestureHold = 1,
    kXRGestureManipulation = 2,
    kXRGestureNavigation = 4,
    kXRGestureRecognition = 8,
    kXRGestureTapped = 16,
};
struct NativeGestureHoldEvent
{
    uint8_t bytes[56];
};
struct NativeGestureManipulationEvent
{
    uint8_t bytes[64];
};
struct NativeGestureNavigationEvent
{
    uint8_t bytes[72];
};
struct NativeGestureRecognitionEvent
{
    uint8_t bytes[56];
};
struct NativeGestureTappedEvent
{
    uint8_t bytes[56];
};

// A queued gesture, 80 bytes: the type code, then the payload at 8.
struct XRGestureRecord
{
    int32_t type;
    uint32_t padding;
    uint8_t payload[72];
};
static_assert(sizeof(XRGestureRecord) == 80);

// Plug-in ABI, 40 bytes. The functions at 8, 16 and 24 belong to script
// operations not offered here; Update runs once per frame before the queue drains.
struct QuarnXRGestureProvider
{
    void* userData;
    int32_t (*FirstFunction)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*SecondFunction)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*ThirdFunction)(QuarnSubsystemHandle handle, void* userData);
    void (*Update)(QuarnSubsystemHandle handle, void* userData);
};
static_assert(sizeof(QuarnXRGestureProvider) == 40);

// Plug-in ABI: the table under the gesture kind's GUID. The push slots answer
// 2 for a null handle or payload, else 0 (also when the queue was full).
struct IQuarnXRGesture
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterGestureProvider)(QuarnSubsystemHandle handle, const QuarnXRGestureProvider* provider);
    int32_t (*PushHoldEvent)(QuarnSubsystemHandle handle, const NativeGestureHoldEvent* event);
    int32_t (*PushManipulationEvent)(QuarnSubsystemHandle handle, const NativeGestureManipulationEvent* event);
    int32_t (*PushNavigationEvent)(QuarnSubsystemHandle handle, const NativeGestureNavigationEvent* event);
    int32_t (*PushRecognitionEvent)(QuarnSubsystemHandle handle, const NativeGestureRecognitionEvent* event);
    int32_t (*PushTappedEvent)(QuarnSubsystemHandle handle, const NativeGestureTappedEvent* event);
};
static_assert(sizeof(IQuarnXRGesture) == 56);

struct XRGestureKind
{
    static constexpr const char* kArrayName = "gestures";
    static constexpr const char* kDescriptorClass = "XRGestureSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRGestureSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRGestureSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 1;
    struct Fields
    {
        core::string linkedInputSubsystemId{kMemString};
        void Read(JSONRead& reader)
        {
            reader.TransferString(linkedInputSubsystemId, "linkedInputSubsystemId");
        }
    };
    static void RegisterInterface();
};

class XRGestureSubsystem final : public XRKindSubsystem<XRGestureKind>
{
public:
    static constexpr int32_t kQueueBytes = 4096;

    XRGestureSubsystem();

    int32_t Start() override;
    // The base Stop, then the pump goes; queued gestures stay queued.
    void Stop() override;

    int32_t RegisterGestureProvider(const QuarnXRGestureProvider* provider);
    // Any thread: queues the payload's size bytes under the type; a full queue drops it.
    void Push(int32_t type, const void* payload, uint32_t size);
    // List 1: Update, then every queued gesture, also those pushed meanwhile.
    void Pump();

    const QuarnXRGestureProvider& GetProvider() const { return m_Provider; }

private:
    QuarnXRGestureProvider m_Provider;
    MultiWriterSingleReaderAtomicCircularBuffer m_Queue;
};

using XRGestureSubsystemDescriptor = XRKindDescriptor<XRGestureKind, XRGestureSubsystem>;
