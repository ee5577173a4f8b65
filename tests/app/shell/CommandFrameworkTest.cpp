// The command framework's rules: preconditions, free modes, menu paths and the teaching look-up.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "AppTestSupport.h"
#include "CommandFramework.h"
#include "FakeServices.h"
#include "UiHelpers.h"
#include "MenuState.h"

namespace {

// One row of the precondition table: a label printed on failure, the precondition bit mask, the
// state to test against, and the message expected back (empty when nothing is reported).
struct PreconditionCase {
    const char* name;
    std::uint16_t bits;
    TPreconditionState state;
    QString message;
};

// Builds a state in which every condition the cases turn off holds, so any message comes only from
// what a case removes; Picture is left unset, which is why losing ImageWindow alone reports a
// missing bitmap.
TPreconditionState everything()
{
    TPreconditionState s;
    s.Image = s.ImageWindow = s.ImagePoints = s.Camera = true;
    // The number 7 is what the window messages quote, e.g. "No bitmap loaded for image: 7".
    s.ImageNumber = 7;
    s.Object = s.ObjectPoints = true;
    s.Model = s.ModelImages = true;
    return s;
}

// Starts from the full state and lets the lambda clear just the flags a case is about.
template <typename Change>
TPreconditionState without(Change change)
{
    TPreconditionState s = everything();
    change(s);
    return s;
}

}  // namespace

// The first failing test in checking order wins: image (0x4), its window (0x10), points (0x100),
// camera (0x400), then object (0x20), object points (0x200), model (0x40) and model images (0x80).
// For example, 0x504 with camera and points missing reports the points, and 0xd4 reports the
// missing bitmap before the missing model.
TEST(Preconditions, EachBitTestsItsStateAndShowsItsMessageInTestOrder)
{
    // Value-initialised, so every flag is off; used where the expected message comes from a test
    // that needs nothing but an image, or where no bit asks anything.
    const TPreconditionState none{};
    const PreconditionCase cases[] = {
        {"all present", 0xffff, everything(), QString()},
        {"nothing asked", 0, none, QString()},
        {"untested bit 0x8", 0x8, none, QString()},
        {"image", 0x4, none, QStringLiteral("No image selected")},
        {"window without image", 0x10, none, QStringLiteral("No image selected")},
        {"camera without image", 0x400, none, QStringLiteral("No image selected")},
        {"window", 0x10, without([](auto& s) { s.ImageWindow = false; }),
         QStringLiteral("No bitmap loaded for image: 7")},
        {"window of a loaded picture", 0x10, without([](auto& s) { s.ImageWindow = false; s.Picture = true; }),
         QStringLiteral("No image window open for image: 7")},
        {"image points", 0x104, without([](auto& s) { s.ImagePoints = false; }),
         QStringLiteral("No image points existing")},
        {"camera", 0x414, without([](auto& s) { s.Camera = false; }), QStringLiteral("No camera assigned to image")},
        {"points before camera", 0x504, without([](auto& s) { s.Camera = s.ImagePoints = false; }),
         QStringLiteral("No image points existing")},
        {"object", 0x20, without([](auto& s) { s.Object = false; }), QStringLiteral("No object selected")},
        {"object points", 0x220, without([](auto& s) { s.ObjectPoints = false; }),
         QStringLiteral("No object points existing")},
        {"model", 0x40, without([](auto& s) { s.Model = false; }), QStringLiteral("No model selected")},
        {"model images without model", 0x80, without([](auto& s) { s.Model = false; }),
         QStringLiteral("No model selected")},
        {"0xc0 left image only", 0xc0, without([](auto& s) { s.ModelImages = false; }),
         QStringLiteral("Current Model has no images assigned")},
        {"0xd4 windowless image before the model tests", 0xd4,
         without([](auto& s) { s.ImageWindow = false; s.Model = false; }),
         QStringLiteral("No bitmap loaded for image: 7")},
        {"0x34 object after image", 0x34, without([](auto& s) { s.Object = false; }),
         QStringLiteral("No object selected")},
        {"0x100 alone: no image, so no point list", 0x100, without([](auto& s) { s.Image = s.ImagePoints = false; }),
         QStringLiteral("No image points existing")},
    };
    // The case name goes into the failure output so a broken row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(PreconditionMessage(c.bits, c.state), c.message) << c.name;
}

// Every mode from 0 to 38 is checked, so a mode wrongly made free fails as well as one wrongly
// made bound.
TEST(MenuRules, FreeModesAreNoneNothingSelectRectangleAndMagnifying)
{
    for (int mode = 0; mode < 39; ++mode)
        EXPECT_EQ(IsFreeMeasureMode(mode), mode == 0 || mode == 1 || mode == 3 || mode == 11) << mode;
}

// Paths run from the top menu down, with '&' removed and each text followed by ':'. Teaching lines
// are matched after trimming and without regard to case, and resolve to a file in the folder only
// if that file exists.
TEST(MenuPaths, ClimbFromTheItemWithoutAcceleratorsAndLookUpTheTeachingDocument)
{
    QMenuBar bar;
    QMenu* project = bar.addMenu(QStringLiteral("&Project"));
    QMenu* exportMenu = project->addMenu(QStringLiteral("&Export"));
    QAction* cloud = exportMenu->addAction(QStringLiteral("&Point cloud"));
    QAction* separator = exportMenu->addSeparator();
    QMenu* measure = bar.addMenu(QStringLiteral("&Measure"));
    QAction* coordinates = measure->addAction(QStringLiteral("Image &coordinates"));
    // An action without text makes the whole path empty, not a path with an empty step.
    QAction* unnamed = measure->addAction(QString());

    EXPECT_EQ(MenuItemPath(project->menuAction()), QStringLiteral("Project:"));
    EXPECT_EQ(MenuItemPath(cloud), QStringLiteral("Project:Export:Point cloud:"));
    // A separator takes part in the path as "-".
    EXPECT_EQ(MenuItemPath(separator), QStringLiteral("Project:Export:-:"));
    EXPECT_EQ(MenuItemPath(coordinates), QStringLiteral("Measure:Image coordinates:"));
    EXPECT_EQ(MenuItemPath(unnamed), QString());
    // With no action, the tail passed in comes back unchanged.
    EXPECT_EQ(MenuItemPath(nullptr, QStringLiteral("tail")), QStringLiteral("tail"));

    TempFolder folder;
    // Only measure.pdf is written, so the point cloud entry, which names missing.pdf, must give
    // nothing.
    ASSERT_TRUE(folder.write(QStringLiteral("measure.pdf"), "x"));
    const QStringList teaching = {
        QStringLiteral("Project:Export:Point cloud:=missing.pdf"),
        QStringLiteral("  measure:image coordinates:  = measure.pdf"),
    };
    EXPECT_EQ(LookUpTeachingDocument(teaching, MenuItemPath(coordinates), folder.path()),
              folder.file(QStringLiteral("measure.pdf")));
    EXPECT_EQ(LookUpTeachingDocument(teaching, MenuItemPath(cloud), folder.path()), QString()) << "file missing";
    EXPECT_EQ(LookUpTeachingDocument(teaching, QStringLiteral("Help:"), folder.path()), QString()) << "not listed";
}

// A teaching document may name its place ("document#destination"): the document is checked, the
// place goes with it, and E-Learning and Ctrl+F1 open the document there through the services.
TEST(MenuPaths, ATeachingDocumentKeepsItsPlaceAndOpensThere)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("manual.pdf"), "x"));
    ASSERT_TRUE(folder.write(QStringLiteral("odd#name.pdf"), "x"));
    // A '#' splits off a place, but the place does not rescue a missing file. The third entry
    // names a real file whose own name holds '#'.
    const QStringList teaching = {
        QStringLiteral("Measure:Image coordinates:=manual.pdf#Messen_Bildkoordinaten"),
        QStringLiteral("Measure:Stereo:=missing.pdf#Messen_Stereo"),
        QStringLiteral("Measure:Point cloud:=odd#name.pdf"),
    };
    const QString manual = folder.file(QStringLiteral("manual.pdf"));
    // The found file comes back as a full path with "#place" appended.
    EXPECT_EQ(LookUpTeachingDocument(teaching, QStringLiteral("Measure:Image coordinates:"), folder.path()),
              manual + QStringLiteral("#Messen_Bildkoordinaten"));
    EXPECT_EQ(LookUpTeachingDocument(teaching, QStringLiteral("Measure:Stereo:"), folder.path()), QString());
    EXPECT_EQ(LookUpTeachingDocument(teaching, QStringLiteral("Measure:Point cloud:"), folder.path()),
              folder.file(QStringLiteral("odd#name.pdf")));

    QString file, place;
    SplitTeachingDocument(manual + QStringLiteral("#Messen_Bildkoordinaten"), file, place);
    EXPECT_EQ(file, manual);
    EXPECT_EQ(place, QStringLiteral("Messen_Bildkoordinaten"));
    // The full path of odd#name.pdf comes back whole and the place stays empty, so its '#' is not
    // read as a place.
    SplitTeachingDocument(folder.file(QStringLiteral("odd#name.pdf")), file, place);
    EXPECT_EQ(file, folder.file(QStringLiteral("odd#name.pdf")));
    EXPECT_TRUE(place.isEmpty());

    // The fake services are set up before the open; they record only the "#place" part as the
    // manual topic.
    FakeServices services;
    OpenTeachingDocument(manual + QStringLiteral("#Messen_Bildkoordinaten"));
    EXPECT_EQ(services.manualTopics, QStringList{QStringLiteral("#Messen_Bildkoordinaten")});
}
