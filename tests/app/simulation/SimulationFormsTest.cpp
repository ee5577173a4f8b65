// The image configuration and noise dialogs driven through their controls: previews replaced and
// removed, the disabled scheme, block and single creation, and noise applied to the chosen entries.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QCheckBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <QApplication>

#include <numbers>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "CameraRecord.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "NewImagesForm.h"
#include "NoiseForm.h"
#include "SimuIntersectForm.h"
#include "StringUnit.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "Noise.h"
#include "Units.h"
#include "Random.h"
#include "Settings.h"
#include "Viewer3D.h"
#include "Viewport.h"

namespace {

// Test host whose image-tree refresh only counts its calls, so a test can tell whether a form
// asked for the tree to be rebuilt by comparing imageTrees before and after a step.
class SimFormsTestHost : public TDetachedMainServices {
public:
    void UpdateImageTree() override { ++imageTrees; }
    int imageTrees = 0;
};

// Picks an entry by its visible text and then emits activated by hand, because setCurrentIndex
// alone does not emit activated, and the forms react to that signal. A missing text fails the
// ASSERT, which returns from this helper only, not from the calling test.
void simFormsSelect(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Types an angle given in degrees the way a user would: it is turned into radians (120 degrees
// gives about 2.0944), written in the user's chosen angle units, and then textEdited is emitted,
// since a programmatic text change does not emit it and the form only re-reads its values on that
// signal.
void simFormsAngle(QLineEdit* edit, double degrees)
{
    ShowValueInEdit(edit, degrees * std::numbers::pi / 180.0, 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0, 6,
                    false);
    emit edit->textEdited(edit->text());
}

// The edit readers mark a refused value: red text, or an orange field.
bool simFormsMarked(const QLineEdit* edit)
{
    const QPalette palette = edit->palette();
    // Both markings count, so the helper does not depend on which of the two a given reader uses.
    return palette.color(QPalette::Text) == QColor(Qt::red) || palette.color(QPalette::Base) == QColor(0xFF, 0x80, 0x00);
}

// Adds one camera named "Block" to the project, with the interior values that the block tests
// share.
void simFormsBlockCamera()
{
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Block");
    camera->Interior.Ck = -100;
    camera->Interior.FormatXmin = camera->Interior.FormatYmin = -50;
    camera->Interior.FormatXmax = camera->Interior.FormatYmax = 50;
    camera->Interior.Sx = camera->Interior.Sy = 100;
    ProjectCameras.AddCamera(std::move(camera));
}

// Adds an image with the given number and points numbered 1..points, each with X equal to its
// number. The raw pointer is taken before the move because record is empty after ownership passes
// to ProjectImages.
TImageRecord* simFormsImage(int number, int points)
{
    auto record = std::make_unique<TImageRecord>();
    record->ImageNumber = number;
    record->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (int i = 1; i <= points; ++i) {
        ImagePointRecord p;
        p.PointNumber = i;
        p.X = i;
        AddPointXY(*record->ImagePoints, p);
    }
    TImageRecord* raw = record.get();
    AddImageRecord(ProjectImages, std::move(record), false);
    return raw;
}

}  // namespace

TEST(NewImagesForm, PreviewsAreReplacedAndRemovedAndBlocksCreated)
{
    AppEnvironment environment;
    DialogScript dialogs;
    SimFormsTestHost host;
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Block");
    camera->Interior.Ck = -100;
    camera->Interior.FormatXmin = camera->Interior.FormatYmin = -50;
    camera->Interior.FormatXmax = camera->Interior.FormatYmax = 50;
    camera->Interior.Sx = camera->Interior.Sy = 100;
    ProjectCameras.AddCamera(std::move(camera));
    // The project's own image, number 1 with no points, which previews must never touch or flag.
    TImageRecord* own = simFormsImage(1, 0);
    // Fresh project parameters for the form to work with.
    CurrentProject = std::make_unique<TProjectParameters>();

    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
    // Preview counts from the first two previews, checked after the modal run because the lambda
    // only records them.
    int previews[2] = {-1, -1};
    int imagesDuringPreview = 0, created = 0, single = 0;
    // The scripted step runs while the form is shown modally; every control action below happens
    // inside that run.
    dialogs.Then([&](QDialog&) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Create images"));
        EXPECT_EQ(form.ComboCamera->currentText(), QStringLiteral("Block"));
        simFormsSelect(form.ComboCategory, QStringLiteral("Close range"));
        // The test-field scheme is listed but cannot be chosen.
        auto* model = qobject_cast<QStandardItemModel*>(form.ComboScheme->model());
        ASSERT_TRUE(model);
        const int testField = form.ComboScheme->findText(QStringLiteral("Test field calibration 8"));
        ASSERT_GE(testField, 0);
        EXPECT_FALSE(model->item(testField)->isEnabled());
        simFormsSelect(form.ComboScheme, QStringLiteral("Closed"));
        EXPECT_EQ(form.Scheme(), SchemeClosed);
        EXPECT_EQ(form.ParamLabels[0]->text(), QStringLiteral("Radius"));
        // A step of 120 degrees gives the "3 Images" checked next; 90 degrees later gives four.
        simFormsAngle(form.ParamEdits[1], 120);
        EXPECT_EQ(form.LabelCount->text(), QStringLiteral("3 Images"));
        // PreviewClick returns the number of preview images it added; with the own image the
        // project then holds 1 + 3.
        previews[0] = form.PreviewClick();
        imagesDuringPreview = ProjectImages.Count();
        // The preview's images carry the record flag; the project's own image does not.
        EXPECT_FALSE(own->PreviewImage);
        for (int i = 1; i < ProjectImages.Count(); ++i)
            EXPECT_TRUE(ProjectImages.Object(i)->PreviewImage) << i;
        // Retyping the step and clicking Preview replaces the old preview: the project holds 1 + 4
        // afterwards, not 1 + 3 + 4.
        simFormsAngle(form.ParamEdits[1], 90);
        QTest::mouseClick(form.ButtonPreview, Qt::LeftButton);
        previews[1] = form.PreviewCount();
        EXPECT_EQ(ProjectImages.Count(), 1 + 4);
        // The preview shows every station, however far it lies from the origin.
        TViewport& view = form.CurrentView();
        view.Width = 400;
        view.Height = 300;
        // Previewing again with the set size re-frames the view before the copy is taken.
        form.PreviewClick();
        TViewport drawn = view;
        // Matrices computed from the copied viewport, so the check does not depend on later
        // changes to the form's view.
        const TViewMatrices matrices = ComputeViewMatrices(drawn, false);
        int stations = 0, shown = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord* image = ProjectImages.Object(i);
            if (image == own)
                continue;
            ++stations;
            const ExteriorOrientation& e = image->Orientation.Exterior;
            double wx = -1, wy = -1;
            // A station counts as shown only when it projects and its window position lies within
            // 0..Width and 0..Height inclusive.
            shown += ProjectToWindow(matrices, drawn, e.X0, e.Y0, e.Z0, wx, wy) && wx >= 0 && wx <= drawn.Width &&
                     wy >= 0 && wy <= drawn.Height;
        }
        EXPECT_EQ(stations, 4);
        EXPECT_EQ(shown, stations);
        // At 180 degrees the form reports no images, so the following Preview has nothing to add.
        simFormsAngle(form.ParamEdits[1], 180);
        EXPECT_EQ(form.LabelCount->text(), QStringLiteral("0 Images"));
        // A Preview that makes no images still removes the previous one.
        EXPECT_EQ(form.PreviewClick(), 0);
        EXPECT_EQ(form.PreviewCount(), 0);
        EXPECT_EQ(ProjectImages.Count(), 1);

        // A stereo pair for real (Yes); the preview goes first.
        simFormsSelect(form.ComboCategory, QStringLiteral("Miscellaneous"));
        simFormsSelect(form.ComboScheme, QStringLiteral("Stereo model"));
        EXPECT_EQ(form.ParamLabels[1]->text(), QStringLiteral("Base length"));
        // The stereo pair is numbered from 10, so it takes 10 and 11 and the spin moves on to 12.
        form.SpinFirstNumber->setValue(10);
        // CreateBlockClick asks for confirmation; the first scripted Yes answers it.
        created = form.CreateBlockClick();
        EXPECT_EQ(form.SpinFirstNumber->value(), 12);
        EXPECT_EQ(form.PreviewCount(), 0);
        // Two empty images based on image 1, asked from number 1: they get the free numbers 2 and 3,
        // and the numbers go on from 1 + 2.
        form.SpinNewImages->setValue(2);
        // Image 1, the first template row, is both current and selected, which makes it the
        // template for the new images.
        form.ListTemplate->setCurrentRow(0);
        form.ListTemplate->item(0)->setSelected(true);
        form.SpinFirstNumber->setValue(1);
        single = form.CreateSingleImagesClick();
        EXPECT_EQ(form.SpinFirstNumber->value(), 3);
        // The pop-up's views: "2D-XY" makes the XY view the viewer's.
        form.PopupCommand(3);
        EXPECT_EQ(form.CurrentView().Kind, 1);
        EXPECT_EQ(form.Viewer().Viewport, &form.CurrentView());
        // A last preview that closing removes.
        form.PreviewClick();
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
    });
    // Both Yes answers are consumed in order: the first by the block creation, the second by the
    // single images.
    dialogs.Press(mrYes);  // Create 2 images?
    dialogs.Press(mrYes);  // Create 2 images?
    // Closing through ButtonClose ends the modal run with Accepted.
    EXPECT_EQ(RunModal(form), QDialog::Accepted);
    EXPECT_EQ(previews[0], 3);
    EXPECT_EQ(imagesDuringPreview, 1 + 3);
    EXPECT_EQ(previews[1], 4);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(single, 2);
    // The confirmation text is matched exactly as the form builds it, with its double spaces.
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Create  2  images?")));
    // One own image, two block images (10 and 11) and two single images (2 and 3); the last
    // preview is gone.
    ASSERT_EQ(ProjectImages.Count(), 1 + 2 + 2);
    EXPECT_EQ(ProjectImages.Object(0), own);
    // Image 11 is the second station of the stereo pair, expected at X0 = 100 and on the project's
    // only camera.
    const TImageRecord* right = GetImageRecord(ProjectImages, 11);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->Orientation.Exterior.X0, 100.0);
    EXPECT_EQ(right->Camera, ProjectCameras.Object(0));
    EXPECT_TRUE(GetImageRecord(ProjectImages, 2) && GetImageRecord(ProjectImages, 3));  // the two single images
    EXPECT_FALSE(right->PreviewImage);
    // At least one creation or preview removal asked the host to refresh the image tree.
    EXPECT_GT(host.imageTrees, 0);
}

// A value outside its scheme's range gives "0 Images" and marks its edit, as a text that is no number
// does; the reading stops there, so a later bad value is not marked. A value within the range takes
// the mark off again.
TEST(NewImagesForm, OutOfRangeValuesAreMarkedWhereTheyAreTyped)
{
    AppEnvironment environment;
    DialogScript dialogs;
    SimFormsTestHost host;
    simFormsBlockCamera();
    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
    dialogs.Then([&](QDialog&) {
        // Sets the text and emits textEdited, because the form only reads its edits on that
        // signal.
        const auto typed = [](QLineEdit* edit, const QString& text) {
            edit->setText(text);
            emit edit->textEdited(text);
        };
        // Formats an angle in degrees as the edit would show it in the current angle units, so
        // refused and accepted angle values are written the way the reader expects them.
        const auto degrees = [](double value) {
            return FormatValueUnit(value * std::numbers::pi / 180.0, AngleFamily, LayoutSettings.AngleUnits, 0, 6,
                                   false);
        };
        struct Case {
            const char* category;
            const char* scheme;
            QLineEdit* edit;
            QString refused;
            QString taken;
        };
        // Each row gives the category and scheme to choose, the edit under test, a value that
        // scheme refuses and one it accepts; the rows cover plain numbers as well as angles.
        const Case cases[] = {
            {"Aerial image flight", "Default", form.ParamEdits[1], QStringLiteral("150"), QStringLiteral("60")},
            {"Aerial image flight", "Default", form.EditDirection, degrees(100), degrees(10)},
            {"Aerial image flight", "Oblique images", form.EditOblique, degrees(0), degrees(30)},
            {"Close range", "Closed", form.ParamEdits[1], degrees(400), degrees(90)},
            {"Close range", "Semi sphere", form.ParamEdits[2], degrees(95), degrees(80)},
            {"Close range", "Sphere", form.ParamEdits[1], degrees(100), degrees(60)},
            {"Miscellaneous", "Stereo model", form.ParamEdits[1], QStringLiteral("-5"), QStringLiteral("200")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.scheme) + " " + c.refused.toStdString());
            simFormsSelect(form.ComboCategory, QLatin1String(c.category));
            simFormsSelect(form.ComboScheme, QLatin1String(c.scheme));
            // The angle schemes first get a valid step of 60 degrees, so that no refused value
            // left from an earlier row is read before the edit under test and takes the mark.
            if (form.Scheme() == SchemeSemiSphere || form.Scheme() == SchemeSphere || form.Scheme() == SchemeClosed)
                typed(form.ParamEdits[1], degrees(60));
            typed(c.edit, c.refused);
            EXPECT_EQ(form.LabelCount->text(), QStringLiteral("0 Images"));
            // The refused value both empties the count and marks the very edit that holds it.
            EXPECT_TRUE(simFormsMarked(c.edit));
            typed(c.edit, c.taken);
            // The accepted value clears the mark and restores a non-zero count.
            EXPECT_FALSE(simFormsMarked(c.edit));
            EXPECT_NE(form.LabelCount->text(), QStringLiteral("0 Images"));
        }
        // Two bad values: the first in reading order is marked, the later one is not read.
        simFormsSelect(form.ComboCategory, QStringLiteral("Aerial image flight"));
        simFormsSelect(form.ComboScheme, QStringLiteral("Default"));
        // Alone, a bad direction is marked.
        typed(form.EditDirection, degrees(100));
        EXPECT_TRUE(simFormsMarked(form.EditDirection));
        // The direction is made valid again before the next pair, so only the order of reading
        // decides which edit is marked.
        typed(form.EditDirection, degrees(0));
        // ParamEdits[1] is read before EditDirection, so its bad value stops the reading and
        // EditDirection, though bad too at the next step, keeps no mark.
        typed(form.ParamEdits[1], QStringLiteral("150"));
        typed(form.EditDirection, degrees(100));
        EXPECT_TRUE(simFormsMarked(form.ParamEdits[1]));
        EXPECT_FALSE(simFormsMarked(form.EditDirection));
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
    });
    RunModal(form);
    // No scripted step is left over, so the form was shown and the checks inside it ran.
    EXPECT_EQ(dialogs.pending(), 0);
}

// "Object points" places the stations itself, but its first edit stays the imaging distance, enabled
// and showing the stored value; the two others are not used.
TEST(NewImagesForm, ObjectPointsKeepsTheDistanceEdit)
{
    AppEnvironment environment;
    DialogScript dialogs;
    SimFormsTestHost host;
    simFormsBlockCamera();
    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
    dialogs.Then([&](QDialog&) {
        simFormsSelect(form.ComboCategory, QStringLiteral("Miscellaneous"));
        simFormsSelect(form.ComboScheme, QStringLiteral("Single image"));
        // The distance shown by "Single image" is kept to compare with what "Object points" shows
        // after the scheme change.
        const QString distance = form.ParamEdits[0]->text();
        ASSERT_FALSE(distance.isEmpty());
        simFormsSelect(form.ComboScheme, QStringLiteral("Object points"));
        EXPECT_EQ(form.Scheme(), SchemeObjectPoints);
        EXPECT_TRUE(form.ParamEdits[0]->isEnabled());
        EXPECT_EQ(form.ParamEdits[0]->text(), distance);
        EXPECT_EQ(form.ParamLabels[0]->text(), QStringLiteral("Imaging distance"));
        // Only the first edit is in use for this scheme; the other two are disabled.
        EXPECT_FALSE(form.ParamEdits[1]->isEnabled());
        EXPECT_FALSE(form.ParamEdits[2]->isEnabled());
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
    });
    RunModal(form);
    EXPECT_EQ(dialogs.pending(), 0);
}

// Every showing fills the camera list afresh with the first camera chosen, whichever was chosen before.
TEST(NewImagesForm, EveryShowingChoosesTheFirstCamera)
{
    AppEnvironment environment;
    SimFormsTestHost host;
    for (const char* name : {"First", "Second"}) {
        auto camera = std::make_unique<TCameraRecord>();
        camera->Camera = QLatin1String(name);
        ProjectCameras.AddCamera(std::move(camera));
    }
    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
    QStringList shown;
    // SetModalHook runs on every showing, unlike a one-step script, so the lambda sees both
    // showings; choosing "Second" in the first showing must not carry over to the second.
    SetModalHook([&](QDialog&) {
        shown << form.ComboCamera->currentText();
        simFormsSelect(form.ComboCamera, QStringLiteral("Second"));
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
    });
    RunModal(form);
    RunModal(form);
    // The hook is cleared so that later modal runs in the process are not driven by this lambda.
    SetModalHook({});
    EXPECT_EQ(shown, QStringList({"First", "First"}));
}

// The wheel turned anywhere in the dialog (not only over the preview) zooms the preview with Ctrl.
TEST(NewImagesForm, WheelOverTheDialogZoomsThePreview)
{
    AppEnvironment environment;
    SimFormsTestHost host;
    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
    const double zoom = form.CurrentView().Zoom;
    const QPointF at(5, 5);
    // One notch downward (an angle delta of -120) without modifiers must leave the zoom as it was.
    QWheelEvent plain(at, form.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&form, &plain);
    EXPECT_EQ(form.CurrentView().Zoom, zoom);
    // The same notch with Ctrl multiplies the zoom by 1.5, so a zoom of 2 becomes 3.
    QWheelEvent ctrl(at, form.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&form, &ctrl);
    EXPECT_DOUBLE_EQ(form.CurrentView().Zoom, zoom * 1.5);
}

// A typed change of the block's parameters updates the count and takes the preview of the old values
// away (the image tree follows); a value that does not read updates nothing and leaves the preview.
TEST(NewImagesForm, ATypedParameterChangeRemovesThePreview)
{
    AppEnvironment environment;
    DialogScript dialogs;
    SimFormsTestHost host;
    simFormsBlockCamera();
    CurrentProject = std::make_unique<TProjectParameters>();
    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
    // Counts the images that carry the preview flag; the project has no own image here, so this is
    // also the expected size of the list.
    const auto previewImages = [] {
        int n = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            n += ProjectImages.Object(i)->PreviewImage;
        return n;
    };
    struct Case {
        const char* distance;
        int previewsLeft;
    };
    // "x" does not read as a number, "0" reads but is refused, and "3000" is accepted; only the
    // last removes the preview.
    const Case cases[] = {{"x", 2}, {"0", 2}, {"3000", 0}};
    dialogs.Then([&](QDialog&) {
        simFormsSelect(form.ComboCategory, QStringLiteral("Miscellaneous"));
        simFormsSelect(form.ComboScheme, QStringLiteral("Stereo model"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.distance);
            // setText without textEdited sets the distance without the form reacting, so the
            // preview below is built from 5000.
            form.ParamEdits[0]->setText(QStringLiteral("5000"));
            // Each round starts from a fresh two-image preview, which also replaces the one left
            // by the previous round.
            ASSERT_EQ(form.PreviewClick(), 2);
            ASSERT_EQ(previewImages(), 2);
            const int trees = host.imageTrees;
            form.ParamEdits[0]->setText(QLatin1String(c.distance));
            emit form.ParamEdits[0]->textEdited(form.ParamEdits[0]->text());
            EXPECT_EQ(previewImages(), c.previewsLeft);
            EXPECT_EQ(ProjectImages.Count(), c.previewsLeft);
            // The image tree is refreshed exactly when preview images were removed.
            EXPECT_EQ(host.imageTrees > trees, c.previewsLeft == 0);
            // A refused value leaves the label at "0 Images" while the old preview stays.
            EXPECT_EQ(form.LabelCount->text(), c.previewsLeft == 0 ? QStringLiteral("2 Images") : QStringLiteral("0 Images"));
        }
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
    });
    RunModal(form);
    EXPECT_EQ(dialogs.pending(), 0);
}

// A block with noise draws from a generator seeded afresh: the errors are not those that follow from
// whatever state the generator was left in (here a fixed seed).
TEST(NewImagesForm, BlockNoiseComesFromAFreshSeed)
{
    AppEnvironment environment;
    DialogScript dialogs;
    SimFormsTestHost host;
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Block");
    camera->Interior.Ck = -100;
    camera->Interior.FormatXmin = camera->Interior.FormatYmin = -50;
    camera->Interior.FormatXmax = camera->Interior.FormatYmax = 50;
    camera->Interior.Sx = camera->Interior.Sy = 100;
    ProjectCameras.AddCamera(std::move(camera));
    CurrentProject = std::make_unique<TProjectParameters>();
    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
    double plainX0 = 0, noisyX0 = 0, sigma = 0;
    int created = 0;
    dialogs.Then([&](QDialog&) {
        simFormsSelect(form.ComboCategory, QStringLiteral("Miscellaneous"));
        simFormsSelect(form.ComboScheme, QStringLiteral("Stereo model"));
        form.SpinFirstNumber->setValue(10);
        // A preview without noise gives the exact X0 of image 10, which the noisy block must
        // differ from.
        ASSERT_EQ(form.PreviewClick(), 2);
        const TImageRecord* preview = GetImageRecord(ProjectImages, 10);
        ASSERT_TRUE(preview);
        plainX0 = preview->Orientation.Exterior.X0;
        form.CheckNoise->setChecked(true);
        form.EditPositionNoise->setText(QStringLiteral("1"));
        // The generator is seeded just before creation; a block drawing from that state would give
        // image 10 the error reproduced after the run.
        SeedProgramRandom(77);
        created = form.CreateBlockClick();
        // The sigma actually used is read back from the form's parameters, so the reproduction
        // below uses the same value.
        sigma = form.Parameters().PositionNoise;
        const TImageRecord* first = GetImageRecord(ProjectImages, 10);
        ASSERT_TRUE(first);
        noisyX0 = first->Orientation.Exterior.X0;
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
    });
    // One Yes answers the creation confirmation; no other dialog is expected.
    dialogs.Press(mrYes);  // Create 2 images?
    RunModal(form);
    ASSERT_EQ(created, 2);
    ASSERT_GT(sigma, 0.0);
    SeedProgramRandom(77);
    // The first error the seeded generator would give, for comparison with the noise actually
    // added.
    const double fromOldState = RandomError(true, true, sigma, 0.0);
    EXPECT_NE(noisyX0, plainX0);
    // Noise was added, and not the error that follows from seed 77.
    EXPECT_NE(noisyX0, plainX0 + fromOldState);
}

// "Bitmaps" with a camera whose sensor passes the picture limit: the images come, and a warning names
// the limit instead of leaving them silently without pictures.
TEST(NewImagesForm, BitmapsBeyondThePictureLimitAreSaid)
{
    AppEnvironment environment;
    DialogScript dialogs;
    SimFormsTestHost host;
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Large");
    camera->Interior.Ck = -100;
    camera->Interior.FormatXmin = camera->Interior.FormatYmin = -50;
    camera->Interior.FormatXmax = camera->Interior.FormatYmax = 50;
    // With 20000 in both fields the warning names a 20000 x 20000 bitmap, which passes the 300 MB
    // picture limit.
    camera->Interior.Sx = camera->Interior.Sy = 20000;
    ProjectCameras.AddCamera(std::move(camera));
    CurrentProject = std::make_unique<TProjectParameters>();

    TNewImagesForm form(host, nullptr, ViewerSurfaceKind::Unavailable);
    int created = 0;
    dialogs.Then([&](QDialog&) {
        simFormsSelect(form.ComboCategory, QStringLiteral("Miscellaneous"));
        simFormsSelect(form.ComboScheme, QStringLiteral("Stereo model"));
        form.CheckBitmaps->setChecked(true);
        created = form.CreateBlockClick();
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
    });
    // Yes confirms creation; OK closes the warning that follows it.
    dialogs.Press(mrYes);  // Create 2 images?
    dialogs.Press(mrOK);   // the warning
    RunModal(form);
    EXPECT_EQ(created, 2);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral(
        "2 images created without a bitmap: a bitmap of 20000 x 20000 pixels needs more than the limit of 300 MB of "
        "picture data")))
        << dialogs.shown.join('|').toStdString();
    ASSERT_EQ(ProjectImages.Count(), 2);
    // The created images exist but carry no picture.
    EXPECT_FALSE(ProjectImages.Object(0)->Picture);
}

TEST(NoiseForm, ApplyCountsTheChosenEntries)
{
    AppEnvironment environment;
    DialogScript dialogs;
    SimFormsTestHost host;
    CurrentProject = std::make_unique<TProjectParameters>();
    // Image 1 has three points and image 2 four; only image 1 is chosen, so a count of 3 shows
    // that image 2 was left alone.
    TImageRecord* a = simFormsImage(1, 3);
    simFormsImage(2, 4);
    TNoiseForm form(host);
    int counts[3] = {};
    dialogs.Then([&](QDialog&) {
        // In the first mode the form shows two sigma edits labelled for image coordinates, hides
        // the third and the distortion box, and keeps Apply disabled until an entry is chosen.
        EXPECT_EQ(form.Labels[0]->text(), QStringLiteral("x'"));
        EXPECT_TRUE(form.Edits[1]->isVisible());
        EXPECT_FALSE(form.Edits[2]->isVisible());
        EXPECT_FALSE(form.CheckBoxDistortion->isVisible());
        EXPECT_FALSE(form.ButtonApply->isEnabled());
        form.ListSelection->item(0)->setSelected(true);
        EXPECT_TRUE(form.ButtonApply->isEnabled());
        // Sigma 0 counts every point and changes none.
        form.Edits[0]->setText(QStringLiteral("0"));
        form.Edits[1]->setText(QStringLiteral("0"));
        QTest::mouseClick(form.ButtonApply, Qt::LeftButton);
        // LastCount holds the count of the Apply run by the button click, whose return value the
        // click does not give.
        counts[0] = form.LastCount;
        // An invalid edit: nothing happens.
        form.Edits[0]->setText(QStringLiteral("abc"));
        // An edit that does not read makes Apply return -1 without processing anything.
        counts[1] = form.Apply();
        // Two images in "Exterior orientation".
        QTest::mouseClick(form.ModeButtons[2], Qt::LeftButton);
        EXPECT_EQ(form.Labels[5]->text(), QStringLiteral("\u03ba"));  // "k" of the Symbol font: kappa
        // In "Exterior orientation" the list holds images, and the count of 2 shows that both
        // images were chosen.
        form.SetSelection(1);
        counts[2] = form.Apply();
        QTest::mouseClick(form.ModeButtons[3], Qt::LeftButton);
        EXPECT_TRUE(form.CheckBoxDistortion->isVisible());
        // SetSelection(2) must enable Apply, and SetSelection(0) disable it.
        form.SetSelection(2);  // nothing was selected after the mode change: all now
        EXPECT_TRUE(form.ButtonApply->isEnabled());
        form.SetSelection(0);
        EXPECT_FALSE(form.ButtonApply->isEnabled());
        QTest::mouseClick(form.ButtonClose, Qt::LeftButton);
    });
    // Two OKs answer the two "elements processed" messages from the successful runs; the refused
    // run adds none.
    dialogs.Press(mrOK);
    dialogs.Press(mrOK);
    RunModal(form);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], -1);
    EXPECT_EQ(counts[2], 2);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("3 elements processed")));
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("2 elements processed")));
    // The third point of image 1 keeps its X of 3 because its sigma was 0.
    EXPECT_EQ(a->ImagePoints->Points[2].X, 3.0);
    // A successful Apply marks the project as modified.
    EXPECT_TRUE(CurrentProject->Modified);
}

// "Apply" draws from a generator seeded afresh, not from whatever state it was left in.
TEST(NoiseForm, ApplyDrawsFromAFreshSeed)
{
    AppEnvironment environment;
    DialogScript dialogs;
    SimFormsTestHost host;
    CurrentProject = std::make_unique<TProjectParameters>();
    TImageRecord* image = simFormsImage(1, 1);
    TNoiseForm form(host);
    form.ListSelection->item(0)->setSelected(true);
    form.Edits[0]->setText(QStringLiteral("1"));
    form.Edits[1]->setText(QStringLiteral("1"));
    dialogs.Press(mrOK);
    // Seeded just before Apply; drawing from this state would move the point by the error
    // reproduced below.
    SeedProgramRandom(77);
    ASSERT_EQ(form.Apply(), 1);
    // Apply stores the sigma read from the edit in SigmaXpic, so the reproduction uses the value
    // that was applied.
    ASSERT_GT(FunctionSettings.SigmaXpic.Value, 0.0);
    SeedProgramRandom(77);
    const double fromOldState = RandomError(true, true, FunctionSettings.SigmaXpic.Value, 0.0);
    const double x = image->ImagePoints->Points[0].X;
    EXPECT_NE(x, 1.0);
    // The point moved, but not by the error that follows from seed 77.
    EXPECT_NE(x, 1.0 + fromOldState);
}

// The options dialog ("...") changes sigmas: the edits show them again and the chosen entries stay chosen.
TEST(NoiseForm, OptionsShowTheValuesAgainAndKeepTheChoice)
{
    AppEnvironment environment;
    SimFormsTestHost host;
    // The options dialog is replaced by an empty QDialog, so the modal hook stands for the user
    // changing a setting and accepting.
    RegisterDialog(QStringLiteral("TOptionsForm1"), [](TMainServices&, QWidget* parent) -> QDialog* {
        return new QDialog(parent);
    });
    simFormsImage(1, 3);
    simFormsImage(2, 4);
    // Image lengths in mm, the unit in which the edit is read back below.
    LayoutSettings.MetricUnitsImage = 1;  // mm
    TNoiseForm form(host);
    form.ListSelection->item(1)->setSelected(true);
    bool optionsShown = false;
    SetModalHook([&](QDialog& dialog) {
        optionsShown = true;
        // The sigma changed while the options dialog is open must appear in the noise form's edit
        // once it closes.
        FunctionSettings.SigmaXpic.Value = 0.25;
        dialog.accept();
    });
    QTest::mouseClick(form.ButtonOptions, Qt::LeftButton);
    SetModalHook({});
    EXPECT_TRUE(optionsShown);
    double shown = 0;
    // The refreshed edit reads back as 0.25 in mm.
    EXPECT_TRUE(ReadLengthFromEdit(form.Edits[0], shown, 1, 0, 0));
    EXPECT_DOUBLE_EQ(shown, 0.25);
    ASSERT_EQ(form.ListSelection->count(), 2);
    // The list is refilled, yet the earlier choice (image 2 only) survives and Apply stays
    // enabled.
    EXPECT_FALSE(form.ListSelection->item(0)->isSelected());
    EXPECT_TRUE(form.ListSelection->item(1)->isSelected());
    EXPECT_TRUE(form.ButtonApply->isEnabled());
}

TEST(SimuIntersectForm, DistanceRowsAndTheirCopyText)
{
    AppEnvironment environment;
    SimFormsTestHost host;
    // Object lengths in mm with three decimals and a comma as decimal sign, which gives the shown
    // text "12,000".
    LayoutSettings.MetricUnitsObject = 1;  // mm
    LayoutSettings.DecimalsObject = 3;
    SetDecimalSign(QLatin1Char(','));
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Bar"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    // Point 1 to 2 is 5 long (3-4-5) and point 2 to 3 is 12 long; these are the two lengths
    // listed.
    const double xyz[3][3] = {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}};
    for (int i = 0; i < 3; ++i) {
        ObjectPointRecord p;
        SetObjectPoint(i + 1, p, xyz[i][0], xyz[i][1], xyz[i][2]);
        AddPointXYZ(*body->Points, p);
    }
    body->Polygons = std::make_unique<TPolygonList>();
    // Only the two-point polygons {1,2} and {2,3} become distance rows; the three-point one is
    // skipped.
    const std::vector<std::vector<int>> polygons = {{1, 2}, {1, 2, 3}, {2, 3}};
    for (const std::vector<int>& numbers : polygons) {
        // The point count is passed to the constructor and then set again together with the
        // numbers.
        auto polygon = std::make_unique<TPolygonRecord>(static_cast<int>(numbers.size()), body, GraphStyle{});
        polygon->PointNumbers = numbers;
        polygon->PointCount = static_cast<int>(numbers.size());
        AddPolygon(*body->Polygons, std::move(polygon), false);
    }
    // The body is made current, so the form's object list opens on it.
    CurrentObject = body;
    TSimuIntersectForm form(host);
    EXPECT_EQ(form.ListObjects->currentItem()->text(), QStringLiteral("Bar"));
    EXPECT_EQ(form.ListDistances->topLevelItemCount(), 0);  // only with "Length measuring errors"
    // The length list is filled only once "Length measuring errors" is checked.
    form.CheckLengths->click();
    // Two-point polygons only, in polygon order.
    ASSERT_EQ(form.ListDistances->topLevelItemCount(), 2);
    EXPECT_EQ(form.ListDistances->headerItem()->text(1), QStringLiteral("L [mm]"));
    EXPECT_EQ(form.ListDistances->topLevelItem(1)->text(1), QStringLiteral("12,000"));
    const QString first = form.ListDistances->topLevelItem(0)->text(0);
    // Each copied row is the name, the length with a point and without trailing zeros, two zeros
    // and a closing tab, ended by a carriage return.
    EXPECT_EQ(form.DistanceText(), first + QStringLiteral("\t5\t0\t0\t\r") + form.ListDistances->topLevelItem(1)->text(0)
                                       + QStringLiteral("\t12\t0\t0\t\r"));
    // Every digit shown is copied, plainly.
    const QString shown = form.ListDistances->topLevelItem(1)->text(1);
    const struct {
        const char* text;
        const char* copied;
    } values[] = {{"1234,5678", "\t1234.5678\t"}, {"0,00012", "\t0.00012\t"}, {"98765432,1", "\t98765432.1\t"}};
    for (const auto& v : values) {
        form.ListDistances->topLevelItem(1)->setText(1, QLatin1String(v.text));
        EXPECT_TRUE(form.DistanceText().contains(QLatin1String(v.copied))) << v.text;
    }
    // The original text is put back so the sorting below compares the real lengths.
    form.ListDistances->topLevelItem(1)->setText(1, shown);
    // Clicks on the length column sort up, then down, then up again, by value.
    const auto clickLength = [&form] {
        emit form.ListDistances->header()->sectionClicked(1);
        return form.ListDistances->topLevelItem(0)->text(1);
    };
    EXPECT_EQ(clickLength(), QStringLiteral("5,000"));
    EXPECT_EQ(clickLength(), QStringLiteral("12,000"));
    EXPECT_EQ(clickLength(), QStringLiteral("5,000"));
    // After the third click the top row is again the 5-long one, that is first; unchecking it
    // drops it from the copied text.
    form.ListDistances->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(form.DistanceText().startsWith(first));
    // The decimal sign is global, so it is set back for the tests that follow.
    ResetDecimalSign();
}
