#pragma once
// Settings of the network layer shared by the TLS module and the URL layer.
#include <string>

namespace Net
{
// The file of trusted root certificates (PEM) that verifies servers when the
// caller gives no list of its own. Debian's ca-certificates bundle unless set;
// tests point it at their own.
std::string GetCABundlePath();
void SetCABundlePath(const std::string& path);
}
