#pragma once
// What the network manager's files share: its handler delegates, texts
// compared and tested for emptiness, the first loaded scene's name, and
// engine calls on objects.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/networking/NetworkingTypes.h"

namespace QuarnEngine::Networking
{
struct NetworkManager;
struct MessageHandler;
struct PeerConnection;

// A message handler calling the manager's method of that name.
MessageHandler* ManagerHandler(NetworkManager* manager, const char* name);
// The debug line each handler starts with: the side, what came, the connection.
void ManagerHandlerDebug(const char* side, const char* what, PeerConnection* connection);
bool ManagerTextEmpty(const KavexString* text);
// Equal characters; null and empty are equal.
bool ManagerTextsEqual(const KavexString* a, const KavexString* b);
std::string ManagerText(const KavexString* text);
// The name of the scene manager's first loaded scene; null when none is loaded.
KavexString* FirstLoadedSceneName();
// Whether the application plays (the player loop runs scripts' updates).
bool ManagerApplicationPlaying();
// The engine's deferred destroy.
void ManagerDestroy(QuarnEngine::Object* object);
// The component's game object; null for a component the engine does not hold.
QuarnEngine::GameObject* ManagerGameObject(QuarnEngine::Component* component);

// QuarnEngine.Networking.ByteTextDump: the first bytes of an array as text,
// each byte's decimal value followed by a space, between a prefix and a
// suffix; a count beyond the array stops at its end.
struct ByteTextDump : KavexObject
{
    static constexpr const char* kPrefix = "bytes: ";
    static constexpr const char* kSeparator = " ";
    static constexpr const char* kSuffix = "(end)";
    static KavexString* Dump(ByteArray* bytes, int32_t count);
};
} // namespace QuarnEngine::Networking
