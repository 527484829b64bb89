#pragma once
// The marker through which objects name what they reference while unused
// assets are collected. Until that collection exists marking does nothing.
#include <cstdint>

void MarkInstanceIDAsUsed(int32_t instanceID);
