#pragma once
// The motion sensors. Until they are read, starting them does nothing.
void StartMotionSensors();

// Whether gyroscope and device-motion updates may start (else only the
// accelerometer's); the shell clears it before the application starts.
bool IsGyroscopeInputAllowed();
void SetGyroscopeInputAllowed(bool allowed);
