// Orientation on the demo project through the main window: each image resected on "Control points"
// from the Orientation menu and saved, the new points intersected into "Intersected" from the Measure
// menu; the frame's refusals (too few pairs, Save before a calculation, manual input); and what it
// shows after a calculation on measured points.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>

#include <cmath>
#include <numbers>

#include "AppTestSupport.h"
#include "ResectionDemoWindow.h"
#include "Bodies.h"
#include "CanvasDrawing.h"
#include "NumericEdit.h"
#include "ChildForm.h"
#include "CommandFramework.h"
#include "ImageDialogs.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "IntersectionForm.h"
#include "ModalRun.h"
#include "ObjectDialogs.h"
#include "OrientationFrames.h"
#include "PanelFrames.h"
#include "ProgramState.h"
#include "ResectionFrame.h"
#include "SelectForms.h"
#include "Settings.h"
#include "TFrameQuickHelp.h"
#include "TMainForm.h"
#include "UiHelpers.h"
#include "TextFiles.h"
#include "Units.h"

namespace {

QStringList checkedTexts(const QListView& view)
{
    QStringList texts;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->data(index, Qt::CheckStateRole).toInt() == Qt::Checked)
            texts << model->data(index).toString();
    }
    texts.sort();
    return texts;
}

}  // namespace

TEST(ResectionRoad, ResectFourImagesSaveThenIntersectTheNewPoints)
{
    OrientationDemoWindow w;
    ASSERT_TRUE(w.form->Command(QStringLiteral("Rueckwaertsschnitt1"))->isVisible());
    TBodyRecord* control = w.body(QStringLiteral("Control points"));
    TBodyRecord* truth = w.body(QStringLiteral("New points"));
    ASSERT_TRUE(control && truth);

    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        TFrameResect* frame = w.resect(number);
        ASSERT_TRUE(frame);
        // The control points the image shows are ticked on both sides, nothing else.
        const QStringList common{"1", "2", "3", "4", "5", "6", "7", "8"};
        EXPECT_EQ(checkedTexts(*frame->clbImagePoints), common);
        EXPECT_EQ(checkedTexts(*frame->clbObjectPoints), common);
        EXPECT_EQ(frame->Label2->text(), QStringLiteral("Space resection"));
        const double before = GetImageRecord(ProjectImages, number)->Orientation.Exterior.X0;
        const int shown = int(w.dialogs.shown.size());
        QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
        EXPECT_EQ(w.dialogs.shown.size(), shown) << w.dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_LT(frame->Model().Sigma0, 0.01);
        EXPECT_EQ(frame->Label18->text(), QString::number(frame->Model().Sigma0, 'f', 5));
        // The stored orientation changes only with Save.
        EXPECT_EQ(GetImageRecord(ProjectImages, number)->Orientation.Exterior.X0, before);
        w.dialogs.Press(mrYes);
        QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
        EXPECT_EQ(w.dialogs.shown.last(), QStringLiteral("Save displayed orientation values?"));
        EXPECT_EQ(GetImageRecord(ProjectImages, number)->Orientation.Exterior.X0,
                  frame->Model().Working.Exterior.X0);
        QTest::mouseClick(frame->Panel4, Qt::LeftButton);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(CommandMode, 0);
    }
    EXPECT_TRUE(CurrentProject->Modified);

    // Intersection of every point into a new object "Intersected".
    CurrentObject = control;
    QString message;
    w.dialogs.Then([&](QDialog& dialog) {
        auto& f = dynamic_cast<TIntersectForm&>(dialog);
        EXPECT_EQ(f.Label8->text(), QStringLiteral("4 Images"));
        f.ComboBox1->setEditText(QStringLiteral("Intersected"));
        QTest::mouseClick(f.ButtonCalc, Qt::LeftButton);
        message = f.LastMessage;
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    w.dialogs.Press(mrOK);  // the counts
    w.form->Command(QStringLiteral("MessenVorwaertsschnitt1"))->trigger();
    EXPECT_EQ(message, QStringLiteral("24 points calculated\n24 points stored"));
    TBodyRecord* intersected = w.body(QStringLiteral("Intersected"));
    ASSERT_TRUE(intersected && intersected->Points);
    // Within 1/10,000 of the 2.0 m field.
    const double tolerance = 2000.0 / 10000.0;
    int compared = 0;
    for (const ObjectPointRecord& t : truth->Points->Points) {
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*intersected->Points, t.PointNumber, p), 0) << t.PointNumber;
        EXPECT_LT(std::hypot(p.X - t.X, p.Y - t.Y, p.Z - t.Z), tolerance) << t.PointNumber;
        ++compared;
    }
    EXPECT_EQ(compared, 16);

    // The project saves with the new object.
    w.form->Command(QStringLiteral("Projektspeichern1"))->trigger();
    EXPECT_FALSE(CurrentProject->Modified);
}

TEST(ResectionRoad, TooFewPairsSaveBeforeCalculatingAndManualInput)
{
    OrientationDemoWindow w;
    TFrameResect* frame = w.resect(2);
    ASSERT_TRUE(frame);
    TImageRecord* image = GetImageRecord(ProjectImages, 2);
    const ExteriorOrientation stored = image->Orientation.Exterior;

    // Save before any calculation does nothing, even after initial values.
    QTest::mouseClick(frame->Button1, Qt::LeftButton);
    const int shown = int(w.dialogs.shown.size());
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    EXPECT_EQ(w.dialogs.shown.size(), shown);
    EXPECT_EQ(image->Orientation.Exterior.X0, stored.X0);

    // Three ticked pairs: the space resection refuses with 2003.
    frame->Model().ImageList.SetAll(0);
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = frame->clbImagePoints->model()->index(
            frame->Model().ImageList.IndexOf(QString::number(row + 1)), 0);
        frame->clbImagePoints->model()->setData(index, Qt::Checked, Qt::CheckStateRole);
    }
    EXPECT_EQ(checkedTexts(*frame->clbObjectPoints), (QStringList{"1", "2", "3"}));  // automatic transfer
    w.dialogs.Press(mrOK);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    EXPECT_EQ(w.dialogs.shown.last(), QStringLiteral("Orientation not computed, error:2003"));
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    EXPECT_EQ(image->Orientation.Exterior.X0, stored.X0);

    // The method label cycles; manual input saves only with six valid edits.
    QTest::mouseClick(frame->Label2, Qt::LeftButton);
    EXPECT_EQ(frame->Label2->text(), QStringLiteral("Directe linear transform"));
    QTest::mouseClick(frame->Label2, Qt::LeftButton);
    EXPECT_EQ(frame->Label2->text(), QStringLiteral("Manual input"));
    EXPECT_EQ(FunctionSettings.ResectionMethod, 2);
    QLineEdit* phi = frame->Edits[4];
    phi->setFocus();
    phi->setText(QStringLiteral("7 rad"));  // beyond a full turn
    QTest::keyRelease(phi, Qt::Key_Shift);  // a key release in the edit
    EXPECT_FALSE(frame->BitBtn4->isEnabled());
    w.dialogs.Press(mrYes);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);  // disabled: nothing asked
    frame->BitBtn4Click();                              // and the rule itself saves nothing
    EXPECT_EQ(image->Orientation.Exterior.Phi, stored.Phi);
    phi->setText(QStringLiteral("0.1 rad"));
    QTest::keyRelease(phi, Qt::Key_Shift);
    EXPECT_TRUE(frame->BitBtn4->isEnabled());
    w.dialogs.Press(mrYes);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(image->Orientation.Exterior.Phi, 0.1);
    QTest::mouseClick(frame->Panel4, Qt::LeftButton);
    FunctionSettings.ResectionMethod = 0;
}

// Results not saved go without a question (closing with the frame's "x", another image): the stored
// orientation and the residuals of before come back.
TEST(ResectionRoad, UnsavedResultsGoWithoutAQuestionAndShownValuesBelongTogether)
{
    OrientationDemoWindow w;
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    const ExteriorOrientation stored = image->Orientation.Exterior;
    std::vector<std::pair<double, double>> residuals;
    for (const ImagePointRecord& p : image->ImagePoints->Points)
        residuals.emplace_back(p.SX, p.SY);
    const auto residualsAsBefore = [&] {
        for (std::size_t i = 0; i < residuals.size(); ++i)
            if (image->ImagePoints->Points[i].SX != residuals[i].first || image->ImagePoints->Points[i].SY != residuals[i].second)
                return false;
        return true;
    };

    TFrameResect* frame = w.resect(1);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->Label18->text().isEmpty());
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    EXPECT_FALSE(frame->Label18->text().isEmpty());
    EXPECT_FALSE(residualsAsBefore());

    // "x" closes at once: the stored orientation stays, the residuals are those of before.
    const qsizetype asked = w.dialogs.shown.size();
    QTest::mouseClick(frame->spCloseFrame, Qt::LeftButton);
    EXPECT_EQ(w.dialogs.shown.size(), asked) << w.dialogs.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(CommandMode, 0);
    EXPECT_EQ(image->Orientation.Exterior.X0, stored.X0);
    EXPECT_TRUE(residualsAsBefore());

    // Reopened: the stored values, nothing of the dropped result beside them.
    frame = w.resect(1);
    EXPECT_EQ(frame->Model().Working.Exterior.X0, stored.X0);

    // Another image, without a question: Save has nothing to save.
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    const int second = ProjectImages.IndexOfObject(GetImageRecord(ProjectImages, 2));
    frame->ComboBox1->setCurrentIndex(second);  // as the user's pick in the list
    emit frame->ComboBox1->activated(second);
    EXPECT_EQ(w.dialogs.shown.size(), asked);
    EXPECT_EQ(frame->Model().Image, GetImageRecord(ProjectImages, 2));
    EXPECT_EQ(frame->Model().Working.Exterior.X0, GetImageRecord(ProjectImages, 2)->Orientation.Exterior.X0);
    EXPECT_TRUE(residualsAsBefore());
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    EXPECT_EQ(w.dialogs.shown.size(), asked);
    QTest::mouseClick(frame->Panel4, Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());
}

namespace {

// The number after the last line of the protocol that starts with the head: after "+/- " when the
// line has one, else after the head; nan when no line has the head.
double resectionProtocolNumber(const QStringList& lines, const QString& head)
{
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(head))
            continue;
        const qsizetype plusMinus = line->indexOf(QStringLiteral("+/- "));
        QString text = plusMinus >= 0 ? line->mid(plusMinus + 4) : line->mid(head.size());
        text.remove(QChar(0xB0));
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        return ok ? value : std::nan("");
    }
    return std::nan("");
}

}  // namespace

// Measured image points are not exact: the adjustment has a sigma 0 and standard deviations above
// zero, and the frame shows the very numbers its protocol holds after the first Calculate.
TEST(ResectionRoad, FirstCalculateOnMeasuredPointsShowsTheProtocolsSigmaAndDeviations)
{
    OrientationDemoWindow w;
    TImageRecord* image = GetImageRecord(ProjectImages, 4);
    ASSERT_TRUE(image && image->ImagePoints);
    // Measured points: a few tenths of a pixel (0.01 mm) off, in a fixed pattern.
    int k = 0;
    for (ImagePointRecord& p : image->ImagePoints->Points) {
        p.X += 0.0008 * double(k * 7 % 5 - 2);
        p.Y += 0.0008 * double(k * 3 % 5 - 2);
        ++k;
    }
    TFrameResect* frame = w.resect(4);
    ASSERT_TRUE(frame);
    const QString protocol = ProtocolFileName(QStringLiteral("resection.txt"));
    QFile::remove(protocol);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    const QStringList lines = ReadLines(protocol);
    ASSERT_FALSE(lines.isEmpty()) << protocol.toStdString();

    const double sigma0 = resectionProtocolNumber(lines, QStringLiteral("Sigma 0: "));
    ASSERT_GT(sigma0, 0.0001);  // the points are not exact
    bool ok = false;
    EXPECT_NEAR(frame->Label18->text().toDouble(&ok), sigma0, 0.5e-5 + 0.5e-8) << frame->Label18->text().toStdString();
    EXPECT_TRUE(ok);

    // X0, Y0, Z0 in mm; omega, phi, kappa in degrees.
    const char* heads[6] = {"X0   =", "Y0   =", "Z0   =", "omega=", "  phi=", "kappa="};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(heads[i]);
        const bool length = i < 3;
        const double stated = resectionProtocolNumber(lines, QLatin1String(heads[i]));
        const double expected = length ? stated : stated * std::numbers::pi / 180.0;
        const int unit = length ? LayoutSettings.MetricUnitsObject : LayoutSettings.AngleUnits;
        const int decimals = (length ? LayoutSettings.DecimalsObject : LayoutSettings.DecimalsAngle) + 2;
        const UnitFamily family = length ? LengthFamily : AngleFamily;
        // Half a unit of the last digit shown, and of the protocol's last digit.
        const double tolerance = 0.5 * std::pow(10.0, -decimals) * GetUnitFactor(family, unit, 0.0) +
                                 (length ? 0.5e-6 : 0.5e-10 * std::numbers::pi / 180.0);
        ASSERT_GT(expected, 2.0 * tolerance) << "too small to be seen";
        QString text = frame->Deviations[size_t(i)]->text();
        ASSERT_TRUE(text.startsWith(QChar(0xB1))) << text.toStdString();
        text.remove(0, 1);
        double shown = 0.0;
        ASSERT_TRUE(length ? ParseLengthUnit(text, unit, shown) : ParseAngleUnit(text, unit, shown)) << text.toStdString();
        EXPECT_NEAR(shown, expected, tolerance) << text.toStdString();
    }
}

// "Save displayed orientation values?" after Save: Esc (Abort) and N keep the stored orientation, N
// saying so in the status bar; Return (its default, what Save asked for) saves the calculated one
// and takes that word back.
TEST(ResectionRoad, TheSaveQuestionSavesOnReturnAndKeepsTheStoredOrientationOnNoOrEsc)
{
    OrientationDemoWindow w;
    TImageRecord* image = GetImageRecord(ProjectImages, 2);
    ASSERT_TRUE(image);
    image->Orientation.Exterior.X0 += 500.0;  // stored values the calculation will not give
    TFrameResect* frame = w.resect(2);
    ASSERT_TRUE(frame);
    const double stored = image->Orientation.Exterior.X0;
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    const double computed = frame->Model().Working.Exterior.X0;
    ASSERT_GT(std::fabs(computed - stored), 100.0);
    struct Case {
        const char* what;
        Qt::Key key;
        double expected;
        const char* status;
    };
    const Case cases[] = {{"Esc", Qt::Key_Escape, stored, ""},
                          {"N", Qt::Key_N, stored, "Orientation values not saved"},
                          {"Return", Qt::Key_Return, computed, ""}};
    w.form->ShowStatusText(2, QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.dialogs.Key(c.key);
        QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
        EXPECT_EQ(w.dialogs.pending(), 0);
        EXPECT_EQ(w.dialogs.shown.last(), QStringLiteral("Save displayed orientation values?"));
        EXPECT_EQ(image->Orientation.Exterior.X0, c.expected);
        EXPECT_EQ(w.form->StatusText(2), QString::fromLatin1(c.status));
    }
}

// A protocol that cannot be written (here a read-only "resection.txt") is said at Calculate with its
// file and the reason; the calculation still shows its result.
TEST(ResectionRoad, AProtocolThatCannotBeWrittenIsSaidAtCalculate)
{
    OrientationDemoWindow w;
    TFrameResect* frame = w.resect(3);
    ASSERT_TRUE(frame);
    const QString protocol = ProtocolFileName(QStringLiteral("resection.txt"));
    {
        QFile earlier(protocol);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier run\r\n");
    }
    ASSERT_TRUE(QFile::setPermissions(protocol, QFileDevice::ReadOwner));
    const qsizetype before = w.dialogs.shown.size();
    w.dialogs.Press(mrOK);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    QFile::setPermissions(protocol, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(w.dialogs.shown.size(), before + 1) << w.dialogs.shown.join(QLatin1Char('|')).toStdString();
    const QString message = w.dialogs.shown.last();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The protocol of this calculation was not written:"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(protocol))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("read-only"))) << message.toStdString();
    EXPECT_TRUE(frame->Model().Computed);
    EXPECT_EQ(frame->Label18->text(), QString::number(frame->Model().Sigma0, 'f', 5));
    QFile kept(protocol);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier run\r\n"));
}

// Keys that type nothing in a result field (help, Tab into it, an arrow) keep the calculated
// orientation: not read back at the shown digits; a typed digit replaces it.
TEST(ResectionRoad, KeysThatTypeNothingKeepTheCalculatedResult)
{
    OrientationDemoWindow w;
    TFrameResect* frame = w.resect(3);
    ASSERT_TRUE(frame);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    const ExteriorOrientation calculated = frame->Model().Working.Exterior;
    const QString deviation = frame->Deviations[0]->text();
    ASSERT_FALSE(deviation.isEmpty());
    QLineEdit* x0 = frame->Edits[0];
    x0->setFocus();
    for (const Qt::Key key : {Qt::Key_F1, Qt::Key_Tab, Qt::Key_Left, Qt::Key_Shift}) {
        SCOPED_TRACE(key);
        QTest::keyRelease(x0, key);
        EXPECT_EQ(frame->Model().Working.Exterior.X0, calculated.X0);
        EXPECT_EQ(frame->Model().Working.Exterior.Kappa, calculated.Kappa);
        EXPECT_EQ(frame->Deviations[0]->text(), deviation);
    }
    QTest::keyClick(x0, Qt::Key_End);
    QTest::keyClicks(x0, QStringLiteral("1"));
    EXPECT_NE(frame->Model().Working.Exterior.X0, calculated.X0);
    EXPECT_FALSE(frame->Model().Computed);
    w.dialogs.Press(mrNo);
    QTest::mouseClick(frame->spCloseFrame, Qt::LeftButton);
}

// A typed change taken back again is read again: a digit typed and deleted leaves the value the edit
// shows (and Save stores it); a letter typed and deleted enables Save again without a reason.
TEST(ResectionRoad, ATypedChangeTakenBackIsReadAgain)
{
    OrientationDemoWindow w;
    TFrameResect* frame = w.resect(3);
    ASSERT_TRUE(frame);
    TImageRecord* image = GetImageRecord(ProjectImages, 3);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    ASSERT_TRUE(frame->Model().Computed);
    QLineEdit* x0 = frame->Edits[0];
    const QString shown = x0->text();
    double shownValue = 0;
    ASSERT_TRUE(ParseLengthUnit(shown, LayoutSettings.MetricUnitsObject, shownValue)) << shown.toStdString();
    x0->setFocus();

    // "9" before the unit, then Backspace.
    QTest::keyClick(x0, Qt::Key_End);
    QTest::keyClick(x0, Qt::Key_Left);
    QTest::keyClick(x0, Qt::Key_Left);
    QTest::keyClicks(x0, QStringLiteral("9"));
    ASSERT_NE(x0->text(), shown);
    ASSERT_NE(frame->Model().Working.Exterior.X0, shownValue);
    QTest::keyClick(x0, Qt::Key_Backspace);
    ASSERT_EQ(x0->text(), shown);
    EXPECT_EQ(frame->Model().Working.Exterior.X0, shownValue)
        << shown.toStdString() << " read as " << frame->Model().Working.Exterior.X0 - shownValue << " more";
    w.dialogs.Press(mrYes);
    QTest::mouseClick(frame->BitBtn4, Qt::LeftButton);
    EXPECT_EQ(w.dialogs.pending(), 0);
    EXPECT_EQ(image->Orientation.Exterior.X0, shownValue);

    // A letter at the start, then Backspace.
    QTest::keyClick(x0, Qt::Key_Home);
    QTest::keyClicks(x0, QStringLiteral("x"));
    ASSERT_FALSE(frame->BitBtn4->isEnabled());
    QTest::keyClick(x0, Qt::Key_Backspace);
    ASSERT_EQ(x0->text(), shown);
    EXPECT_TRUE(frame->BitBtn4->isEnabled());
    EXPECT_TRUE(frame->BitBtn4->toolTip().isEmpty()) << frame->BitBtn4->toolTip().toStdString();
    w.dialogs.Press(mrNo);
    QTest::mouseClick(frame->spCloseFrame, Qt::LeftButton);
}

// A typed value that does not read is marked as it is typed, and a calculation from typed initial
// values keeps it as typed and marks it.
TEST(ResectionRoad, TypedValuesThatDoNotReadAreMarked)
{
    OrientationDemoWindow w;
    TFrameResect* frame = w.resect(3);
    ASSERT_TRUE(frame);
    const std::uint8_t method = FunctionSettings.ResectionMethod;
    FunctionSettings.ResectionMethod = ResectionSpace;
    const QColor valid = ColorToQColor(EditColorValid), invalid = ColorToQColor(EditColorInvalid);
    const auto base = [frame](int i) { return frame->Edits[size_t(i)]->palette().color(QPalette::Base); };
    QLineEdit* y0 = frame->Edits[1];
    y0->setFocus();
    y0->selectAll();
    QTest::keyClicks(y0, QStringLiteral("abc"));
    EXPECT_EQ(base(1), invalid);
    EXPECT_EQ(base(0), valid);

    frame->CheckBox1->setChecked(false);
    const qsizetype before = w.dialogs.shown.size();
    w.dialogs.Press(mrOK);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    EXPECT_EQ(w.dialogs.pending(), 0);
    EXPECT_GT(w.dialogs.shown.size(), before) << "the refused calculation is said";
    EXPECT_EQ(y0->text(), QStringLiteral("abc"));
    EXPECT_EQ(base(1), invalid);
    EXPECT_EQ(base(0), valid);

    y0->selectAll();
    QTest::keyClicks(y0, QStringLiteral("12 m"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(base(i), valid) << i;
    FunctionSettings.ResectionMethod = method;
    frame->CheckBox1->setChecked(true);
    w.dialogs.Press(mrNo);
    QTest::mouseClick(frame->spCloseFrame, Qt::LeftButton);
}

// The frame's own leads: each group box's corner says "Show/hide" and folds its box, "?" shows the
// resection's quick help, and the overview of an image with a picture acts on the image's window
// (a click brings it forward at the clicked place, a drag with the button held follows the mouse).
TEST(ResectionRoad, CornersHelpAndOverviewLeadOn)
{
    DemoRoad road([] {
        RegisterOrientationFrames();
        RegisterPanelFrames();
    });
    ASSERT_TRUE(road.opened);
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image && image->Picture);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    CurrentImage = image;
    CurrentObject = road.control;
    road.form->Command(QStringLiteral("Rueckwaertsschnitt1"))->trigger();
    auto* frame = dynamic_cast<TFrameResect*>(road.form->Frame(QStringLiteral("FrameResect")));
    ASSERT_TRUE(frame && frame->isVisible());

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

    const qsizetype shown = road.dialogs.shown.size();
    QTest::mouseClick(frame->spFrameHelp, Qt::LeftButton);
    auto* help = dynamic_cast<TFrameHelp*>(road.form->Frame(QStringLiteral("FrameHelp")));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->IsShown());
    EXPECT_EQ(help->ShownTopic(), 20);
    EXPECT_EQ(road.dialogs.shown.size(), shown) << road.dialogs.shown.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(frame->PaintBox1->cursor().shape(), Qt::CrossCursor);
    const QRect picture = frame->OverviewPicture();
    ASSERT_FALSE(picture.isEmpty());
    for (int i = 0; i < 3; ++i)
        window->ZoomStep(+1, 400, 300);
    const auto at = [&](double fx, double fy) {
        return picture.topLeft() + QPoint(int(picture.width() * fx), int(picture.height() * fy));
    };
    ActiveImageWindow = nullptr;
    QTest::mouseClick(frame->PaintBox1, Qt::LeftButton, Qt::NoModifier, at(0.3, 0.3));
    const QPoint topLeft = window->ScrollPosition();
    EXPECT_EQ(ActiveImageWindow, window);
    QTest::mouseClick(frame->PaintBox1, Qt::LeftButton, Qt::NoModifier, at(0.7, 0.7));
    const QPoint bottomRight = window->ScrollPosition();
    EXPECT_GT(bottomRight.x(), topLeft.x());
    EXPECT_GT(bottomRight.y(), topLeft.y());
    // A move without the button leaves the window; with it the window follows.
    const auto move = [&](QPoint to, Qt::MouseButtons buttons) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), frame->PaintBox1->mapToGlobal(QPointF(to)), Qt::NoButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(frame->PaintBox1, &event);
        return window->ScrollPosition();
    };
    EXPECT_EQ(move(at(0.3, 0.3), Qt::NoButton), bottomRight);
    EXPECT_EQ(move(at(0.3, 0.3), Qt::LeftButton), topLeft);
    QTest::mouseClick(frame->Panel4, Qt::LeftButton);
}

// The deviations stay those of the last calculation (typed values, Manual input, another image do not
// clear them); Calculate with Manual input computes no sigma 0 and shows 0.
TEST(ResectionRoad, DeviationsKeepTheLastCalculationAndManualInputShowsSigma0AsZero)
{
    OrientationDemoWindow w;
    TFrameResect* frame = w.resect(3);
    ASSERT_TRUE(frame);
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    std::array<QString, 6> calculated;
    for (std::size_t i = 0; i < 6; ++i) {
        calculated[i] = frame->Deviations[i]->text();
        EXPECT_TRUE(calculated[i].startsWith(QChar(0x00b1))) << calculated[i].toStdString();
    }
    const auto deviationsKept = [&] {
        for (std::size_t i = 0; i < 6; ++i)
            if (frame->Deviations[i]->text() != calculated[i])
                return false;
        return true;
    };

    QLineEdit* x0 = frame->Edits[0];
    x0->setFocus();
    QTest::keyClick(x0, Qt::Key_End);
    QTest::keyClicks(x0, QStringLiteral("1"));
    EXPECT_TRUE(deviationsKept());

    const std::uint8_t method = FunctionSettings.ResectionMethod;
    FunctionSettings.ResectionMethod = ResectionManual;
    frame->ShowValues();
    QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
    EXPECT_EQ(frame->Label18->text(), QStringLiteral("0.00000"));
    EXPECT_TRUE(deviationsKept());

    const int second = ProjectImages.IndexOfObject(GetImageRecord(ProjectImages, 2));
    frame->ComboBox1->setCurrentIndex(second);
    emit frame->ComboBox1->activated(second);
    EXPECT_EQ(frame->Model().Image, GetImageRecord(ProjectImages, 2));
    EXPECT_TRUE(deviationsKept());
    EXPECT_EQ(frame->Label18->text(), QStringLiteral("0.00000"));

    FunctionSettings.ResectionMethod = method;
    w.dialogs.Press(mrNo);
    QTest::mouseClick(frame->spCloseFrame, Qt::LeftButton);
}

// "Display coordinates" on either list: a point deleted in the dialog, which is then closed. The lists
// kept the deleted control point ticked and the image list's items pointed at the wrong points, so
// Calculate took a pair at the origin and gave an orientation far off. The lists follow the records
// again and Calculate finds the orientation from the seven remaining pairs. The calculation shown
// before the dialog stays, ready to save, unless the image dialog ended with OK (which reloads the image).
TEST(ResectionRoad, DisplayCoordinatesRebuildsTheListsWhateverTheDialogEndsWith)
{
    struct Case {
        const char* name;
        bool objectList;
        bool accept;
        bool resultStays;
    };
    const Case cases[] = {
        {"control point deleted, object dialog closed", true, false, true},
        {"control point deleted, object dialog OK", true, true, true},
        {"image point deleted, image dialog closed", false, false, true},
        {"image point deleted, image dialog OK", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrientationDemoWindow w;
        RegisterObjectDialogs();
        RegisterImageDialogs();
        TFrameResect* frame = w.resect(1);
        ASSERT_TRUE(frame);
        TImageRecord* image = GetImageRecord(ProjectImages, 1);
        TBodyRecord* control = w.body(QStringLiteral("Control points"));
        QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
        ASSERT_LT(frame->Model().Sigma0, 0.01);
        ASSERT_TRUE(frame->Model().ValuesToSave);
        const ExteriorOrientation clean = frame->Model().Working.Exterior;
        const QString calculatedX0 = frame->Edits[0]->text();
        ASSERT_GT(std::abs(clean.X0 - image->Orientation.Exterior.X0), 1.0);  // mm: the stored one is elsewhere

        constexpr int gone = 4;
        QString shownClass;
        w.dialogs.Then([&](QDialog& dialog) {
            shownClass = QString::fromLatin1(dialog.metaObject()->className());
            if (c.objectList) {
                EXPECT_TRUE(DeletePointXYZ(*control->Points, gone));
                ProjectObjects.RenameBody(ProjectObjects.IndexOfObject(control), QStringLiteral("Renamed control"));
            } else {
                EXPECT_TRUE(DeletePointXY(*image->ImagePoints, gone));
            }
            if (c.accept)
                dialog.accept();
            else
                dialog.reject();
        });
        QListView* list = c.objectList ? frame->clbObjectPoints : frame->clbImagePoints;
        emit list->customContextMenuRequested(QPoint(2, 2));
        auto* coordinates = frame->findChild<QAction*>(QStringLiteral("Koordinatenanzeigen1"));
        ASSERT_TRUE(coordinates);
        coordinates->trigger();
        frame->PopupMenu1->close();
        EXPECT_EQ(w.dialogs.pending(), 0);
        EXPECT_EQ(shownClass, QLatin1String(c.objectList ? "TObjectPropertiesForm" : "TImagePropertiesForm"));
        EXPECT_EQ(frame->Label7->text(), control->Body);
        EXPECT_EQ(frame->Model().Computed, c.resultStays);
        EXPECT_EQ(frame->Model().ValuesToSave, c.resultStays);
        const double x0 = c.resultStays ? clean.X0 : image->Orientation.Exterior.X0;
        EXPECT_DOUBLE_EQ(frame->Model().Working.Exterior.X0, x0);
        EXPECT_EQ(frame->Edits[0]->text() == calculatedX0, c.resultStays) << frame->Edits[0]->text().toStdString();

        const QStringList seven{"1", "2", "3", "5", "6", "7", "8"};
        EXPECT_EQ(checkedTexts(*frame->clbImagePoints), seven);
        EXPECT_EQ(checkedTexts(*frame->clbObjectPoints), seven);
        const int shown = int(w.dialogs.shown.size());
        QTest::mouseClick(frame->ButtonCalc, Qt::LeftButton);
        EXPECT_EQ(w.dialogs.shown.size(), shown) << w.dialogs.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(frame->Model().CollectPointPairs(), 7);
        EXPECT_LT(frame->Model().Sigma0, 0.01);
        const ExteriorOrientation& e = frame->Model().Working.Exterior;
        EXPECT_LT(std::hypot(e.X0 - clean.X0, e.Y0 - clean.Y0, e.Z0 - clean.Z0), 1.0);  // mm
        EXPECT_NEAR(e.Kappa, clean.Kappa, 1e-4);
        QTest::mouseClick(frame->Panel4, Qt::LeftButton);
    }
}

// Two objects may carry one name (Rename takes a taken name, and project files read them back). The
// "Objects" chooser found the chosen object by its name and always took the first of them; the row
// chosen gives its own object, in the list's own order and sorted.
TEST(ResectionRoad, ObjectsChooserTakesTheChosenRowsObjectOfTwoOfOneName)
{
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "in the list's order");
        OrientationDemoWindow w;
        TFrameResect* frame = w.resect(1);
        ASSERT_TRUE(frame);
        TBodyRecord* first = w.body(QStringLiteral("Control points"));
        TBodyRecord* twin = ProjectObjects.NewBody(QStringLiteral("Twin"));
        ASSERT_TRUE(first && twin);
        ProjectObjects.RenameBody(ProjectObjects.IndexOfObject(twin), first->Body);
        ASSERT_EQ(ProjectObjects.Find(first->Body), first);
        QString title;
        w.dialogs.Then([&](QDialog& dialog) {
            auto& chooser = static_cast<TListSelectForm&>(dialog);
            title = chooser.windowTitle();
            if (chooser.Sortieren1->isChecked() != sorted)
                chooser.Sortieren1->trigger();
            for (int row = 0; row < chooser.ListBox1->count(); ++row)
                if (chooser.ListBox1->item(row)->data(Qt::UserRole).toInt() == ProjectObjects.IndexOfObject(twin))
                    chooser.ListBox1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            chooser.BitBtn1->click();
        });
        QTest::mouseClick(frame->Label7, Qt::LeftButton);
        EXPECT_EQ(w.dialogs.pending(), 0);
        EXPECT_EQ(title, QStringLiteral("Objects"));
        EXPECT_EQ(CurrentObject, twin);
        EXPECT_EQ(frame->Model().Object, twin);
        ListSelectForm().SetSorted(false);
    }
}
