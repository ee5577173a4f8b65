/*
 * Declares the recording fake of TevoServices. Each override stores what it was given in the
 * public fields below, and tests read those fields after running the code under test. Counters
 * start at zero and lists start empty, so a fresh fake sees only the calls made during its own
 * life.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "Services.h"

// Records every call so tests can check what the code asked of the main window.
class FakeServices : public TevoServices {
public:
    FakeServices();   // installs itself
    ~FakeServices() override;  // restores the no-op services

    void ShowProgressBar() override;
    void SetProgressPosition(int position) override;
    void HideProgressBar() override;
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& imageFile, int wantedNumber) override;
    void ShowImageWindow(TImageRecord* record) override;
    void UpdateImageTree() override;
    void UpdateCameraTree() override;
    void OpenManualAt(const QString& manualFile, const QString& topic) override;
    void BuildButtonToolBar(const TExercise& exercise) override;
    void SetAutoSaveTimer(bool enabled, int intervalMs) override;
    void ReportProtocolFailure(const QString& message) override;
    void ShowMessage(const QString& text) override;
    void ShowStatusNote(const QString& text) override;

    // Holds the state after the last show or hide call. Positions build up in call order.
    bool progressVisible = false;
    std::vector<int> progressPositions;
    QStringList addedImageFiles;
    // Pointers are stored as given and are not owned by the fake.
    std::vector<TImageRecord*> shownWindows;
    // Each counter goes up by one per call.
    int imageTreeUpdates = 0;
    int cameraTreeUpdates = 0;
    QStringList manualTopics;
    int toolBarBuilds = 0;
    bool autoSaveEnabled = false;
    int autoSaveIntervalMs = 0;
    QStringList protocolFailures;
    QStringList messages;
    QStringList statusNotes;
};
