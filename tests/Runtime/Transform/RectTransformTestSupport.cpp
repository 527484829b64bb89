// The rect transform tests' probe component: it records the rect transform
// messages its game object receives.
#include "tests/Runtime/Transform/RectTransformTestSupport.h"
#include "Runtime/BaseClasses/ObjectFactory.h"

namespace
{
Type gRectProbeType;

// Looks the numeric ID up in the identifier list to get a readable name; an ID that is not in the
// list records nothing.
void RecordRectProbeMessage(Object* receiver, int32_t messageID, MessageData&)
{
    // The cast holds because this callback is registered for the probe type alone.
    const char* name = static_cast<Component*>(receiver)->GetName();
    for (const MessageIdentifier* message : GetMessageIdentifierList())
    {
        if (message->GetMessageID() == messageID)
            RectProbe::Messages().push_back(std::string(message->GetName()) + ":" + name);
    }
}

// A rect transform message is recorded only if it is registered here, so testing another one needs
// another line.
void RegisterRectProbeHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gRectProbeType, kOnRectTransformDimensionsChange, &RecordRectProbeMessage, nullptr);
    handler.RegisterMessageCallback(&gRectProbeType, kOnRectTransformRemoved, &RecordRectProbeMessage, nullptr);
}
}

const Type* RectProbe::GetClassType()
{
    return &gRectProbeType;
}

void RectProbe::RegisterClass()
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gRectProbeType, Component::GetClassType(), "RectProbe", "", 5410, sizeof(RectProbe), false);
    desc.init.factory = &ProduceObjectOfClass<RectProbe>;
    desc.initializeClass = &RegisterRectProbeHandlers;
    RegisterRuntimeType(desc);
}

std::vector<std::string>& RectProbe::Messages()
{
    // One list shared by every probe and test in the process, which is why the fixture clears it
    // during set-up.
    static std::vector<std::string> messages;
    return messages;
}
