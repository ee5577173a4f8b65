// Rectification > Normal images on a copy of the demo project with images 1 and 2 resected: the
// dialog makes the normal-case pair and a new model from it, an abort leaves the project as it was,
// a pair without a base is refused, and closing puts every orientation and setting back.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "MoveResizeFrame.h"
#include "ModalRun.h"
#include "NormalImagesForm.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoModels.h"
#include "TMainForm.h"
#include "TmcmImage.h"

#include <cmath>
#include <vector>

namespace {

struct NormalImagesRoad {
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    std::unique_ptr<TMainForm> form;
    TBodyRecord* control = nullptr;
    TImageRecord* one = nullptr;
    TImageRecord* two = nullptr;

    bool open()
    {
        RegisterNormalImagesForm();
        const QString demo = CopyDemoProject(folder);
        dialogs.SignIn();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        if (!ShowAndOpenThroughMenu(*form, dialogs, demo))
            return false;
        if (ProjectObjects.GetBody(QStringLiteral("Control points"), control) < 0)
            return false;
        one = GetImageRecord(ProjectImages, 1);
        two = GetImageRecord(ProjectImages, 2);
        if (!one || !two)
            return false;
        ResectOnControlPoints(*one, *control);
        ResectOnControlPoints(*two, *control);
        return true;
    }
    void run(const std::function<void(TNormalImagesForm&)>& steps)
    {
        dialogs.Then([steps](QDialog& dialog) {
            auto* f = qobject_cast<TNormalImagesForm*>(&dialog);
            ASSERT_TRUE(f);
            steps(*f);
            f->BitBtn2->click();
        });
        form->Command(QStringLiteral("Normalbilder1"))->trigger();
    }
};

// Chooses the images by their numbers as a user does in the two lists.
void normalRoadChoose(TNormalImagesForm& f, int left, int right)
{
    const int l = f.ComboBox3->findText(QString::number(left));
    const int r = f.ComboBox4->findText(QString::number(right));
    f.ComboBox3->setCurrentIndex(l);
    emit f.ComboBox3->activated(l);
    f.ComboBox4->setCurrentIndex(r);
    emit f.ComboBox4->activated(r);
}

DialogScript::Answer normalRoadButton(bool first)
{
    return [first](QDialog& dialog) {
        auto& question = dynamic_cast<TMessageForm&>(dialog);
        (first ? question.BitBtn1 : question.BitBtn2)->click();
    };
}

bool normalRoadSameExterior(const ExteriorOrientation& a, const ExteriorOrientation& b)
{
    return a.X0 == b.X0 && a.Y0 == b.Y0 && a.Z0 == b.Z0 && a.Omega == b.Omega && a.Phi == b.Phi &&
           a.Kappa == b.Kappa && a.CoordSystem == b.CoordSystem;
}

TImageRecord* normalRoadImage(const QString& name)
{
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImageFile == name)
            return ProjectImages.Object(i);
    return nullptr;
}

// Bright blobs (the targets) in a picture.
int normalRoadBrightTargets(const TmcmImage& picture)
{
    const QImage grey = picture.Image().convertToFormat(QImage::Format_Grayscale8);
    std::vector<char> seen(size_t(grey.width()) * size_t(grey.height()), 0);
    int blobs = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            if (seen[size_t(y) * grey.width() + x] || grey.constScanLine(y)[x] < 160)
                continue;
            ++blobs;
            std::vector<QPoint> stack{QPoint(x, y)};
            seen[size_t(y) * grey.width() + x] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() < 0 || q.y() < 0 || q.x() >= grey.width() || q.y() >= grey.height())
                        continue;
                    char& mark = seen[size_t(q.y()) * grey.width() + q.x()];
                    if (!mark && grey.constScanLine(q.y())[q.x()] >= 160) {
                        mark = 1;
                        stack.push_back(q);
                    }
                }
            }
        }
    return blobs;
}

}  // namespace

TEST(NormalImagesRoad, CreatesThePairAndAModelAndRestoresOnClose)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    const ExteriorOrientation before1 = road.one->Orientation.Exterior;
    const ExteriorOrientation before2 = road.two->Orientation.Exterior;
    const int images = ProjectImages.Count();
    const int models = ProjectModels.Count();
    FunctionSettings.RectificationOptions.RectificationMethod = 2;
    FunctionSettings.MirrorRows = 0;
    CurrentProject->Modified = false;
    ExteriorOrientation madeRight;

    road.run([&](TNormalImagesForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Normal-case images"));
        EXPECT_EQ(FunctionSettings.RectificationOptions.RectificationMethod, 5);
        EXPECT_EQ(FunctionSettings.MirrorRows, 1);
        EXPECT_FALSE(f.BitBtn1->isEnabled());  // no pair yet
        EXPECT_EQ(f.ComboBox1->itemText(0), QStringLiteral("None"));

        normalRoadChoose(f, 1, 2);
        ASSERT_TRUE(f.PairValid);
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        EXPECT_EQ(f.Label14->text(), QStringLiteral("absolute"));
        // Both images in the base system while the dialog is open.
        EXPECT_EQ(road.two->Orientation.Exterior.X0, 0.0);
        EXPECT_TRUE(f.LeftPreview() && f.RightPreview());
        EXPECT_EQ(f.LeftArea.Width, 800);  // the input format at the input's pixel size
        EXPECT_EQ(f.LeftArea.Height, 600);

        ASSERT_TRUE(f.SpeedButton7->isChecked());
        f.ComboBox2->setCurrentIndex(nfOptimalSize);
        emit f.ComboBox2->activated(nfOptimalSize);
        // With "=" down both sides span the left image's footprint in the plane, not the two joined.
        NormalCaseArea footprints[2];
        for (int k = 0; k < 2; ++k) {
            const TImageRecord* image = k == 0 ? f.LeftImage : f.RightImage;
            NormalCaseArea& area = footprints[k];
            area.MinX = area.MinY = 1e30;
            area.MaxX = area.MaxY = -1e30;
            area.ResX = image->Orientation.Interior.Px;
            area.ResY = image->Orientation.Interior.Py;
            const InteriorOrientation& io = image->Orientation.Interior;
            for (const double x : {io.FormatXmin, io.FormatXmax})
                for (const double y : {io.FormatYmin, io.FormatYmax})
                    ASSERT_TRUE(ProjectCornerToNormalImage(image->Orientation, area, f.LeftArea.Z, x, y));
            ComputeNormalAreaSize(area);
        }
        const NormalCaseArea& own = footprints[0];
        // A convergent pair: the right footprint reaches well past the left one along the rows.
        const double apart = 20.0 * own.ResX;
        ASSERT_TRUE(footprints[1].MinX < own.MinX - apart || footprints[1].MaxX > own.MaxX + apart);
        ASSERT_GT(own.Width, 0);
        for (const NormalCaseArea* area : {&f.LeftArea, &f.RightArea}) {
            EXPECT_NEAR(area->MinX, own.MinX, 1e-9);
            EXPECT_NEAR(area->MaxX, own.MaxX, 1e-9);
            EXPECT_NEAR(area->MinY, own.MinY, 1e-9);
            EXPECT_NEAR(area->MaxY, own.MaxY, 1e-9);
            EXPECT_EQ(area->Width, own.Width);
            EXPECT_EQ(area->Height, own.Height);
        }
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(f.SizeLabels[size_t(2 * side)]->text(), QString::number(own.Width) + QStringLiteral(" px"));
            EXPECT_EQ(f.SizeLabels[size_t(2 * side + 1)]->text(), QString::number(own.Height) + QStringLiteral(" px"));
        }
        f.Preview();
        ASSERT_TRUE(f.LeftPreview() && f.RightPreview());
        EXPECT_GE(normalRoadBrightTargets(*f.LeftPreview()), 16);
        // Sizes of four digits and more keep their unit in view.
        for (QLabel* size : f.SizeLabels)
            EXPECT_GE(size->width(), size->sizeHint().width()) << size->text().toStdString();

        road.dialogs.Then(normalRoadButton(true)).Then(normalRoadButton(true));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(ProjectImages.Count(), images + 2);

        road.dialogs.Then(normalRoadButton(true)).Then(normalRoadButton(false));
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        EXPECT_EQ(ProjectImages.Count(), images + 4);
        ASSERT_TRUE(CurrentModel && CurrentModel->RightImage);
        madeRight = CurrentModel->RightImage->Orientation.Exterior;
        // The new model is offered, and its pair is already in the normal case.
        const int m = f.ComboBox1->findText(QStringLiteral("Model 1-2"));
        ASSERT_GE(m, 0);
        f.ComboBox1->setCurrentIndex(m);
        emit f.ComboBox1->activated(m);
        EXPECT_TRUE(f.PairValid);
        EXPECT_EQ(f.Label14->text(), QStringLiteral("relative"));
        EXPECT_EQ(f.ComboBox3->currentText(), QString::number(f.LeftImage->ImageNumber));
        // Made from the model, the images are oriented in its system: unrotated, the right at the base.
        road.dialogs.Then(normalRoadButton(true)).Then(normalRoadButton(true));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        ASSERT_EQ(ProjectImages.Count(), images + 6);
        const ExteriorOrientation& fromModel = ProjectImages.Object(ProjectImages.Count() - 1)->Orientation.Exterior;
        EXPECT_EQ(fromModel.CoordSystem, 1);
        EXPECT_NEAR(fromModel.X0, 1.0, 1e-12);
        EXPECT_NEAR(std::abs(fromModel.Omega) + std::abs(fromModel.Phi) + std::abs(fromModel.Kappa), 0.0, 1e-9);
    });
    EXPECT_EQ(road.dialogs.pending(), 0);

    TImageRecord* normalLeft = normalRoadImage(QStringLiteral("Normal-case image  from demo1.png"));
    TImageRecord* normalRight = normalRoadImage(QStringLiteral("Normal-case image  from demo2.png"));
    ASSERT_TRUE(normalLeft && normalRight);
    ASSERT_TRUE(normalLeft->Picture && normalRight->Picture);
    EXPECT_EQ(normalLeft->Picture->ImageFormat(), IF_GREY8);
    // The new images are oriented in object coordinates: every control point lies on one row of both.
    int seen = 0;
    for (const ObjectPointRecord& P : road.control->Points->Points) {
        ImagePointRecord image, pixelLeft, pixelRight;
        if (!ProjectObjectPoint(*normalLeft, P, image, true, pixelLeft) ||
            !ProjectObjectPoint(*normalRight, P, image, true, pixelRight))
            continue;
        ++seen;
        EXPECT_NEAR(pixelLeft.Y, pixelRight.Y, 0.5) << P.PointNumber;
    }
    EXPECT_GE(seen, 4);

    TModelRecord* model = ProjectModels.Find(QStringLiteral("Model 1-2"));
    ASSERT_TRUE(model);
    EXPECT_EQ(ProjectModels.Count(), models + 1);
    EXPECT_EQ(CurrentModel, model);
    EXPECT_EQ(model->LeftImage, normalRoadImage(QStringLiteral("Left image from Model 1-2")));
    EXPECT_EQ(model->RightImage, normalRoadImage(QStringLiteral("Right image from Model 1-2")));
    ASSERT_TRUE(model->LeftImage && model->RightImage);
    EXPECT_EQ(model->ModelOriented, 1);
    EXPECT_EQ(model->RightExterior.X0, 1.0);
    EXPECT_TRUE(CurrentProject->Modified);

    // Closing put back the orientations and the settings.
    EXPECT_TRUE(normalRoadSameExterior(road.one->Orientation.Exterior, before1));
    EXPECT_TRUE(normalRoadSameExterior(road.two->Orientation.Exterior, before2));
    // The new images keep the orientation they were made with, though the dialog loaded them as a pair.
    EXPECT_TRUE(normalRoadSameExterior(model->RightImage->Orientation.Exterior, madeRight));
    EXPECT_EQ(FunctionSettings.RectificationOptions.RectificationMethod, 2);
    EXPECT_EQ(FunctionSettings.MirrorRows, 0);
}

// Coincident projection centres are refused; the run's wait window cannot abort it (its abort button
// stays disabled), so a press there leaves the images made.
TEST(NormalImagesRoad, CoincidentCentresAreRefusedAndTheWaitWindowDoesNotAbort)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    const int images = ProjectImages.Count();
    CurrentProject->Modified = false;

    WaitWindowWatch watch;

    road.run([&](TNormalImagesForm& f) {
        normalRoadChoose(f, 1, 1);
        EXPECT_FALSE(f.PairValid);
        EXPECT_FALSE(f.BitBtn1->isEnabled());
        EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("coincide")).size(), 1)
            << road.dialogs.shown.join('|').toStdString();
        EXPECT_EQ(ProjectImages.Count(), images);

        normalRoadChoose(f, 1, 2);
        ASSERT_TRUE(f.PairValid);
        road.dialogs.Then(normalRoadButton(true)).Then(normalRoadButton(true));
        watch.start();
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        watch.stop();
        EXPECT_TRUE(watch.seen);
        EXPECT_FALSE(watch.abortEnabled);
        EXPECT_EQ(ProjectImages.Count(), images + 2);
    });
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_TRUE(CurrentProject->Modified);
}

// The stereo model's second name question: OK takes the edited name as it stands, a blank one too;
// Abort keeps the name given at the first question.
TEST(NormalImagesRoad, SecondModelNameTakesTheEditedTextOnOk)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    const int models = ProjectModels.Count();
    struct Case {
        QString edited;
        bool ok;
        QString name;
    };
    const Case cases[] = {{QStringLiteral("Pair A"), true, QStringLiteral("Pair A")},
                          {QString(), true, QString()},
                          {QStringLiteral("Pair B"), false, QStringLiteral("Model 1-2")}};
    road.run([&](TNormalImagesForm& f) {
        normalRoadChoose(f, 1, 2);
        ASSERT_TRUE(f.PairValid);
        for (const Case& c : cases) {
            road.dialogs.Then(normalRoadButton(true)).Then([c](QDialog& dialog) {
                auto& question = dynamic_cast<TMessageForm&>(dialog);
                question.EditValue1->setText(c.edited);
                (c.ok ? question.BitBtn1 : question.BitBtn2)->click();
            });
            QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        }
    });
    EXPECT_EQ(road.dialogs.pending(), 0);
    ASSERT_EQ(ProjectModels.Count(), models + int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ProjectModels.Object(models + int(i))->ModelName, cases[i].name);
        EXPECT_EQ(ProjectModels.Key(models + int(i)), cases[i].name);
    }
}

// A side whose image cannot be made is named in a message and left out; the other side is added,
// by Create and by "Steromodell", which then makes no model.
TEST(NormalImagesRoad, ASideThatFailsIsNamedAndTheOtherIsAdded)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    const int images = ProjectImages.Count();

    road.run([&](TNormalImagesForm& f) {
        normalRoadChoose(f, 1, 2);
        ASSERT_TRUE(f.PairValid);
        // The right picture is gone by the time it is resampled.
        road.two->Picture = std::make_unique<TmcmImage>();
        road.dialogs.shown.clear();
        road.dialogs.Then(normalRoadButton(true)).Then(normalRoadButton(true)).Press(mrOK);
        f.Create();
        EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("Calculation error")).size(), 1)
            << road.dialogs.shown.join('|').toStdString();
        EXPECT_EQ(ProjectImages.Count(), images + 1);
        EXPECT_TRUE(normalRoadImage(QStringLiteral("Normal-case image  from demo1.png")));
        EXPECT_FALSE(normalRoadImage(QStringLiteral("Normal-case image  from demo2.png")));

        // "Steromodell" adds the left image too, but asks no second name and makes no model.
        const int models = ProjectModels.Count();
        road.dialogs.shown.clear();
        road.dialogs.Then(normalRoadButton(true)).Press(mrOK);
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("Calculation error")).size(), 1)
            << road.dialogs.shown.join('|').toStdString();
        EXPECT_EQ(road.dialogs.shown.size(), 2) << "no second name question";
        EXPECT_EQ(ProjectImages.Count(), images + 2);
        const TImageRecord* left = normalRoadImage(QStringLiteral("Left image from Model 1-2"));
        ASSERT_TRUE(left);
        EXPECT_TRUE(left->Picture && !left->Picture->IsEmpty());
        EXPECT_FALSE(normalRoadImage(QStringLiteral("Right image from Model 1-2")));
        EXPECT_EQ(ProjectModels.Count(), models);
    });
    EXPECT_EQ(road.dialogs.pending(), 0);
}

// Created from a chosen model, the images take that model's orientations, also after "Steromodell"
// has made its new model the current one; Create marks the project modified even when both names
// are declined.
TEST(NormalImagesRoad, CreateAfterStereoModelKeepsTheChosenModelsOrientations)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    // A model whose system is the object system: its orientations are the resected ones.
    auto chosen = std::make_unique<TModelRecord>();
    chosen->ModelName = QStringLiteral("Object model");
    chosen->LeftImage = road.one;
    chosen->RightImage = road.two;
    chosen->LeftExterior = road.one->Orientation.Exterior;
    chosen->RightExterior = road.two->Orientation.Exterior;
    chosen->ModelOriented = 1;
    const QString chosenName = chosen->ModelName;
    ProjectModels.Add(chosenName, std::move(chosen));
    const int images = ProjectImages.Count();
    const ExteriorOrientation objectLeft = road.one->Orientation.Exterior;
    const ExteriorOrientation objectRight = road.two->Orientation.Exterior;

    road.run([&](TNormalImagesForm& f) {
        const int m = f.ComboBox1->findText(QStringLiteral("Object model"));
        ASSERT_GE(m, 0);
        f.ComboBox1->setCurrentIndex(m);
        emit f.ComboBox1->activated(m);
        ASSERT_TRUE(f.PairValid);

        CurrentProject->Modified = false;
        road.dialogs.Then(normalRoadButton(false)).Then(normalRoadButton(false));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(ProjectImages.Count(), images);
        EXPECT_TRUE(CurrentProject->Modified);

        road.dialogs.Then(normalRoadButton(true)).Then(normalRoadButton(true));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        ASSERT_EQ(ProjectImages.Count(), images + 2);
        const ExteriorOrientation first[2] = {ProjectImages.Object(images)->Orientation.Exterior,
                                              ProjectImages.Object(images + 1)->Orientation.Exterior};
        // In the object system: each new image sits at its input's centre there.
        EXPECT_DOUBLE_EQ(first[0].X0, objectLeft.X0);
        EXPECT_DOUBLE_EQ(first[1].Z0, objectRight.Z0);

        road.dialogs.Then(normalRoadButton(true)).Then(normalRoadButton(false));
        QTest::mouseClick(f.BitBtn4, Qt::LeftButton);
        ASSERT_EQ(ProjectImages.Count(), images + 4);
        ASSERT_NE(CurrentModel, ProjectModels.Find(QStringLiteral("Object model")));
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Object model"));

        road.dialogs.Then(normalRoadButton(true)).Then(normalRoadButton(true));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        ASSERT_EQ(ProjectImages.Count(), images + 6);
        for (int k = 0; k < 2; ++k) {
            const ExteriorOrientation& again = ProjectImages.Object(images + 4 + k)->Orientation.Exterior;
            EXPECT_NEAR(again.X0, first[k].X0, 1e-9) << k;
            EXPECT_NEAR(again.Y0, first[k].Y0, 1e-9) << k;
            EXPECT_NEAR(again.Z0, first[k].Z0, 1e-9) << k;
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c)
                    EXPECT_NEAR(again.RotationMatrix(r, c), first[k].RotationMatrix(r, c), 1e-12) << k;
        }
    });
    EXPECT_EQ(road.dialogs.pending(), 0);
}

// Two models of one name (the model dialog allows them): the pair list's row gives its own model; by
// its name the first of them came, with the other model's images.
TEST(NormalImagesRoad, ChoosingTheSecondOfTwoModelsOfOneNameTakesThatModel)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    TModelRecord* models[2] = {};
    for (int k = 0; k < 2; ++k) {
        auto model = std::make_unique<TModelRecord>();
        model->ModelName = QStringLiteral("Pair");
        model->LeftImage = k == 0 ? road.one : road.two;
        model->RightImage = k == 0 ? road.two : road.one;
        model->LeftExterior = model->LeftImage->Orientation.Exterior;
        model->RightExterior = model->RightImage->Orientation.Exterior;
        model->ModelOriented = 1;
        models[k] = model.get();
        ProjectModels.Add(QStringLiteral("Pair"), std::move(model));
    }
    road.run([&](TNormalImagesForm& f) {
        for (int k : {1, 0}) {
            SCOPED_TRACE(k);
            const int row = 1 + ProjectModels.IndexOfObject(models[k]);  // after "None"
            ASSERT_EQ(f.ComboBox1->itemText(row), QStringLiteral("Pair"));
            f.ComboBox1->setCurrentIndex(row);
            emit f.ComboBox1->activated(row);
            EXPECT_EQ(f.ChosenModel, models[k]);
            EXPECT_EQ(CurrentModel, models[k]);
        }
    });
    EXPECT_EQ(road.dialogs.pending(), 0);
}

namespace {

void normalRoadMouse(TmcmImageCtrl* view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

// Drags a window frame from one point to another, both in the frame's parent's coordinates.
void normalRoadDragFrame(MoveResizeFrame& frame, QPoint from, QPoint to)
{
    const auto send = [&frame](QEvent::Type type, QPoint inParent, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF local = frame.mapFromParent(inParent);
        QMouseEvent e(type, local, frame.mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(&frame, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

// Typed extents with the right area following the left, the window rectangle dragged smaller and
// reset, the marker lines dragged, the pair's views zoomed together and the plane read-out.
TEST(NormalImagesRoad, UserDefinedWindowMarkersAndViews)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    LayoutSettings.MetricUnitsImage = 1;  // mm
    LayoutSettings.EpipolarLine.Show = 1;
    road.run([&](TNormalImagesForm& f) {
        normalRoadChoose(f, 1, 2);
        ASSERT_TRUE(f.PairValid);

        f.ComboBox2->setCurrentIndex(nfUserDefined);
        emit f.ComboBox2->activated(nfUserDefined);
        EXPECT_TRUE(f.ExtentEdits[0]->isEnabled());
        EXPECT_FALSE(f.ExtentEdits[4]->isEnabled());  // the right side follows the left
        f.ExtentEdits[0]->selectAll();
        QTest::keyClicks(f.ExtentEdits[0], QStringLiteral("-2"));
        EXPECT_DOUBLE_EQ(f.LeftArea.MinX, -2.0);
        EXPECT_EQ(f.LeftArea.Width, 600);
        EXPECT_EQ(f.SizeLabels[0]->text(), QStringLiteral("600 px"));
        EXPECT_DOUBLE_EQ(f.RightArea.MinX, -2.0);
        // 20000 x 20000 pixels of 8 bits (4e8 bytes) ask for the reduction; Abort stops the creation,
        // OK reduces by 2 (1.33 rounded, plus 1) before the file names are asked for.
        const int imagesBefore = ProjectImages.Count();
        const char* extents[4] = {"-100", "100", "-100", "100"};
        for (int k = 0; k < 4; ++k) {
            f.ExtentEdits[size_t(k)]->selectAll();
            QTest::keyClicks(f.ExtentEdits[size_t(k)], QString::fromLatin1(extents[k]));
        }
        ASSERT_EQ(f.LeftArea.Width, 20000);
        ASSERT_EQ(f.LeftArea.Height, 20000);
        road.dialogs.Press(mrAbort);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("Image too large, resolution will be reduced")).size(), 1);
        road.dialogs.Press(mrOK).Then(normalRoadButton(false)).Then(normalRoadButton(false));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(f.Factor, 2.0);
        EXPECT_EQ(ProjectImages.Count(), imagesBefore);
        f.ExtentEdits[0]->selectAll();
        QTest::keyClicks(f.ExtentEdits[0], QStringLiteral("-2"));
        f.ExtentEdits[1]->selectAll();
        QTest::keyClicks(f.ExtentEdits[1], QStringLiteral("4"));
        f.ExtentEdits[2]->selectAll();
        QTest::keyClicks(f.ExtentEdits[2], QStringLiteral("-3"));
        f.ExtentEdits[3]->selectAll();
        QTest::keyClicks(f.ExtentEdits[3], QStringLiteral("3"));
        EXPECT_EQ(f.LeftArea.Height, 600);

        // The mirror buttons switch the settings (put back on close).
        f.SpeedButton17->click();
        EXPECT_EQ(FunctionSettings.MirrorColumns, 1);

        // A principal distance typed without its sign stays negative, a decimal comma reads as a point; 0 is
        // refused and turns the field red, as a text that does not read does.
        const struct {
            const char* Text;
            bool Read;
            double Z;
        } distances[] = {{"0", false, 0}, {"x", false, 0}, {"2,5", true, -2.5}, {"8", true, -8.0}};
        for (const auto& d : distances) {
            SCOPED_TRACE(d.Text);
            f.Edit9->setText(QString::fromLatin1(d.Text));
            ASSERT_EQ(f.ReadPrincipalDistance(), d.Read);
            if (d.Read)
                EXPECT_EQ(f.LeftArea.Z, d.Z);
            EXPECT_EQ(f.Edit9->palette().color(QPalette::Text), d.Read ? QColor(Qt::black) : QColor(Qt::red));
        }

        f.ComboBox2->setCurrentIndex(nfWindow);
        emit f.ComboBox2->activated(nfWindow);
        ASSERT_TRUE(f.WindowsShown);
        const NormalCaseArea reference = f.LeftReference;
        const QRect full = f.LeftWindow;
        ASSERT_GT(full.width(), 100);
        MoveResizeFrame& frame = *f.WindowFrames[0];
        ASSERT_TRUE(frame.isVisible());
        EXPECT_EQ(frame.FrameRect(), full);
        // The frame lies over the picture, not over the whole view.
        EXPECT_EQ(frame.parentWidget()->geometry(), QRect(f.LeftImageCtrl1->ToViewport(QPoint(0, 0)), full.size()));
        // Hovering over the frame still reads out the plane position under the pointer.
        {
            f.StatusPanel0->clear();
            const QPointF at(40, 30);
            QMouseEvent hover(QEvent::MouseMove, at, frame.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&frame, &hover);
            EXPECT_TRUE(f.StatusPanel0->text().startsWith(QStringLiteral("x="))) << f.StatusPanel0->text().toStdString();
        }
        // The bottom-right handle dragged to the middle.
        const QPoint corner = full.bottomRight() - QPoint(2, 2);
        const QPoint half = corner - QPoint(full.width() / 2, full.height() / 2);
        normalRoadDragFrame(frame, corner, half);
        const double step = (reference.MaxX - reference.MinX) / full.width();
        EXPECT_DOUBLE_EQ(f.LeftArea.MinX, reference.MinX);
        EXPECT_NEAR(f.LeftArea.MaxX, (reference.MinX + reference.MaxX) / 2, step);
        EXPECT_DOUBLE_EQ(f.LeftArea.MaxY, reference.MaxY);
        EXPECT_NEAR(f.LeftArea.MinY, (reference.MinY + reference.MaxY) / 2, step);
        EXPECT_EQ(f.RightArea.MaxX, f.LeftArea.MaxX);
        // Moved far beyond the picture the frame stops at its edge: the area ends at the reference's.
        const QRect smaller = frame.FrameRect();
        normalRoadDragFrame(frame, smaller.center(), smaller.center() + QPoint(5000, 5000));
        EXPECT_EQ(frame.FrameRect().bottomRight(), full.bottomRight());
        EXPECT_NEAR(f.LeftArea.MaxX, reference.MaxX, step);
        EXPECT_NEAR(f.LeftArea.MinY, reference.MinY, step);
        f.SpeedButton4->click();
        EXPECT_EQ(frame.FrameRect(), full);
        EXPECT_DOUBLE_EQ(f.LeftArea.MaxX, reference.MaxX);

        // The marker lines move together with the mouse.
        f.Preview();
        ASSERT_TRUE(f.LeftPreview());
        const int top = f.MarkerTop;
        normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseButtonPress, QPoint(20, top), Qt::LeftButton);
        normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseMove, QPoint(20, top + 30), Qt::LeftButton);
        normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseButtonRelease, QPoint(20, top + 30), Qt::NoButton);
        EXPECT_EQ(f.MarkerTop, top + 30);
        // They keep 16 pixels from the views' edges.
        const int viewHeight = f.LeftNormalImageCtrl1->ClientSize().height();
        const int lineHeight = std::max(1, int(LayoutSettings.EpipolarLine.LineWidth));
        for (const auto& [to, want] : {std::pair{viewHeight + 50, viewHeight - lineHeight - 16}, std::pair{-40, 16}}) {
            const int from = f.MarkerTop;
            normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseButtonPress, QPoint(20, from), Qt::LeftButton);
            normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseMove, QPoint(20, to), Qt::LeftButton);
            normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseButtonRelease, QPoint(20, to), Qt::NoButton);
            EXPECT_EQ(f.MarkerTop, want) << to;
        }
        // In mode Window dragging pans neither pair, zoomed in or not.
        {
            QWheelEvent in(QPointF(30, 30), f.LeftNormalImageCtrl1->viewport()->mapToGlobal(QPointF(30, 30)), QPoint(),
                           QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            for (int turn = 0; turn < 4; ++turn)
                QApplication::sendEvent(f.LeftNormalImageCtrl1->viewport(), &in);
            ASSERT_FALSE(f.LeftNormalImageCtrl1->ScaleToFit());
            const QPoint scrolled = f.LeftNormalImageCtrl1->ScrollPosition();
            const QPoint at(100, f.MarkerTop + 60);
            normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseButtonPress, at, Qt::LeftButton);
            normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseMove, at - QPoint(20, 10), Qt::LeftButton);
            normalRoadMouse(f.LeftNormalImageCtrl1, QEvent::MouseButtonRelease, at - QPoint(20, 10), Qt::NoButton);
            EXPECT_EQ(f.LeftNormalImageCtrl1->ScrollPosition(), scrolled);
            EXPECT_EQ(f.MarkerTop, 16);
        }

        // The wheel zooms both views of a pair alike.
        const double scale = f.LeftImageCtrl1->Scale();
        QWheelEvent wheel(QPointF(30, 30), f.LeftImageCtrl1->viewport()->mapToGlobal(QPointF(30, 30)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.LeftImageCtrl1->viewport(), &wheel);
        EXPECT_NEAR(f.LeftImageCtrl1->Scale(), 1.2 * scale, 1e-12);
        EXPECT_EQ(f.RightImageCtrl1->Scale(), f.LeftImageCtrl1->Scale());
        EXPECT_FALSE(f.RightImageCtrl1->ScaleToFit());
        // Dragging (outside window mode) scrolls both views of the pair; the right button scrolls back.
        f.ComboBox2->setCurrentIndex(nfInputImage);
        emit f.ComboBox2->activated(nfInputImage);
        for (int turn = 0; turn < 3; ++turn)  // well beyond the view in both directions
            QApplication::sendEvent(f.LeftImageCtrl1->viewport(), &wheel);
        normalRoadMouse(f.LeftImageCtrl1, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
        normalRoadMouse(f.LeftImageCtrl1, QEvent::MouseMove, QPoint(80, 90), Qt::LeftButton);
        normalRoadMouse(f.LeftImageCtrl1, QEvent::MouseButtonRelease, QPoint(80, 90), Qt::NoButton);
        EXPECT_EQ(f.LeftImageCtrl1->ScrollPosition(), QPoint(20, 10));
        EXPECT_EQ(f.RightImageCtrl1->ScrollPosition(), QPoint(20, 10));
        QMouseEvent right(QEvent::MouseButtonRelease, QPointF(50, 50), f.RightImageCtrl1->viewport()->mapToGlobal(QPointF(50, 50)),
                          Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.RightImageCtrl1->viewport(), &right);
        EXPECT_EQ(f.LeftImageCtrl1->ScrollPosition(), QPoint(0, 0));

        // The read-out over a normal-case view: its top-left pixel is (X min, Y max).
        const QPoint origin = f.RightNormalImageCtrl1->ToViewport(QPoint(0, 0));
        normalRoadMouse(f.RightNormalImageCtrl1, QEvent::MouseMove, origin, Qt::NoButton);
        EXPECT_EQ(f.StatusPanel0->text(), QStringLiteral("x=") + QString::number(f.RightReference.MinX, 'f', 3) +
                                              QStringLiteral("  y=") +
                                              QString::number(f.RightReference.MaxY, 'f', 3));
    });
    EXPECT_EQ(road.dialogs.pending(), 0);
    EXPECT_EQ(FunctionSettings.MirrorColumns, 0);
}

// A picture of up to 10,000,000 pixels is shown itself; a larger one from a reduced copy.
TEST(NormalImagesRoad, PicturesUpToTenMillionPixelsAreShownDirectly)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    struct Case {
        int width, height;
        bool direct;
    };
    const Case cases[] = {{4000, 2500, true}, {4001, 2500, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(road.one->Picture);
        road.one->Picture->Assign(TmcmImage(c.width, c.height, IF_GREY8));
        road.run([&](TNormalImagesForm& f) {
            normalRoadChoose(f, 1, 2);
            const TmcmImage* shown = f.LeftImageCtrl1->Picture();
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown == road.one->Picture.get(), c.direct) << c.width << " x " << c.height;
            if (!c.direct)
                EXPECT_LT(shown->Width(), c.width);
        });
    }
}

// "=" only refreshes the state: pressed, the right area becomes a copy of the left; released, it keeps
// what it shows (the format is computed anew only by a mode choice or a typed extent) and, in
// "User-defined", the right extent fields open for typing.
TEST(NormalImagesRoad, EqualsButtonCopiesTheLeftAreaAndComputesNothing)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    road.run([&](TNormalImagesForm& f) {
        normalRoadChoose(f, 1, 2);
        ASSERT_TRUE(f.PairValid);
        ASSERT_TRUE(f.SpeedButton7->isChecked());
        f.SpeedButton7->click();
        ASSERT_FALSE(f.SpeedButton7->isChecked());
        f.ComboBox2->setCurrentIndex(nfOptimalSize);
        emit f.ComboBox2->activated(nfOptimalSize);
        // Up, each side spans its own footprint: those of the convergent demo pair differ.
        const NormalCaseArea left = f.LeftArea;
        const NormalCaseArea ownRight = f.RightArea;
        ASSERT_GT(std::abs(ownRight.MinX - left.MinX) + std::abs(ownRight.MaxX - left.MaxX), 20.0 * left.ResX);

        auto sameExtent = [](const NormalCaseArea& a, const NormalCaseArea& b) {
            return a.MinX == b.MinX && a.MaxX == b.MaxX && a.MinY == b.MinY && a.MaxY == b.MaxY &&
                   a.Width == b.Width && a.Height == b.Height;
        };
        for (const bool down : {true, false}) {
            f.SpeedButton7->click();
            ASSERT_EQ(f.SpeedButton7->isChecked(), down);
            EXPECT_TRUE(sameExtent(f.LeftArea, left)) << down;
            EXPECT_TRUE(sameExtent(f.RightArea, left)) << down;  // the copy stays after the release
            EXPECT_EQ(f.SizeLabels[2]->text(), QString::number(left.Width) + QStringLiteral(" px")) << down;
            EXPECT_FALSE(f.ExtentEdits[4]->isEnabled()) << down;
        }
        // Choosing the mode again computes the right side's own footprint.
        emit f.ComboBox2->activated(nfOptimalSize);
        EXPECT_TRUE(sameExtent(f.RightArea, ownRight));

        f.ComboBox2->setCurrentIndex(nfUserDefined);
        emit f.ComboBox2->activated(nfUserDefined);
        EXPECT_TRUE(f.ExtentEdits[4]->isEnabled());
        f.SpeedButton7->click();
        EXPECT_FALSE(f.ExtentEdits[4]->isEnabled());
        EXPECT_TRUE(sameExtent(f.RightArea, f.LeftArea));
    });
}

// An 8-bit left picture with a colour palette holds as many bytes as a grey one: 20000 x 20000 pixels
// ask for the reduction too, and Abort creates nothing.
TEST(NormalImagesRoad, PaletteLeftPictureAsksForTheReduction)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    road.run([&](TNormalImagesForm& f) {
        normalRoadChoose(f, 1, 2);
        ASSERT_TRUE(f.PairValid);
        ASSERT_TRUE(f.LeftImage && f.LeftImage->Picture);
        ASSERT_TRUE(f.LeftImage->Picture->ConvertTo(IF_PAL8));
        std::vector<std::uint32_t> palette(256);
        for (std::uint32_t i = 0; i < 256; ++i)
            palette[i] = i | ((255 - i) << 8);
        f.LeftImage->Picture->SetPalette(palette);
        ASSERT_EQ(f.LeftImage->Picture->ImageFormat(), IF_PAL8);

        f.ComboBox2->setCurrentIndex(nfUserDefined);
        emit f.ComboBox2->activated(nfUserDefined);
        const char* extents[4] = {"-100", "100", "-100", "100"};
        for (int k = 0; k < 4; ++k) {
            f.ExtentEdits[size_t(k)]->selectAll();
            QTest::keyClicks(f.ExtentEdits[size_t(k)], QString::fromLatin1(extents[k]));
        }
        ASSERT_EQ(f.LeftArea.Width, 20000);
        ASSERT_EQ(f.LeftArea.Height, 20000);
        const int imagesBefore = ProjectImages.Count();
        road.dialogs.Press(mrAbort);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_EQ(road.dialogs.pending(), 0);
        EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("Image too large, resolution will be reduced")).size(), 1);
        EXPECT_EQ(ProjectImages.Count(), imagesBefore);
    });
}

// A typed extent refreshes the fields even when the format cannot be computed (a left image without
// a pixel size): with "=" down the greyed right fields follow the left ones.
TEST(NormalImagesRoad, TypedExtentShowsTheStateWhenTheFormatFails)
{
    NormalImagesRoad road;
    ASSERT_TRUE(road.open());
    LayoutSettings.MetricUnitsImage = 1;  // mm
    road.run([&](TNormalImagesForm& f) {
        normalRoadChoose(f, 1, 2);
        ASSERT_TRUE(f.PairValid);
        ASSERT_TRUE(f.SpeedButton7->isChecked());
        f.LeftImage->Orientation.Interior.Px = 0.0;
        road.dialogs.Press(mrOK);
        f.ComboBox2->setCurrentIndex(nfUserDefined);
        emit f.ComboBox2->activated(nfUserDefined);
        EXPECT_EQ(road.dialogs.shown.filter(QStringLiteral("Invalid image size")).size(), 1);
        ASSERT_FALSE(f.ExtentEdits[4]->isEnabled());
        const int widthBefore = f.LeftArea.Width;

        f.ExtentEdits[0]->selectAll();
        QTest::keyClicks(f.ExtentEdits[0], QStringLiteral("-2"));
        EXPECT_DOUBLE_EQ(f.LeftArea.MinX, -2.0);
        EXPECT_DOUBLE_EQ(f.ExtentEdits[4]->text().toDouble(), -2.0);
        EXPECT_EQ(f.ExtentEdits[0]->text(), QStringLiteral("-2"));  // the field being typed in keeps its text
        EXPECT_EQ(f.LeftArea.Width, widthBefore);  // no size without a resolution
    });
}
