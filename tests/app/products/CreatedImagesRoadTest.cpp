// Pictures the program makes (anaglyph, normal images, rectification, paste: a fresh record; image
// transformation, distortion-free and corrected images: the source's orientation copied, the picture
// of another size) join the project with their real size, are saved with it and open again without
// a size complaint.

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TMainForm.h"

namespace {

struct CreatedImage {
    const char* name;
    bool sourceOrientation;  // the creator copies image 1's orientation
    TmcmImageFormat format;
    int width, height;
};

}  // namespace

TEST(CreatedImagesRoad, EveryCreatedPictureIsStoredWithItsRealSize)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    const QString demo = CopyDemoProject(folder);
    ASSERT_TRUE(ReplaceInFile(demo, QStringLiteral("## Tevo"), QStringLiteral("# Tevo")));  // the user's own copy
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, demo));
    const TImageRecord* source = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(source && source->Picture);

    const CreatedImage made[] = {
        {"Anaglyph", false, IF_RGB24, 321, 203},
        {"Normal image", false, IF_GREY8, 410, 290},
        {"Pasted", false, IF_RGB24, 64, 48},
        {"Transformation", true, IF_GREY8, 600, 800},
        {"Distortion-free", true, IF_GREY8, 812, 611},
    };
    std::vector<int> numbers;
    for (const CreatedImage& c : made) {
        auto record = std::make_unique<TImageRecord>();
        if (c.sourceOrientation)
            record->Orientation = source->Orientation;
        record->Picture = CreateImage(c.format, c.width, c.height, 0x808080);
        record->Picture->SetModified(true);
        record->Modified = true;
        TImageRecord* raw = record.release();
        TImageRecord* added = form.AddImageToProject(raw, QString::fromUtf8(c.name), 0);
        ASSERT_EQ(added, raw) << c.name;
        EXPECT_EQ(added->Orientation.Interior.Sx, c.width) << c.name;
        EXPECT_EQ(added->Orientation.Interior.Sy, c.height) << c.name;
        numbers.push_back(added->ImageNumber);
    }

    // Saved with the pictures, closed, opened again.
    TImageWindowManager* windows = form.ImageWindows();
    ASSERT_TRUE(windows);
    windows->SaveDialog = [&](const TImageRecord& record, const QString&, QString& chosen) {
        chosen = folder.file(QStringLiteral("made%1.bmp").arg(record.ImageNumber));
        return true;
    };
    dialogs.Press(mrYes);  // "Save new or modified images?"
    form.Command(QStringLiteral("Projektspeichern1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_FALSE(CurrentProject->Modified);
    form.Command(QStringLiteral("Projektschliessen1"))->trigger();
    ASSERT_FALSE(CurrentProject);

    dialogs.shown.clear();
    dialogs.Choose(demo);
    form.Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_FALSE(dialogs.shown.join(QLatin1Char('\n')).contains(QStringLiteral("Bitmap size"))) << dialogs.shown.join(QLatin1Char('|')).toStdString();
    for (std::size_t i = 0; i < std::size(made); ++i) {
        const CreatedImage& c = made[i];
        SCOPED_TRACE(c.name);
        const TImageRecord* image = GetImageRecord(ProjectImages, numbers[i]);
        ASSERT_TRUE(image);
        EXPECT_TRUE(QFileInfo(image->ImageFile).isFile());
        EXPECT_EQ(image->Orientation.Interior.Sx, c.width);
        EXPECT_EQ(image->Orientation.Interior.Sy, c.height);
        ASSERT_TRUE(image->Picture);
        EXPECT_EQ(image->Picture->Width(), c.width);
        EXPECT_EQ(image->Picture->Height(), c.height);
    }
    dialogs.Press(mrNo);
    form.close();
}
