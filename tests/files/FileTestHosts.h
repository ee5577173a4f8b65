#pragma once
// Stand-ins for what the parameter and project files need of the main window and the measuring
// windows, installed for the lifetime of the object.

#include "AlgorithmBlock.h"
#include "LayoutBlock.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "Settings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class FakeLayoutHost : public TLayoutHost {
public:
    FakeLayoutHost();  // installs itself; a small menu with a hidden item and a separator
    ~FakeLayoutHost() override;

    std::vector<TMenuItemInfo> MainMenu() const override { return menu; }
    bool FrameVisible(int frame, bool& visible) const override;
    bool MainWindowPlace(WindowRectRecord& place) const override;
    bool OverviewWindowPlace(WindowRectRecord& place, bool& visible) const override;

    std::vector<TMenuItemInfo> menu;
    std::array<bool, DockedFrameCount> frames{};
    WindowRectRecord mainPlace{2, 10, 20, 1290, 1010};
    WindowRectRecord overviewPlace{0, 800, 5, 1100, 700};
    bool overviewVisible = true;
};

class FakeTemplateHost : public TTemplateHost {
public:
    FakeTemplateHost();  // installs itself
    ~FakeTemplateHost() override;

    bool ListExists(int list) const override { return exists[list]; }
    QStringList TemplateFiles(int list) const override;
    // Files that exist load; others give nil.
    TTemplateRecord* LoadTemplate(const QString& fileName, int list) override;

    std::array<bool, 2> exists{};
    std::array<std::vector<std::unique_ptr<TTemplateRecord>>, 2> records;
    QStringList loadAttempts;
};

// The lines of a text file (CR LF or LF ends), empty when it does not open.
QStringList FileLines(const QString& path);
// Writes the lines with CR LF ends.
bool WriteLines(const QString& path, const QStringList& lines);

// Gives every field that the three parameter blocks store a value other than its default (values
// that survive a round trip: ranges respected, the polygon's line shown as the polygon).
void SetDistinctSettings();

class TImageRecord;

// An image window that only records that it exists.
class FakeImageWindow : public TImageWindowLink {
public:
    void CloseImageWindow() override {}
    void FreeImageWindow() override {}
};

// Gives every field of the image that its project block stores a distinct value (values that the
// 15-digit number form keeps exactly), a projective pixel transformation included; k varies them.
void FillDistinctImage(TImageRecord& image, int k);
// A copy of the image for a later comparison: its camera link dropped (the camera may be freed
// before the comparison), the camera's name kept in cameraName.
std::unique_ptr<TImageRecord> SnapshotImage(const TImageRecord& image, QString& cameraName);
// Expects every field stored by the image block to be equal (the camera link by name).
void ExpectSameImageBlock(const TImageRecord& expected, const TImageRecord& actual, const QString& expectedCamera);

// Opens a project as the main window does: reads it, then completes every image without pictures
// and reads the contour and image coordinate files once. The reader's status, or the image status
// flags when it read the file.
int OpenProjectForTest(const QString& path, bool validated = false);
// Back to the start: program state, models, user tool bar.
void ResetEverything();
