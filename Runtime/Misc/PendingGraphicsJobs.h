#pragma once
// Completes the graphics jobs the device still holds before objects they may
// read are destroyed. Without a graphics device there is nothing to finish.
void FinishPendingGraphicsJobs();
