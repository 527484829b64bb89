#pragma once
// User-interface requests that scripts queue during a frame and the platform
// applies once per frame, each at most once: today the request to show the
// on-screen keyboard.
void ApplyDeferredUIRequests();
