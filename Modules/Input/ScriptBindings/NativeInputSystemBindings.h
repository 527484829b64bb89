#pragma once
// The internal call of the managed NativeInputSystem class.

namespace NativeInputSystemBindings
{
// Whether the managed side wants device discoveries reported.
void set_hasDeviceDiscoveredCallback(bool value);
} // namespace NativeInputSystemBindings
