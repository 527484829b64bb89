#pragma once
// The animation module's answer to a networking layer that reads and writes
// the states of legacy Animation components.
class IAnimationStateNetworkProvider;

// One stateless instance, published by the animation manager while it lives.
IAnimationStateNetworkProvider& GetAnimationStateNetworkProvider();
