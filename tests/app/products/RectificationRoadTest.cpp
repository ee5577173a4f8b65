// The rectification dialog on a copy of the demo, through the main window's menu: image 1 rectified
// onto the floor plane from the new points, the plane fit assigned, and the new image joining the
// project; a run that is aborted or a dialog closed without Assign leave the project as it was.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "EditAreaForm.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectCalculation.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "RectificationForm.h"
#include "RectificationModel.h"
#include "SelectForms.h"
#include "Settings.h"
#include "TextFiles.h"
#include "TMainForm.h"
#include "TmcmImage.h"
#include "UiHelpers.h"
#include "Utilities.h"
#include "Transform2D.h"

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct RectRoadDemo {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    TBodyRecord* newPoints = nullptr;

    RectRoadDemo()
    {
        RegisterRectificationDialogs();
        const QString demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        EXPECT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, demo));
        ProjectObjects.GetBody(QStringLiteral("New points"), newPoints);
        CurrentObject = newPoints;
        CurrentImage = GetImageRecord(ProjectImages, 1);
    }
    ~RectRoadDemo()
    {
        if (CurrentProject && CurrentProject->Modified)
            dialogs.Press(mrNo);
        form->close();
    }
};

class RectRoadAbortingHost : public TDetachedMainServices {
public:
    bool ProgressAborted() override { return true; }
    TImageRecord* AddImageToProject(TImageRecord* record, const QString&, int) override
    {
        ++added;
        return record;
    }
    int added = 0;
};

// Records the quick-help topics the dialog announces.
class RectRoadHelpHost : public RectRoadAbortingHost {
public:
    void UpdateQuickHelp(int topic, const QString& keyword) override { help.emplace_back(topic, keyword); }
    std::vector<std::pair<int, QString>> help;
};

// Opens the image list's pop-up menu and picks the item of that text; False when no menu shows.
bool rectRoadPickPopup(TRectificationForm& form, const QString& text)
{
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        QAction* picked = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                picked = action;
        menu->close();
        if (picked)
            picked->trigger();
    });
    emit form.ImageList->customContextMenuRequested(QPoint(5, 5));
    QCoreApplication::processEvents();
    return shown;
}

void rectRoadSelect(TRectificationForm& form, int first, int last)
{
    for (int i = 0; i < form.clbImagePoints->count(); ++i) {
        const int number = form.clbImagePoints->item(i)->text().toInt();
        if (number >= first && number <= last)
            form.clbImagePoints->item(i)->setCheckState(Qt::Checked);
    }
    QTest::mouseClick(form.TransferRight, Qt::LeftButton);
}

void rectRoadType(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

// Plane rectification with the projective function, points 101..116, area 0..2 x 0..1.5 m at 2 mm.
void rectRoadSetUp(TRectificationForm& form)
{
    form.MethodCombo->setCurrentIndex(0);
    emit form.MethodCombo->activated(0);
    form.FunctionCombo->setCurrentIndex(0);
    emit form.FunctionCombo->activated(0);
    rectRoadSelect(form, 101, 116);
    rectRoadType(form.MinU, QStringLiteral("0"));
    rectRoadType(form.MaxU, QStringLiteral("2"));
    rectRoadType(form.MinV, QStringLiteral("0"));
    rectRoadType(form.MaxV, QStringLiteral("1.5"));
    form.ResolutionLock->setChecked(true);
    rectRoadType(form.ResU, QStringLiteral("0.002"));
}

// Centroid of the bright target around a pixel position.
bool rectRoadTarget(const TmcmImage& picture, double column, double row, double& cx, double& cy)
{
    double sum = 0, sx = 0, sy = 0;
    for (int y = int(row) - 25; y <= int(row) + 25; ++y)
        for (int x = int(column) - 25; x <= int(column) + 25; ++x) {
            if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
                continue;
            const double value = picture.Pixel(x, y) & 0xFF;
            if (value < 128)
                continue;
            sum += value;
            sx += value * x;
            sy += value * y;
        }
    if (sum <= 0)
        return false;
    cx = sx / sum;
    cy = sy / sum;
    return true;
}

}  // namespace

TEST(RectificationRoad, ImageOneRectifiedOntoTheFloorJoinsTheProject)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    QAction* command = demo.form->Command(QStringLiteral("Bildentzerrung1"));
    ASSERT_TRUE(command && command->isVisible());
    const int imagesBefore = ProjectImages.Count();
    TransParameterSet assigned{};
    int coefficientRows = 0;
    TRectificationArea plot;
    demo.dialogs.Then([&](QDialog& dialog) {
        auto* form = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(form);
        rectRoadSetUp(*form);
        EXPECT_EQ(form->SizeU->text(), QStringLiteral("1000"));
        EXPECT_EQ(form->SizeV->text(), QStringLiteral("750"));
        QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
        coefficientRows = form->Coefficients->rowCount();
        EXPECT_EQ(form->Residuals().size(), 16u);
        QTest::mouseClick(form->AssignButton, Qt::LeftButton);
        assigned = form->Fit().Block;
        QTest::mouseClick(form->PreviewButton, Qt::LeftButton);
        EXPECT_TRUE(form->Mapping() != nullptr);
        QTest::mouseClick(form->CreateButton, Qt::LeftButton);
        plot = form->PlotArea();
        static_cast<QDialog*>(form)->done(mrOK);
    });
    demo.dialogs.Press(mrYes);  // "Assign transformation parameters to current image?"
    QString question;
    bool secondRowShown = true;
    demo.dialogs.Then([&](QDialog& dialog) {  // the name question: its two lines and the one edit it uses
        auto* ask = dynamic_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(ask);
        question = ask->LabelMessage->text();
        secondRowShown = ask->EditValue2->isVisible() || ask->LabelValue2->isVisible();
        dialog.done(mrYes);
    });
    command->trigger();
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(question, QStringLiteral("Create image mosaic?\nNew image size: 1000x750 px"));
    EXPECT_FALSE(secondRowShown);
    EXPECT_EQ(coefficientRows, 8);
    EXPECT_TRUE(demo.dialogs.shown.contains(QStringLiteral("Assign transformation parameters to current image?")))
        << demo.dialogs.shown.join('|').toStdString();

    // The assignment survives the dialog's close.
    TImageRecord* source = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Orientation.Exterior.ProjectivePar, assigned);

    ASSERT_EQ(ProjectImages.Count(), imagesBefore + 1);
    TImageRecord* created = nullptr;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImageFile == QStringLiteral("Rectification from image 1"))
            created = ProjectImages.Object(i);
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->Picture);
    EXPECT_EQ(created->Picture->Width(), 1000);
    EXPECT_EQ(created->Picture->Height(), 750);
    EXPECT_EQ(created->Orientation.Exterior.CoordSystem, 3);
    EXPECT_TRUE(CurrentProject->Modified);
    // The plot area is the last rectification area, where the batch starts.
    ASSERT_NE(LayoutSettings.RectificationArea.Objectborders, 0);
    const TRectificationArea last = LayoutRectificationArea();
    EXPECT_EQ(std::tie(last.MinU, last.MaxU, last.MinV, last.MaxV, last.ResU, last.PlaneHeight),
              std::tie(plot.MinU, plot.MaxU, plot.MinV, plot.MaxV, plot.ResU, plot.PlaneHeight));

    // Point 106 at (1.0 m, 0.5 m): its target where the pixel transformation puts it. The target is
    // located as the program measures, in its pixel convention (whole pixels at their centres plus
    // the half-pixel shift of the layout).
    ImagePointRecord plane, pixel;
    plane.X = 1000;
    plane.Y = 500;
    TransformPointAffine(plane, pixel, created->Orientation.ImageToPixel);
    double cx = 0, cy = 0;
    ASSERT_TRUE(rectRoadTarget(*created->Picture, pixel.X, pixel.Y, cx, cy));
    const double half = LayoutSettings.PixelCenterShift ? 0.5 : 0.0;
    cx += half;
    cy += half;
    EXPECT_NEAR(cx, pixel.X, 1.0);
    EXPECT_NEAR(cy, pixel.Y, 1.0);
}

// A picture that cannot be made for want of memory is named, by Preview and by Create; Create adds
// nothing.
TEST(RectificationRoad, PictureWithoutMemoryIsSaidByPreviewAndCreate)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    const int imagesBefore = ProjectImages.Count();
    QSize previewSize;
    int refused = 0;
    QRectF drawnAfterRefusal;
    demo.dialogs.Then([&](QDialog& dialog) {
        auto* form = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(form);
        rectRoadSetUp(*form);
        QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
        QTest::mouseClick(form->AssignButton, Qt::LeftButton);
        form->ShowImages->setChecked(true);
        QTest::mouseClick(form->PreviewButton, Qt::LeftButton);
        previewSize = form->PreviewRect().size().toSize();
        {
            RefusedPictureSize shortMemory(previewSize.width(), previewSize.height());
            QTest::mouseClick(form->PreviewButton, Qt::LeftButton);
            drawnAfterRefusal = form->PreviewRect();
            refused += shortMemory.Refused();
        }
        {
            RefusedPictureSize shortMemory(1000, 750);
            QTest::mouseClick(form->CreateButton, Qt::LeftButton);
            refused += shortMemory.Refused();
        }
        static_cast<QDialog*>(form)->done(mrOK);
    });
    demo.dialogs.Press(mrYes);  // "Assign transformation parameters to current image?"
    demo.dialogs.Press(mrOK);   // the preview's message
    demo.dialogs.Press(mrYes);  // the name question
    demo.dialogs.Press(mrOK);   // Create's message
    demo.form->Command(QStringLiteral("Bildentzerrung1"))->trigger();
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    ASSERT_FALSE(previewSize.isEmpty());
    EXPECT_EQ(refused, 2);
    EXPECT_TRUE(drawnAfterRefusal.isEmpty());
    for (const QString& text : {NoImageMemoryText(previewSize.width(), previewSize.height()), NoImageMemoryText(1000, 750)})
        EXPECT_TRUE(demo.dialogs.shown.contains(text)) << text.toStdString() << " in "
                                                       << demo.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(ProjectImages.Count(), imagesBefore);
}

TEST(RectificationRoad, FailedFitUnreadableAssignAndAbortedCreateLeaveTheProject)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    // A plane transformation assigned earlier, so that Create may run.
    CurrentImage->Orientation.Exterior.ProjectivePar = {0.1, 1.0, 0.0, 0.2, 0.0, 1.0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<ExteriorOrientation> before;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        before.push_back(ProjectImages.Object(i)->Orientation.Exterior);
    const int imagesBefore = ProjectImages.Count();
    CurrentProject->Modified = false;

    RectRoadAbortingHost host;
    TRectificationForm form(host, nullptr);
    int controlPointCount = 0;
    demo.dialogs.Then([&](QDialog&) {
        // The body is chosen in the list-selection dialog: its points fill the object point list.
        QTest::mouseClick(form.ObjectButton, Qt::LeftButton);
        controlPointCount = form.clbObjectPoints->count();
        QTest::mouseClick(form.ObjectButton, Qt::LeftButton);
        rectRoadSetUp(form);
        // Three pairs are too few for the projective fit.
        SetAllChecked(form.clbImagePoints, 0);
        SetAllChecked(form.clbObjectPoints, 0);
        rectRoadSelect(form, 101, 103);
        QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
        EXPECT_TRUE(form.Residuals().empty());
        rectRoadSelect(form, 101, 116);
        QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
        EXPECT_FALSE(form.Residuals().empty());
        // An unreadable edited coefficient: nothing is assigned.
        form.Coefficients->item(2, 1)->setText(QStringLiteral("x"));
        QTest::mouseClick(form.AssignButton, Qt::LeftButton);
        QTest::mouseClick(form.CreateButton, Qt::LeftButton);  // aborted by the host
        static_cast<QDialog&>(form).done(mrOK);
    });
    for (const QString body : {QStringLiteral("Control points"), QStringLiteral("New points")})
        demo.dialogs.Then([body](QDialog& dialog) {
            auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(chooser);
            const auto found = chooser->ListBox1->findItems(body, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            chooser->ListBox1->setCurrentItem(found.first());
            found.first()->setSelected(true);
            QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
        });
    demo.dialogs.Press(mrOK);   // "Transformation can not be computed, error: 2003)"
    demo.dialogs.Press(mrOK);   // "Invalid input"
    demo.dialogs.Press(mrYes);  // the name question
    RunModal(form);
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(demo.dialogs.shown.contains(QStringLiteral("Transformation can not be computed, error: 2003)")))
        << demo.dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(demo.dialogs.shown.contains(QStringLiteral("Invalid input")));
    EXPECT_FALSE(demo.dialogs.shown.contains(QStringLiteral("Assign transformation parameters to current image?")));
    EXPECT_EQ(controlPointCount, 8);
    EXPECT_EQ(CurrentObject, demo.newPoints);
    EXPECT_EQ(host.added, 0);
    EXPECT_EQ(ProjectImages.Count(), imagesBefore);
    EXPECT_FALSE(CurrentProject->Modified);
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const ExteriorOrientation& now = ProjectImages.Object(i)->Orientation.Exterior;
        EXPECT_EQ(now.ProjectivePar, before[i].ProjectivePar) << i;
        EXPECT_EQ(now.CoordSystem, before[i].CoordSystem) << i;
        EXPECT_EQ(now.X0, before[i].X0) << i;
    }
}

// The rectangle dialog around the area's centre, in metres: OK without edits keeps the area, a moved
// reference point moves it, a negative distance to the maximum is taken as it stands, Cancel keeps it.
TEST(RectificationRoad, RectangleDialogAroundTheCentre)
{
    struct Case {
        const char* name;
        int edit;  // index of the edited field, -1 none
        const char* text;
        int result;
        double minU, maxU, minV, maxV;  // mm
    } cases[] = {
        {"OK without edits", -1, "", mrOK, 0, 2000, 0, 1500},
        {"reference u moved", 0, "1.25", mrOK, 250, 2250, 0, 1500},
        {"reference v moved", 3, "0.5", mrOK, 0, 2000, -250, 1250},
        {"negative distance to maximum", 2, "-0.1", mrOK, 0, 900, 0, 1500},
        {"unreadable distance", 1, "x", mrOK, 0, 2000, 0, 1500},
        {"unreadable reference point", 0, "x", mrOK, 0, 2000, 0, 1500},
        {"reference point overflowing with its unit", 3, "1e303 km", mrOK, 0, 2000, 0, 1500},
        {"cancelled", 0, "1.5", mrCancel, 0, 2000, 0, 1500},
    };
    AppEnvironment environment;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript dialogs;
        TEditRectForm form;
        form.Area.MinU = 0;
        form.Area.MaxU = 2000;
        form.Area.MinV = 0;
        form.Area.MaxV = 1500;
        form.RefU = 1000;
        form.RefV = 750;
        form.Unit = 2;
        form.Decimals = 4;
        bool okEnabled = false;
        dialogs.Then([&](QDialog&) {
            if (c.edit >= 0) {
                form.Edits[c.edit]->clear();
                QTest::keyClicks(form.Edits[c.edit], QString::fromLatin1(c.text));
            }
            okEnabled = form.OkButton->isEnabled();
            if (c.result == mrOK && okEnabled)
                QTest::mouseClick(form.OkButton, Qt::LeftButton);
            else
                form.done(c.result);
        });
        const int result = RunModal(form);
        EXPECT_EQ(result, c.result);
        const std::string text(c.text);
        EXPECT_EQ(okEnabled, text != "x" && text != "1e303 km") << "OK only while every value reads";
        EXPECT_NEAR(form.Area.MinU, c.minU, 1e-9);
        EXPECT_NEAR(form.Area.MaxU, c.maxU, 1e-9);
        EXPECT_NEAR(form.Area.MinV, c.minV, 1e-9);
        EXPECT_NEAR(form.Area.MaxV, c.maxV, 1e-9);
    }
}

// An area that its edits show rounded (metres, two decimals) comes back from OK exactly; an edited field
// moves only its own side.
TEST(RectificationRoad, RectangleDialogKeepsAnUnroundAreaItShowsRounded)
{
    struct Case {
        const char* name;
        int edit;
        const char* text;
        double minU, maxU;  // mm
    } cases[] = {
        {"OK without edits", -1, "", 1234.56789, 9876.54321},
        {"distance to maximum u typed", 2, "5", 1234.56789, 5000.0 + 5555.55555},
    };
    AppEnvironment environment;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript dialogs;
        TEditRectForm form;
        form.Area.MinU = 1234.56789;
        form.Area.MaxU = 9876.54321;
        form.Area.MinV = -345.6789;
        form.Area.MaxV = 4567.891;
        form.RefU = (form.Area.MinU + form.Area.MaxU) / 2;
        form.RefV = (form.Area.MinV + form.Area.MaxV) / 2;
        form.Unit = 2;
        form.Decimals = 2;
        dialogs.Then([&](QDialog&) {
            if (c.edit >= 0) {
                form.Edits[c.edit]->clear();
                QTest::keyClicks(form.Edits[c.edit], QString::fromLatin1(c.text));
            }
            QTest::mouseClick(form.OkButton, Qt::LeftButton);
        });
        EXPECT_EQ(RunModal(form), mrOK);
        EXPECT_NEAR(form.Area.MinU, c.minU, 1e-9);
        EXPECT_NEAR(form.Area.MaxU, c.maxU, 1e-9);
        EXPECT_NEAR(form.Area.MinV, -345.6789, 1e-9);
        EXPECT_NEAR(form.Area.MaxV, 4567.891, 1e-9);
    }
}

// "Region" edits the plot area in the area dialog of the analysis tools, the centre button moves it
// around its centre; without a checked image the following preview says so.
TEST(RectificationRoad, RegionAndCentreSetThePlotArea)
{
    AppEnvironment environment;
    RegisterEditAreaDialog();
    RegisterRectificationDialogs();
    LayoutSettings.MetricUnitsObject = 2;
    RectRoadAbortingHost host;
    TRectificationForm form(host, nullptr);
    DialogScript dialogs;
    TRectificationArea afterRegion, afterCentre;
    dialogs.Then([&](QDialog&) {
        QTest::mouseClick(form.RegionButton, Qt::LeftButton);
        afterRegion = form.PlotArea();
        QTest::mouseClick(form.AroundCentreButton, Qt::LeftButton);
        afterCentre = form.PlotArea();
        static_cast<QDialog&>(form).done(mrOK);
    });
    dialogs.Then([](QDialog& dialog) {
        auto* area = qobject_cast<TEditAreaForm*>(&dialog);
        ASSERT_TRUE(area);
        const std::pair<int, const char*> values[] = {
            {AreaEditMinX, "0.1"}, {AreaEditMaxX, "0.5"}, {AreaEditMinY, "0.2"}, {AreaEditMaxY, "0.4"}};
        for (const auto& [edit, text] : values)
            area->Edit(edit)->setText(QString::fromLatin1(text));
        QTest::mouseClick(area->OkButton(), Qt::LeftButton);
    });
    dialogs.Press(mrOK);  // "No image selected"
    dialogs.Then([](QDialog& dialog) {
        auto* rect = qobject_cast<TEditRectForm*>(&dialog);
        ASSERT_TRUE(rect);
        rect->Edits[0]->setText(QStringLiteral("0.35"));
        QTest::mouseClick(rect->OkButton, Qt::LeftButton);
    });
    dialogs.Press(mrOK);  // "No image selected"
    RunModal(form);
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join('|').toStdString();
    EXPECT_NEAR(afterRegion.MinU, 100, 1e-9);
    EXPECT_NEAR(afterRegion.MaxU, 500, 1e-9);
    EXPECT_NEAR(afterRegion.MinV, 200, 1e-9);
    EXPECT_NEAR(afterRegion.MaxV, 400, 1e-9);
    EXPECT_NEAR(afterCentre.MinU, 150, 1e-9);
    EXPECT_NEAR(afterCentre.MaxU, 550, 1e-9);
    EXPECT_NEAR(afterCentre.MaxV, 400, 1e-9);
}

// Several edits in a row with the automatic preview on give one preview, after the typing.
TEST(RectificationRoad, AutomaticPreviewIsCoalesced)
{
    AppEnvironment environment;
    LayoutSettings.MetricUnitsObject = 2;
    RectRoadAbortingHost host;
    TRectificationForm form(host, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.AutoPreview->setChecked(true);
    const int before = form.PreviewRuns();
    rectRoadType(form.MaxU, QStringLiteral("0.5"));
    rectRoadType(form.MaxV, QStringLiteral("0.4"));
    rectRoadType(form.ResU, QStringLiteral("0.001"));
    EXPECT_EQ(form.PreviewRuns(), before) << "no preview while typing";
    EXPECT_EQ(form.SizeU->text(), QStringLiteral("500"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.PreviewRuns() > before; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.PreviewRuns(), before + 1);
    form.hide();
}

// Return in a field of the area takes the value and presses no button (it used to open the options).
TEST(RectificationRoad, ReturnInAFieldPressesNoButton)
{
    AppEnvironment environment;
    LayoutSettings.MetricUnitsObject = 2;
    RectRoadAbortingHost host;
    TRectificationForm form(host, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QStringList pressed;
    for (QPushButton* button : form.findChildren<QPushButton*>())
        QObject::connect(button, &QPushButton::clicked, &form, [&pressed, button] { pressed << button->text(); });
    for (QLineEdit* edit : {form.MinU, form.MaxU, form.ResU, form.SizeV}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_TRUE(pressed.isEmpty()) << pressed.join('|').toStdString();
    EXPECT_TRUE(form.isVisible());
    form.hide();
}

// The image and object properties open on their first page for the dialog's image and body; the
// image list's pop-up offers them only in mosaic mode; showing the dialog announces its quick help;
// the selected image shows in the thumbnail, cleared on close.
TEST(RectificationRoad, PropertiesOpenOnTheFirstPageOfTheDialogsImageAndBody)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    for (const QString name : {QStringLiteral("TImagePropertiesForm"), QStringLiteral("TObjectPropertiesForm")})
        RegisterDialog(name, [name](TMainServices&, QWidget* parent) -> QDialog* {
            auto* probe = new QDialog(parent);
            probe->setWindowTitle(name);
            return probe;
        });
    struct Opened {
        QString name;
        int page;
        int image;
        TBodyRecord* body;
    };
    std::vector<Opened> opened;
    const auto answerProperties = [&opened](QDialog& dialog) {
        opened.push_back({dialog.windowTitle(), dialog.property("Tag").toInt(),
                          CurrentImage ? CurrentImage->ImageNumber : -1, CurrentObject});
        dialog.done(mrOK);
    };
    RectRoadHelpHost host;
    TRectificationForm form(host, nullptr);
    bool singleModeMenu = true, mosaicMenu = false, thumbnailShown = false;
    demo.dialogs.Then([&](QDialog&) {
        ASSERT_GE(form.ImageList->count(), 2);
        form.ImageList->setCurrentRow(1);
        thumbnailShown = !form.Thumbnail->pixmap().isNull();
        // Single-image mode: no pop-up; a double click still opens the properties.
        form.ModeCombo->setCurrentIndex(0);
        emit form.ModeCombo->activated(0);
        singleModeMenu = rectRoadPickPopup(form, QStringLiteral("Properties"));
        emit form.ImageList->itemDoubleClicked(form.ImageList->item(1));
        QTest::mouseClick(form.ObjectPropertiesButton, Qt::LeftButton);
        form.ModeCombo->setCurrentIndex(1);
        emit form.ModeCombo->activated(1);
        mosaicMenu = rectRoadPickPopup(form, QStringLiteral("Properties"));
        static_cast<QDialog&>(form).done(mrOK);
    });
    demo.dialogs.Then(answerProperties).Then(answerProperties).Then(answerProperties);
    RunModal(form);
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_TRUE(thumbnailShown);
    EXPECT_TRUE(form.Thumbnail->pixmap().isNull()) << "cleared on close";
    EXPECT_FALSE(singleModeMenu);
    EXPECT_TRUE(mosaicMenu);
    const int second = ProjectImages.Object(1)->ImageNumber;
    const Opened expected[] = {{QStringLiteral("TImagePropertiesForm"), 0, second, nullptr},
                               {QStringLiteral("TObjectPropertiesForm"), 0, 0, demo.newPoints},
                               {QStringLiteral("TImagePropertiesForm"), 0, second, nullptr}};
    ASSERT_EQ(opened.size(), std::size(expected));
    for (size_t i = 0; i < opened.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(opened[i].name, expected[i].name);
        EXPECT_EQ(opened[i].page, expected[i].page);
        if (expected[i].body)
            EXPECT_EQ(opened[i].body, expected[i].body);
        else
            EXPECT_EQ(opened[i].image, expected[i].image);
    }
    ASSERT_FALSE(host.help.empty());
    EXPECT_EQ(host.help.front(), std::make_pair(22, QStringLiteral("Entzerrung_Ebene_Entzerrung")));
}

// An orthophoto of the facade from its mesh, X 0..12 m and Z 0..9 m at 0.01 m: once the area is
// transferred to the plot area, Preview shows the area Create makes, one view pixel a sample up to and
// including the area's maximum.
TEST(RectificationRoad, OrthophotoPreviewShowsTheAreaCreateMakes)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    RegisterRectificationDialogs();
    const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
    dialogs.SignIn();
    auto form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(*form, dialogs, project));
    CurrentImage = GetImageRecord(ProjectImages, 7);
    CurrentObject = ProjectObjects.Find(QStringLiteral("Facade model"));
    ASSERT_TRUE(CurrentImage && CurrentObject && !CurrentObject->Triangles.Triangles.empty());
    bool ran = false;
    dialogs.Then([&](QDialog& dialog) {
        auto* rect = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(rect);
        ran = true;
        rect->MethodCombo->setCurrentIndex(2);
        emit rect->MethodCombo->activated(2);
        rect->FunctionCombo->setCurrentIndex(1);
        emit rect->FunctionCombo->activated(1);
        ASSERT_EQ(rect->MethodCode(), 7);
        while (FunctionSettings.RectificationOptions.CoordinatePlane != 1)
            rect->NextPlane();
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& [edit, text] : std::initializer_list<std::pair<QLineEdit*, const char*>>{
                     {rect->MaxU, "12"}, {rect->MinU, "0"}, {rect->MaxV, "9"}, {rect->MinV, "0"}})
                rectRoadType(edit, QLatin1String(text));
        rect->ResolutionLock->setChecked(true);
        rectRoadType(rect->ResU, QStringLiteral("0.01"));
        for (QPushButton* button : rect->findChildren<QPushButton*>())
            if (button->toolTip() == QStringLiteral("Transfer object dimensions to plot area"))
                QTest::mouseClick(button, Qt::LeftButton);
        const int runs = rect->PreviewRuns();
        QTest::mouseClick(rect->PreviewButton, Qt::LeftButton);
        EXPECT_EQ(rect->PreviewRuns(), runs + 1);
        // What Create makes.
        const TRectificationArea& area = rect->Area();
        EXPECT_DOUBLE_EQ(area.MinU, 0);
        EXPECT_DOUBLE_EQ(area.MaxU, 12000);
        EXPECT_DOUBLE_EQ(area.MinV, 0);
        EXPECT_DOUBLE_EQ(area.MaxV, 9000);
        EXPECT_EQ(area.Width, 1200);
        EXPECT_EQ(area.Height, 900);
        // The plot holds it, and the preview picture covers exactly its rectangle inside the view.
        const TRectificationArea& plot = rect->PlotArea();
        EXPECT_TRUE(plot.MinU <= area.MinU && plot.MaxU >= area.MaxU && plot.MinV <= area.MinV && plot.MaxV >= area.MaxV)
            << plot.MinU << ".." << plot.MaxU << " x " << plot.MinV << ".." << plot.MaxV;
        const TPlanViewMapping* mapping = rect->Mapping();
        ASSERT_TRUE(mapping);
        const QRectF expected =
            QRectF(mapping->ToView(area.MinU, area.MinV), mapping->ToView(area.MaxU, area.MaxV)).normalized();
        const QRectF drawn = rect->PreviewRect();
        ASSERT_FALSE(drawn.isEmpty()) << "no preview picture drawn";
        EXPECT_NEAR(drawn.left(), expected.left(), 1.0);
        EXPECT_NEAR(drawn.top(), expected.top(), 1.0);
        EXPECT_NEAR(drawn.width(), expected.width() + 2, 1.0);
        EXPECT_NEAR(drawn.height(), expected.height() + 2, 1.0);
        EXPECT_TRUE(QRectF(rect->PlanView->rect()).contains(drawn));
        // The facade is in the picture: not the background alone.
        const QImage view = rect->PlanView->Canvas;
        int coloured = 0;
        for (int y = int(drawn.top()) + 2; y < int(drawn.bottom()) - 2; y += 7)
            for (int x = int(drawn.left()) + 2; x < int(drawn.right()) - 2; x += 7)
                if (view.pixel(x, y) != view.pixel(int(drawn.left()) + 2, int(drawn.top()) + 2))
                    ++coloured;
        EXPECT_GT(coloured, 50);
        static_cast<QDialog*>(rect)->done(mrOK);
    });
    form->Command(QStringLiteral("Bildentzerrung1"))->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join('|').toStdString();
    if (CurrentProject && CurrentProject->Modified)
        dialogs.Press(mrNo);
    form->close();
}

// "Assign transformation parameters to current image?" after Assign: Esc and N keep the stored
// parameters and the status bar says so, Return (its default, what Assign asked for) assigns the fit
// to the current image and takes that word back, A assigns it to every image.
TEST(RectificationRoad, TheAssignQuestionAssignsToTheCurrentImageOnReturnAndToAllOnA)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    TImageRecord* first = GetImageRecord(ProjectImages, 1);
    TImageRecord* second = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(first && second);
    const TransParameterSet before[2] = {first->Orientation.Exterior.ProjectivePar,
                                         second->Orientation.Exterior.ProjectivePar};
    struct Case {
        const char* what;
        Qt::Key key;
        bool first, second;  // which images hold the fitted parameters afterwards
        const char* status;
    };
    const Case cases[] = {{"Esc", Qt::Key_Escape, false, false, "Transformation parameters not assigned"},
                          {"N", Qt::Key_N, false, false, "Transformation parameters not assigned"},
                          {"Return", Qt::Key_Return, true, false, ""},
                          {"A", Qt::Key_A, true, true, ""}};
    bool ran = false;
    demo.dialogs.Then([&](QDialog& dialog) {
        auto* form = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(form);
        rectRoadSetUp(*form);
        QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
        const TransParameterSet fitted = form->Fit().Block;
        ASSERT_NE(fitted, before[0]);
        ASSERT_NE(fitted, before[1]);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            demo.dialogs.Key(c.key);
            QTest::mouseClick(form->AssignButton, Qt::LeftButton);
            EXPECT_EQ(demo.form->StatusText(2), QString::fromLatin1(c.status));
            EXPECT_EQ(demo.dialogs.shown.last(), QStringLiteral("Assign transformation parameters to current image?"));
            // Assigned are the coefficients as the list shows them.
            const TransParameterSet& listed = form->Fit().Block;
            EXPECT_EQ(first->Orientation.Exterior.ProjectivePar, c.first ? listed : before[0]);
            EXPECT_EQ(second->Orientation.Exterior.ProjectivePar, c.second ? listed : before[1]);
        }
        ran = true;
        static_cast<QDialog*>(form)->done(mrOK);
    });
    demo.form->Command(QStringLiteral("Bildentzerrung1"))->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
}

// The area comes from the chosen object in the chosen plane. In the XZ plane the control points
// span 0..400 mm in Z, the new points lie at Z = 0 and so span no height: each object shows its own
// extent, never the one of the object chosen before.
TEST(RectificationRoad, ChoosingAnotherObjectOrPlaneLoadsTheAreaFromThatObject)
{
    RectRoadDemo demo;
    TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(control && demo.newPoints);
    RectificationOptions& options = FunctionSettings.RectificationOptions;
    const std::uint8_t plane = options.CoordinatePlane;
    options.CoordinatePlane = 0;
    CurrentObject = control;
    RectRoadAbortingHost host;
    TRectificationForm form(host, nullptr);
    struct Seen {
        int plane;
        QString body;
        double minU, maxU, minV, maxV;
    };
    std::vector<Seen> seen;
    const auto look = [&] {
        const TRectificationArea& a = form.Area();
        seen.push_back({options.CoordinatePlane, CurrentObject ? CurrentObject->Body : QString(), a.MinU, a.MaxU,
                        a.MinV, a.MaxV});
    };
    demo.dialogs.Then([&](QDialog&) {
        look();
        QTest::mouseClick(form.PlaneLabel, Qt::LeftButton);  // the XZ plane
        look();
        QTest::mouseClick(form.ObjectButton, Qt::LeftButton);
        look();
        QTest::mouseClick(form.ObjectButton, Qt::LeftButton);
        look();
        static_cast<QDialog&>(form).done(mrCancel);
    });
    for (const QString body : {QStringLiteral("New points"), QStringLiteral("Control points")})
        demo.dialogs.Then([body](QDialog& dialog) {
            auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
            ASSERT_TRUE(chooser);
            const auto found = chooser->ListBox1->findItems(body, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            chooser->ListBox1->setCurrentItem(found.first());
            found.first()->setSelected(true);
            QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
        });
    RunModal(form);
    options.CoordinatePlane = plane;
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    const Seen expected[] = {{0, QStringLiteral("Control points"), 0, 2000, 0, 1500},
                             {1, QStringLiteral("Control points"), 0, 2000, 0, 400},
                             {1, QStringLiteral("New points"), 0, 2000, 0, 0},
                             {1, QStringLiteral("Control points"), 0, 2000, 0, 400}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].plane, expected[i].plane);
        EXPECT_EQ(seen[i].body, expected[i].body);
        EXPECT_DOUBLE_EQ(seen[i].minU, expected[i].minU);
        EXPECT_DOUBLE_EQ(seen[i].maxU, expected[i].maxU);
        EXPECT_DOUBLE_EQ(seen[i].minV, expected[i].minV);
        EXPECT_DOUBLE_EQ(seen[i].maxV, expected[i].maxV);
    }
}

// Two objects may carry one name (Rename takes a taken name). The "Objects" chooser found the chosen
// object by its name, so the second of the two gave the first, which was already chosen: nothing
// changed. The row chosen gives its own object.
TEST(RectificationRoad, ObjectChooserTakesTheChosenRowsObjectOfTwoOfOneName)
{
    RectRoadDemo demo;
    TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(control && demo.newPoints);
    ProjectObjects.RenameBody(ProjectObjects.IndexOfObject(demo.newPoints), control->Body);
    TBodyRecord* first = ProjectObjects.Find(control->Body);
    TBodyRecord* second = first == control ? demo.newPoints : control;
    CurrentObject = first;
    RectRoadAbortingHost host;
    TRectificationForm form(host, nullptr);
    TBodyRecord* chosen = nullptr;
    demo.dialogs.Then([&](QDialog&) {
        QTest::mouseClick(form.ObjectButton, Qt::LeftButton);
        chosen = CurrentObject;
        static_cast<QDialog&>(form).done(mrCancel);
    });
    demo.dialogs.Then([second](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        for (int row = 0; row < chooser->ListBox1->count(); ++row)
            if (chooser->ListBox1->item(row)->data(Qt::UserRole).toInt() == ProjectObjects.IndexOfObject(second))
                chooser->ListBox1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    });
    RunModal(form);
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(chosen, second);
}

namespace {

// A copy of the facade opened through the menu, its pictures loaded or not, image 1 and the control
// points current.
struct RectRoadFacade {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    bool opened = false;

    explicit RectRoadFacade(int loadWindows)
    {
        RegisterRectificationDialogs();
        const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        opened = ShowAndOpenThroughMenu(*form, dialogs, project, loadWindows);
        CurrentObject = ProjectObjects.Find(QStringLiteral("Control points"));
        CurrentImage = GetImageRecord(ProjectImages, 1);
        form->UpdateMenuState();
    }
    ~RectRoadFacade()
    {
        if (CurrentProject)
            CurrentProject->Modified = false;
        form->close();
    }
};

// The worksheet's rectification of image 1 onto the wall: projective, the XZ plane, control points 1
// to 6 (image 1 sees five), X 0..12 m, Z 0..9 m at 1 cm.
void rectRoadWall(TRectificationForm& form)
{
    form.MethodCombo->setCurrentIndex(0);
    emit form.MethodCombo->activated(0);
    form.FunctionCombo->setCurrentIndex(0);
    emit form.FunctionCombo->activated(0);
    for (int i = 0; i < 4 && form.PlaneLabel->text() != QStringLiteral("XZ Plane"); ++i)
        QTest::mouseClick(form.PlaneLabel, Qt::LeftButton);
    rectRoadSelect(form, 1, 6);
    rectRoadType(form.MinU, QStringLiteral("0"));
    rectRoadType(form.MaxU, QStringLiteral("12"));
    rectRoadType(form.MinV, QStringLiteral("0"));
    rectRoadType(form.MaxV, QStringLiteral("9"));
    form.ResolutionLock->setChecked(true);
    rectRoadType(form.ResU, QStringLiteral("0.01"));
}

// The dialog through the menu; `steps` drives it before it closes, the questions it asks take the
// answers in order.
void rectRoadRun(TMainForm& main, DialogScript& dialogs, const std::function<void(TRectificationForm&)>& steps,
                 std::initializer_list<int> answers = {})
{
    bool ran = false;
    dialogs.Then([&](QDialog& dialog) {
        auto* form = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(form);
        ran = true;
        steps(*form);
        static_cast<QDialog*>(form)->done(mrOK);
    });
    for (int answer : answers)
        dialogs.Press(answer);
    main.Command(QStringLiteral("Bildentzerrung1"))->trigger();
    EXPECT_TRUE(ran);
}

// Format, size and pixel rows of the project's image of that name; empty when there is none.
QByteArray rectRoadPictureBytes(const QString& name)
{
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        if (image->ImageFile != name || !image->Picture || image->Picture->IsEmpty())
            continue;
        const TmcmImage& picture = *image->Picture;
        QByteArray bytes = QByteArray::number(picture.ImageFormat()) + ' ' + QByteArray::number(picture.Width()) + 'x'
                           + QByteArray::number(picture.Height()) + '\n';
        for (int y = 0; y < picture.Height(); ++y)
            bytes.append(reinterpret_cast<const char*>(picture.ScanLine(y)),
                         qsizetype(picture.Width()) * picture.BytesPerPixel());
        return bytes;
    }
    return {};
}

}  // namespace

// Create stays greyed while it would make nothing of use, and says why, on the button and in the
// dialog's info line: the picture of the image not loaded, no parameters assigned to the image, or
// both; once the parameters are assigned and the picture is loaded it is enabled with no reason.
TEST(RectificationRoad, GreyedCreateSaysWhatIsMissing)
{
    RectRoadFacade facade(0);
    ASSERT_TRUE(facade.opened && CurrentObject && CurrentImage);
    const QString notLoaded = QStringLiteral("The picture of image 1 is not loaded (Show all)");
    const QString noParameters = QStringLiteral("Image 1 has no transformation parameters (Calculate, Assign)");
    struct Seen {
        bool enabled;
        QString tip, line;
    };
    const auto look = [](TRectificationForm& form) {
        // Pointing at the button shows its status tip in the dialog's info line.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), form.CreateButton->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(form.CreateButton, &enter);
        const Seen seen{form.CreateButton->isEnabled(), form.CreateButton->statusTip(), form.StatusPanels[1]->text()};
        // Leaving it brings the line's own text back.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(form.CreateButton, &leave);
        EXPECT_TRUE(form.StatusPanels[1]->text().startsWith(QStringLiteral("Image: 1"))) << form.StatusPanels[1]->text().toStdString();
        return seen;
    };
    std::vector<Seen> seen;
    rectRoadRun(
        *facade.form, facade.dialogs,
        [&](TRectificationForm& form) {
            rectRoadWall(form);
            seen.push_back(look(form));
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            seen.push_back(look(form));
            QTest::mouseClick(form.AssignButton, Qt::LeftButton);
            seen.push_back(look(form));
        },
        {mrYes});  // "Assign transformation parameters to current image?"

    // The picture loaded, the parameters kept from the first run.
    ASSERT_TRUE(LoadImagePicture(*CurrentImage));
    rectRoadRun(*facade.form, facade.dialogs, [&](TRectificationForm& form) {
        rectRoadWall(form);
        seen.push_back(look(form));
    });
    EXPECT_EQ(facade.dialogs.pending(), 0) << facade.dialogs.shown.join('|').toStdString();
    const Seen expected[] = {
        {false, notLoaded + QStringLiteral("; ") + noParameters, notLoaded + QStringLiteral("; ") + noParameters},
        {false, notLoaded + QStringLiteral("; ") + noParameters, notLoaded + QStringLiteral("; ") + noParameters},
        {false, notLoaded, notLoaded},
        {true, QString(), QString()},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].enabled, expected[i].enabled);
        EXPECT_EQ(seen[i].tip, expected[i].tip);
        if (expected[i].enabled)
            EXPECT_TRUE(seen[i].line.startsWith(QStringLiteral("Image: 1"))) << seen[i].line.toStdString();
        else
            EXPECT_EQ(seen[i].line, expected[i].line);
    }
}

// The picture loaded, but the question answered No: nothing is assigned, Create stays greyed and
// says so, instead of making a picture of the background alone.
TEST(RectificationRoad, CreateWithoutAssignedParametersIsGreyed)
{
    RectRoadFacade facade(1);
    ASSERT_TRUE(facade.opened && CurrentObject && CurrentImage && CurrentImage->Picture);
    bool enabled = true;
    QString tip;
    rectRoadRun(
        *facade.form, facade.dialogs,
        [&](TRectificationForm& form) {
            rectRoadWall(form);
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            QTest::mouseClick(form.AssignButton, Qt::LeftButton);
            enabled = form.CreateButton->isEnabled();
            tip = form.CreateButton->statusTip();
        },
        {mrNo});  // "Assign transformation parameters to current image?"
    EXPECT_EQ(facade.dialogs.pending(), 0) << facade.dialogs.shown.join('|').toStdString();
    EXPECT_FALSE(enabled);
    EXPECT_EQ(tip, QStringLiteral("Image 1 has no transformation parameters (Calculate, Assign)"));
}

// Nothing of an earlier project or of an Assign made before the picture was loaded reaches the
// product: the demo rectified first, then the facade opened without its pictures, the parameters
// assigned, the pictures loaded and image 1 rectified in a second run gives the same picture, byte
// for byte, as the worksheet's road in a fresh start.
TEST(RectificationRoad, AfterAnotherProjectAndAnAssignBeforeLoadingTheProductIsAFreshStarts)
{
    QByteArray fresh;
    {
        RectRoadFacade facade(1);
        ASSERT_TRUE(facade.opened && CurrentObject && CurrentImage && CurrentImage->Picture);
        rectRoadRun(
            *facade.form, facade.dialogs,
            [](TRectificationForm& form) {
                rectRoadWall(form);
                QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
                QTest::mouseClick(form.AssignButton, Qt::LeftButton);
                QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
                QTest::mouseClick(form.CreateButton, Qt::LeftButton);
            },
            {mrYes, mrYes});  // assign, "Create image mosaic?"
        EXPECT_EQ(facade.dialogs.pending(), 0) << facade.dialogs.shown.join('|').toStdString();
        fresh = rectRoadPictureBytes(QStringLiteral("Rectification from image 1"));
    }
    ASSERT_FALSE(fresh.isEmpty());

    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    // The demo's floor rectified and previewed, in the mosaic mode on other settings.
    rectRoadRun(
        *demo.form, demo.dialogs,
        [](TRectificationForm& form) {
            rectRoadSetUp(form);
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            QTest::mouseClick(form.AssignButton, Qt::LeftButton);
            QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
        },
        {mrYes});  // assign
    // The facade without its pictures.
    TempFolder facadeFolder;
    const QString facade = CopyExampleProject(facadeFolder, QStringLiteral("facade"));
    CurrentProject->Modified = false;
    ApplicationSettings.LoadWindows = 0;
    demo.dialogs.Choose(facade);
    demo.form->Command(QStringLiteral("Projektladen1"))->trigger();
    ASSERT_TRUE(CurrentProject && CurrentProject->FileName == facade);
    CurrentObject = ProjectObjects.Find(QStringLiteral("Control points"));
    CurrentImage = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(CurrentObject && CurrentImage && !CurrentImage->Picture);
    demo.form->UpdateMenuState();
    bool greyed = false;
    rectRoadRun(
        *demo.form, demo.dialogs,
        [&](TRectificationForm& form) {
            rectRoadWall(form);
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            QTest::mouseClick(form.AssignButton, Qt::LeftButton);
            QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
            greyed = !form.CreateButton->isEnabled();
        },
        {mrYes});  // assign
    EXPECT_TRUE(greyed) << "no picture loaded";
    // "Show all" loads the pictures into their windows; the last one opened is current now.
    TImageRecord* first = CurrentImage;
    QAction* showAll = demo.form->Command(QStringLiteral("tbLoadAllImages"));
    ASSERT_TRUE(showAll && showAll->isEnabled());
    showAll->trigger();
    ASSERT_TRUE(first->Picture);
    ASSERT_NE(CurrentImage, first);
    // The dialog opens on that image; the student picks image 1 in its list.
    rectRoadRun(
        *demo.form, demo.dialogs,
        [first](TRectificationForm& form) {
            form.ImageList->setCurrentRow(ProjectImages.IndexOfObject(first));
            rectRoadWall(form);
            QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
            EXPECT_TRUE(form.CreateButton->isEnabled()) << form.CreateButton->statusTip().toStdString();
            QTest::mouseClick(form.CreateButton, Qt::LeftButton);
        },
        {mrYes});  // "Create image mosaic?"
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    const QByteArray switched = rectRoadPictureBytes(QStringLiteral("Rectification from image 1"));
    ASSERT_EQ(switched.size(), fresh.size());
    EXPECT_TRUE(switched == fresh) << "the products differ";
}

namespace {

// Centroid of the white disc of a target within 15 pixels of a position: the pixels of a grey value
// of 200 or more (the bricks, plaster and concrete around it stay below); false without any.
bool rectRoadDisc(const TmcmImage& picture, double column, double row, double& cx, double& cy)
{
    double count = 0, sx = 0, sy = 0;
    for (int y = int(row) - 15; y <= int(row) + 15; ++y)
        for (int x = int(column) - 15; x <= int(column) + 15; ++x) {
            if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height() || ColorToGrey(picture.Pixel(x, y)) < 200)
                continue;
            ++count;
            sx += x + 0.5;
            sy += y + 0.5;
        }
    if (count == 0)
        return false;
    cx = sx / count;
    cy = sy / count;
    return true;
}

}  // namespace

// The orthophoto worksheet as a student walks it: image 2 resected, the facade's mesh activated, the
// dialog opened with image 1 still highlighted, image 2 ticked instead, Diff. rectification with
// Orthophoto TIN on the XZ plane, X 0..12 m, Z 0..9 m at 1 cm. The question proposes the name of the
// image rectified, and the balcony's targets (1.1 m in front of the wall) stand at their own X and Z:
// columns 520, 600, 680 of row 535, not where image 2's rays through them meet the wall (7 cm aside,
// 18 cm higher).
TEST(RectificationRoad, OrthophotoOfTheTickedImageShowsTheBalconyWhereItStands)
{
    RectRoadFacade facade(1);
    ASSERT_TRUE(facade.opened && CurrentObject && CurrentImage);
    TImageRecord* first = GetImageRecord(ProjectImages, 1);
    TImageRecord* second = GetImageRecord(ProjectImages, 2);
    TBodyRecord* mesh = ProjectObjects.Find(QStringLiteral("Facade model"));
    ASSERT_TRUE(first && second && second->Picture && mesh);
    ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*second, *CurrentObject));
    CurrentObject = mesh;
    CurrentImage = first;
    facade.form->UpdateMenuState();
    QString proposed;
    bool ran = false;
    facade.dialogs.Then([&](QDialog& dialog) {
        auto* rect = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(rect);
        TRectificationForm& form = *rect;
        ran = true;
        ASSERT_EQ(form.ImageList->currentRow(), ProjectImages.IndexOfObject(first));
        form.ImageList->item(ProjectImages.IndexOfObject(second))->setCheckState(Qt::Checked);
        EXPECT_EQ(form.ImageList->item(ProjectImages.IndexOfObject(first))->checkState(), Qt::Unchecked);
        form.MethodCombo->setCurrentIndex(2);
        emit form.MethodCombo->activated(2);
        form.FunctionCombo->setCurrentIndex(1);
        emit form.FunctionCombo->activated(1);
        ASSERT_EQ(form.MethodCode(), 7);
        for (int i = 0; i < 4 && form.PlaneLabel->text() != QStringLiteral("XZ Plane"); ++i)
            QTest::mouseClick(form.PlaneLabel, Qt::LeftButton);
        rectRoadType(form.MinU, QStringLiteral("0"));
        rectRoadType(form.MaxU, QStringLiteral("12"));
        rectRoadType(form.MinV, QStringLiteral("0"));
        rectRoadType(form.MaxV, QStringLiteral("9"));
        form.ResolutionLock->setChecked(true);
        rectRoadType(form.ResU, QStringLiteral("0.01"));
        EXPECT_EQ(form.SizeU->text(), QStringLiteral("1200"));
        EXPECT_EQ(form.SizeV->text(), QStringLiteral("900"));
        QTest::mouseClick(form.CreateButton, Qt::LeftButton);
        static_cast<QDialog&>(form).done(mrOK);
    });
    facade.dialogs.Then([&](QDialog& question) {  // "Create image mosaic?" with the name to give
        if (auto* edit = question.findChild<QLineEdit*>())
            proposed = edit->text();
        question.done(mrYes);
    });
    facade.form->Command(QStringLiteral("Bildentzerrung1"))->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(facade.dialogs.pending(), 0) << facade.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(proposed, QStringLiteral("Rectification from image 2"));
    TImageRecord* created = ProjectImages.Object(ProjectImages.Count() - 1);
    ASSERT_TRUE(created && created->Picture);
    EXPECT_EQ(created->ImageFile, QStringLiteral("Rectification from image 2"));
    ASSERT_EQ(created->Picture->Width(), 1200);
    ASSERT_EQ(created->Picture->Height(), 900);
    TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    TBodyRecord* check = ProjectObjects.Find(QStringLiteral("Check points"));
    ASSERT_TRUE(control && check);
    const struct {
        TBodyRecord* body;
        int number;
        double column, row;  // the worksheet's
    } targets[] = {{control, 7, 520, 535}, {check, 106, 600, 535}, {control, 8, 680, 535}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.number);
        ObjectPointRecord target;
        ASSERT_GE(FindPointXYZ(*t.body->Points, t.number, target), 0);
        ASSERT_NEAR(target.Y, -1100.0, 1.0);
        // Where the product's own pixel transformation puts the target's X and Z.
        ImagePointRecord plane, pixel;
        plane.X = target.X;
        plane.Y = target.Z;
        TransformPointAffine(plane, pixel, created->Orientation.ImageToPixel);
        EXPECT_NEAR(pixel.X, t.column, 1.0);
        EXPECT_NEAR(pixel.Y, t.row, 1.0);
        double cx = 0, cy = 0;
        ASSERT_TRUE(rectRoadDisc(*created->Picture, pixel.X, pixel.Y, cx, cy));
        EXPECT_NEAR(cx, pixel.X, 2.5);
        EXPECT_NEAR(cy, pixel.Y, 2.5);
    }
}

// A rectification made again is proposed under a name of its own, so that saving it replaces
// neither the first one nor its picture, and Return at the question takes it.
TEST(RectificationRoad, ARectificationMadeAgainIsProposedUnderANameOfItsOwn)
{
    RectRoadFacade facade(1);
    ASSERT_TRUE(facade.opened && CurrentObject && CurrentImage && CurrentImage->Picture);
    TImageRecord* first = CurrentImage;
    QStringList proposed;
    for (int run = 0; run < 2; ++run) {
        facade.dialogs.Then([first](QDialog& dialog) {
            auto* form = dynamic_cast<TRectificationForm*>(&dialog);
            ASSERT_TRUE(form);
            // The new picture became the current image: image 1 is picked in the list again.
            form->ImageList->setCurrentRow(ProjectImages.IndexOfObject(first));
            rectRoadWall(*form);
            QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
            QTest::mouseClick(form->AssignButton, Qt::LeftButton);
            QTest::mouseClick(form->CreateButton, Qt::LeftButton);
            static_cast<QDialog*>(form)->done(mrOK);
        });
        facade.dialogs.Press(mrYes);  // "Assign transformation parameters to current image?"
        facade.dialogs.Then([&proposed](QDialog& question) {  // the name question
            if (auto* edit = question.findChild<QLineEdit*>())
                proposed << edit->text();
            QTest::keyClick(question.focusWidget() ? question.focusWidget() : &question, Qt::Key_Return);
        });
        facade.form->Command(QStringLiteral("Bildentzerrung1"))->trigger();
    }
    EXPECT_EQ(facade.dialogs.pending(), 0) << facade.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("Rectification from image 1"),
                                     QStringLiteral("Rectification from image 1 2")}));
    EXPECT_FALSE(rectRoadPictureBytes(QStringLiteral("Rectification from image 1")).isEmpty());
    EXPECT_FALSE(rectRoadPictureBytes(QStringLiteral("Rectification from image 1 2")).isEmpty());
}

// Rectification onto the best-fit plane of the facade's wall, as a student makes it: image 1 resected,
// the plane fitted to the wall's control points 1 to 6 and saved as the object "Wall" (Objects >
// Calculations), the dialog on "Exterior orientation" and "Best-fit plane". With the control points,
// which keep no fitted plane, Preview and Create are greyed and say so; with "Wall" Preview shows the
// wall, moving the main window's progress bar, and Create makes the image, in which the wall's check
// points stand where the product's own pixel transformation puts their plane coordinates.
TEST(RectificationRoad, ExteriorOrientationOntoTheFittedPlaneOfTheWall)
{
    RectRoadFacade facade(1);
    ASSERT_TRUE(facade.opened && CurrentObject && CurrentImage && CurrentImage->Picture);
    TBodyRecord* control = CurrentObject;
    TImageRecord* image = CurrentImage;
    ASSERT_NO_FATAL_FAILURE(ResectOnControlPoints(*image, *control));
    XYZcoordinates wallPoints;
    for (int number = 1; number <= 6; ++number) {
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*control->Points, number, p), 0);
        wallPoints.push_back(p);
    }
    TObjectCalcState state;
    ASSERT_EQ(RunObjectCalculation(ocPlane, wallPoints, control->Points.get(), state).Status, 0);
    bool created = false;
    TBodyRecord* wall = ResolvePlaneDestination(ProjectObjects, control, QStringLiteral("Wall"), created);
    ASSERT_TRUE(wall && created);
    SavePlaneToObject(*wall, state, 0);
    std::vector<int> progress;
    auto* bar = facade.form->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    QObject::connect(bar, &QProgressBar::valueChanged, [&progress](int value) { progress.push_back(value); });

    struct Seen {
        bool preview, create;
        QString previewTip;
        QRectF drawn;
        int coloured = 0;
        std::vector<int> progress;
        TRectificationArea fromPoints;
    };
    const auto road = [&](TRectificationForm& form, Seen& seen) {
        form.MethodCombo->setCurrentIndex(1);
        emit form.MethodCombo->activated(1);
        ASSERT_EQ(form.MethodCode(), 5);
        for (int i = 0; i < 4 && form.PlaneLabel->text() != QStringLiteral("Best-fit plane"); ++i)
            QTest::mouseClick(form.PlaneLabel, Qt::LeftButton);
        ASSERT_EQ(FunctionSettings.RectificationOptions.CoordinatePlane, 3);
        // 15.2 m square about the wall's centre at 2 cm.
        rectRoadType(form.MinU, QStringLiteral("-7.6"));
        rectRoadType(form.MaxU, QStringLiteral("7.6"));
        rectRoadType(form.MinV, QStringLiteral("-7.6"));
        rectRoadType(form.MaxV, QStringLiteral("7.6"));
        form.ResolutionLock->setChecked(true);
        rectRoadType(form.ResU, QStringLiteral("0.02"));
        form.DimensionsIsPlot->setChecked(true);
        seen.preview = form.PreviewButton->isEnabled();
        seen.create = form.CreateButton->isEnabled();
        seen.previewTip = form.PreviewButton->statusTip();
        if (!seen.preview)
            return;
        // "Update dimensions from object points": the wall's points in the plane's own coordinates.
        for (QPushButton* button : form.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Points"))
                QTest::mouseClick(button, Qt::LeftButton);
        seen.fromPoints = form.Area();
        rectRoadType(form.MinU, QStringLiteral("-7.6"));
        rectRoadType(form.MaxU, QStringLiteral("7.6"));
        rectRoadType(form.MinV, QStringLiteral("-7.6"));
        rectRoadType(form.MaxV, QStringLiteral("7.6"));
        rectRoadType(form.ResU, QStringLiteral("0.02"));
        progress.clear();
        QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
        seen.progress = progress;
        seen.drawn = form.PreviewRect();
        const QImage view = form.PlanView->Canvas;
        const QRgb background = view.pixel(int(seen.drawn.left()) + 1, int(seen.drawn.top()) + 1);
        for (int y = int(seen.drawn.top()) + 2; y < int(seen.drawn.bottom()) - 2; y += 5)
            for (int x = int(seen.drawn.left()) + 2; x < int(seen.drawn.right()) - 2; x += 5)
                if (view.pixel(x, y) != background)
                    ++seen.coloured;
        QTest::mouseClick(form.CreateButton, Qt::LeftButton);
    };
    Seen withControl, withWall;
    CurrentObject = control;
    rectRoadRun(*facade.form, facade.dialogs, [&](TRectificationForm& form) { road(form, withControl); });
    const int before = ProjectImages.Count();
    CurrentObject = wall;
    CurrentImage = image;
    rectRoadRun(*facade.form, facade.dialogs, [&](TRectificationForm& form) { road(form, withWall); },
                {mrYes, mrYes});  // "Accept new region?", "Create image mosaic?" with the name
    EXPECT_EQ(facade.dialogs.pending(), 0) << facade.dialogs.shown.join('|').toStdString();

    const QString missing =
        QStringLiteral("Best-fit plane needs a fitted plane: object \"Control points\" has none (Objects > Calculations)");
    EXPECT_FALSE(withControl.preview);
    EXPECT_FALSE(withControl.create);
    EXPECT_EQ(withControl.previewTip, missing);

    EXPECT_TRUE(withWall.preview && withWall.create) << withWall.previewTip.toStdString();
    EXPECT_FALSE(withWall.drawn.isEmpty()) << "no preview picture drawn";
    EXPECT_GT(withWall.coloured, 200);
    EXPECT_FALSE(withWall.progress.empty());
    EXPECT_TRUE(std::any_of(withWall.progress.begin(), withWall.progress.end(), [](int v) { return v > 0; }));
    ASSERT_EQ(ProjectImages.Count(), before + 1);
    TImageRecord* made = ProjectImages.Object(ProjectImages.Count() - 1);
    ASSERT_TRUE(made && made->Picture);
    EXPECT_EQ(made->Picture->Width(), 760);
    EXPECT_EQ(made->Picture->Height(), 760);
    // The wall's check points in full view of image 1 (105 is cut by its upper border): plane
    // coordinates in the frame the wall was saved with.
    TBodyRecord* check = ProjectObjects.Find(QStringLiteral("Check points"));
    ASSERT_TRUE(check);
    const ObjectPointRecord& centre = wall->ReferencePoints[0];
    const auto planeOf = [&](const ObjectPointRecord& p) {
        const double d[3] = {p.X - centre.X, p.Y - centre.Y, p.Z - centre.Z};
        QPointF uv;
        for (int k = 0; k < 3; ++k) {
            uv.rx() += wall->BodyRotation(k + 1, 1) * d[k];
            uv.ry() += wall->BodyRotation(k + 1, 2) * d[k];
        }
        return uv;
    };
    double minU = 1e30, maxU = -1e30, minV = 1e30, maxV = -1e30;
    for (const ObjectPointRecord& p : wallPoints) {
        const QPointF uv = planeOf(p);
        minU = std::min(minU, uv.x()), maxU = std::max(maxU, uv.x());
        minV = std::min(minV, uv.y()), maxV = std::max(maxV, uv.y());
    }
    EXPECT_NEAR(withWall.fromPoints.MinU, minU, 1e-6);
    EXPECT_NEAR(withWall.fromPoints.MaxU, maxU, 1e-6);
    EXPECT_NEAR(withWall.fromPoints.MinV, minV, 1e-6);
    EXPECT_NEAR(withWall.fromPoints.MaxV, maxV, 1e-6);
    for (int number : {101, 102, 103, 104}) {
        SCOPED_TRACE(number);
        ObjectPointRecord target;
        ASSERT_GE(FindPointXYZ(*check->Points, number, target), 0);
        ImagePointRecord plane, pixel;
        plane.X = planeOf(target).x();
        plane.Y = planeOf(target).y();
        TransformPointAffine(plane, pixel, made->Orientation.ImageToPixel);
        double cx = 0, cy = 0;
        ASSERT_TRUE(rectRoadDisc(*made->Picture, pixel.X, pixel.Y, cx, cy));
        EXPECT_NEAR(cx, pixel.X, 1.0);
        EXPECT_NEAR(cy, pixel.Y, 1.0);
    }
}

// The plan view on the demo's floor: the plot area set by the user stays through Preview, also when
// the area reaches beyond it; a region dragged in the view is outlined in red once taken; Create stores
// the plot area in the object's rectification area.
TEST(RectificationRoad, PlotAreaStaysAndADraggedRegionIsRed)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    struct Extent {
        double minU, maxU, minV, maxV;
    };
    const auto extent = [](const TRectificationArea& a) { return Extent{a.MinU, a.MaxU, a.MinV, a.MaxV}; };
    Extent plotAfterPreview{}, dragged{}, stored{};
    bool red = false;
    rectRoadRun(
        *demo.form, demo.dialogs,
        [&](TRectificationForm& form) {
            rectRoadSetUp(form);
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            QTest::mouseClick(form.AssignButton, Qt::LeftButton);
            for (QPushButton* button : form.findChildren<QPushButton*>())
                if (button->toolTip() == QStringLiteral("Transfer object dimensions to plot area"))
                    QTest::mouseClick(button, Qt::LeftButton);
            rectRoadType(form.MaxU, QStringLiteral("3"));
            QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
            plotAfterPreview = extent(form.PlotArea());
            const TPlanViewMapping* mapping = form.Mapping();
            ASSERT_TRUE(mapping);
            const QPoint from = mapping->ToView(500, 1200).toPoint();
            const QPoint to = mapping->ToView(1500, 300).toPoint();
            QTest::mousePress(form.PlanView, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(form.PlanView, to);
            QTest::mouseRelease(form.PlanView, Qt::LeftButton, Qt::NoModifier, to);
            dragged = extent(form.Area());
            const QPoint edge = mapping->ToView(form.Area().MinU, (form.Area().MinV + form.Area().MaxV) / 2).toPoint();
            for (int dx = -1; dx <= 1; ++dx)
                red = red || form.PlanView->Canvas.pixel(edge + QPoint(dx, 0)) == qRgb(255, 0, 0);
            QTest::mouseClick(form.CreateButton, Qt::LeftButton);
            TRectificationArea inBody = AreaFromSettings([&] {
                PointListSettings planeOrder;
                PointListSettingsToPlane(PointListSettingsOf(*demo.newPoints->Points),
                                         FunctionSettings.RectificationOptions.CoordinatePlane, planeOrder);
                return planeOrder;
            }());
            stored = extent(inBody);
        },
        {mrYes, mrYes, mrYes});  // assign, "Accept new region?", "Create image mosaic?"
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(std::make_tuple(plotAfterPreview.minU, plotAfterPreview.maxU, plotAfterPreview.minV, plotAfterPreview.maxV),
              std::make_tuple(0.0, 2000.0, 0.0, 1500.0));
    EXPECT_NEAR(dragged.minU, 500, 5);
    EXPECT_NEAR(dragged.maxU, 1500, 5);
    EXPECT_NEAR(dragged.minV, 300, 5);
    EXPECT_NEAR(dragged.maxV, 1200, 5);
    EXPECT_TRUE(red);
    EXPECT_EQ(std::make_tuple(stored.minU, stored.maxU, stored.minV, stored.maxV),
              std::make_tuple(0.0, 2000.0, 0.0, 1500.0));
}

// The point lists have the check lists' pop-up too: "Select all" on the object points, with automatic
// transfer, ticks the image points of the same numbers. The orthophoto from a height model checks the
// area against the model's own extent, not the object's: an area beside the model but within the
// object's points has no surface.
TEST(RectificationRoad, PointListsPopUpAndTheHeightModelsOwnExtent)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    auto cloud = std::make_unique<TPointCloud>();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {0.0, 100.0}, {100.0, 100.0}}) {
        PointCloudPoint p;
        p.X = x;
        p.Y = y;
        cloud->CloudPoints.push_back(p);
    }
    cloud->CloudCount = 4;
    UpdatePointCloudExtent(*cloud);
    demo.newPoints->PointCloud = std::move(cloud);
    UpdateBodyExtents(*demo.newPoints);
    ASSERT_GT(demo.newPoints->MaxPoint.X, 1000.0);
    const auto checked = [](const QListWidget* list) {
        int n = 0;
        for (int i = 0; i < list->count(); ++i)
            n += list->item(i)->checkState() == Qt::Checked;
        return n;
    };
    int objects = 0, images = 0;
    rectRoadRun(
        *demo.form, demo.dialogs,
        [&](TRectificationForm& form) {
            form.AutoTransfer->setChecked(true);
            QTimer::singleShot(0, [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction* action : menu->actions())
                    if (action->text() == QStringLiteral("Select &all"))
                        menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            emit form.clbObjectPoints->customContextMenuRequested(QPoint(5, 5));
            QCoreApplication::processEvents();
            objects = checked(form.clbObjectPoints);
            images = checked(form.clbImagePoints);
            form.MethodCombo->setCurrentIndex(2);
            emit form.MethodCombo->activated(2);
            form.FunctionCombo->setCurrentIndex(0);
            emit form.FunctionCombo->activated(0);
            ASSERT_EQ(form.MethodCode(), 6);
            for (const auto& [min, max] : {std::pair{"1", "1.5"}, {"0", "0.08"}}) {
                rectRoadType(form.MaxU, QLatin1String(max));
                rectRoadType(form.MinU, QLatin1String(min));
                rectRoadType(form.MaxV, QLatin1String(max));
                rectRoadType(form.MinV, QLatin1String(min));
                rectRoadType(form.ResU, QStringLiteral("0.001"));
                QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
            }
        },
        {mrOK});  // "No surface model in work area"
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(demo.dialogs.shown.count(QStringLiteral("No surface model in work area")), 1)
        << demo.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(objects, demo.newPoints->Points->Count);
    EXPECT_GT(images, 0);
}

// "Auto scaling" on the wall's plane (XZ) takes the footprint where image 7's rays meet the wall: an
// area a few metres wide and high around the part of the facade the image sees, not a refusal.
TEST(RectificationRoad, AutoScalingOnTheWallPlaneTakesTheFootprintOnTheWall)
{
    RectRoadFacade facade(1);
    ASSERT_TRUE(facade.opened);
    CurrentImage = GetImageRecord(ProjectImages, 7);
    ASSERT_TRUE(CurrentImage && CurrentImage->Picture);
    TRectificationArea area;
    rectRoadRun(*facade.form, facade.dialogs, [&](TRectificationForm& form) {
        for (int i = 0; i < 4 && form.PlaneLabel->text() != QStringLiteral("XZ Plane"); ++i)
            QTest::mouseClick(form.PlaneLabel, Qt::LeftButton);
        rectRoadType(form.PlaneHeight, QStringLiteral("0"));
        for (QPushButton* button : form.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Auto scaling"))
                QTest::mouseClick(button, Qt::LeftButton);
        area = form.Area();
    });
    EXPECT_EQ(facade.dialogs.pending(), 0) << facade.dialogs.shown.join('|').toStdString();
    EXPECT_FALSE(facade.dialogs.shown.contains(QStringLiteral("Invalid input")));
    // Image 7 looks at the wall from about 13 m with 8 mm over 8 x 6 mm: some 13 x 10 m of it (mm).
    EXPECT_NEAR(area.ExtentU(), 13000.0, 2000.0) << area.MinU << ".." << area.MaxU;
    EXPECT_NEAR(area.ExtentV(), 9750.0, 1500.0) << area.MinV << ".." << area.MaxV;
}

// Calculate rewrites the fit's protocol "rectification.txt" each time, for "Bilinear" too (which
// computes nothing, so it is left empty); a protocol that cannot be written is named in a message
// instead of passing unseen while the log button shows the previous fit's.
TEST(RectificationRoad, CalculateRewritesItsProtocolOrSaysWhyNot)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    const QString protocol = ProtocolFileName(QStringLiteral("rectification.txt"));
    QFile::remove(protocol);
    ASSERT_TRUE(QDir().mkdir(protocol));  // a folder where the protocol goes
    qint64 projective = -1, bilinear = -1;
    int bilinearCode = -1;
    rectRoadRun(
        *demo.form, demo.dialogs,
        [&](TRectificationForm& form) {
            rectRoadSetUp(form);
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            QDir().rmdir(protocol);
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            projective = QFileInfo(protocol).size();
            form.FunctionCombo->setCurrentIndex(3);
            emit form.FunctionCombo->activated(3);
            bilinearCode = form.MethodCode();
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            bilinear = QFileInfo::exists(protocol) ? QFileInfo(protocol).size() : -1;
        },
        {mrOK});  // the protocol that was not written
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    const QStringList told = demo.dialogs.shown.filter(QStringLiteral("was not written"));
    EXPECT_EQ(told.size(), 1) << demo.dialogs.shown.join('|').toStdString();
    for (const QString& text : told)
        EXPECT_TRUE(text.contains(QStringLiteral("rectification.txt"))) << text.toStdString();
    EXPECT_GT(projective, 0);
    EXPECT_EQ(bilinearCode, 3);
    EXPECT_EQ(bilinear, 0);
}

// Image mosaic picks its images several at a time (Ctrl-click); single image one alone.
TEST(RectificationRoad, MosaicListTakesSeveralImages)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    int mosaicSelected = 0, singleSelected = 0, singleAfterClicks = 0;
    rectRoadRun(*demo.form, demo.dialogs, [&](TRectificationForm& form) {
        QListWidget* list = form.ImageList;
        ASSERT_GE(list->count(), 3);
        const auto click = [list](int row, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                              list->visualItemRect(list->item(row)).center());
        };
        form.ModeCombo->setCurrentIndex(1);
        emit form.ModeCombo->activated(1);
        click(0, Qt::NoModifier);
        click(2, Qt::ControlModifier);
        mosaicSelected = int(list->selectedItems().size());
        form.ModeCombo->setCurrentIndex(0);
        emit form.ModeCombo->activated(0);
        singleSelected = int(list->selectedItems().size());
        click(0, Qt::NoModifier);
        click(1, Qt::ControlModifier);
        singleAfterClicks = int(list->selectedItems().size());
    });
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(mosaicSelected, 2);
    EXPECT_EQ(singleSelected, 1);
    EXPECT_EQ(singleAfterClicks, 1);
}

// With "Dimensions = plot area" down every change of the area is copied into the plot area at once,
// also without the automatic preview; the plot area's own buttons then change it and the view, and
// their change stays through Preview until the area changes again.
TEST(RectificationRoad, DimensionsEqualPlotAreaFollowsTheAreaNotThePreview)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    struct Extent {
        double minU, maxU;
    };
    Extent afterEdit{}, afterEnlarge{}, afterPreview{}, afterDims{}, afterSecondEdit{};
    rectRoadRun(*demo.form, demo.dialogs, [&](TRectificationForm& form) {
        form.AutoPreview->setChecked(false);
        rectRoadSetUp(form);
        form.DimensionsIsPlot->setChecked(true);
        const auto plot = [&form] { return Extent{form.PlotArea().MinU, form.PlotArea().MaxU}; };
        const auto press = [&form](const QString& text) {
            for (QPushButton* button : form.findChildren<QPushButton*>())
                if (button->text() == text)
                    QTest::mouseClick(button, Qt::LeftButton);
        };
        rectRoadType(form.MaxU, QStringLiteral("1.8"));
        afterEdit = plot();
        press(QStringLiteral("Enlarge area"));
        afterEnlarge = plot();
        QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
        afterPreview = plot();
        press(QStringLiteral("-"));  // the area a tenth narrower on each side
        afterDims = plot();
        rectRoadType(form.MinU, QStringLiteral("0.2"));
        afterSecondEdit = plot();
    });
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_NEAR(afterEdit.minU, 0.0, 1e-9);
    EXPECT_NEAR(afterEdit.maxU, 1800.0, 1e-9);
    EXPECT_NEAR(afterEnlarge.minU, -180.0, 1e-9);
    EXPECT_NEAR(afterEnlarge.maxU, 1980.0, 1e-9);
    EXPECT_NEAR(afterPreview.minU, -180.0, 1e-9);
    EXPECT_NEAR(afterPreview.maxU, 1980.0, 1e-9);
    EXPECT_NEAR(afterDims.minU, 180.0, 1e-9);
    EXPECT_NEAR(afterDims.maxU, 1620.0, 1e-9);
    EXPECT_NEAR(afterSecondEdit.minU, 200.0, 1e-9);
    EXPECT_NEAR(afterSecondEdit.maxU, 1620.0, 1e-9);
}

// The plane label holds its name whole from the first showing, and a mouse read-out over the plan
// view stays on one line in its panel, beside the plan view and the buttons, not over them.
TEST(RectificationRoad, PlaneNameAndMouseReadOutStayWholeBesideThePlanView)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    demo.form->resize(1366, 768);
    QString planeAtOpening;
    int planeRoom = 0, planeText = 0;
    QString readOut;
    QFontMetrics panelFont(QApplication::font());
    QRect plan, create;
    std::vector<QRect> panels;
    rectRoadRun(*demo.form, demo.dialogs, [&](TRectificationForm& form) {
        planeAtOpening = form.PlaneLabel->text();
        planeRoom = form.PlaneLabel->contentsRect().width();
        planeText = form.PlaneLabel->fontMetrics().horizontalAdvance(planeAtOpening);
        form.AutoPreview->setChecked(false);
        rectRoadSetUp(form);
        QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
        ASSERT_TRUE(form.Mapping() != nullptr);
        const QPointF centre = form.PlanView->rect().center();
        QMouseEvent move(QEvent::MouseMove, centre, form.PlanView->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(form.PlanView, &move);
        QCoreApplication::processEvents();
        readOut = form.StatusPanels[2]->text();
        panelFont = form.StatusPanels[2]->fontMetrics();
        const auto inDialog = [&form](const QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
        plan = inDialog(form.PlanView);
        create = inDialog(form.CreateButton);
        for (const QLabel* panel : form.StatusPanels)
            panels.push_back(QRect(inDialog(panel).topLeft(), panel->contentsRect().size()));
    });
    EXPECT_EQ(planeAtOpening, QStringLiteral("XY Plane"));
    EXPECT_LE(planeText, planeRoom);
    ASSERT_TRUE(readOut.contains(QStringLiteral("  X="))) << readOut.toStdString();
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_LE(panelFont.horizontalAdvance(readOut), panels[2].width()) << readOut.toStdString();
    for (size_t i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(panels[i].intersects(plan));
        EXPECT_FALSE(panels[i].intersects(create));
        EXPECT_LT(panels[i].height(), 2 * panelFont.lineSpacing());
    }
}

// Choosing another object loads that object's area and leaves the stored area of the one left
// alone; the area goes into an object only when the dialog closes, into the one chosen last.
TEST(RectificationRoad, AnotherObjectTakesNoAreaUntilTheDialogCloses)
{
    RectRoadDemo demo;
    TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
    ASSERT_TRUE(control && control->Points && demo.newPoints && demo.newPoints->Points);
    RectificationOptions& options = FunctionSettings.RectificationOptions;
    const std::uint8_t plane = options.CoordinatePlane;
    options.CoordinatePlane = 0;
    CurrentObject = control;
    const PointListSettings controlBefore = PointListSettingsOf(*control->Points);
    PointListSettings controlAfterChoice{};
    RectRoadAbortingHost host;
    TRectificationForm form(host, nullptr);
    demo.dialogs.Then([&](QDialog&) {
        rectRoadType(form.MinU, QStringLiteral("0.1"));
        QTest::mouseClick(form.ObjectButton, Qt::LeftButton);
        controlAfterChoice = PointListSettingsOf(*control->Points);
        rectRoadType(form.MaxU, QStringLiteral("1.7"));
        static_cast<QDialog&>(form).done(mrCancel);
    });
    demo.dialogs.Then([](QDialog& dialog) {
        auto* chooser = qobject_cast<TListSelectForm*>(&dialog);
        ASSERT_TRUE(chooser);
        const auto found = chooser->ListBox1->findItems(QStringLiteral("New points"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        chooser->ListBox1->setCurrentItem(found.first());
        found.first()->setSelected(true);
        QTest::mouseClick(chooser->BitBtn1, Qt::LeftButton);
    });
    RunModal(form);
    options.CoordinatePlane = plane;
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    const PointListSettings controlAfter = PointListSettingsOf(*control->Points);
    for (const PointListSettings& seen : {controlAfterChoice, controlAfter})
        EXPECT_EQ(std::tie(seen.MinX, seen.MaxX, seen.MinY, seen.MaxY, seen.SpacingX, seen.SpacingY),
                  std::tie(controlBefore.MinX, controlBefore.MaxX, controlBefore.MinY, controlBefore.MaxY,
                           controlBefore.SpacingX, controlBefore.SpacingY));
    EXPECT_DOUBLE_EQ(PointListSettingsOf(*demo.newPoints->Points).MaxX, 1700.0);
}

// A stored spacing that gives no picture of 2 to 20000 pixels a side is shown as it is stored, and
// Preview says what is wrong with it.
TEST(RectificationRoad, StoredSpacingIsShownAsStoredAndPreviewSaysWhatIsWrong)
{
    struct Case {
        double spacing;  // mm
        QString size, message;
    };
    const Case cases[] = {
        {0.05, QStringLiteral("40000"), QStringLiteral("Maximum permitted image size exceeded")},
        {3000.0, QStringLiteral("1"), QStringLiteral("Invalid input")},
        {1500.0, QStringLiteral("1"), QStringLiteral("Maximum permitted image size exceeded")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        RectRoadDemo demo;
        TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
        ASSERT_TRUE(control && control->Points);
        RectificationOptions& options = FunctionSettings.RectificationOptions;
        const std::uint8_t plane = options.CoordinatePlane;
        options.CoordinatePlane = 0;
        PointListSettings stored = PointListSettingsOf(*control->Points);
        stored.Objectborders = 1;
        stored.MinX = 0.0;
        stored.MaxX = 2000.0;
        stored.MinY = 0.0;
        stored.MaxY = 1500.0;
        stored.MinZ = stored.MaxZ = 0.0;
        stored.SpacingX = stored.SpacingY = c.spacing;
        SetPointListSettings(*control->Points, stored);
        CurrentObject = control;
        RectRoadAbortingHost host;
        TRectificationForm form(host, nullptr);
        double shownSpacing = 0.0;
        QString shownSize;
        demo.dialogs.Then([&](QDialog&) {
            form.AutoPreview->setChecked(false);
            shownSpacing = EditValue(form.ResU);
            shownSize = form.SizeU->text();
            QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
            static_cast<QDialog&>(form).done(mrCancel);
        });
        demo.dialogs.Press(mrOK);
        RunModal(form);
        options.CoordinatePlane = plane;
        EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
        EXPECT_NEAR(shownSpacing, c.spacing / 1000.0, 1e-12);  // the edits show metres
        EXPECT_EQ(shownSize, c.size);
        EXPECT_TRUE(demo.dialogs.shown.contains(c.message)) << demo.dialogs.shown.join('|').toStdString();
    }
}

// "Create" with the name question answered Yes over a name of blanks makes the image under the name
// as typed, as the other product dialogs do.
TEST(RectificationRoad, CreateTakesTheNameAsTyped)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    const int imagesBefore = ProjectImages.Count();
    demo.dialogs.Then([](QDialog& dialog) {
        auto* form = dynamic_cast<TRectificationForm*>(&dialog);
        ASSERT_TRUE(form);
        rectRoadSetUp(*form);
        QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
        QTest::mouseClick(form->AssignButton, Qt::LeftButton);
        QTest::mouseClick(form->CreateButton, Qt::LeftButton);
        static_cast<QDialog*>(form)->done(mrOK);
    });
    demo.dialogs.Press(mrYes);  // "Assign transformation parameters to current image?"
    demo.dialogs.Then([](QDialog& dialog) {  // the name question
        auto* ask = dynamic_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(ask);
        ask->EditValue1->setText(QStringLiteral("   "));
        dialog.done(mrYes);
    });
    demo.form->Command(QStringLiteral("Bildentzerrung1"))->trigger();
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    ASSERT_EQ(ProjectImages.Count(), imagesBefore + 1);
    EXPECT_FALSE(rectRoadPictureBytes(QStringLiteral("   ")).isEmpty());
}

// ">>" reads the area edits alone: without a ticked image the plot area still becomes the area
// typed (the preview after it says what it lacks). "Footprints" draws each image's number as a
// labelled symbol at the middle of its footprint.
TEST(RectificationRoad, TransferToThePlotAreaReadsTheAreaAloneAndFootprintsCarrySymbols)
{
    RectRoadDemo demo;
    ASSERT_TRUE(demo.newPoints && CurrentImage);
    double plotMaxU = 0;
    int symbolPixels = 0;
    QString afterTransfer;
    rectRoadRun(
        *demo.form, demo.dialogs,
        [&](TRectificationForm& form) {
            form.AutoPreview->setChecked(false);
            rectRoadSetUp(form);
            QTest::mouseClick(form.CalculateButton, Qt::LeftButton);
            QTest::mouseClick(form.AssignButton, Qt::LeftButton);
            const auto toPlot = [&form] {
                for (QPushButton* button : form.findChildren<QPushButton*>())
                    if (button->toolTip() == QStringLiteral("Transfer object dimensions to plot area"))
                        QTest::mouseClick(button, Qt::LeftButton);
            };
            // Footprints: the current image's, with a symbol around the middle of its box.
            form.ShowFootprints->setChecked(true);
            form.ShowObjectPoints->setChecked(false);
            form.AutoScaling();  // the area around the footprint, then the plot area
            toPlot();
            const TPlanViewMapping* mapping = form.Mapping();
            ASSERT_TRUE(mapping);
            QPolygonF polygon;
            for (const QPointF& p : form.footprint(*CurrentImage))
                polygon << mapping->ToView(p.x(), p.y());
            ASSERT_GE(polygon.size(), 3);
            const QPoint centre = polygon.boundingRect().center().toPoint();
            for (const QPoint ring : {QPoint(-3, 0), QPoint(0, 3)}) {
                bool found = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        found = found || form.PlanView->Canvas.pixel(centre + ring + QPoint(dx, dy)) == QColor(Qt::darkGreen).rgb();
                symbolPixels += found ? 1 : 0;
            }

            for (int i = 0; i < form.ImageList->count(); ++i)
                form.ImageList->item(i)->setCheckState(Qt::Unchecked);
            rectRoadType(form.MaxU, QStringLiteral("3"));
            const qsizetype shown = demo.dialogs.shown.size();
            toPlot();
            afterTransfer = demo.dialogs.shown.mid(shown).join('|');
            plotMaxU = form.PlotArea().MaxU;
        },
        {mrYes, mrOK});  // assign; the preview's "No image selected"
    EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
    EXPECT_EQ(symbolPixels, 2);
    EXPECT_DOUBLE_EQ(plotMaxU, 3000.0);
    EXPECT_EQ(afterTransfer, QStringLiteral("No image selected")) << "said once, by the preview";
}

// A click on the plane label reloads the area in the next plane; the plot area keeps what it shows
// unless "Dimensions = plot area" is down, when it follows the new area.
TEST(RectificationRoad, ThePlaneLabelKeepsAValidPlotAreaUnlessItFollowsTheArea)
{
    struct Case {
        bool follows;
        double plotMaxV;  // control points: 0..2000 x 0..1500 in the XY plane, 0..2000 x 0..400 in XZ
    };
    for (const Case c : {Case{false, 1500}, Case{true, 400}}) {
        SCOPED_TRACE(c.follows);
        RectRoadDemo demo;
        TBodyRecord* control = ProjectObjects.Find(QStringLiteral("Control points"));
        ASSERT_TRUE(control);
        RectificationOptions& options = FunctionSettings.RectificationOptions;
        const std::uint8_t plane = options.CoordinatePlane;
        options.CoordinatePlane = 0;
        CurrentObject = control;
        RectRoadAbortingHost host;
        TRectificationForm form(host, nullptr);
        TRectificationArea before, area, plot;
        demo.dialogs.Then([&](QDialog&) {
            form.DimensionsIsPlot->setChecked(c.follows);
            before = form.PlotArea();
            QTest::mouseClick(form.PlaneLabel, Qt::LeftButton);
            area = form.Area();
            plot = form.PlotArea();
            static_cast<QDialog&>(form).done(mrCancel);
        });
        RunModal(form);
        options.CoordinatePlane = plane;
        EXPECT_EQ(demo.dialogs.pending(), 0) << demo.dialogs.shown.join('|').toStdString();
        EXPECT_EQ(std::make_tuple(before.MinU, before.MaxU, before.MinV, before.MaxV),
                  std::make_tuple(0.0, 2000.0, 0.0, 1500.0));
        EXPECT_EQ(std::make_tuple(area.MinU, area.MaxU, area.MinV, area.MaxV), std::make_tuple(0.0, 2000.0, 0.0, 400.0));
        EXPECT_EQ(std::make_tuple(plot.MinU, plot.MaxU, plot.MinV, plot.MaxV),
                  std::make_tuple(0.0, 2000.0, 0.0, c.plotMaxV));
    }
}
