// The stereo model tools through the main window on a copy of the demo project: a model of images 1
// and 2 made in the model dialog, oriented by dependent pairs in the relative-orientation frame and
// saved, then oriented absolutely on "Control points" so that both images take their true exterior
// orientations; the frame's numbering, the normal case and the save question; the model dialog's
// conversion and clipboard; the absolute orientation's refusal and the orientation types.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QTreeWidget>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "3DtransForm.h"
#include "AbsoluteOrientationForm.h"
#include "AppTestSupport.h"
#include "ChildForm.h"
#include "Bodies.h"
#include "FrameRegistry.h"
#include "FrameRelOri.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "ImageCtrl.h"
#include "ImageWindows.h"
#include "ModalRun.h"
#include "ModelFrames.h"
#include "ModelPropertiesForm.h"
#include "ObjectDialogs.h"
#include "PanelFrames.h"
#include "SelectForms.h"
#include "SelectionForm.h"
#include "CommandFramework.h"
#include "ProgramState.h"
#include "StartScreen.h"
#include "RelativeOrientation.h"
#include "Rotations.h"
#include "Settings.h"
#include "StereoModelProperties.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "Units.h"
#include "TFrameQuickHelp.h"
#include "ProjectTree.h"
#include "ProjectTreeModel.h"
#include "TMainForm.h"
#include "TmcmImage.h"
#include "UiHelpers.h"
#include "TextFiles.h"

namespace {

// The demo's true exterior orientation of image k (0-based), as the demo was made.
ExteriorOrientation DemoTruth(int k)
{
    const double metre = 1000.0;
    const Vector3 centre{1.0 * metre, 0.75 * metre, 0.1 * metre};
    const Vector3 stations[] = {{-1.2 * metre, -1.6 * metre, 3.0 * metre}, {3.3 * metre, -1.5 * metre, 3.1 * metre}};
    const Vector3 station{centre.X + 0.8 * (stations[k].X - centre.X), centre.Y + 0.8 * (stations[k].Y - centre.Y),
                          centre.Z + 0.8 * (stations[k].Z - centre.Z)};
    ExteriorOrientation e;
    Matrix3x3 R;
    LookAtOrientation(station, centre, e.Omega, e.Phi, e.Kappa, R);
    e.X0 = station.X;
    e.Y0 = station.Y;
    e.Z0 = station.Z;
    return e;
}

class RelativeOrientationRoad : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterModelFrames();
        RegisterPanelFrames();
        demo_ = CopyDemoProject(folder_);
        ASSERT_TRUE(ReplaceInFile(demo_, QStringLiteral("## Tevo Student"), QStringLiteral("# Tevo")));
        dialogs_.SignIn();
        form_ = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        ApplicationSettings.LoadWindows = 2;
        form_->resize(1400, 900);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        dialogs_.Choose(demo_);
        form_->Command(QStringLiteral("Projektladen1"))->trigger();
        ASSERT_TRUE(CurrentProject && CurrentProject->FileName == demo_);
        ASSERT_EQ(ProjectImages.Count(), 4);
        FunctionSettings.AdjustmentPar[RelativeAdjustment].PrintLevel = 1;
    }
    void TearDown() override
    {
        if (CurrentProject)
            CurrentProject->Modified = false;
        form_->close();
        form_.reset();
        ClearRegistry();
    }

    // A model of images 1 and 2 with the method, made with "New" in the model dialog.
    TModelRecord* MakeModel(int method)
    {
        dialogs_.Then([method](QDialog& dialog) {
            auto& f = static_cast<TModelPropertiesForm&>(dialog);
            QTest::mouseClick(f.Button8, Qt::LeftButton);
            f.ComboBox1->setCurrentIndex(0);
            f.ComboBox3->setCurrentIndex(1);
            f.ImageSelect();
            f.ComboBox4->setCurrentIndex(method);
            f.MethodSelect(method);
            QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        });
        form_->Command(QStringLiteral("Modelle1"))->trigger();
        return CurrentModel;
    }

    TFrameRelOri* OpenFrame()
    {
        form_->UpdateMenuState();
        form_->Command(QStringLiteral("RelativeOrientierung1"))->trigger();
        return dynamic_cast<TFrameRelOri*>(form_->Frame(QStringLiteral("FrameRelOri")));
    }

    bool FrameShown(TFrameRelOri* frame)
    {
        for (QWidget* w = frame; w; w = w->parentWidget())
            if (auto* dock = qobject_cast<QDockWidget*>(w))
                return !dock->isHidden();
        return frame->isVisible();
    }

    AppEnvironment environment_;
    TempFolder folder_;
    DialogScript dialogs_;
    QString demo_;
    std::unique_ptr<TMainForm> form_;
};

TEST_F(RelativeOrientationRoad, ModelOrientedRelativelyThenAbsolutelyGivesTheTrueOrientations)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->LeftImage, ProjectImages.Object(0));
    ASSERT_EQ(model->RightImage, ProjectImages.Object(1));
    // The images' approximate orientations become the model's blocks; the initial values of the
    // relative orientation stay.
    dialogs_.Then([](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        QTest::mouseClick(f.Button4, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    dialogs_.Press(mrYes);
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    EXPECT_EQ(model->ModelOriented, 1);
    EXPECT_NE(model->RightExterior.Kappa, 0.0);
    EXPECT_EQ(model->iv_kappa2, 0.0);
    // The blocks are the images' records converted: each keeps its image's coordinate system.
    EXPECT_EQ(model->LeftExterior.CoordSystem, model->LeftImage->Orientation.Exterior.CoordSystem);
    EXPECT_EQ(model->RightExterior.CoordSystem, model->RightImage->Orientation.Exterior.CoordSystem);

    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(FrameShown(frame));
    ASSERT_TRUE(frame->ButtonCalc->isEnabled());
    const qsizetype before = dialogs_.shown.size();
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    EXPECT_EQ(dialogs_.shown.size(), before) << dialogs_.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(frame->BitBtn4->isEnabled());
    EXPECT_TRUE(QFile::exists(folder_.file(QStringLiteral("relative.txt"))));
    dialogs_.Press(mrYes);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    EXPECT_FALSE(FrameShown(frame));
    EXPECT_EQ(model->ModelOriented, 1);
    ASSERT_TRUE(model->ModelPoints && model->ModelPoints->Points);

    // Saved with the project.
    form_->Command(QStringLiteral("Projektspeichern1"))->trigger();
    EXPECT_FALSE(CurrentProject->Modified);

    // Absolute orientation on the control points, applied to the model.
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    CurrentObject = control;
    int status = -99;
    dialogs_.Then([&status](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Absolute orientation"));
        QTest::mouseClick(f.CheckAllButton, Qt::LeftButton);
        status = f.CalculateClick();
        QTest::mouseClick(f.ApplyModelButton, Qt::LeftButton);
        QTest::mouseClick(f.OkButton, Qt::LeftButton);
    });
    dialogs_.Press(mrYes);  // apply to the model
    dialogs_.Press(mrNo);   // OK: nothing more
    form_->UpdateMenuState();
    form_->Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(QFile::exists(folder_.file(QStringLiteral("3Dtrans.txt"))));
    for (int k = 0; k < 2; ++k) {
        const ExteriorOrientation truth = DemoTruth(k);
        const ExteriorOrientation& e = ProjectImages.Object(k)->Orientation.Exterior;
        EXPECT_NEAR(e.X0, truth.X0, 1e-4 * 1000.0) << k;  // object coordinates in mm
        EXPECT_NEAR(e.Y0, truth.Y0, 1e-4 * 1000.0) << k;
        EXPECT_NEAR(e.Z0, truth.Z0, 1e-4 * 1000.0) << k;
        EXPECT_NEAR(e.Omega, truth.Omega, 1e-4) << k;
        EXPECT_NEAR(e.Phi, truth.Phi, 1e-4) << k;
        EXPECT_NEAR(e.Kappa, truth.Kappa, 1e-4) << k;
        EXPECT_EQ(e.CoordSystem, 2) << k;
    }
    EXPECT_EQ(model->ControlBody, control);
    EXPECT_TRUE(CurrentProject->Modified);
}

TEST_F(RelativeOrientationRoad, FrameNumbersNormalCaseAndSaveQuestion)
{
    TModelRecord* model = MakeModel(2);
    ASSERT_TRUE(model);
    model->ApproxBaseLength = 0.0;
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));

    // A point measured right then left gets one number.
    TImageRecord* left = model->LeftImage;
    TImageRecord* right = model->RightImage;
    const int number = frame->EditPoint->value();
    const TMeasureReceiver& receiver = MeasureReceiver(TMeasureMode::RelativeOrientation);
    ASSERT_TRUE(bool(receiver));
    for (TImageRecord* image : {right, left}) {
        TMeasureClick click;
        click.Mode = TMeasureMode::RelativeOrientation;
        click.Image = image;
        SetImagePointXY(click.ImagePoint, 0.5, -0.25);
        receiver(click);
        EXPECT_EQ(click.Number, number);
    }
    ImagePointRecord p;
    EXPECT_GE(FindPointXY(*left->ImagePoints, number, p), 0);
    EXPECT_GE(FindPointXY(*right->ImagePoints, number, p), 0);
    EXPECT_GT(frame->EditPoint->value(), number);

    // The normal case computes without points: bx = 1, protocol in the project folder.
    QFile::remove(folder_.file(QStringLiteral("relative.txt")));
    ASSERT_TRUE(frame->ButtonCalc->isEnabled());
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    EXPECT_EQ(frame->ResultValues[0]->text(), QStringLiteral("1.000000"));
    EXPECT_TRUE(QFile::exists(folder_.file(QStringLiteral("relative.txt"))));

    // Abort in the save question keeps the frame. After the frame's Abort, Return answers No: the
    // frame closes without saving, and the status bar says so.
    dialogs_.Press(mrAbort);
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(FrameShown(frame));
    EXPECT_TRUE(dialogs_.shown.contains(QStringLiteral("Save relative orientation?")));
    dialogs_.Key(Qt::Key_Return);
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(FrameShown(frame));
    EXPECT_EQ(model->ModelOriented, 0);
    EXPECT_EQ(form_->StatusText(2), QStringLiteral("Relative orientation not saved"));
}

// "..." with another model made current in the dialog: the frame goes on with that model, shows it
// and saves into it; the model it was opened with stays as it was.
TEST_F(RelativeOrientationRoad, ModelDialogWithAnotherModelLeavesTheFrameOnThatModel)
{
    TModelRecord* first = MakeModel(0);
    ASSERT_TRUE(first);
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    ASSERT_EQ(frame->Label3->text(), first->ModelName);

    dialogs_.Then([](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        QTest::mouseClick(f.Button8, Qt::LeftButton);  // "New"
        f.ComboBox1->setCurrentIndex(2);
        f.ComboBox3->setCurrentIndex(3);
        f.ImageSelect();
        f.ComboBox4->setCurrentIndex(2);
        f.MethodSelect(2);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    QTest::mouseClick(frame->Button1, Qt::LeftButton);
    TModelRecord* second = CurrentModel;
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(frame->Label3->text(), second->ModelName);
    EXPECT_EQ(frame->Label9->text(), QString::number(ProjectImages.Object(2)->ImageNumber));
    EXPECT_EQ(frame->Label11->text(), QString::number(ProjectImages.Object(3)->ImageNumber));
    EXPECT_EQ(frame->Label2->text(), QStringLiteral("Stereo normal case"));

    ASSERT_TRUE(frame->ButtonCalc->isEnabled());
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    dialogs_.Press(mrYes);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    EXPECT_FALSE(FrameShown(frame));
    EXPECT_EQ(second->ModelOriented, 1);
    EXPECT_EQ(first->ModelOriented, 0);
    EXPECT_EQ(first->LeftImage, ProjectImages.Object(0));
    EXPECT_EQ(first->Method, 0);
    EXPECT_EQ(dialogs_.pending(), 0);
}

// "&Select points" on either list ticks the typed numbers there; with automatic transfer on the other
// list follows, without it the other list keeps its ticks, and Cancel changes nothing.
TEST_F(RelativeOrientationRoad, SelectPointsTicksTheTypedNumbersOnTheListItWasOpenedOn)
{
    ASSERT_TRUE(MakeModel(0));
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    const TRelOriState& state = frame->State();
    // Numbers of the left list that the right list holds too.
    std::vector<int> common;
    for (const TCheckItem& item : state.Left)
        for (const TCheckItem& other : state.Right)
            if (other.Number == item.Number)
                common.push_back(item.Number);
    ASSERT_GE(common.size(), 6u);
    const auto ticked = [](const TCheckList& list) {
        std::vector<int> numbers;
        for (const TCheckItem& item : list)
            if (item.Ticked)
                numbers.push_back(item.Number);
        return numbers;
    };
    const auto selectPoints = [&](QListView* view, const QString& entry, bool ok) {
        emit view->customContextMenuRequested(QPoint(4, 4));
        frame->PopupMenu1->hide();
        dialogs_.Then([entry, ok](QDialog& dialog) {
            auto& numbers = static_cast<TDecodeNumbersForm&>(dialog);
            numbers.Edit1->setText(entry);
            (ok ? numbers.BitBtn1 : numbers.BitBtn2)->click();
        });
        frame->Punkteauswaehlen1->trigger();
    };
    EXPECT_EQ(frame->Punkteauswaehlen1->text(), QStringLiteral("&Select points"));
    const auto sorted = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<int> two = sorted({common[1], common[3]});

    ASSERT_TRUE(frame->SpeedButton7->isChecked());
    selectPoints(frame->clbLeftPoints, QStringLiteral("%1,%2").arg(common[1]).arg(common[3]), true);
    EXPECT_EQ(sorted(ticked(state.Left)), two);
    EXPECT_EQ(sorted(ticked(state.Right)), two) << "automatic transfer to the right list";
    EXPECT_EQ(state.PairCount, 2);
    EXPECT_EQ(frame->clbLeftPoints->model()->data(frame->clbLeftPoints->model()->index(0, 0), Qt::CheckStateRole),
              state.Left[0].Ticked ? Qt::Checked : Qt::Unchecked);

    // Cancel changes nothing.
    selectPoints(frame->clbRightPoints, QStringLiteral("all"), false);
    EXPECT_EQ(sorted(ticked(state.Right)), two);

    // Without automatic transfer the right list's selection stays there.
    frame->SpeedButton7->setChecked(false);
    selectPoints(frame->clbRightPoints, QString::number(common[5]), true);
    EXPECT_EQ(ticked(state.Right), std::vector<int>{common[5]});
    EXPECT_EQ(sorted(ticked(state.Left)), two);
    EXPECT_EQ(dialogs_.pending(), 0);
}

// A point row reached with the keys in either list is taken as a click on it: its number goes to the
// point edit.
TEST_F(RelativeOrientationRoad, APointRowReachedWithTheKeysIsTakenAsAClick)
{
    ASSERT_TRUE(MakeModel(0));
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    const TRelOriState& state = frame->State();
    for (QListView* view : {frame->clbLeftPoints, frame->clbRightPoints}) {
        const TCheckList& list = view == frame->clbLeftPoints ? state.Left : state.Right;
        SCOPED_TRACE(view == frame->clbLeftPoints ? "left" : "right");
        ASSERT_GE(list.size(), 3u);
        view->setCurrentIndex(view->model()->index(0, 0));
        frame->EditPoint->setValue(list[0].Number);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(frame->EditPoint->value(), list[1].Number);
        QTest::keyClick(view, Qt::Key_End);
        EXPECT_EQ(frame->EditPoint->value(), list.back().Number);
        // A tick (Space, with automatic transfer on) keeps the row: the next Down goes on from it.
        ASSERT_TRUE(frame->SpeedButton7->isChecked());
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Space);
        EXPECT_EQ(view->currentIndex().row(), 1);
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(frame->EditPoint->value(), list[2].Number);
        // Prepared again, the lists are filled anew and have no chosen row.
        frame->PrepareFrame();
        EXPECT_FALSE(view->currentIndex().isValid());
    }
}

// Filling the lists shows each point's own active flag, with automatic transfer on: a model whose
// points pair with no control point, or a model without points, leaves the control points ticked,
// on opening and after the target is chosen again.
TEST_F(RelativeOrientationRoad, FilledListsShowTheActiveFlagsWhateverTheModelHolds)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    ASSERT_TRUE(control->Points);
    int active = 0;
    for (const ObjectPointRecord& p : control->Points->Points)
        active += p.PointOff == 0 ? 1 : 0;
    ASSERT_GT(active, 0);
    const auto checkedCount = [](QTreeWidget* list) {
        int n = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            n += list->topLevelItem(r)->checkState(0) == Qt::Checked ? 1 : 0;
        return n;
    };
    struct Case {
        const char* name;
        bool modelPoint;  // one active model point whose number no control point has
    };
    for (const Case& c : {Case{"model without points", false}, Case{"model point without partner", true}}) {
        SCOPED_TRACE(c.name);
        if (c.modelPoint) {
            ObjectPointRecord point;
            SetObjectPoint(987654, point, 0.1, 0.2, -1.0);
            AddPointXYZ(*ModelPointBody(*model).Points, point);
        }
        CurrentModel = model;
        CurrentObject = control;
        int opened = -1, rechosen = -1, sourceChecked = -1;
        bool automatic = false;
        dialogs_.Then([&](QDialog& dialog) {
            auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
            automatic = f.SpeedButton1->isChecked();
            opened = checkedCount(f.ListView1);
            sourceChecked = checkedCount(f.ListView3);
            emit f.ComboBoxEx2->activated(f.ComboBoxEx2->currentIndex());
            rechosen = checkedCount(f.ListView1);
            dialog.reject();
        });
        form_->UpdateMenuState();
        form_->Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
        EXPECT_EQ(dialogs_.pending(), 0);
        EXPECT_TRUE(automatic);
        EXPECT_EQ(sourceChecked, c.modelPoint ? 1 : 0);
        EXPECT_EQ(opened, active);
        EXPECT_EQ(rechosen, active);
    }
}

// Mode 1 of the transformation dialog: a click into a list carries its checks over, "Select all"
// changes its own list only; the number dialog opens at its list; "..." of the target refills the
// target list alone; "Output log" shows the report of the last transformation of the run.
TEST_F(RelativeOrientationRoad, AbsoluteOrientationListsAndReportAsInTheTransformationDialog)
{
    RegisterObjectDialogs();
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    ASSERT_TRUE(control->Points && control->Points->Count >= 4);
    int active = 0;
    for (const ObjectPointRecord& p : control->Points->Points)
        active += p.PointOff == 0 ? 1 : 0;
    TCoordinateListXYZ& modelPoints = *ModelPointBody(*model).Points;
    for (int i = 0; i < 4; ++i)
        AddPointXYZ(modelPoints, control->Points->Points[std::size_t(i)]);
    ObjectPointRecord lonely;
    SetObjectPoint(987654, lonely, 0.1, 0.2, -1.0);
    AddPointXYZ(modelPoints, lonely);
    CurrentModel = model;
    CurrentObject = control;
    const QString report = folder_.file(QStringLiteral("transformation.txt"));
    ASSERT_TRUE(folder_.write(QStringLiteral("transformation.txt"), "2D\n"));
    TransformReportName = report;
    const auto checkedCount = [](QTreeWidget* list) {
        int n = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            n += list->topLevelItem(r)->checkState(0) == Qt::Checked ? 1 : 0;
        return n;
    };
    int targetOpened = -1, targetAfterClick = -1, sourceAfterClick = -1, targetAll = -1, sourceAfterAll = -1;
    int sourceAfterProperties = -1, targetAfterProperties = -1;
    QString logShown;
    QPoint numbersAt;
    int listY = -1;
    dialogs_.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        ASSERT_EQ(f.ListView3->topLevelItemCount(), 5);
        targetOpened = checkedCount(f.ListView1);
        QTreeWidgetItem* first = f.ListView3->topLevelItem(0);
        const QRect row = f.ListView3->visualItemRect(first);
        QTest::mouseClick(f.ListView3->viewport(), Qt::LeftButton, {}, QPoint(row.center().x() + row.width() / 4, row.center().y()));
        targetAfterClick = checkedCount(f.ListView1);
        sourceAfterClick = checkedCount(f.ListView3);
        f.SelectAllClick(f.ListView1);
        targetAll = checkedCount(f.ListView1);
        sourceAfterAll = checkedCount(f.ListView3);
        QTest::mouseClick(f.OutputLogButton, Qt::LeftButton);
        listY = f.ListView3->mapToGlobal(f.ListView3->pos()).y();
        f.SelectNumbersClick(f.ListView3);
        {
            const QSignalBlocker block(f.ListView3);
            f.ListView3->topLevelItem(1)->setCheckState(0, Qt::Checked);
        }
        const int sourceBefore = checkedCount(f.ListView3);
        f.TargetPropertiesClick();
        sourceAfterProperties = checkedCount(f.ListView3) - sourceBefore;
        targetAfterProperties = checkedCount(f.ListView1);
        dialog.reject();
    });
    dialogs_.Then([&](QDialog& dialog) {
        logShown = dialog.windowTitle();
        dialog.reject();
    });
    dialogs_.Then([&](QDialog& dialog) {
        auto& numbers = dynamic_cast<TDecodeNumbersForm&>(dialog);
        numbersAt = numbers.pos();
        numbers.Edit1->setText(QString::number(control->Points->Points[0].PointNumber));
        numbers.BitBtn1->click();
    });
    dialogs_.Reject();  // the target's object properties
    form_->UpdateMenuState();
    form_->Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs_.pending(), 0) << dialogs_.shown.join('|').toStdString();
    EXPECT_EQ(targetOpened, active);
    EXPECT_EQ(targetAfterClick, 4) << "the partners of the four model points";
    EXPECT_EQ(sourceAfterClick, 4) << "987654 has no partner";
    EXPECT_EQ(targetAll, control->Points->Count);
    EXPECT_EQ(sourceAfterAll, 4) << "Select all leaves the other list";
    EXPECT_EQ(logShown, report);
    EXPECT_EQ(numbersAt.y(), listY) << "the number dialog at its list";
    EXPECT_EQ(sourceAfterProperties, 0) << "the source list keeps its checks";
    EXPECT_EQ(targetAfterProperties, active) << "the target list refilled";
    EXPECT_EQ(TransformReportName, report);
}

// "Output log" of the absolute orientation before any calculation of the run says there is no
// protocol yet instead of doing nothing.
TEST_F(RelativeOrientationRoad, AbsoluteOrientationOutputLogBeforeACalculationSaysSo)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    CurrentModel = model;
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    CurrentObject = control;
    TransformReportName.clear();  // as at the program's start
    qsizetype shownBefore = -1, shownAfter = -1;
    QString note;
    dialogs_.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        form_->ShowStatusText(2, QString());
        shownBefore = dialogs_.shown.size();
        QTest::mouseClick(f.OutputLogButton, Qt::LeftButton);
        shownAfter = dialogs_.shown.size();
        note = form_->StatusText(2);
        dialog.reject();
    });
    form_->UpdateMenuState();
    form_->Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs_.pending(), 0) << dialogs_.shown.join('|').toStdString();
    EXPECT_EQ(shownAfter, shownBefore);
    EXPECT_EQ(note, QStringLiteral("No protocol yet: 3Dtrans.txt"));
}

// The target list opens in the object unit with its decimals; choosing another target lists it as
// the source list is shown: model coordinates without a unit, with 8 decimals.
TEST_F(RelativeOrientationRoad, ChoosingAnotherTargetListsItWithTheSourceListsUnitAndDecimals)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    ASSERT_TRUE(control->Points && control->Points->Count > 0);
    const ObjectPointRecord first = control->Points->Points.front();
    LayoutSettings.DecimalsObject = 3;
    CurrentModel = model;
    CurrentObject = control;
    QStringList opened, rechosen, source;
    dialogs_.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        const auto shown = [](QTreeWidget* list) {
            QStringList texts;
            for (int c = 1; c < 4; ++c)
                texts << list->headerItem()->text(c);
            if (list->topLevelItemCount() > 0)
                texts << list->topLevelItem(0)->text(1).trimmed();
            return texts;
        };
        opened = shown(f.ListView1);
        source = shown(f.ListView3);
        emit f.ComboBoxEx2->activated(f.ComboBoxEx2->currentIndex());
        rechosen = shown(f.ListView1);
        dialog.reject();
    });
    form_->UpdateMenuState();
    form_->Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs_.pending(), 0);
    ASSERT_EQ(opened.size(), 4);
    ASSERT_EQ(rechosen.size(), 4);
    ASSERT_GE(source.size(), 3);
    EXPECT_EQ(opened[3], FormatValueUnit(first.X, LengthFamily, LayoutSettings.MetricUnitsObject, 0, 3, false));
    EXPECT_EQ(rechosen.mid(0, 3), source.mid(0, 3));
    EXPECT_NE(rechosen.mid(0, 3), opened.mid(0, 3));
    EXPECT_EQ(rechosen[3], FormatValueUnit(first.X, LengthFamily, 6, 0, 8, false));
}

// The result shows every number with the program's decimal sign, the scale as the positions.
TEST_F(RelativeOrientationRoad, AbsoluteOrientationResultUsesTheProgramsDecimalSign)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    ModelPointBody(*model).Transformation.MeanScale = 2.5;
    ModelPointBody(*model).Transformation.X0 = 1.5;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), CurrentObject), 0);
    SetDecimalSign(QLatin1Char(','));
    QString x0, scale;
    dialogs_.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        x0 = f.ResultEdits[0]->text();
        scale = f.ResultEdits[6]->text();
        dialog.reject();
    });
    form_->UpdateMenuState();
    form_->Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    ResetDecimalSign();
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_TRUE(x0.contains(QLatin1Char(','))) << x0.toStdString();
    EXPECT_EQ(scale, QStringLiteral("2,5000000000"));
}

// A warning of the adjustment is a calculation error: said as such, and nothing is offered for saving.
TEST_F(RelativeOrientationRoad, AWarningIsReportedAsACalculationErrorAndNotOfferedForSaving)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    ASSERT_TRUE(frame->ButtonCalc->isEnabled());
    frame->State().Adjust = [](TModelRecord&, int) { return -2002; };
    dialogs_.Press(mrOK);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    ASSERT_FALSE(dialogs_.shown.isEmpty());
    EXPECT_EQ(dialogs_.shown.last(), QStringLiteral("Calculation error: -2002"));
    EXPECT_FALSE(frame->BitBtn4->isEnabled());
    // Closing asks nothing: there is nothing to save.
    const qsizetype asked = dialogs_.shown.size();
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(FrameShown(frame));
    EXPECT_EQ(dialogs_.shown.size(), asked);
    EXPECT_EQ(model->ModelOriented, 0);
}

// A failed Calculate after a good one keeps Save on (the flag stays): the frame shows what the failed
// run left, which is what Save would store.
TEST_F(RelativeOrientationRoad, AFailedCalculationAfterAGoodOneShowsWhatSaveWouldStore)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    ASSERT_TRUE(frame->ButtonCalc->isEnabled());
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    ASSERT_TRUE(frame->BitBtn4->isEnabled());
    frame->State().Adjust = [](TModelRecord& m, int) {
        m.iv_by = 0.25;
        return 1005;
    };
    dialogs_.Press(mrOK);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    EXPECT_EQ(dialogs_.shown.last(), QStringLiteral("Calculation error: 1005"));
    EXPECT_TRUE(frame->BitBtn4->isEnabled());
    EXPECT_EQ(frame->ResultValues[1]->text(), QStringLiteral("0.250000"));
    EXPECT_EQ(frame->State().Working()->iv_by, 0.25);
}

// Calculate, then "..." and OK: the working copy is the model's again, so the frame no longer offers
// the dropped calculation; Close asks nothing and the model is not marked oriented with its old blocks.
TEST_F(RelativeOrientationRoad, ModelDialogAfterACalculationDropsTheOfferToSave)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->ModelOriented, 0);
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    ASSERT_TRUE(frame->ButtonCalc->isEnabled());
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    ASSERT_TRUE(frame->BitBtn4->isEnabled());
    ASSERT_NE(frame->State().Working()->RightExterior.X0, 0.0);

    dialogs_.Then([](QDialog& dialog) {
        QTest::mouseClick(static_cast<TModelPropertiesForm&>(dialog).BitBtn2, Qt::LeftButton);
    });
    QTest::mouseClick(frame->Button1, Qt::LeftButton);
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_EQ(frame->State().Working()->RightExterior.X0, model->RightExterior.X0);
    EXPECT_FALSE(frame->BitBtn4->isEnabled());
    const qsizetype asked = dialogs_.shown.size();
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(FrameShown(frame));
    EXPECT_EQ(dialogs_.shown.size(), asked) << dialogs_.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(model->ModelOriented, 0);
}

// The frame's own leads: each group box's corner says "Show/hide" and folds its box, "No.:" has its
// hint, "?" shows the relative orientation's quick help, a click on the model's name chooses the model
// (there is no separate button for it), and the "Close" panel closes the frame.
TEST_F(RelativeOrientationRoad, CornersHelpModelLabelAndClosePanel)
{
    TModelRecord* first = MakeModel(0);
    TModelRecord* second = MakeModel(0);
    ASSERT_TRUE(first && second && first != second);
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    EXPECT_EQ(frame->State().Source(), second);

    for (QWidget* shape : frame->Shapes) {
        ASSERT_TRUE(shape);
        auto* box = qobject_cast<QGroupBox*>(shape->parentWidget());
        ASSERT_TRUE(box);
        SCOPED_TRACE(box->title().toStdString());
        EXPECT_EQ(shape->toolTip(), QStringLiteral("Show/hide"));
        QTest::mouseClick(shape, Qt::LeftButton);
        EXPECT_TRUE(IsGroupBoxCollapsed(shape));
        QTest::mouseClick(shape, Qt::LeftButton);
        EXPECT_FALSE(IsGroupBoxCollapsed(shape));
    }
    ASSERT_TRUE(frame->Label5);
    EXPECT_EQ(frame->Label5->text(), QStringLiteral("No.:"));
    EXPECT_EQ(frame->Label5->toolTip(), QStringLiteral("Click for next option"));

    const qsizetype shown = dialogs_.shown.size();
    QTest::mouseClick(frame->spFrameHelp, Qt::LeftButton);
    auto* help = dynamic_cast<TFrameHelp*>(form_->Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->IsShown());
    EXPECT_EQ(help->ShownTopic(), 19);
    EXPECT_EQ(dialogs_.shown.size(), shown) << dialogs_.shown.join(QLatin1Char('|')).toStdString();

    for (const QPushButton* button : frame->findChildren<QPushButton*>())
        EXPECT_NE(button->text(), QStringLiteral("Choose"));
    QString title;
    dialogs_.Then([&title, first](QDialog& dialog) {
        auto& chooser = static_cast<TListSelectForm&>(dialog);
        title = chooser.windowTitle();
        chooser.ListBox1->setCurrentRow(ProjectModels.IndexOfObject(first));
        chooser.BitBtn1->click();
    });
    QTest::mouseClick(frame->Label3, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Stereo models"));
    EXPECT_EQ(CurrentModel, first);
    EXPECT_EQ(frame->State().Source(), first);
    EXPECT_EQ(frame->Label3->text(), first->ModelName);

    ASSERT_TRUE(frame->Panel3);
    EXPECT_EQ(frame->Panel3->text(), QStringLiteral("Close"));
    QTest::mouseClick(frame->Panel3, Qt::LeftButton);
    EXPECT_FALSE(FrameShown(frame));
    EXPECT_EQ(CommandMode, 0);
}

// Two models may carry one name (the model dialog's "New" and "Rename" do not check). The "Stereo
// models" chooser found the chosen model by its name and always prepared the first of them; the row
// chosen gives its own model, in the list's own order and sorted.
TEST_F(RelativeOrientationRoad, StereoModelsChooserGivesTheChosenRowsModelOfTwoOfOneName)
{
    TModelRecord* first = MakeModel(0);
    TModelRecord* second = MakeModel(0);
    ASSERT_TRUE(first && second && first != second);
    second->LeftImage = ProjectImages.Object(2);
    second->RightImage = ProjectImages.Object(3);
    ProjectModels.SetKey(ProjectModels.IndexOfObject(second), first->ModelName);
    second->ModelName = first->ModelName;
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "in the list's order");
        CurrentModel = first;
        TFrameRelOri* frame = OpenFrame();
        ASSERT_TRUE(frame && FrameShown(frame));
        ASSERT_EQ(frame->State().Source(), first);
        dialogs_.Then([sorted, second](QDialog& dialog) {
            auto& chooser = static_cast<TListSelectForm&>(dialog);
            if (chooser.Sortieren1->isChecked() != sorted)
                chooser.Sortieren1->trigger();
            for (int row = 0; row < chooser.ListBox1->count(); ++row)
                if (chooser.ListBox1->item(row)->data(Qt::UserRole).toInt() == ProjectModels.IndexOfObject(second))
                    chooser.ListBox1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            chooser.BitBtn1->click();
        });
        QTest::mouseClick(frame->Label3, Qt::LeftButton);
        EXPECT_EQ(dialogs_.pending(), 0);
        EXPECT_EQ(CurrentModel, second);
        EXPECT_EQ(frame->State().Source(), second);
        EXPECT_EQ(frame->Label9->text(), QString::number(ProjectImages.Object(2)->ImageNumber));
        EXPECT_EQ(frame->Label11->text(), QString::number(ProjectImages.Object(3)->ImageNumber));
        QTest::mouseClick(frame->Panel3, Qt::LeftButton);
        EXPECT_FALSE(FrameShown(frame));
    }
}

// "Measure" switches each open image window by its own mode (measuring back to normal, any other to
// measuring) and brings the left window forward each time; the button follows the window switched
// last. An overview with its picture leads to its image's window as the thumbnails do.
TEST_F(RelativeOrientationRoad, MeasureSwitchesEachWindowByItsOwnModeAndOverviewsLeadToTheWindows)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    TChildForm1* left = ImageWindowOf(model->LeftImage);
    TChildForm1* right = ImageWindowOf(model->RightImage);
    ASSERT_TRUE(left && right && left->SubWindow() && right->SubWindow());
    ASSERT_TRUE(frame->ButtonMeasure->isEnabled());
    QMdiArea* area = left->SubWindow()->mdiArea();
    ASSERT_TRUE(area);

    using M = TMeasureMode;
    struct Case {
        M leftBefore, rightBefore, leftAfter, rightAfter;
        bool down;
    };
    const Case cases[] = {
        {M::Nothing, M::RelativeOrientation, M::RelativeOrientation, M::Nothing, false},
        {M::RelativeOrientation, M::Nothing, M::Nothing, M::RelativeOrientation, true},
        {M::Nothing, M::Nothing, M::RelativeOrientation, M::RelativeOrientation, true},
        {M::RelativeOrientation, M::RelativeOrientation, M::Nothing, M::Nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        left->SetMeasuringMode(c.leftBefore);
        right->SetMeasuringMode(c.rightBefore);
        area->setActiveSubWindow(right->SubWindow());
        QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
        EXPECT_EQ(left->Mode(), c.leftAfter);
        EXPECT_EQ(right->Mode(), c.rightAfter);
        EXPECT_EQ(frame->ButtonMeasure->isChecked(), c.down);
        EXPECT_EQ(frame->Timer1->isActive(), c.down);
        EXPECT_EQ(area->activeSubWindow(), left->SubWindow()) << "the left window comes to the front";
    }
    // While the button blinks, showing the results puts "Measure" back; the blinking goes on.
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);
    ASSERT_TRUE(frame->Timer1->isActive());
    frame->ButtonMeasure->setText(QStringLiteral("Active"));  // as a tick of the timer leaves it
    frame->ShowResults();
    EXPECT_EQ(frame->ButtonMeasure->text(), QStringLiteral("Measure"));
    EXPECT_TRUE(frame->Timer1->isActive());
    QTest::mouseClick(frame->ButtonMeasure, Qt::LeftButton);

    for (const char* name : {"PaintBox1", "PaintBox2"}) {
        SCOPED_TRACE(name);
        TChildForm1* window = QLatin1String(name) == QLatin1String("PaintBox1") ? left : right;
        auto* box = frame->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(box);
        ASSERT_TRUE(window->Image() && window->Image()->Picture);
        EXPECT_EQ(box->cursor().shape(), Qt::CrossCursor);
        const QSize picture = window->Image()->Picture->Image().size().scaled(box->size(), Qt::KeepAspectRatio);
        ASSERT_FALSE(picture.isEmpty());
        const auto at = [&](double f) { return QPoint(int(picture.width() * f), int(picture.height() * f)); };
        for (int i = 0; i < 3; ++i)
            window->ZoomStep(+1, 400, 300);
        ActiveImageWindow = nullptr;
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at(0.3));
        EXPECT_EQ(ActiveImageWindow, window);
        const QPoint near = window->ScrollPosition();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at(0.7));
        const QPoint far = window->ScrollPosition();
        EXPECT_GT(far.x(), near.x());
        EXPECT_GT(far.y(), near.y());
        QMouseEvent drag(QEvent::MouseMove, QPointF(at(0.3)), box->mapToGlobal(QPointF(at(0.3))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &drag);
        EXPECT_EQ(window->ScrollPosition(), near);
    }
    QTest::mouseClick(frame->BitBtn1, Qt::LeftButton);
}

// The model points' list sorts a clicked column by its numbers; a click on a row selects that point
// for the image windows and, with "Stereo model" as the image display, centres each window on the
// point projected with the model's orientation of that image.
// The overviews draw the model's pairs (lime) only while the frame holds the model: after another
// command took over, a paint finds none, rather than the freed lists of the working copy.
TEST_F(RelativeOrientationRoad, OverviewsDrawNoPairsOnceTheWorkingModelIsGone)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    TFrameRelOri* frame = OpenFrame();
    ASSERT_TRUE(frame && FrameShown(frame));
    ASSERT_GT(frame->CollectPointPairs(), 0);
    const auto limePixels = [frame] {
        int count = 0;
        for (const char* name : {"PaintBox1", "PaintBox2"}) {
            auto* box = frame->findChild<QWidget*>(QLatin1String(name));
            if (!box)
                return -1;
            const QImage shot = box->grab().toImage();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    count += shot.pixel(x, y) == qRgb(0, 255, 0);
        }
        return count;
    };
    ASSERT_GT(limePixels(), 0) << "the pairs are drawn while the frame holds the model";
    frame->CleanUpFrame();
    EXPECT_EQ(limePixels(), 0);
}

TEST_F(RelativeOrientationRoad, ModelPointsSortByNumberAndAClickedPointIsShownInTheModelWindows)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    SetModelExterior(model->LeftExterior, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    SetModelExterior(model->RightExterior, 1, 0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    struct Point {
        int number;
        double x, y, z;
    };
    const Point points[] = {{7, 0.0, 0.0, -5.0}, {8, 10.0, 2.0, -5.0}, {9, -1.5, 0.5, -5.0}};
    for (const Point& q : points) {
        ObjectPointRecord point;
        SetObjectPoint(q.number, point, q.x, q.y, q.z);
        AddPointXYZ(*ModelPointBody(*model).Points, point);
    }
    TImageWindowManager* windows = ImageWindowManager();
    ASSERT_TRUE(windows && windows->ShowModelImageWindows(model));
    TChildForm1* left = ImageWindowOf(model->LeftImage);
    ASSERT_TRUE(left);
    for (int i = 0; i < 3; ++i)
        left->ZoomStep(+1, 400, 300);
    const int before = ModelImageDisplay;

    QStringList sorted;
    int selected = -2;
    QPointF centre;
    dialogs_.Then([&](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        f.Pages->setCurrentIndex(2);
        QHeaderView* header = f.ListView3DCoords->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
        for (int i = 0; i < f.ListView3DCoords->topLevelItemCount(); ++i)
            sorted << f.ListView3DCoords->topLevelItem(i)->text(0);
        f.DisplayModel->setChecked(true);
        QTreeWidgetItem* seven = f.ListView3DCoords->findItems(QStringLiteral("7"), Qt::MatchExactly, 0).value(0);
        ASSERT_TRUE(seven);
        const QRect row = f.ListView3DCoords->visualItemRect(seven);
        QTest::mouseClick(f.ListView3DCoords->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        selected = model->ModelPoints->Points->Selected;
        const QSize view = left->ImageCtrl1->viewport()->size();
        centre = (QPointF(left->ScrollPosition()) + QPointF(view.width() / 2.0, view.height() / 2.0)) / left->Scale();
        f.reject();
    });
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    ModelImageDisplay = before;

    EXPECT_EQ(sorted, (QStringList{"9", "7", "8"}));
    EXPECT_EQ(selected, 0) << "point 7 is the first of the model's points";
    ImageParameterSet set = model->LeftImage->Orientation;
    set.Exterior = model->LeftExterior;
    ObjectPointRecord seven;
    SetObjectPoint(7, seven, 0.0, 0.0, -5.0);
    ImagePointRecord image, pixel;
    ASSERT_TRUE(ProjectObjectPoint(set, seven, image, true, pixel));
    EXPECT_NEAR(centre.x(), pixel.X, 1.0);
    EXPECT_NEAR(centre.y(), pixel.Y, 1.0);
}

// The model's Properties from the project tree: "Delete" is live with a model, and the object made by
// "-> Object" is in the tree's Objects branch as soon as the dialog closes.
TEST_F(RelativeOrientationRoad, TreeModelPropertiesShowTheNewObjectAtOnce)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    ObjectPointRecord point;
    SetObjectPoint(7, point, 0.1, 0.2, -1.0);
    AddPointXYZ(*ModelPointBody(*model).Points, point);
    TProjectTreeModel& tree = form_->ProjectTree().Model();
    const auto objectNames = [&tree] {
        QStringList names;
        const QModelIndex objects = tree.GroupIndex(TreeNodeKind::Objects);
        for (int row = 0; row < tree.rowCount(objects); ++row)
            names << tree.data(tree.index(row, 0, objects)).toString();
        return names;
    };
    ASSERT_FALSE(objectNames().contains(model->ModelName));
    form_->UpdateModelTree();
    const QModelIndex models = tree.GroupIndex(TreeNodeKind::Models);
    ASSERT_GT(tree.rowCount(models), 0);
    form_->ProjectTree().View().selectionModel()->setCurrentIndex(tree.index(0, 0, models),
                                                                  QItemSelectionModel::ClearAndSelect);
    form_->UpdateMenuState();
    bool deleteEnabled = false;
    dialogs_.Then([&deleteEnabled](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        deleteEnabled = f.Button2->isEnabled();
        QTest::mouseClick(f.Button5, Qt::LeftButton);
        f.reject();
    });
    form_->Command(QStringLiteral("PopupModellEigenschaften1"))->trigger();
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_TRUE(deleteEnabled);
    EXPECT_TRUE(ProjectObjects.Find(model->ModelName));
    EXPECT_TRUE(objectNames().contains(model->ModelName)) << objectNames().join(QLatin1Char('|')).toStdString();
}

// "-> Object" a second time adds the model's points again beside the first copy, without a question:
// objects of one name are kept (files read them back), and nothing the user had is replaced.
TEST_F(RelativeOrientationRoad, ToObjectAgainAddsACopyBesideTheFirst)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    ObjectPointRecord point;
    SetObjectPoint(7, point, 0.1, 0.2, -1.0);
    AddPointXYZ(*ModelPointBody(*model).Points, point);
    const QString name = model->ModelName;
    const auto storedZ = [&name] {
        std::vector<double> z;
        for (int i = 0; i < ProjectObjects.Count(); ++i) {
            const TBodyRecord* body = ProjectObjects.Object(i);
            if (ProjectObjects.Key(i) == name && body->Points && body->Points->Count == 1)
                z.push_back(body->Points->Points[0].Z);
        }
        return z;
    };
    const auto toObject = [&](double z) {
        dialogs_.Then([z](QDialog& dialog) {
            auto& f = static_cast<TModelPropertiesForm&>(dialog);
            CurrentModel->ModelPoints->Points->Points[0].Z = z;
            QTest::mouseClick(f.Button5, Qt::LeftButton);
            QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
        });
    };

    toObject(-1.0);
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_EQ(storedZ(), (std::vector<double>{-1.0}));

    toObject(-2.0);
    dialogs_.shown.clear();
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_TRUE(dialogs_.shown.filter(QStringLiteral("exists already")).isEmpty())
        << dialogs_.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedZ(), (std::vector<double>{-1.0, -2.0}));
}

TEST_F(RelativeOrientationRoad, ModelDialogConversionAndClipboardAndAbsoluteRefusal)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    SetModelExterior(model->RightExterior, 1, 0, 1.0, 0.1, 0.05, 0.01, 0.02, 0.03);
    ObjectPointRecord point;
    SetObjectPoint(7, point, 0.1, 0.2, -1.0);
    AddPointXYZ(*ModelPointBody(*model).Points, point);
    PointClipboard.clear();

    dialogs_.Then([](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        f.Edit8->setText(QStringLiteral("2"));
        QTest::mouseClick(f.Button3, Qt::LeftButton);  // answered Yes below
        f.ListView3DCoords->selectAll();
        f.CopyPointsClick();
        f.PastePointsClick();
        f.PastePointsClick();
        EXPECT_EQ(f.Label47->text(), QStringLiteral("3 Points"));
        EXPECT_TRUE(f.Button2->isEnabled()) << "with a model";
        EXPECT_TRUE(f.BitBtn4->isEnabled());
        f.ListView3DCoords->topLevelItem(0)->setCheckState(0, Qt::Unchecked);  // switches point 7 off
        QTest::mouseClick(f.Button5, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    dialogs_.Press(mrYes);
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    EXPECT_DOUBLE_EQ(model->RightImage->Orientation.Exterior.X0, 2.0);
    EXPECT_DOUBLE_EQ(model->RightImage->Orientation.Exterior.Y0, 0.2);
    EXPECT_EQ(model->ModelPoints->Points->Points.size(), 3u);
    EXPECT_EQ(model->ModelPoints->Points->Points[0].PointOff, 1);
    TBodyRecord* object = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(model->ModelName, object), 0);
    EXPECT_NE(object, model->ModelPoints.get());

    // The relative orientation frame never keeps a freed dialog.
    delete ModelPropertiesInstance();
    EXPECT_EQ(ModelPropertiesInstance(), nullptr);

    // No relative orientation: the absolute orientation is refused.
    model->ModelOriented = 0;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), CurrentObject), 0);
    int status = 0;
    dialogs_.Then([&status](QDialog& dialog) {
        status = static_cast<TAbsoluteOrientationForm&>(dialog).CalculateClick();
        dialog.reject();
    });
    dialogs_.Press(mrOK);
    form_->UpdateMenuState();
    form_->Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(status, 2008);
    EXPECT_TRUE(dialogs_.shown.contains(QStringLiteral("No relative orientatiion found for stereo model")));
}

// Direct parameter input writes the typed positions and angles into both blocks; each block keeps its
// coordinate system and its matrix follows the typed angles.
TEST_F(RelativeOrientationRoad, DirectInputKeepsEachBlocksCoordinateSystem)
{
    TModelRecord* model = MakeModel(3);
    ASSERT_TRUE(model);
    SetModelExterior(model->LeftExterior, 2, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    SetModelExterior(model->RightExterior, 3, 0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    const int angleUnits = LayoutSettings.AngleUnits;
    LayoutSettings.AngleUnits = 0;  // radians
    dialogs_.Then([](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        const char* left[] = {"0.5", "0.25", "0.125", "0.01", "0.02", "0.03"};
        const char* right[] = {"1.5", "0.1", "-0.2", "-0.04", "0.05", "0.06"};
        for (int i = 0; i < 6; ++i) {
            f.LeftEdits[std::size_t(i)]->setText(QString::fromLatin1(left[i]));
            f.RightEdits[std::size_t(i)]->setText(QString::fromLatin1(right[i]));
        }
        QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
    });
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    LayoutSettings.AngleUnits = angleUnits;
    EXPECT_EQ(model->LeftExterior.CoordSystem, 2);
    EXPECT_EQ(model->RightExterior.CoordSystem, 3);
    EXPECT_DOUBLE_EQ(model->LeftExterior.X0, 0.5);
    EXPECT_DOUBLE_EQ(model->RightExterior.Kappa, 0.06);
    for (const ExteriorOrientation* block : {&model->LeftExterior, &model->RightExterior}) {
        Matrix3x3 R;
        RotationMatrix(R, block->RotationOrder, block->Omega, block->Phi, block->Kappa);
        for (int i = 0; i < 9; ++i)
            EXPECT_DOUBLE_EQ(block->RotationMatrix.e[i], R.e[i]) << i;
    }
}

// OK reads the values in order and writes each into the model as it is read; the first that does not
// read stops there, is said, and keeps the dialog open. The values before it stay written (the flag
// unticked, the left block typed in full), those after it keep the model's; Close keeps them too.
TEST_F(RelativeOrientationRoad, ModelDialogOkWritesTheValuesReadBeforeARefusedOne)
{
    struct Case {
        const char* name;
        int method;
        const char* base;
        int badRight;  // the right block's edit that does not read; -1 for none
    };
    const Case cases[] = {
        {"base length refused", 0, "abc", -1},
        {"direct input, the right block's Y0 refused", 3, "2", 1},
        {"direct input, the right block's phi refused", 3, "2", 4},
    };
    const int angleUnits = LayoutSettings.AngleUnits;
    LayoutSettings.AngleUnits = 0;  // radians
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TModelRecord* model = MakeModel(c.method);
        ASSERT_TRUE(model);
        model->ModelOriented = 1;
        model->ApproxBaseLength = 1.0;
        SetModelExterior(model->LeftExterior, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        SetModelExterior(model->RightExterior, 0, 0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        const ExteriorOrientation rightBefore = model->RightExterior;
        CurrentProject->Modified = false;
        const char* left[] = {"0.5", "0.25", "0.125", "0.01", "0.02", "0.03"};
        const char* right[] = {"1.5", "0.1", "-0.2", "-0.04", "0.05", "0.06"};
        bool stayedOpen = false;
        dialogs_.Then([&](QDialog& dialog) {
            auto& f = static_cast<TModelPropertiesForm&>(dialog);
            f.CheckBox1->setChecked(false);
            f.Edit8->setText(QString::fromLatin1(c.base));
            for (int i = 0; i < 6; ++i) {
                f.LeftEdits[std::size_t(i)]->setText(QString::fromLatin1(left[i]));
                f.RightEdits[std::size_t(i)]->setText(i == c.badRight ? QStringLiteral("abc")
                                                                      : QString::fromLatin1(right[i]));
            }
            QTest::mouseClick(f.BitBtn2, Qt::LeftButton);  // "Invalid input", answered below
            stayedOpen = f.isVisible();
            QTest::mouseClick(f.BitBtn1, Qt::LeftButton);  // Close
        });
        dialogs_.Press(mrOK);
        form_->Command(QStringLiteral("Modelle1"))->trigger();
        EXPECT_EQ(dialogs_.pending(), 0);
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(dialogs_.shown.contains(QStringLiteral("Invalid input")));
        EXPECT_EQ(model->ModelOriented, 0);
        EXPECT_EQ(model->Method, c.method);
        EXPECT_TRUE(CurrentProject->Modified) << "what was written is not dropped without a question";
        if (c.method != 3) {
            EXPECT_EQ(model->ApproxBaseLength, 1.0);
            EXPECT_EQ(model->LeftExterior.X0, 0.0);
            continue;
        }
        EXPECT_EQ(model->ApproxBaseLength, 2.0);
        EXPECT_DOUBLE_EQ(model->LeftExterior.X0, 0.5);
        EXPECT_DOUBLE_EQ(model->LeftExterior.Kappa, 0.03);
        const double rightValues[] = {model->RightExterior.X0,    model->RightExterior.Y0,  model->RightExterior.Z0,
                                      model->RightExterior.Omega, model->RightExterior.Phi, model->RightExterior.Kappa};
        const double beforeValues[] = {rightBefore.X0,    rightBefore.Y0,  rightBefore.Z0,
                                       rightBefore.Omega, rightBefore.Phi, rightBefore.Kappa};
        for (int i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(rightValues[i], i < c.badRight ? QString::fromLatin1(right[i]).toDouble() : beforeValues[i])
                << i;
        // Each block's matrix follows the angles it holds.
        for (const ExteriorOrientation* block : {&model->LeftExterior, &model->RightExterior}) {
            Matrix3x3 R;
            RotationMatrix(R, block->RotationOrder, block->Omega, block->Phi, block->Kappa);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(block->RotationMatrix.e[i], R.e[i], 1e-15) << i;
        }
    }
    LayoutSettings.AngleUnits = angleUnits;
}

// The model dialog's "New" and the project tree's model popups count the same default names: a model
// made in the tree and then one in the dialog are "Model1" and "Model2", not two of one name.
TEST_F(RelativeOrientationRoad, ModelDialogAndTreePopupShareTheNewModelCounter)
{
    ASSERT_EQ(ProjectModels.Count(), 0);
    TProjectTreeModel& tree = form_->ProjectTree().Model();
    const auto newFromTree = [&] {
        form_->ProjectTree().View().selectionModel()->setCurrentIndex(tree.GroupIndex(TreeNodeKind::Models),
                                                                      QItemSelectionModel::ClearAndSelect);
        form_->UpdateMenuState();
        form_->Command(QStringLiteral("PopupNeuesModell1"))->trigger();
        return CurrentModel ? CurrentModel->ModelName : QString();
    };
    QString fromDialog;
    EXPECT_EQ(newFromTree(), QStringLiteral("Model1"));
    dialogs_.Then([&fromDialog](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        QTest::mouseClick(f.Button8, Qt::LeftButton);  // "New"
        fromDialog = CurrentModel ? CurrentModel->ModelName : QString();
        f.reject();
    });
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    EXPECT_EQ(fromDialog, QStringLiteral("Model2"));
    EXPECT_EQ(newFromTree(), QStringLiteral("Model3"));
    ASSERT_EQ(ProjectModels.Count(), 3);
    EXPECT_EQ(ProjectModels.Key(1), QStringLiteral("Model2"));
}

// The model-point commands that work on "the selected row" do nothing with a row that is only
// current: a Ctrl-click that deselects a row neither selects nor shows its point, and Edit opens no
// editor. Delete asks its question first and then deletes only selected rows, none here.
TEST_F(RelativeOrientationRoad, ModelPointCommandsActOnlyOnSelectedRows)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    for (int number : {7, 8}) {
        ObjectPointRecord point;
        SetObjectPoint(number, point, 0.1 * number, 0.2, -1.0);
        AddPointXYZ(*ModelPointBody(*model).Points, point);
    }
    TCoordinateListXYZ& list = *model->ModelPoints->Points;
    const int before = ModelImageDisplay;
    const uint8_t shown = LayoutSettings.ModelPoint.Show;
    LayoutSettings.ModelPoint.Show = 0;
    int selectedAfterDeselect = -2;
    bool rowStayedCurrent = false;
    bool editorOpened = true;
    dialogs_.Then([&](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        f.Pages->setCurrentIndex(2);
        f.DisplayModel->setChecked(true);
        list.Selected = -1;
        QTreeWidgetItem* eight = f.ListView3DCoords->findItems(QStringLiteral("8"), Qt::MatchExactly, 0).value(0);
        ASSERT_TRUE(eight);
        const QPoint centre = f.ListView3DCoords->visualItemRect(eight).center();
        QTest::mouseClick(f.ListView3DCoords->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_TRUE(eight->isSelected());
        list.Selected = -1;
        LayoutSettings.ModelPoint.Show = 0;
        QTest::mouseClick(f.ListView3DCoords->viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
        rowStayedCurrent = !eight->isSelected() && f.ListView3DCoords->currentItem() == eight;
        selectedAfterDeselect = list.Selected;
        const qsizetype titles = dialogs_.shown.size();
        f.EditPointClick();  // no selected row: no editor
        editorOpened = dialogs_.shown.size() != titles;
        f.DeletePointsClick();  // asked, answered Yes below, nothing selected to delete
        f.reject();
    });
    dialogs_.Press(mrYes);
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    ModelImageDisplay = before;
    const uint8_t showAfter = LayoutSettings.ModelPoint.Show;
    LayoutSettings.ModelPoint.Show = shown;
    EXPECT_EQ(dialogs_.pending(), 0) << "the delete question was asked";
    EXPECT_TRUE(dialogs_.shown.contains(QStringLiteral("Delete all selected points?")))
        << dialogs_.shown.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(rowStayedCurrent);
    EXPECT_EQ(selectedAfterDeselect, -1);
    EXPECT_EQ(showAfter, 0);
    EXPECT_FALSE(editorOpened);
    EXPECT_EQ(list.Points.size(), 2u);
}

// "Transform points" moves model points only with a current object, and says so without one; a paste
// into a model with a point body marks the project modified, an empty clipboard too.
TEST_F(RelativeOrientationRoad, ModelPointsTransformNeedsACurrentObjectAndPasteMarksModified)
{
    TModelRecord* model = MakeModel(0);
    ASSERT_TRUE(model);
    ObjectPointRecord point;
    SetObjectPoint(7, point, 0.1, 0.2, -1.0);
    AddPointXYZ(*ModelPointBody(*model).Points, point);
    PointClipboard.clear();
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    CurrentObject = nullptr;

    bool modifiedByPaste = false;
    QString opened;
    dialogs_.Then([&](QDialog& dialog) {
        auto& f = static_cast<TModelPropertiesForm&>(dialog);
        CurrentProject->Modified = false;
        f.PastePointsClick();
        modifiedByPaste = CurrentProject->Modified;
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);  // no current object: said, not opened
        CurrentObject = control;
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        f.reject();
    });
    dialogs_.Press(mrOK);
    dialogs_.Then([&](QDialog& dialog) {
        opened = dialog.windowTitle();
        dialog.reject();
    });
    form_->Command(QStringLiteral("Modelle1"))->trigger();
    EXPECT_EQ(dialogs_.pending(), 0);
    EXPECT_TRUE(modifiedByPaste);
    EXPECT_TRUE(dialogs_.shown.contains(QStringLiteral("No object selected")))
        << dialogs_.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(opened, QStringLiteral("Transform points"));
    EXPECT_EQ(model->ModelPoints->Points->Points.size(), 1u);
}

// The facade example opened through the menu at 1366x768 after a sign-in, its stereo model current.
class StereoModelRoad : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ShowAndOpenThroughMenu(form, dialogs, project, 2, QSize(1366, 768)));
        model = CurrentModel;
        ASSERT_TRUE(model);
    }

    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    const QString project = CopyExampleProject(folder, QStringLiteral("facade"));
    // The frames are registered and the user signed in before the main window is made.
    const bool signedIn = (RegisterModelFrames(), dialogs.SignIn(), true);
    TMainForm form{QStringList{QStringLiteral("tevo")}};
    TModelRecord* model = nullptr;
};

// Worksheet 8's road on the facade, pressing Return at every question: Save keeps the relative
// orientation, Absolute orientation lists the model's points, and OK applies the calculated
// orientation; No at OK closes the window and applies nothing. No at Save keeps nothing and says so.
TEST_F(StereoModelRoad, ReturnAtEveryQuestionKeepsTheOrientationsAskedFor)
{
    ASSERT_TRUE(model && model->LeftImage && model->RightImage);
    EXPECT_EQ(model->ModelName, QStringLiteral("Stereo pair"));
    const auto openFrame = [this] {
        form.UpdateMenuState();
        form.Command(QStringLiteral("RelativeOrientierung1"))->trigger();
        return dynamic_cast<TFrameRelOri*>(form.Frame(QStringLiteral("FrameRelOri")));
    };

    // Calculate, Save, and No: nothing kept, and the status bar says so.
    TFrameRelOri* frame = openFrame();
    ASSERT_TRUE(frame);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    ASSERT_TRUE(frame->BitBtn4->isEnabled());
    dialogs.Press(mrNo);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    EXPECT_EQ(model->ModelOriented, 0);
    EXPECT_EQ(form.StatusText(2), QStringLiteral("Relative orientation not saved"));

    // Calculate, Save, and Return: the model keeps its relative orientation and points.
    frame = openFrame();
    ASSERT_TRUE(frame);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    ASSERT_TRUE(frame->BitBtn4->isEnabled());
    const qsizetype asked = dialogs.shown.size();
    dialogs.Key(Qt::Key_Return);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), asked + 1);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("Save relative orientation?"));
    EXPECT_EQ(model->ModelOriented, 1);
    EXPECT_EQ(form.StatusText(2), QString());  // the earlier "not saved" taken back
    ASSERT_TRUE(model->ModelPoints && model->ModelPoints->Points);

    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    CurrentObject = control;
    const ExteriorOrientation before = model->LeftImage->Orientation.Exterior;
    int listed = 0, status = -99;
    bool closedAfterNo = false;
    dialogs.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        listed = f.ListView3->topLevelItemCount();
        QTest::mouseClick(f.CheckAllButton, Qt::LeftButton);
        status = f.CalculateClick();
        QTest::mouseClick(f.OkButton, Qt::LeftButton);  // answered No
        closedAfterNo = !dialog.isVisible();
    });
    dialogs.Press(mrNo);
    form.UpdateMenuState();
    form.Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(listed, int(model->ModelPoints->Points->Points.size()));
    EXPECT_GE(listed, 4);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(closedAfterNo) << "OK closes the window after either answer";
    EXPECT_EQ(model->LeftImage->Orientation.Exterior.X0, before.X0) << "No keeps the images as they were";

    // Again, and Return at OK's question: the calculated orientation is applied.
    dialogs.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        QTest::mouseClick(f.CheckAllButton, Qt::LeftButton);
        status = f.CalculateClick();
        QTest::mouseClick(f.OkButton, Qt::LeftButton);
    });
    dialogs.Key(Qt::Key_Return);
    form.UpdateMenuState();
    form.Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Absolute orientation of stereo model?")).size(), 2);
    // Applied: the left image's projection centre is the model's origin in the object system.
    const ExteriorOrientation& after = model->LeftImage->Orientation.Exterior;
    const ExteriorOrientation& similarity = model->AbsoluteOrientation;
    EXPECT_NE(after.X0, before.X0);
    EXPECT_NEAR(after.X0, similarity.X0, 1e-6);
    EXPECT_NEAR(after.Y0, similarity.Y0, 1e-6);
    EXPECT_NEAR(after.Z0, similarity.Z0, 1e-6);
    EXPECT_EQ(model->ControlBody, control);
    form.close();
}

// Calculate with two pairs says why nothing was computed, as the 3D transformation does, and keeps the
// shown values. With "Edit" ticked, Apply to model takes edits left as shown at the calculated
// precision and a typed one as typed.
TEST_F(StereoModelRoad, AbsoluteOrientationSaysTooFewPairsAndAppliesUntouchedEditsUnrounded)
{
    ASSERT_TRUE(CalculateAndSaveRelativeOrientation(form, dialogs));
    ASSERT_TRUE(model->ModelPoints && model->ModelPoints->Points);
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), CurrentObject), 0);

    int tooFew = -99, status = -99;
    QString shownBefore, shownAfter;
    ExteriorOrientation calculated, typedScale;
    dialogs.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        QTest::mouseClick(f.CheckAllButton, Qt::LeftButton);
        // Two pairs: the source keeps two ticks, the target follows.
        for (int r = 2; r < f.ListView3->topLevelItemCount(); ++r)
            f.ListView3->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
        f.TransferClick(0);
        shownBefore = f.ResultEdits[0]->text();
        tooFew = f.CalculateClick();
        shownAfter = f.ResultEdits[0]->text();

        QTest::mouseClick(f.CheckAllButton, Qt::LeftButton);
        status = f.CalculateClick();
        calculated = f.TransformParameters;
        f.EditBox->setChecked(true);
        QTest::mouseClick(f.ApplyModelButton, Qt::LeftButton);  // Yes below
        const ExteriorOrientation untouched = model->AbsoluteOrientation;
        EXPECT_EQ(untouched.X0, calculated.X0);
        EXPECT_EQ(untouched.Omega, calculated.Omega);
        EXPECT_EQ(untouched.MeanScale, calculated.MeanScale);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(untouched.RotationMatrix.e[i], calculated.RotationMatrix.e[i]) << i;

        f.ResultEdits[6]->setText(QStringLiteral("1.5"));
        QTest::mouseClick(f.ApplyModelButton, Qt::LeftButton);  // Yes below
        typedScale = model->AbsoluteOrientation;
        dialog.reject();
    });
    dialogs.Press(mrOK);  // the 2003 message
    dialogs.Press(mrYes);
    dialogs.Press(mrYes);
    form.UpdateMenuState();
    form.Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(tooFew, 2003);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("Calculation error\n2003")))
        << dialogs.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shownAfter, shownBefore);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(typedScale.MeanScale, 1.5);
    EXPECT_EQ(typedScale.X0, calculated.X0);
    form.close();
}

// The "Object" apply beside "Model": the checked model points, transformed by the calculated
// orientation, go into the object named there. A new name makes the object; into an object that
// holds points, Return at the overwrite question keeps its coordinates and adds only new numbers.
TEST_F(StereoModelRoad, ObjectApplyWritesTheTransformedModelPointsIntoTheNamedObject)
{
    TFrameRelOri* frame = CalculateAndSaveRelativeOrientation(form, dialogs);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(model->ModelPoints && model->ModelPoints->Points);
    const XYZcoordinates modelPoints = model->ModelPoints->Points->Points;
    ASSERT_GE(modelPoints.size(), 4u);

    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    CurrentObject = control;
    const XYZcoordinates controlBefore = control->Points->Points;
    const QString name = QStringLiteral("Model in object");
    bool emptyNameRefused = false;
    QString targetShown;
    int targetRows = 0, status = -99;
    double movedX = 0.0;
    dialogs.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        EXPECT_EQ(f.ObjectCombo->currentText(), QStringLiteral("Control points"));
        QTest::mouseClick(f.CheckAllButton, Qt::LeftButton);
        status = f.CalculateClick();
        f.ObjectCombo->setEditText(QString());
        emptyNameRefused = !f.ApplyObjectButton->isEnabled();
        f.ObjectCombo->setEditText(name);
        QTest::mouseClick(f.ApplyObjectButton, Qt::LeftButton);  // All
        targetShown = f.ComboBoxEx2->currentText();
        targetRows = f.ListView1->topLevelItemCount();
        // The new object's first point moved by hand: applying again must not move it back.
        TBodyRecord* made = nullptr;
        ProjectObjects.GetBody(name, made);
        ASSERT_TRUE(made && made->Points && !made->Points->Points.empty());
        made->Points->Points.front().X += 1000.0;
        movedX = made->Points->Points.front().X;
        ASSERT_TRUE(DeletePointXYZ(*made->Points, made->Points->Points.back().PointNumber));
        QTest::mouseClick(f.ApplyObjectButton, Qt::LeftButton);  // All, then Return: keep
        QTest::mouseClick(f.AbortButton, Qt::LeftButton);
    });
    dialogs.Press(mrAll);
    dialogs.Press(mrAll);
    dialogs.Key(Qt::Key_Return);
    form.UpdateMenuState();
    form.Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(emptyNameRefused);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Transform selected or all points?")).size(), 2);
    EXPECT_EQ(dialogs.shown.filter(QStringLiteral("Overwrite existing coordinates?")).size(), 1);
    EXPECT_EQ(targetShown, name) << "the destination becomes the target";

    TBodyRecord* made = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(name, made), 0);
    ASSERT_TRUE(made && made->Points);
    ASSERT_EQ(made->Points->Points.size(), modelPoints.size()) << "the dropped last point came back";
    EXPECT_EQ(targetRows, int(modelPoints.size()));
    // The model points land on the control points of the same numbers (object units, mm).
    int onControl = 0;
    for (const ObjectPointRecord& p : made->Points->Points) {
        ObjectPointRecord c;
        if (FindPointXYZ(*control->Points, p.PointNumber, c) < 0 || p.PointNumber == made->Points->Points.front().PointNumber)
            continue;
        EXPECT_NEAR(p.X, c.X, 2.0) << p.PointNumber;
        EXPECT_NEAR(p.Y, c.Y, 2.0) << p.PointNumber;
        EXPECT_NEAR(p.Z, c.Z, 2.0) << p.PointNumber;
        ++onControl;
    }
    EXPECT_GE(onControl, 3);
    // Return at the overwrite question kept the moved point where it was moved.
    EXPECT_EQ(made->Points->Points.front().X, movedX);
    // The control points are untouched.
    ASSERT_EQ(control->Points->Points.size(), controlBefore.size());
    for (size_t i = 0; i < controlBefore.size(); ++i)
        EXPECT_EQ(control->Points->Points[i].X, controlBefore[i].X);
    EXPECT_TRUE(CurrentProject->Modified);
    form.close();
}

}  // namespace

// Opening the absolute orientation shows the model points' stored transformation; the source columns
// name the unit the model coordinates have (none), and "..." beside the target opens the control
// object's properties with that object as the current one.
TEST_F(StereoModelRoad, AbsoluteOrientationShowsTheStoredTransformationAndTheTargetProperties)
{
    RegisterObjectDialogs();
    ASSERT_TRUE(CalculateAndSaveRelativeOrientation(form, dialogs));
    ASSERT_TRUE(model->ModelPoints);
    model->ModelPoints->Transformation.MeanScale = 2.5;
    TBodyRecord* control = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Control points"), control), 0);
    CurrentObject = control;
    TBodyRecord* otherCurrent = nullptr;
    for (int i = 0; i < ProjectObjects.Count() && !otherCurrent; ++i)
        if (ProjectObjects.Object(i) != control)
            otherCurrent = ProjectObjects.Object(i);

    QString scale, propertiesClass;
    QStringList headers;
    bool hasTargetButton = false;
    TBodyRecord* currentInProperties = nullptr;
    QStringList entries;
    QString selectKeyword;
    int sourceAfterToggle = -1, targetBeforeToggle = -2, targetAfterToggle = -3, sourceCheckedAfterAll = -1;
    int targetAfterAll = -1, targetRows = 0, sourceRows = 0;
    std::vector<int> order;
    const auto checkedCount = [](QTreeWidget* list) {
        int n = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            n += list->topLevelItem(r)->checkState(0) == Qt::Checked ? 1 : 0;
        return n;
    };
    dialogs.Then([&](QDialog& dialog) {
        auto& f = static_cast<TAbsoluteOrientationForm&>(dialog);
        scale = f.ResultEdits[6]->text();
        for (int c = 0; c < f.ListView3->columnCount(); ++c)
            headers << f.ListView3->headerItem()->text(c);
        hasTargetButton = f.TargetProperties && f.TargetProperties->isVisible();
        CurrentObject = otherCurrent;
        if (f.TargetProperties)
            QTest::mouseClick(f.TargetProperties, Qt::LeftButton);
        // The lists' popup: its entries; "Toggle selection" and "Select all" change their own list only.
        for (QAction* a : f.PopupMenu1->actions())
            entries << a->text();
        QTest::mouseClick(f.CheckAllButton, Qt::LeftButton);
        targetBeforeToggle = checkedCount(f.ListView1);
        f.ToggleSelectionClick(f.ListView3);
        sourceAfterToggle = checkedCount(f.ListView3);
        targetAfterToggle = checkedCount(f.ListView1);
        f.SelectAllClick(f.ListView1);
        sourceCheckedAfterAll = checkedCount(f.ListView3);
        targetAfterAll = checkedCount(f.ListView1);
        targetRows = f.ListView1->topLevelItemCount();
        sourceRows = f.ListView3->topLevelItemCount();
        f.SelectPointsClick(f.ListView3);
        for (int r = 0; r < f.ListView3->topLevelItemCount(); ++r)
            order.push_back(f.ListView3->topLevelItem(r)->text(0).toInt());
        QTest::mouseClick(f.AbortButton, Qt::LeftButton);
    });
    dialogs.Then([&](QDialog& dialog) {
        propertiesClass = QString::fromLatin1(dialog.metaObject()->className());
        currentInProperties = CurrentObject;
        dialog.reject();
    });
    dialogs.Then([&](QDialog& shown) {
        auto* select = dynamic_cast<TSelectForm*>(&shown);
        ASSERT_NE(select, nullptr);
        selectKeyword = select->HelpKeyword;
        // Sorting by number needs the coordinates shown; the header click turns the direction.
        select->CheckBox7->setChecked(true);
        QHeaderView* header = select->ListView->horizontalHeader();
        const QAbstractItemModel* shownRows = select->ListView->model();
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(0) + 4, header->height() / 2));
            if (shownRows->index(0, 0).data().toInt() > shownRows->index(shownRows->rowCount() - 1, 0).data().toInt())
                break;  // descending
        }
        select->BitBtn1->click();
    });
    form.UpdateMenuState();
    form.Command(QStringLiteral("AbsoluteOrientierung1"))->trigger();
    EXPECT_EQ(scale, QStringLiteral("2.5000000000"));
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Pt.No."), QStringLiteral("X []"), QStringLiteral("Y []"),
                                    QStringLiteral("Z []"), QStringLiteral("Code")}));
    EXPECT_TRUE(hasTargetButton);
    EXPECT_EQ(propertiesClass, QStringLiteral("TObjectPropertiesForm"));
    EXPECT_EQ(currentInProperties, control);
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Select &all"), QStringLiteral("&Toggle selection"),
                                    QStringLiteral("Select num&bers"), QStringLiteral("&Select points"),
                                    QStringLiteral("&Attributes")}));
    EXPECT_GE(targetBeforeToggle, 3) << "the control points' partners";
    EXPECT_EQ(sourceAfterToggle, sourceRows - targetBeforeToggle) << "the model points without a partner";
    EXPECT_EQ(targetAfterToggle, targetBeforeToggle);
    EXPECT_EQ(sourceCheckedAfterAll, sourceAfterToggle);
    EXPECT_EQ(targetAfterAll, targetRows);
    EXPECT_EQ(selectKeyword, QStringLiteral("Objekte_3D_Transformation"));
    ASSERT_EQ(int(order.size()), sourceRows);
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend())) << "the dialog's order";
    EXPECT_GT(order.front(), order.back());
}
