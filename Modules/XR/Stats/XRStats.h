#pragma once
// The XR statistics service: the values plug-ins publish per frame. It holds
// nothing yet; the XR module makes sure it exists at start-up.
class XRStats
{
public:
    XRStats() = default;
    XRStats(const XRStats&) = delete;
    XRStats& operator=(const XRStats&) = delete;
};

// Created on first use.
XRStats& GetXRStats();
