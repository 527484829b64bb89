#pragma once
// The plug-in trace service. It does nothing yet; the XR module touches it at start-up.
void GetXRTrace();
