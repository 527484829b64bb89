#pragma once
// The audio module's side of the video-audio interface; installed while the
// module runs.
void InstallVideoAudioBridge();
void RemoveVideoAudioBridge();
