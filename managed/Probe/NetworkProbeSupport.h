#pragma once
// What the networking probes of "QuarnProbe.dll" share: their console line,
// the player's quit, their probe file, frame pacing, transforms and handler
// delegates.
#include <sstream>
#include <string>
#include "managed/CoreModule/CoreValueTypes.h"
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngine
{
struct KavexBehaviour;
struct TransformApi;
namespace Networking
{
struct MessageHandler;
struct HostTopology;
} // namespace Networking
} // namespace QuarnEngine

namespace QuarnProbe
{
// One "probe <object>: <text>" line of the behaviour's object.
void NetworkProbeLine(QuarnEngine::KavexBehaviour* behaviour, const std::string& text);
void NetworkProbeQuit();
// The whitespace-separated words of a file in the persistent data folder;
// empty when there is none.
std::istringstream NetworkProbeFile(const char* name);
// The port the transport's host is bound to (tests give probes port 0 and
// read the bound one from their line); -1 without such a host.
int32_t NetworkProbeHostPort(int32_t hostId);
// The common part of a networking probe's frame: nothing while it is inert;
// else it paces the frame (so the player does not spin while it waits on
// the network), runs the package's frame update and counts a quitting probe
// (quitIn > 0) down to the player's quit. True when the probe's own step
// should run.
bool NetworkProbeFrame(bool inert, int32_t& quitIn);
// The Transform of a component, or of a game object.
QuarnEngine::TransformApi* NetworkProbeTransform(KavexObject* componentOrObject, bool isGameObject);
std::string NetworkProbeText(QuarnEngine::Vector3 position);
// A handler delegate over a one-argument method of the class (static when
// the target is null).
QuarnEngine::Networking::MessageHandler* NetworkProbeHandler(KavexClass* klass, KavexObject* target, const char* name);
// The package's default channels (reliable sequenced, unreliable) on
// connections that wait 10 s for a silent peer: a loaded test machine may
// stall a player for longer than the default 2 s.
QuarnEngine::Networking::HostTopology* PatientNetworkProbeTopology(int32_t maxConnections);
} // namespace QuarnProbe
