/*
 * A test double of the main-window services. Each call stores its arguments in public fields
 * instead of acting on a window. The constructor and destructor install and remove the instance
 * through InstallServices.
 */
#include "FakeServices.h"

// The fake is installed on construction, and nullptr is installed on destruction.
FakeServices::FakeServices() { InstallServices(this); }
FakeServices::~FakeServices() { InstallServices(nullptr); }

void FakeServices::ShowProgressBar() { progressVisible = true; }
void FakeServices::SetProgressPosition(int position) { progressPositions.push_back(position); }
void FakeServices::HideProgressBar() { progressVisible = false; }

// Records the file and returns the same record unchanged. The wanted number is ignored.
TImageRecord* FakeServices::AddImageToProject(TImageRecord* record, const QString& imageFile, int)
{
    addedImageFiles << imageFile;
    return record;
}

void FakeServices::ShowImageWindow(TImageRecord* record) { shownWindows.push_back(record); }
void FakeServices::UpdateImageTree() { ++imageTreeUpdates; }
void FakeServices::UpdateCameraTree() { ++cameraTreeUpdates; }
// Only the topic is kept; the manual file name is dropped.
void FakeServices::OpenManualAt(const QString&, const QString& topic) { manualTopics << topic; }
void FakeServices::BuildButtonToolBar(const TExercise&) { ++toolBarBuilds; }

// Only the latest settings are kept; each call overwrites the previous ones.
void FakeServices::SetAutoSaveTimer(bool enabled, int intervalMs)
{
    autoSaveEnabled = enabled;
    autoSaveIntervalMs = intervalMs;
}

void FakeServices::ReportProtocolFailure(const QString& message) { protocolFailures << message; }
void FakeServices::ShowMessage(const QString& text) { messages << text; }
void FakeServices::ShowStatusNote(const QString& text) { statusNotes << text; }
