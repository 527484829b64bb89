#pragma once
// The internal calls of the managed transport module. The four configuration
// owners keep their native record in their first field: a method of an owner
// whose record is missing raises ArgumentNullException for "_quarn_self".
// Byte arrays are read and filled in place, bounded by their length; out
// parameters arrive as references to the script's variables.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

namespace ConnectionConfigInternalBindings
{
void* InternalCreate();
void InternalDestroy(void* config);
uint8_t AddChannel(ScriptingObjectPtr self, int32_t qos);
bool SetPacketSize(ScriptingObjectPtr self, uint16_t size);
void set_FragmentSize(ScriptingObjectPtr self, uint16_t value);
void set_ResendTimeout(ScriptingObjectPtr self, uint32_t value);
void set_DisconnectTimeout(ScriptingObjectPtr self, uint32_t value);
void set_ConnectTimeout(ScriptingObjectPtr self, uint32_t value);
void set_MinUpdateTimeout(ScriptingObjectPtr self, uint32_t value);
void set_PingTimeout(ScriptingObjectPtr self, uint32_t value);
void set_ReducedPingTimeout(ScriptingObjectPtr self, uint32_t value);
void set_AllCostTimeout(ScriptingObjectPtr self, uint32_t value);
void set_AckDelay(ScriptingObjectPtr self, uint32_t value);
void set_SendDelay(ScriptingObjectPtr self, uint32_t value);
void set_InitialBandwidth(ScriptingObjectPtr self, uint32_t value);
void set_UdpSocketReceiveBufferMaxSize(ScriptingObjectPtr self, uint32_t value);
void set_NetworkDropThreshold(ScriptingObjectPtr self, uint8_t value);
void set_OverflowDropThreshold(ScriptingObjectPtr self, uint8_t value);
void set_MaxConnectionAttempt(ScriptingObjectPtr self, uint8_t value);
void set_AcksType(ScriptingObjectPtr self, uint8_t value);
void set_MaxCombinedReliableMessageSize(ScriptingObjectPtr self, uint16_t value);
void set_MaxCombinedReliableMessageCount(ScriptingObjectPtr self, uint16_t value);
void set_MaxSentMessageQueueSize(ScriptingObjectPtr self, uint16_t value);
void set_WebSocketReceiveBufferMaxSize(ScriptingObjectPtr self, uint16_t value);
void set_UsePlatformSpecificProtocols(ScriptingObjectPtr self, bool value);
void set_BandwidthPeakFactor(ScriptingObjectPtr self, float value);
int32_t SetSSLCertFilePath(ScriptingObjectPtr self, ScriptingStringPtr path);
int32_t SetSSLPrivateKeyFilePath(ScriptingObjectPtr self, ScriptingStringPtr path);
int32_t SetSSLCAFilePath(ScriptingObjectPtr self, ScriptingStringPtr path);
bool MakeChannelsSharedOrder(ScriptingObjectPtr self, ScriptingArrayPtr channelIds);
} // namespace ConnectionConfigInternalBindings

namespace HostTopologyInternalBindings
{
// A missing configuration raises ArgumentNullException for "defaultConfig".
void* InternalCreate(ScriptingObjectPtr defaultConfig, int32_t maxDefaultConnections);
void InternalDestroy(void* topology);
// A missing configuration raises ArgumentNullException for "config".
uint16_t AddSpecialConnectionConfig(ScriptingObjectPtr self, ScriptingObjectPtr config);
void set_ReceivedMessagePoolSize(ScriptingObjectPtr self, uint16_t value);
void set_SentMessagePoolSize(ScriptingObjectPtr self, uint16_t value);
void set_MessagePoolSizeGrowthFactor(ScriptingObjectPtr self, float value);
} // namespace HostTopologyInternalBindings

namespace GlobalConfigInternalBindings
{
void* InternalCreate();
void InternalDestroy(void* config);
void set_ThreadAwakeTimeout(ScriptingObjectPtr self, uint32_t value);
void set_MinTimerTimeout(ScriptingObjectPtr self, uint32_t value);
void set_MaxTimerTimeout(ScriptingObjectPtr self, uint32_t value);
void set_MinNetSimulatorTimeout(ScriptingObjectPtr self, uint32_t value);
void set_MaxNetSimulatorTimeout(ScriptingObjectPtr self, uint32_t value);
void set_ReactorModel(ScriptingObjectPtr self, uint8_t value);
void set_ThreadPoolSize(ScriptingObjectPtr self, uint8_t value);
void set_ReactorMaximumReceivedMessages(ScriptingObjectPtr self, uint16_t value);
void set_ReactorMaximumSentMessages(ScriptingObjectPtr self, uint16_t value);
void set_MaxPacketSize(ScriptingObjectPtr self, uint16_t value);
void set_MaxHosts(ScriptingObjectPtr self, uint16_t value);
} // namespace GlobalConfigInternalBindings

namespace ConnectionSimulatorConfigInternalBindings
{
void* InternalCreate(int32_t outMinDelay, int32_t outAvgDelay, int32_t inMinDelay, int32_t inAvgDelay, float packetLossPercentage);
void InternalDestroy(void* config);
} // namespace ConnectionSimulatorConfigInternalBindings

namespace NetworkTransportBindings
{
void InitializeClass();
void InitializeClassWithConfig(ScriptingObjectPtr config);
void Cleanup();
bool IsStartedInternal();
// A missing topology raises ArgumentNullException for "topology".
int32_t AddHostInternal(ScriptingObjectPtr topology, ScriptingStringPtr ip, int32_t port, int32_t minTimeout, int32_t maxTimeout);
int32_t AddWsHostInternal(ScriptingObjectPtr topology, ScriptingStringPtr ip, int32_t port);
bool RemoveHost(int32_t hostId);
int32_t Connect(int32_t hostId, ScriptingStringPtr address, int32_t port, int32_t exceptionConnectionId, uint8_t& error);
int32_t ConnectWithSimulatorInternal(int32_t hostId, ScriptingStringPtr address, int32_t port, int32_t exceptionConnectionId, uint8_t& error,
                                     ScriptingObjectPtr simulator);
int32_t Internal_ConnectEndPoint(int32_t hostId, ScriptingArrayPtr address, int32_t length, int32_t exceptionConnectionId, uint8_t& error);
bool Disconnect(int32_t hostId, int32_t connectionId, uint8_t& error);
bool SendWrapper(int32_t hostId, int32_t connectionId, int32_t channelId, ScriptingArrayPtr buffer, int32_t size, uint8_t& error);
int32_t PopData(int32_t& hostId, int32_t& connectionId, int32_t& channelId, ScriptingArrayPtr buffer, int32_t bufferSize, int32_t& receivedSize,
                uint8_t& error);
int32_t PopDataFromHost(int32_t hostId, int32_t& connectionId, int32_t& channelId, ScriptingArrayPtr buffer, int32_t bufferSize,
                        int32_t& receivedSize, uint8_t& error);
int32_t GetCurrentRTT(int32_t hostId, int32_t connectionId, uint8_t& error);
ScriptingStringPtr GetConnectionInfo(int32_t hostId, int32_t connectionId, int32_t& port, uint64_t& network, uint16_t& dstNode, uint8_t& error);
int32_t GetMaxPacketSize();
void SetPacketStat(int32_t direction, int32_t packetStatId, int32_t numMsgs, int32_t numBytes);
void SetNetworkEventAvailableCallback(ScriptingObjectPtr callback);
void SetConnectionReadyForSendCallback(ScriptingObjectPtr callback);
bool StartBroadcastDiscoveryWithData(int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version, int32_t subversion,
                                     ScriptingArrayPtr buffer, int32_t size, int32_t timeout, uint8_t& error);
bool StartBroadcastDiscoveryWithoutData(int32_t hostId, int32_t broadcastPort, int32_t key, int32_t version, int32_t subversion,
                                        int32_t timeout, uint8_t& error);
void StopBroadcastDiscovery();
void SetBroadcastCredentials(int32_t hostId, int32_t key, int32_t version, int32_t subversion, uint8_t& error);
ScriptingStringPtr GetBroadcastConnectionInfo(int32_t hostId, int32_t& port, uint8_t& error);
void GetBroadcastConnectionMessageInternal(int32_t hostId, ScriptingArrayPtr buffer, int32_t bufferSize, int32_t& receivedSize, uint8_t& error);
void SetMulticastLock(bool enabled);
void ConnectAsNetworkHostInternal(int32_t hostId, ScriptingStringPtr address, int32_t port, uint64_t network, uint64_t source, uint16_t node,
                                  uint8_t& error);
int32_t ReceiveRelayEventFromHostInternal(int32_t hostId, uint8_t& error);
int32_t ConnectToNetworkPeerInternal(int32_t hostId, ScriptingStringPtr address, int32_t port, int32_t exceptionConnectionId, int32_t relaySlotId,
                                     uint64_t network, uint64_t source, uint16_t node, int32_t bytesPerSec, float bucketSizeFactor, uint8_t& error);
} // namespace NetworkTransportBindings
