// The "Image processing" dialog: step list commands, steps shown back, Test within an area of
// interest that follows pan and zoom, Start with inactive, failing and aborted runs, presets, and
// the main road on a copy of the demo project.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

#include "AppTestSupport.h"
#include "EventLoopChecks.h"
#include "FrameRegistry.h"
#include "ImageCorrForm.h"
#include "ImageCorrRun.h"
#include "ImagePipeline.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "MoveResizeFrame.h"
#include "PictureChecks.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "TMainForm.h"
#include "TemplateList.h"
#include "TmcmImage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace {

class ImageCorrTestHost : public TDetachedMainServices {
public:
    void SetProgressPosition(int position) override
    {
        if (onProgress)
            onProgress(position);
    }
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& name, int) override
    {
        record->ImageNumber = 100 + ProjectImages.Count();
        record->ImageFile = name;
        AddImageRecord(ProjectImages, std::unique_ptr<TImageRecord>(record), false);
        return record;
    }
    std::function<void(int)> onProgress;
};

// A left-button drag between two points of the widget.
void imageCorrDrag(QWidget& widget, QPoint from, QPoint to)
{
    auto send = [&widget](QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, local, widget.mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(&widget, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A left-button drag of the frame between two points of its parent.
void imageCorrDragFrame(MoveResizeFrame& frame, QPoint from, QPoint to)
{
    imageCorrDrag(frame, frame.mapFromParent(from), frame.mapFromParent(to));
}

// Counts the paint events a widget gets while it lives.
class ImageCorrPaintCounter : public QObject {
public:
    ImageCorrPaintCounter(QWidget& widget, int& paints) : widget_(widget), paints_(paints)
    {
        widget_.installEventFilter(this);
    }
    ~ImageCorrPaintCounter() override { widget_.removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &widget_ && event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    QWidget& widget_;
    int& paints_;
};

struct ImageCorrFixture {
    AppEnvironment environment;
    DialogScript dialogs;
    ImageCorrTestHost host;
    std::vector<std::unique_ptr<TmcmImage>> before;
    std::unique_ptr<TImageCorrForm> form;

    ImageCorrFixture()
    {
        add(1, RandomPicture(64, 48, IF_GREY8, 1), true);
        add(2, RandomPicture(60, 40, IF_RGB24, 2), true);
        add(3, RandomPicture(64, 48, IF_GREY8, 3), false);
        form = std::make_unique<TImageCorrForm>(host, nullptr);
        form->show();
    }
    void add(int number, std::unique_ptr<TmcmImage> picture, bool active)
    {
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = number;
        record->ImageFile = QStringLiteral("/pictures/corr%1.png").arg(number);
        record->ImageActive = active;
        before.push_back(CloneImage(picture.get()));
        record->Picture = std::move(picture);
        AddImageRecord(ProjectImages, std::move(record), false);
    }
    TImageRecord* image(int number) const { return GetImageRecord(ProjectImages, number); }
    bool unchanged(int number) const
    {
        return SamePictureBytes(*image(number)->Picture, *before[size_t(number - 1)]) && !image(number)->Modified;
    }
    // A contrast step of the method, added from the page.
    void addLut(int method)
    {
        form->Pages->setCurrentIndex(TImageCorrForm::PageContrast);
        form->LutMethod->setCurrentIndex(method);
        QTest::mouseClick(form->ButtonAdd, Qt::LeftButton);
    }
    void addColor(int mode)
    {
        form->Pages->setCurrentIndex(TImageCorrForm::PageColor);
        form->ColorMode->setCurrentIndex(mode);
        QTest::mouseClick(form->ButtonAdd, Qt::LeftButton);
    }
    void selectSteps(std::initializer_list<int> rows)
    {
        form->StepList->clearSelection();
        for (int r : rows)
            form->StepList->item(r)->setSelected(true);
    }
    QStringList captions() const
    {
        QStringList c;
        for (int i = 0; i < form->StepList->count(); ++i)
            c.append(form->StepList->item(i)->text());
        return c;
    }
};

TEST(ImageCorrForm, StepListCommandsKeepOrderAndFollowTheSelection)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Image processing"));
    EXPECT_EQ(form.ImageList->count(), 3);
    EXPECT_FALSE(form.ButtonPreview->isEnabled());
    EXPECT_FALSE(form.ButtonTest->isEnabled());
    EXPECT_FALSE(form.ButtonAoi->isEnabled());

    f.addLut(1);
    f.addLut(4);
    f.addColor(2);
    form.Pages->setCurrentIndex(TImageCorrForm::PageFilter);
    form.FilterMethod->setCurrentIndex(2);
    QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
    form.Pages->setCurrentIndex(TImageCorrForm::PageLightFallOff);
    form.FormatX->setText(QStringLiteral("36"));
    form.FormatY->setText(QStringLiteral("24"));
    form.FocalLength->setText(QStringLiteral("50"));
    QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
    const QStringList added{"Contrast (Negative)", "Contrast (Steps)", "Color (RGB to Intensity)", "Filter (Gauss filter)",
                            "Light fall-off"};
    EXPECT_EQ(f.captions(), added);
    ASSERT_EQ(form.Steps.size(), 5u);
    EXPECT_DOUBLE_EQ(std::get<TFuncLightFallOff>(form.Steps[4].Step).Parameters.Interior.Ck, -50.0);
    EXPECT_EQ(std::get<TFuncFilter>(form.Steps[3].Step).FilterMethod, 2);

    // Preview needs a selected image; Replace exactly one selected step.
    EXPECT_FALSE(form.ButtonPreview->isEnabled());
    form.SelectImages({1});
    EXPECT_TRUE(form.ButtonPreview->isEnabled());
    f.selectSteps({1, 2});
    EXPECT_FALSE(form.ButtonReplace->isEnabled());

    // Two selected steps moved down from the focused one keep their order and stay selected.
    form.StepList->setCurrentRow(1, QItemSelectionModel::Current);
    QTest::mouseClick(form.ButtonDown, Qt::LeftButton);
    EXPECT_EQ(f.captions(), (QStringList{added[0], added[3], added[1], added[2], added[4]}));
    EXPECT_TRUE(form.StepList->item(2)->isSelected());
    EXPECT_TRUE(form.StepList->item(3)->isSelected());
    QTest::mouseClick(form.ButtonUp, Qt::LeftButton);
    QTest::mouseClick(form.ButtonUp, Qt::LeftButton);
    EXPECT_EQ(f.captions(), (QStringList{added[1], added[2], added[0], added[3], added[4]}));
    QTest::mouseClick(form.ButtonUp, Qt::LeftButton);  // at the top: nothing moves
    EXPECT_EQ(f.captions(), (QStringList{added[1], added[2], added[0], added[3], added[4]}));
    // The block follows the focused step, not the first selected one.
    f.selectSteps({1, 3});
    form.StepList->setCurrentRow(3, QItemSelectionModel::Current);
    QTest::mouseClick(form.ButtonUp, Qt::LeftButton);
    EXPECT_EQ(f.captions(), (QStringList{added[1], added[0], added[2], added[3], added[4]}));
    EXPECT_EQ(form.StepList->currentRow(), 3);
    f.selectSteps({1, 2});
    form.StepList->setCurrentRow(1, QItemSelectionModel::Current);
    QTest::mouseClick(form.ButtonDown, Qt::LeftButton);
    EXPECT_EQ(f.captions(), (QStringList{added[1], added[3], added[0], added[2], added[4]}));

    // Replace the single selected step by the page's current one; Remove the selected ones.
    f.selectSteps({2});
    ASSERT_TRUE(form.ButtonReplace->isEnabled());
    form.Pages->setCurrentIndex(TImageCorrForm::PageColor);
    form.ColorMode->setCurrentIndex(0);
    QTest::mouseClick(form.ButtonReplace, Qt::LeftButton);
    EXPECT_EQ(f.captions()[2], QStringLiteral("Color (No changes)"));
    f.selectSteps({0, 4});
    QTest::mouseClick(form.ButtonRemove, Qt::LeftButton);
    EXPECT_EQ(f.captions(), (QStringList{added[3], "Color (No changes)", added[2]}));
    EXPECT_EQ(form.Steps.size(), 3u);
}

// A row reached with the keys is taken as a click on it: in the image list its image becomes the
// source, in the step list its step goes back into its page.
TEST(ImageCorrForm, ARowReachedWithTheKeysIsTakenAsAClick)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    f.addLut(1);
    f.addColor(2);
    form.Pages->setCurrentIndex(TImageCorrForm::PageFilter);
    form.ImageList->setCurrentRow(0);
    form.StepList->setCurrentRow(0);
    struct Step {
        QListWidget* list;
        Qt::Key key;
        int image;  // the source image's number afterwards, 0 for none
        int page;   // the page shown afterwards
    } const steps[] = {
        {form.ImageList, Qt::Key_Down, 2, TImageCorrForm::PageFilter},
        {form.ImageList, Qt::Key_End, 3, TImageCorrForm::PageFilter},
        {form.StepList, Qt::Key_Down, 3, TImageCorrForm::PageColor},
        {form.StepList, Qt::Key_Up, 3, TImageCorrForm::PageContrast},
        {form.ImageList, Qt::Key_Home, 1, TImageCorrForm::PageContrast},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << (&step - steps));
        step.list->setFocus();
        QTest::keyClick(step.list, step.key);
        EXPECT_EQ(form.SourceImage ? form.SourceImage->ImageNumber : 0, step.image);
        EXPECT_EQ(form.Pages->currentIndex(), step.page);
    }
}

// The Gamma edit stops at 0.001, by stepping and by the slider: with two decimals its minimum read as
// 0 and mapped every value but 255 to black. The filter page shows the value controls a method uses;
// MinMax and MaxMin use none.
TEST(ImageCorrForm, GammaStopsAboveZeroAndFilterMethodsShowTheirControls)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    form.Gamma->setValue(0.02);
    form.Gamma->stepDown();
    EXPECT_DOUBLE_EQ(form.Gamma->value(), 0.001);
    form.GammaSlider->setValue(50);
    form.GammaSlider->setValue(1);
    EXPECT_DOUBLE_EQ(form.Gamma->value(), 0.001);

    form.Pages->setCurrentIndex(TImageCorrForm::PageFilter);
    const struct {
        int method;
        bool effect, size, threshold, noise;
    } methods[] = {{0, true, true, false, false},    {9, false, true, true, false},
                   {14, true, true, false, false},   {15, false, false, false, false},
                   {16, false, false, false, false}, {17, false, false, false, true},
                   {18, false, true, true, false}};
    for (const auto& m : methods) {
        SCOPED_TRACE(m.method);
        form.FilterMethod->setCurrentIndex(m.method);
        EXPECT_EQ(!form.FilterEffect->isHidden(), m.effect);
        EXPECT_EQ(!form.FilterSize->isHidden(), m.size);
        EXPECT_EQ(!form.FilterThreshold->isHidden(), m.threshold);
        EXPECT_EQ(!form.NoiseLevel->isHidden(), m.noise);
    }
}

TEST(ImageCorrForm, ContrastStepShownBackKeepsItsGain)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    struct Case {
        int contrast;
        double gain;
    };
    const Case cases[] = {{0, 1.0}, {127, 255.0 / 128.0}, {-127, 128.0 / 255.0}, {254, 255.0}, {-255, 0.0}};
    form.LutMethod->setCurrentIndex(6);
    for (const Case& c : cases) {
        form.Contrast->setValue(c.contrast);
        form.Brightness->setValue(-20);
        QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
        const auto& lut = std::get<TFuncLookupTable>(form.Steps.back().Step);
        EXPECT_DOUBLE_EQ(lut.Gain, c.gain) << c.contrast;
        EXPECT_DOUBLE_EQ(lut.Offset, -20.0);
    }
    EXPECT_EQ(form.Contrast->maximum(), 254);  // 255 would make the gain infinite
    for (int k = 0; k < 5; ++k) {
        form.LutMethod->setCurrentIndex(0);
        form.Contrast->setValue(33);
        form.ShowStep(k);
        EXPECT_EQ(form.LutMethod->currentIndex(), 6);
        EXPECT_EQ(form.Contrast->value(), cases[k].contrast);
        EXPECT_EQ(form.Brightness->value(), -20);
        EXPECT_DOUBLE_EQ(form.WorkLut.Gain, cases[k].gain) << k;
    }

    // Other kinds go back into their pages too.
    form.Pages->setCurrentIndex(TImageCorrForm::PageText);
    form.TextLines->setPlainText(QStringLiteral("North\nEast"));
    form.TextPosX->setText(QStringLiteral("12"));
    form.Corners[3]->click();
    QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
    EXPECT_EQ(form.StepList->item(5)->text(), QStringLiteral("Text (North)"));
    form.TextLines->clear();
    form.Corners[0]->click();
    form.ShowStep(5);
    EXPECT_EQ(form.Pages->currentIndex(), TImageCorrForm::PageText);
    EXPECT_EQ(form.TextLines->toPlainText(), QStringLiteral("North\nEast"));
    EXPECT_EQ(form.TextPosX->text(), QStringLiteral("12"));
    EXPECT_TRUE(form.Corners[3]->isChecked());

    // An invalid position stops Add silently.
    form.TextPosY->setText(QStringLiteral("x"));
    QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
    EXPECT_EQ(form.Steps.size(), 6u);
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

TEST(ImageCorrForm, TestWithinAreaOfInterestChangesOnlyItsRectangleAndTheFrameFollowsTheViews)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    form.ChooseImage(2);
    ASSERT_TRUE(form.InputPicture());
    EXPECT_EQ(form.ColorFormat->text(), QStringLiteral("24 Bit RGB"));
    ASSERT_TRUE(form.ButtonAoi->isEnabled());
    form.ButtonAoi->setChecked(true);
    ASSERT_TRUE(form.AreaFrame->isVisible());
    EXPECT_EQ(form.AreaOfInterest, QRect(0, 0, 60, 40));

    // The user drags the frame: it now covers pixels from (10, 8), 20 x 12, at zoom 2 without pan.
    form.SetViewZoom(2.0, QPointF(0, 0));
    form.AreaFrame->SetFrameRect(QRect(0, 0, 40, 24));
    EXPECT_EQ(form.AreaOfInterest, QRect(0, 0, 60, 40));  // set from code: the area waits for the user
    imageCorrDragFrame(*form.AreaFrame, QPoint(20, 12), QPoint(40, 28));
    EXPECT_EQ(form.AreaFrame->FrameRect(), QRect(20, 16, 40, 24));
    EXPECT_EQ(form.AreaOfInterest, QRect(10, 8, 20, 12));
    // Pan and zoom move the frame over the same pixels and leave the area as it was.
    form.SetViewZoom(4.0, QPointF(-20, -12));
    EXPECT_EQ(form.AreaFrame->FrameRect(), QRect(20, 20, 80, 48));
    EXPECT_EQ(form.AreaOfInterest, QRect(10, 8, 20, 12));

    // The wheel over a view zooms both by 1.2 about the pointer; the frame follows again.
    QWheelEvent wheel(QPointF(100, 60), form.InputView->mapToGlobal(QPointF(100, 60)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.ResultView, &wheel);
    EXPECT_DOUBLE_EQ(form.ViewZoom(), 4.8);
    EXPECT_EQ(form.AreaFrame->FrameRect(), FrameOfAreaOfInterest(form.AreaOfInterest, 4.8, form.ViewOrigin()));
    EXPECT_EQ(form.AreaOfInterest, QRect(10, 8, 20, 12));

    form.LutMethod->setCurrentIndex(1);
    QTest::mouseClick(form.ButtonTest, Qt::LeftButton);
    ASSERT_TRUE(form.ResultPicture());
    // A success shows no red "Error=0".
    EXPECT_FALSE(form.ErrorLabel->isVisibleTo(&form));
    const TmcmImage& in = *f.before[1];
    const TmcmImage& out = *form.ResultPicture();
    ASSERT_EQ(out.Width(), 60);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int b = 0; b < 3; ++b) {
                const int v = in.ScanLine(y)[3 * x + b];
                ASSERT_EQ(out.ScanLine(y)[3 * x + b], form.AreaOfInterest.contains(x, y) ? 255 - v : v) << x << "," << y;
            }
    EXPECT_TRUE(f.unchanged(2));

    // A right click on either view fits both again.
    QTest::mouseClick(form.ResultView, Qt::RightButton);
    EXPECT_DOUBLE_EQ(form.ViewZoom(), 320.0 / 60.0);
    EXPECT_EQ(form.ViewOrigin(), QPointF(0, 0));

    // "Input" copies the result into the input view; the result view keeps it (for "Image object").
    // "Reset" lays the frame over the whole picture.
    TmcmImage shownResult;
    shownResult.Assign(*form.ResultPicture());
    QTest::mouseClick(form.ButtonInput, Qt::LeftButton);
    ASSERT_TRUE(form.ResultPicture() && form.InputPicture());
    EXPECT_NE(form.InputPicture(), form.ResultPicture());
    for (const TmcmImage* picture : {form.InputPicture(), form.ResultPicture()})
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(std::memcmp(picture->ScanLine(y), shownResult.ScanLine(y), 3 * 60), 0) << y;
    EXPECT_TRUE(form.ButtonInput->isEnabled());
    EXPECT_TRUE(form.ButtonImageObject->isEnabled());
    form.ResetAreaOfInterest();
    EXPECT_EQ(form.AreaOfInterest, QRect(0, 0, 60, 40));
    form.ButtonAoi->setChecked(false);
    EXPECT_FALSE(form.AreaFrame->isVisible());
}

// The area frame cannot be left where it covers no pixel of the picture: dropped beside the picture
// it goes back over the area it stood for, which the next run then uses.
TEST(ImageCorrForm, AreaFrameDroppedBesideThePictureGoesBackOverItsArea)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    form.ChooseImage(2);
    form.ButtonAoi->setChecked(true);
    form.SetViewZoom(2.0, QPointF(0, 0));  // the 60 x 40 picture covers 120 x 80 of the view
    form.AreaFrame->SetFrameRect(QRect(0, 0, 40, 24));
    imageCorrDragFrame(*form.AreaFrame, QPoint(20, 12), QPoint(40, 28));
    ASSERT_EQ(form.AreaOfInterest, QRect(10, 8, 20, 12));
    const QRect over = form.AreaFrame->FrameRect();
    ASSERT_LT(130 + 40, form.InputView->width());
    imageCorrDragFrame(*form.AreaFrame, QPoint(40, 28), QPoint(150, 28));  // its left edge at 130
    EXPECT_EQ(form.AreaOfInterest, QRect(10, 8, 20, 12));
    EXPECT_EQ(form.AreaFrame->FrameRect(), over);
    // Partly over the picture it takes the part it covers.
    imageCorrDragFrame(*form.AreaFrame, QPoint(40, 28), QPoint(120, 28));  // left edge at 100
    EXPECT_EQ(form.AreaOfInterest, QRect(50, 8, 10, 12));
}

// A left drag in either view pans both together, but only while the area frame is hidden; with the
// frame shown the views stay put and the frame alone follows its own drag.
TEST(ImageCorrForm, LeftDragPansBothViewsOnlyWhileTheAreaFrameIsHidden)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    form.ChooseImage(2);
    ASSERT_TRUE(form.ButtonAoi->isEnabled());
    struct Row {
        const char* what;
        bool aoi;
        bool resultView;
        QPointF shift;
    };
    const Row rows[] = {
        {"frame hidden, input view", false, false, QPointF(-30, -20)},
        {"frame hidden, result view", false, true, QPointF(-30, -20)},
        {"frame shown, input view outside the frame", true, false, QPointF(0, 0)},
        {"frame shown, result view", true, true, QPointF(0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        form.ButtonAoi->setChecked(row.aoi);
        ASSERT_EQ(form.AreaFrame->isVisible(), row.aoi);
        form.SetViewZoom(2.0, QPointF(-10, -10));
        if (row.aoi)
            form.AreaFrame->SetFrameRect(QRect(0, 0, 40, 24));
        const QRect area = form.AreaOfInterest;
        imageCorrDrag(row.resultView ? *form.ResultView : *form.InputView, QPoint(200, 150), QPoint(170, 130));
        EXPECT_EQ(form.ViewOrigin(), QPointF(-10, -10) + row.shift);
        EXPECT_DOUBLE_EQ(form.ViewZoom(), 2.0);
        if (!row.aoi)
            continue;
        EXPECT_EQ(form.AreaFrame->FrameRect(), QRect(0, 0, 40, 24));
        EXPECT_EQ(form.AreaOfInterest, area);
        // The frame's own drag still moves it, and only it.
        imageCorrDragFrame(*form.AreaFrame, QPoint(20, 12), QPoint(40, 28));
        EXPECT_EQ(form.AreaFrame->FrameRect(), QRect(20, 16, 40, 24));
        EXPECT_EQ(form.ViewOrigin(), QPointF(-10, -10));
    }
}

// Start runs the images in turn: a refused image is named when it is met and keeps its picture while
// the others are processed; Abort ends the run and keeps the images done; the inactive image 3 is
// never touched. Only a run without either closes the dialog with OK.
TEST(ImageCorrForm, StartRunsTheImagesInTurnPastARefusedOneUntilAnAbort)
{
    struct Case {
        const char* what;
        bool refuseColour;  // "Grey to RGB" after the negative: refused for the colour image 2
        bool abortAtFirst;  // Abort pressed when the bar moves after the first image
        QStringList shown;
        bool accepted;
        std::vector<int> changed;
    };
    const Case cases[] = {
        {"a refused image", true, false,
         {QStringLiteral("Operation not allowed for this image type\nImage 2: corr2.png")}, false, {1}},
        {"an abort after the first image", false, true, {}, false, {1}},
        {"every image through", false, false, {}, true, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageCorrFixture f;
        TImageCorrForm& form = *f.form;
        f.addLut(1);
        if (c.refuseColour)
            f.addColor(3);
        form.SelectImages({1, 2, 3});
        if (c.refuseColour)
            f.dialogs.Press(mrOK);
        if (c.abortAtFirst)
            f.host.onProgress = [&form](int) { QTest::mouseClick(form.ButtonAbort, Qt::LeftButton); };
        QTest::mouseClick(form.ButtonStart, Qt::LeftButton);
        EXPECT_EQ(f.dialogs.shown, c.shown);
        EXPECT_EQ(form.result() == int(QDialog::Accepted), c.accepted);
        EXPECT_EQ(form.isVisible(), !c.accepted);
        if (c.refuseColour)
            EXPECT_EQ(form.ErrorLabel->text(), QStringLiteral("Error=5001"));
        if (c.abortAtFirst)
            EXPECT_EQ(form.StatusPanels[0]->text(), QStringLiteral("Aborted: 1 images processed"));
        for (int n = 1; n <= 3; ++n) {
            const bool changed = std::find(c.changed.begin(), c.changed.end(), n) != c.changed.end();
            if (!changed) {
                EXPECT_TRUE(f.unchanged(n)) << n;
                continue;
            }
            EXPECT_TRUE(f.image(n)->Modified) << n;
            if (c.refuseColour) {
                EXPECT_EQ(f.image(n)->Picture->ImageFormat(), IF_RGB24) << n;
                continue;
            }
            const TmcmImage& was = *f.before[size_t(n - 1)];
            const TmcmImage& now = *f.image(n)->Picture;
            for (int y = 0; y < was.Height(); ++y)
                for (int i = 0; i < was.Width() * was.BytesPerPixel(); ++i)
                    ASSERT_EQ(now.ScanLine(y)[i], 255 - was.ScanLine(y)[i]) << n;
        }
        if (c.refuseColour) {
            // Preview of the colour image says the same.
            form.ChooseImage(2);
            f.dialogs.Press(mrOK);
            QTest::mouseClick(form.ButtonPreview, Qt::LeftButton);
            EXPECT_EQ(f.dialogs.shown.size(), 2);
            EXPECT_EQ(f.dialogs.shown.value(1), QStringLiteral("Operation not allowed for this image type"));
        }
    }
}

TEST(ImageCorrForm, OverwriteAsksFirstAndPreviewsUpToAStepBecomeImageObjects)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    f.dialogs.Press(mrAbort);
    form.ButtonOverwrite->click();
    EXPECT_FALSE(form.ButtonOverwrite->isChecked());
    f.dialogs.Press(mrOK);
    form.ButtonOverwrite->click();
    EXPECT_TRUE(form.ButtonOverwrite->isChecked());
    ASSERT_EQ(f.dialogs.shown.size(), 2);
    EXPECT_EQ(f.dialogs.shown[0], QStringLiteral("Caution: All processed image files will be overwritten automatically"));

    form.ChooseImage(1);
    f.addLut(1);
    form.LutMethod->setCurrentIndex(2);  // "Threshold" at 0: every pixel 255
    QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
    form.SelectImages({1});
    QTest::mouseClick(form.ButtonPreview, Qt::LeftButton);
    ASSERT_TRUE(form.ResultPicture());
    EXPECT_EQ(form.ResultPicture()->ScanLine(3)[5], 255);
    // Preview up to the first step: the negative alone.
    f.selectSteps({0});
    QTest::mouseClick(form.ButtonPreviewUpTo, Qt::LeftButton);
    ASSERT_TRUE(form.ResultPicture());
    EXPECT_EQ(form.ResultPicture()->ScanLine(3)[5], 255 - f.before[0]->ScanLine(3)[5]);
    ASSERT_TRUE(form.ButtonImageObject->isEnabled());
    QTest::mouseClick(form.ButtonImageObject, Qt::LeftButton);
    ASSERT_EQ(ProjectImages.Count(), 4);
    const TImageRecord* made = ProjectImages.Object(3);
    EXPECT_EQ(made->ImageFile, QStringLiteral("Image1"));
    ASSERT_TRUE(made->Picture);
    EXPECT_TRUE(SamePictureBytes(*made->Picture, *form.ResultPicture()));
    EXPECT_EQ(form.ImageList->count(), 4);
    EXPECT_TRUE(f.unchanged(1));
}

// A line of a hand-edited preset that names no filter is ignored, not its step, and says nothing; a
// light fall-off step is captioned with its name like the others.
TEST(ImageCorrForm, DamagedPresetIgnoresTheBadLineAndKeepsItsSteps)
{
    ImageCorrFixture f;
    TempFolder folder;
    const QString file = folder.file(QStringLiteral("damaged.tvr"));
    ASSERT_TRUE(folder.write(QStringLiteral("damaged.tvr"),
                             "PresetName=Damaged\r\nClass=Filter\r\n  FilterName=Bad\r\n  FilterMethod=99\r\n"
                             "    FilterSize=5\r\nClass=Color\r\n  ColorName=Grey\r\n  ColorMode=1\r\n"
                             "Class=Light fall-off\r\n  LightName=Corners\r\n    FocalLength=-8\r\n"));
    f.dialogs.Choose(file);
    f.form->PresetChosen(0);
    EXPECT_EQ(f.captions(), (QStringList{QStringLiteral("Filter (Bad)"), QStringLiteral("Color (Grey)"),
                                         QStringLiteral("Light fall-off (Corners)")}));
    EXPECT_EQ(f.dialogs.shown.size(), 1) << f.dialogs.shown.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(f.form->Steps.size(), 3u);
    const auto& filter = std::get<TFuncFilter>(f.form->Steps[0].Step);
    EXPECT_EQ(filter.FilterMethod, 0);
    EXPECT_EQ(filter.FilterSize, 5);
    // The name is remembered: choosing it loads the file again.
    ASSERT_EQ(f.form->Presets->count(), 3);
    EXPECT_EQ(f.form->Presets->itemText(2), QStringLiteral("Damaged"));
    f.form->PresetChosen(2);
    EXPECT_EQ(f.form->Steps.size(), 6u);

    // "Save preset" declined at the name: no file dialog follows and nothing is remembered.
    const int shown = int(f.dialogs.shown.size());
    f.dialogs.Press(mrAbort);
    f.form->PresetChosen(1);
    EXPECT_EQ(f.dialogs.shown.size(), shown + 1);
    EXPECT_EQ(f.dialogs.pending(), 0);
    EXPECT_EQ(f.form->Presets->count(), 3);

    // A name of blanks is not empty: the save dialog follows (here cancelled).
    f.dialogs.Then([](QDialog& dialog) {
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question);
        question->EditValue1->setText(QStringLiteral("   "));
        question->done(mrOK);
    });
    f.dialogs.Reject();
    f.form->PresetChosen(1);
    EXPECT_EQ(f.dialogs.pending(), 0) << f.dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.dialogs.shown.last(), QStringLiteral("Save preset"));
}

// "Save preset" with no step still asks for the name and the file, writes nothing and says so; a
// preset that does not read to its end is said in the error box and keeps the steps read before
// the error; a preset file that went away loads nothing, unsaid.
TEST(ImageCorrForm, PresetsSayWhatTheyDidNotReadOrWrite)
{
    ImageCorrFixture f;
    TempFolder folder;
    const QString empty = folder.file(QStringLiteral("empty.tvr"));
    f.dialogs.Then([](QDialog& dialog) {
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question);
        question->EditValue1->setText(QStringLiteral("Nothing"));
        question->done(mrOK);
    });
    f.dialogs.Choose(empty);
    f.dialogs.Press(mrOK);
    f.form->PresetChosen(1);
    EXPECT_EQ(f.dialogs.pending(), 0) << f.dialogs.shown.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(f.dialogs.shown.size(), 3) << f.dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.dialogs.shown[1], QStringLiteral("Save preset"));
    EXPECT_TRUE(f.dialogs.shown[2].contains(QStringLiteral("no preset was written")));
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_EQ(f.form->Presets->count(), 2);

    // The steps named before the error stay; the error box names the line.
    QByteArray shortTable = "PresetName=Short\r\nClass=Color\r\n  ColorName=Grey\r\nClass=Filter\r\n"
                            "  FilterName=Median\r\nClass=Contrast\r\n  LUTname=Free\r\n    LUT=3\r\n    ";
    for (int i = 0; i < 700; ++i)
        shortTable += "7 ";
    shortTable += "\r\nClass=Color\r\n  ColorName=After\r\n";
    struct Case {
        const char* what;
        QByteArray content;  // empty: no file
        bool said;
        QStringList steps;
        const char* line;
    };
    const Case cases[] = {
        {"binary data in a line", QByteArray("PresetName=Broken\r\nClass=Color\r\n  ColorName=Grey\r\n  Color") +
                                      QByteArray(2 << 20, '\0') + QByteArray("Mode=1\r\n"),
         true, {"Color (Grey)"}, ", line 4"},
        {"a table of 700 numbers", shortTable, true, {"Color (Grey)", "Filter (Median)"}, ", line 8"},
        {"no file", QByteArray(), false, {}, ""},
    };
    for (const Case& c : cases) {
        f.form->StepList->selectAll();
        f.form->RemoveSteps();
        ASSERT_TRUE(f.form->Steps.empty()) << c.what;
        const QString file = folder.file(QStringLiteral("broken.tvr"));
        QFile::remove(file);
        if (!c.content.isEmpty())
            ASSERT_TRUE(folder.write(QStringLiteral("broken.tvr"), c.content)) << c.what;
        f.dialogs.shown.clear();
        f.dialogs.Choose(file);
        if (c.said)
            f.dialogs.Press(mrOK);
        f.form->PresetChosen(0);
        EXPECT_EQ(f.dialogs.pending(), 0) << c.what;
        ASSERT_EQ(f.dialogs.shown.size(), c.said ? 2 : 1) << c.what << ": " << f.dialogs.shown.join('|').toStdString();
        if (c.said) {
            EXPECT_TRUE(f.dialogs.shown[1].startsWith(QStringLiteral("Error 100 reading file"))) << c.what;
            EXPECT_TRUE(f.dialogs.shown[1].endsWith(QString::fromLatin1(c.line))) << c.what;
        }
        QStringList steps;
        for (const TImageStepItem& item : f.form->Steps)
            steps << item.Caption;
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_EQ(f.form->StepList->count(), c.steps.size()) << c.what;
        EXPECT_EQ(f.form->Presets->count(), 2) << c.what;
    }
}

TEST(ImageCorrForm, ContrastPageFreeHandPathLivePreviewAndPickedBackground)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    form.ChooseImage(1);
    const TmcmImage& picture = *f.before[0];
    EXPECT_DOUBLE_EQ(form.ViewZoom(), 5.0);  // 64 x 48 fitted into 320 x 240

    // Free-hand on the red table only: input values 20..40 follow the drawn line.
    form.LutMethod->setCurrentIndex(13);
    for (int c : {0, 2, 3})
        form.Channels[size_t(c)]->setChecked(false);
    form.DiagramPointer(QPoint(10, 100), true, false);
    form.DiagramPointer(QPoint(20, 90), true, false);
    form.DiagramPointer(QPoint(20, 90), false, true);
    for (int g = 20; g <= 40; ++g)
        EXPECT_EQ(form.WorkLut.Red[size_t(g)], g + 34) << g;
    EXPECT_EQ(form.WorkLut.Red[41], 74);
    EXPECT_EQ(form.WorkLut.Green[30], 30);
    EXPECT_EQ(form.StatusPanels[1]->text(), QStringLiteral("g=40  g'=75"));

    // Pointer over the input view: pixel read-out and the g -> g' path from its value.
    form.CheckPath->setChecked(true);
    form.PointerOverView(false, QPoint(12, 7));
    const int v = picture.ScanLine(1)[2];
    EXPECT_EQ(form.StatusPanels[1]->text(), QStringLiteral("x=2 y=1 R=%1 G=%1 B=%1").arg(v));
    EXPECT_EQ(form.PathValues(), (std::array<int, 3>{v, v, v}));

    // Live preview: a contrast change maps the thumbnail into the result view.
    for (QCheckBox* c : form.Channels)
        c->setChecked(true);
    form.ButtonLive->setChecked(true);
    EXPECT_TRUE(form.ButtonTest->isCheckable() && form.ButtonTest->isChecked());
    EXPECT_FALSE(form.LivePicture());
    form.LutMethod->setCurrentIndex(1);
    ASSERT_TRUE(form.LivePicture());
    const auto thumb = ResizeImage(&picture, 320, 240);
    ASSERT_EQ(form.LivePicture()->Width(), 320);
    for (int x = 0; x < 320; x += 37)
        EXPECT_EQ(form.LivePicture()->ScanLine(100)[x], 255 - thumb->ScanLine(100)[x]) << x;
    // With the views zoomed in, the result view still shows the whole thumbnail at zoom 1.
    form.SetViewZoom(20.0, QPointF(-400, -300));
    {
        const QImage shown = form.ResultView->grab().toImage();
        for (const QPoint at : {QPoint(10, 10), QPoint(100, 100), QPoint(250, 30), QPoint(300, 200)})
            EXPECT_EQ(qGray(shown.pixel(at)), form.LivePicture()->ScanLine(at.y())[at.x()]) << at.x() << "," << at.y();
    }
    form.FitViews();
    form.ButtonLive->setChecked(false);
    EXPECT_FALSE(form.LivePicture());

    // Another image clicked with "Histogram" checked: the diagram is drawn again for it at once.
    {
        form.CheckHistogram->setChecked(true);
        QApplication::processEvents();
        int paints = 0;
        ImageCorrPaintCounter counter(*form.Diagram, paints);
        form.ChooseImage(3);
        EXPECT_SOON(paints > 0);
        form.ChooseImage(1);
        form.CheckHistogram->setChecked(false);
    }

    // "Background color": a click on a pixel sets the swatch and every table entry.
    form.LutMethod->setCurrentIndex(14);
    form.ViewClicked(false, QPoint(12, 7));
    EXPECT_EQ(form.WorkLut.BackRed, v);
    EXPECT_EQ(form.WorkLut.Red[0], v);
    EXPECT_EQ(form.WorkLut.Blue[255], v);

    // On a colour picture each channel's path starts at its own value.
    form.ChooseImage(2);
    form.PointerOverView(false, QPoint(12, 7));
    const TColor rgb = f.before[1]->Pixel(2, 1);
    EXPECT_EQ(form.PathValues(),
              (std::array<int, 3>{int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)}));
}

TEST(ImageCorrForm, MorphologyAndCorrelationTakeTheChosenTemplate)
{
    ResetTemplateLists();
    {
        // Without templates: no correlation page, and a dilation test reports 3004 on the label only.
        ImageCorrFixture f;
        EXPECT_FALSE(f.form->Pages->isTabEnabled(TImageCorrForm::PageCorrelation));
        f.form->ChooseImage(1);
        f.form->Pages->setCurrentIndex(TImageCorrForm::PageFilter);
        f.form->FilterMethod->setCurrentIndex(9);
        QTest::mouseClick(f.form->ButtonTest, Qt::LeftButton);
        EXPECT_EQ(f.form->ErrorLabel->text(), QStringLiteral("Error=3004"));
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
    }
    TempFolder folder;
    const QString file = folder.file(QStringLiteral("mark.png"));
    ASSERT_EQ(SaveImageFile(RandomPicture(7, 5, IF_GREY8, 9).get(), file), 0);
    ASSERT_TRUE(LoadTemplate(file, nullptr, 0));
    {
        ImageCorrFixture f;
        TImageCorrForm& form = *f.form;
        EXPECT_TRUE(form.Pages->isTabEnabled(TImageCorrForm::PageCorrelation));
        ASSERT_EQ(form.Template->count(), 1);
        EXPECT_EQ(form.TemplateSize->text(), QStringLiteral("7 x 5"));
        form.ChooseImage(1);
        form.Pages->setCurrentIndex(TImageCorrForm::PageFilter);
        form.FilterMethod->setCurrentIndex(9);
        EXPECT_EQ(form.FilterSize->value(), 7);  // the template's width, not editable
        EXPECT_TRUE(form.FilterSize->isReadOnly());
        QTest::mouseClick(form.ButtonTest, Qt::LeftButton);
        EXPECT_FALSE(form.ErrorLabel->isVisibleTo(&form));
        ASSERT_TRUE(form.ResultPicture());

        form.Pages->setCurrentIndex(TImageCorrForm::PageCorrelation);
        QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
        ASSERT_EQ(form.StepList->count(), 1);
        EXPECT_EQ(form.StepList->item(0)->text(), QStringLiteral("Correlation (mark.png)"));
        form.SelectImages({1});
        QTest::mouseClick(form.ButtonPreview, Qt::LeftButton);
        EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.shown.join('|').toStdString();
        ASSERT_TRUE(form.ResultPicture());
        EXPECT_EQ(form.ResultPicture()->ImageFormat(), IF_GREY8);
    }
    ResetTemplateLists();
}

TEST(ImageCorrRoad, DemoImagesOneAndTwoThroughAPresetAndStart)
{
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    RegisterImageCorrForm();
    const QString demo = CopyDemoProject(folder);
    const QString preset = folder.file(QStringLiteral("road.tvr"));
    dialogs.SignIn();
    auto mainForm = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
    ASSERT_TRUE(ShowAndOpenThroughMenu(*mainForm, dialogs, demo));
    QAction* command = mainForm->Command(QStringLiteral("Bildverarbeitung1"));
    ASSERT_TRUE(command && command->isVisible());
    CurrentProject->Modified = false;

    std::array<std::unique_ptr<TmcmImage>, 2> expected;
    dialogs.Then([&](QDialog& dialog) {
        auto* form = qobject_cast<TImageCorrForm*>(&dialog);
        ASSERT_TRUE(form);
        form->SelectImages({1, 2});
        form->ChooseImage(1);
        form->Pages->setCurrentIndex(TImageCorrForm::PageContrast);
        form->LutMethod->setCurrentIndex(1);
        QTest::mouseClick(form->ButtonAdd, Qt::LeftButton);
        form->Pages->setCurrentIndex(TImageCorrForm::PageFilter);
        form->FilterMethod->setCurrentIndex(2);
        QTest::mouseClick(form->ButtonAdd, Qt::LeftButton);
        ASSERT_EQ(form->StepList->count(), 2);

        // Save the preset, remove both steps, load it back.
        form->PresetChosen(1);
        ASSERT_TRUE(QFileInfo::exists(preset));
        form->StepList->selectAll();
        QTest::mouseClick(form->ButtonRemove, Qt::LeftButton);
        ASSERT_EQ(form->StepList->count(), 0);
        form->PresetChosen(0);
        ASSERT_EQ(form->StepList->count(), 2);
        EXPECT_EQ(form->StepList->item(0)->text(), QStringLiteral("Contrast (Negative)"));
        EXPECT_EQ(form->StepList->item(1)->text(), QStringLiteral("Filter (Gauss filter)"));

        // What the headless pipeline makes of the two pictures.
        for (int n = 1; n <= 2; ++n) {
            TImageRecord* image = GetImageRecord(ProjectImages, n);
            ASSERT_TRUE(image);
            TmcmImage source;
            if (image->Picture && !image->Picture->IsEmpty())
                source.Assign(*image->Picture);
            else
                ASSERT_TRUE(LoadImageFile(*image, &source));
            TImageStepList steps = form->Steps;
            TImagePipelineOptions options;
            options.Context = form->StepContext();
            TImagePipelineResult r = RunImagePipeline(steps, source, 1, options);
            ASSERT_EQ(r.Status, 0);
            expected[size_t(n - 1)] = std::move(r.Image);
        }
        QTest::mouseClick(form->ButtonStart, Qt::LeftButton);
    });
    dialogs.Then([](QDialog& dialog) {  // the preset's name
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question);
        question->EditValue1->setText(QStringLiteral("Road"));
        question->done(mrOK);
    });
    dialogs.Choose(preset);  // save
    dialogs.Choose(preset);  // load
    command->trigger();
    EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join('|').toStdString();
    for (int n = 1; n <= 2; ++n) {
        const TImageRecord* image = GetImageRecord(ProjectImages, n);
        ASSERT_TRUE(image && image->Picture && expected[size_t(n - 1)]);
        EXPECT_TRUE(SamePictureBytes(*image->Picture, *expected[size_t(n - 1)])) << n;
        EXPECT_TRUE(image->Picture->Modified());
    }
    EXPECT_TRUE(CurrentProject->Modified);
    dialogs.Press(mrNo);  // do not save the changed project
    mainForm->close();
}

}  // namespace

// "Histogram stretching" takes the shown picture's lowest and highest value (red, or grey) into the
// step's Gmin and Gmax, which the step carries into the list and the preset.
TEST(ImageCorrForm, HistogramStretchingStepCarriesTheSourcesLowestAndHighestValue)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    auto grey = std::make_unique<TmcmImage>(20, 10, IF_GREY8);
    grey->SetGreyPalette();
    auto colour = std::make_unique<TmcmImage>(20, 10, IF_RGB24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            grey->ScanLine(y)[x] = std::uint8_t(30 + (x * 10 + y) * 170 / 199);  // 30 .. 200
            std::uint8_t* p = colour->ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(x * 255 / 19);                  // blue 0 .. 255
            p[1] = std::uint8_t(y * 255 / 9);                   // green 0 .. 255
            p[2] = std::uint8_t(40 + (x * 10 + y) * 140 / 199);  // red 40 .. 180
        }
    f.add(4, std::move(grey), true);
    f.add(5, std::move(colour), true);
    const struct {
        int image, low, high;
    } cases[] = {{4, 30, 200}, {5, 40, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        form.ChooseImage(c.image);
        f.addLut(8);
        ASSERT_FALSE(form.Steps.empty());
        const auto* step = std::get_if<TFuncLookupTable>(&form.Steps.back().Step);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->LUTmethod, 8);
        EXPECT_EQ(step->Gmin, c.low);
        EXPECT_EQ(step->Gmax, c.high);
        EXPECT_EQ(step->Red[size_t(c.low)], 0);
        EXPECT_EQ(step->Red[size_t(c.high)], 255);
    }
}

// "Start" sets the main window's bar after each image to its place in the image list over the
// list's length, the list's inactive and unselected images counted.
TEST(ImageCorrForm, StartSetsTheBarByTheImagesPlaceInTheList)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    f.add(4, RandomPicture(30, 20, IF_GREY8, 4), true);
    form.hide();
    form.show();  // the list takes image 4
    ASSERT_EQ(form.ImageList->count(), 4);
    f.addLut(1);
    std::vector<int> positions;
    f.host.onProgress = [&positions](int position) { positions.push_back(position); };
    form.SelectImages({2, 3, 4});  // list places 1, 2 (inactive, skipped) and 3 of 4
    QTest::mouseClick(form.ButtonStart, Qt::LeftButton);
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(positions, (std::vector<int>{25, 75}));
}

// Only a colour step that refuses the picture's format says "Operation not allowed for this image
// type"; a filter that refuses it is named by its code, in Preview and in Start.
TEST(ImageCorrForm, OnlyARefusingColourStepSaysOperationNotAllowed)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    form.Pages->setCurrentIndex(TImageCorrForm::PageFilter);
    form.FilterMethod->setCurrentIndex(8);  // "Wallis filter": grey pictures only
    form.FilterEffect->setValue(1);
    QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
    ASSERT_EQ(form.Steps.size(), 1u);
    form.ChooseImage(2);  // the colour image
    form.SelectImages({2});
    f.dialogs.Press(mrOK).Press(mrOK);
    QTest::mouseClick(form.ButtonPreview, Qt::LeftButton);
    QTest::mouseClick(form.ButtonStart, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.shown, (QStringList{QStringLiteral("Image processing error 5001"),
                                            QStringLiteral("Image processing error 5001\nImage 2: corr2.png")}));
    EXPECT_EQ(form.ErrorLabel->text(), QStringLiteral("Error=5001"));
    EXPECT_TRUE(f.unchanged(2));
}

// A contrast step read from a preset with a gain and an offset far beyond the controls' ranges
// shows back at the ends of those ranges, on the side its values lie.
TEST(ImageCorrForm, PresetGainAndOffsetBeyondTheRangesShowBackAtTheirEnds)
{
    ImageCorrFixture f;
    TImageCorrForm& form = *f.form;
    const struct {
        double gain, offset;
        int contrast, brightness;
    } cases[] = {{-1e300, 1e300, -255, 255}, {1e300, -1e300, 255, -255}, {-1.0, 300.0, -255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        TFuncLookupTable lut;
        lut.LUTmethod = 6;
        lut.Gain = c.gain;
        lut.Offset = c.offset;
        form.Steps.clear();
        form.Steps.push_back({QStringLiteral("Contrast (Gain/Offset)"), lut});
        form.ShowStep(0);
        EXPECT_EQ(form.Contrast->value(), std::min(c.contrast, form.Contrast->maximum()));
        EXPECT_EQ(form.Brightness->value(), c.brightness);
    }
}
