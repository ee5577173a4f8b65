// The coordinate transformation dialog driven as a user would: lists paired by number with the
// automatic transfer, methods with their protocols and messages, Apply with its questions and OK;
// and once from the Objects menu on the demo project.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QtTest/QTest>

#include <random>

#include "3DtransForm.h"
#include "AppTestSupport.h"
#include "Bodies.h"
#include "BodyFixtures.h"
#include "CommandFramework.h"
#include "CoordTransformationListModel.h"
#include "FrameRegistry.h"
#include "ModalRun.h"
#include "ObjectDialogs.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "SelectionForm.h"
#include "StartScreen.h"
#include "Settings.h"
#include "TMainForm.h"
#include "TextFiles.h"
#include "TransformationDialogs.h"

namespace {

void SetCheck(QTableView* view, int row, bool checked)
{
    view->model()->setData(view->model()->index(row, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool IsChecked(QTableView* view, int row)
{
    return view->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

struct DialogFixture {
    DialogFixture()
    {
        RegisterTransformationDialogs();
        CurrentProject = std::make_unique<TProjectParameters>();
        ReportFolder = folder.path() + QLatin1Char('/');
        LayoutSettings.MetricUnitsObject = 1;  // mm
        LayoutSettings.DecimalsObject = 3;
        // Source 1..5; the target is the source turned by 90 degrees about Z and shifted, plus 9.
        source = AddPointBody(QStringLiteral("Source"), {{1, 0, 0, 0}, {2, 100, 0, 0}, {3, 0, 100, 0}, {4, 100, 100, 50},
                                                    {5, 50, 20, 10}});
        target = AddPointBody(QStringLiteral("Target"), {{9, 1, 1, 1}, {1, 10, 20, 30}, {2, 10, 120, 30}, {3, -90, 20, 30},
                                                    {4, -90, 120, 80}});
        CurrentObject = source;
    }
    AppEnvironment environment;
    TempFolder folder;
    DialogScript dialogs;
    TBodyRecord* source = nullptr;
    TBodyRecord* target = nullptr;
};

// The target chosen in its combo as a user does.
void ChooseTarget(TPhoto3DtransForm1& form, const QString& name)
{
    const int index = form.ComboBoxEx2->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    form.ComboBoxEx2->setCurrentIndex(index);
    emit form.ComboBoxEx2->activated(index);
}

// The dialog as the objects command opens it, with the target "Target" chosen unless told otherwise.
std::unique_ptr<TPhoto3DtransForm1> MakeForm(TMainForm& host, const QString& target = QStringLiteral("Target"))
{
    std::unique_ptr<QDialog> made((*FindDialogFactory(QStringLiteral("TPhoto3DtransForm1")))(host, &host));
    auto form = std::unique_ptr<TPhoto3DtransForm1>(qobject_cast<TPhoto3DtransForm1*>(made.release()));
    form->show();
    if (!target.isEmpty())
        ChooseTarget(*form, target);
    return form;
}

// A mouse click into a list: on the row's text, or on its check box.
void ClickRow(QTableView* view, int row)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 2)).center());
}

void ClickCheck(QTableView* view, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(view->model()->index(row, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

int CheckedRows(QTableView* view)
{
    int n = 0;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        n += IsChecked(view, row) ? 1 : 0;
    return n;
}

}  // namespace

TEST(CoordTransformationDialog, PairsMethodsProtocolsAndMessages)
{
    DialogFixture fixture;
    TMainForm host({QStringLiteral("tevo")});
    auto form = MakeForm(host);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("3D Transformation"));
    EXPECT_EQ(form->ComboBoxEx1->currentText(), QStringLiteral("Source"));
    EXPECT_EQ(form->ComboBoxEx2->currentText(), QStringLiteral("Target"));
    EXPECT_EQ(form->ComboBox3->currentText(), QStringLiteral("Target"));
    EXPECT_EQ(form->ComboBox1->count(), 11);
    EXPECT_EQ(form->ListView3->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("X [mm]"));
    ASSERT_EQ(form->ListView1->model()->rowCount(), 5);

    // A click into the source list carries its checks to the target: 9 and 5 have no partner.
    ClickCheck(form->ListView3, 4);
    ASSERT_FALSE(IsChecked(form->ListView3, 4));
    EXPECT_FALSE(IsChecked(form->ListView1, 0));
    for (int row = 1; row < 5; ++row)
        EXPECT_TRUE(IsChecked(form->ListView1, row));

    // Four pairs, method 0: seven parameters, scale 1, the 3D protocol.
    form->ComboBox1->setCurrentIndex(tmHelmert7);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    EXPECT_TRUE(fixture.dialogs.shown.isEmpty());
    EXPECT_TRUE(QFile::exists(fixture.folder.file(QStringLiteral("3Dtrans.txt"))));
    EXPECT_EQ(form->ResultLabels[6]->text(), QStringLiteral("m"));
    EXPECT_EQ(form->ResultEdits[6]->text(), QStringLiteral("1.0000000000"));
    EXPECT_TRUE(form->ResultEdits[0]->text().startsWith(QStringLiteral("10.0000")));
    EXPECT_TRUE(form->ResultEdits[7]->isHidden());
    EXPECT_NEAR(std::abs(form->State.TransformParameters.Kappa), std::acos(-1.0) / 2, 1e-9);

    // Method 7 on the same selection: the plane protocol and a0..c2.
    form->ComboBox1->setCurrentIndex(tmHelmert2D);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(fixture.folder.file(QStringLiteral("transformation.txt"))));
    EXPECT_EQ(form->ResultLabels[0]->text(), QStringLiteral("a0"));
    EXPECT_EQ(form->ResultLabels[7]->text(), QStringLiteral("c2"));
    EXPECT_FALSE(form->ResultEdits[7]->isHidden());

    // Unchecking a target row takes its pair away from the source as well (automatic transfer);
    // two pairs are too few for method 0, which keeps the shown values and says why.
    ClickCheck(form->ListView1, 3);
    ClickCheck(form->ListView1, 4);
    EXPECT_FALSE(IsChecked(form->ListView3, 2));
    const QString before = form->ResultEdits[1]->text();
    form->ComboBox1->setCurrentIndex(tmHelmert7);
    fixture.dialogs.Press(mrOK);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    EXPECT_EQ(fixture.dialogs.shown, QStringList{QStringLiteral("Calculation error\n2003")});
    fixture.dialogs.shown.clear();
    EXPECT_EQ(form->ResultEdits[1]->text(), before);

    // Method 10 and the coded-point methods without codes are errors with their numbers.
    fixture.dialogs.Press(mrOK).Press(mrOK);
    form->ComboBox1->setCurrentIndex(tmBilinear2D);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    form->ComboBox1->setCurrentIndex(tmUvw);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    EXPECT_EQ(fixture.dialogs.shown, (QStringList{QStringLiteral("Calculation error\n2016"),
                                                  QStringLiteral("Calculation error\n2010")}));

    // The check-all button checks every source row, carries the checks over and back: what has no
    // partner ends unchecked on both sides.
    QTest::mouseClick(form->CheckAllButton, Qt::LeftButton);
    EXPECT_EQ(form->SourceModel().List().CheckedCount(), 4);
    EXPECT_FALSE(IsChecked(form->ListView3, 4));
    EXPECT_EQ(form->TargetModel().List().CheckedCount(), 4);

    // A sigma 0 above the configured maximum warns, shows the result and lets OK keep it.
    fixture.target->Points->Points[1].X += 1.0;
    FunctionSettings.AdjustmentPar[AbsoluteAdjustment].MaxError = 0.01;
    fixture.dialogs.Press(mrOK);
    form->ComboBox1->setCurrentIndex(tmHelmert7);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    EXPECT_EQ(fixture.dialogs.shown.last(), QStringLiteral("Calculation terminated with warning\n-3005"));
    EXPECT_EQ(form->ResultLabels[0]->text(), QStringLiteral("X0"));
    EXPECT_NE(form->ResultEdits[6]->text(), QStringLiteral("1.0000000000"));
    // The shown result labels keep their whole text ("X0", "Omega"), not a cut-off letter.
    form->layout()->activate();
    for (const QLabel* label : form->ResultLabels)
        if (label->isVisible())
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
    QTest::mouseClick(form->OKButton, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(fixture.source->Transformation.MeanScale, form->State.TransformParameters.MeanScale);
    EXPECT_NE(fixture.source->Transformation.MeanScale, 1.0);
}

TEST(CoordTransformationDialog, UvwOnCodedPointsAndApplyKeepsOrReplacesNumbers)
{
    DialogFixture fixture;
    // Codes 8, 9, 10 on points 1, 2, 3 of the source: a system with P1 at the origin.
    fixture.source->Points->Points[0].PointCode = 8;
    fixture.source->Points->Points[1].PointCode = 9;
    fixture.source->Points->Points[2].PointCode = 10;
    fixture.source->Points->Points[0].X = 5.0;  // P1 at (5, 0, 0)
    TMainForm host({QStringLiteral("tevo")});
    auto form = MakeForm(host);
    SetCheck(form->ListView3, 3, false);
    SetCheck(form->ListView3, 4, false);
    form->ComboBox1->setCurrentIndex(tmUvw);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    EXPECT_TRUE(fixture.dialogs.shown.isEmpty());
    EXPECT_EQ(form->SigmaLabel->text(), QStringLiteral("Sigma = 0.000 mm"));
    EXPECT_NEAR(form->State.TransformParameters.X0, -5.0, 1e-12);

    // Apply "Selected" into "Target" with "No": existing numbers stay, none is new here.
    const double kept = fixture.target->Points->Points[1].X;
    fixture.dialogs.Press(mrYes).Press(mrNo);
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
    ASSERT_EQ(fixture.dialogs.shown.size(), 2);
    EXPECT_EQ(fixture.dialogs.shown[0], QStringLiteral("Transform selected or all points?"));
    EXPECT_EQ(fixture.dialogs.shown[1], QStringLiteral("Overwrite existing coordinates?"));
    EXPECT_EQ(fixture.target->Points->Count, 5);
    EXPECT_DOUBLE_EQ(fixture.target->Points->Points[1].X, kept);

    // "All" with "No": point 5 is new and added, 1..4 keep their numbers' coordinates.
    fixture.dialogs.Press(mrAll).Press(mrNo);
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
    EXPECT_EQ(fixture.target->Points->Count, 6);
    EXPECT_DOUBLE_EQ(fixture.target->Points->Points[1].X, kept);
    EXPECT_EQ(form->ListView1->model()->rowCount(), 6);

    // Into a new object with an edited X0 (Edit ticked): created, shifted by the edit.
    form->EditBox->setChecked(true);
    EXPECT_FALSE(form->ResultEdits[0]->isReadOnly());
    form->ResultEdits[0]->setText(QStringLiteral("100"));
    form->ComboBox3->setEditText(QStringLiteral("Local"));
    fixture.dialogs.Press(mrYes);
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
    TBodyRecord* local = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Local"), local), 0);
    EXPECT_EQ(form->TargetObject, local);
    EXPECT_EQ(form->ComboBoxEx2->currentText(), QStringLiteral("Local"));
    ObjectPointRecord p;
    ASSERT_GE(FindPointXYZ(*local->Points, 2, p), 0);
    EXPECT_NEAR(p.X, 100.0 + 100.0, 1e-9);  // the point's X in the unturned system plus the edited shift
    EXPECT_EQ(p.PointCode, 9);
    EXPECT_TRUE(CurrentProject->Modified);

    // An unreadable edit stops the apply before anything is asked or made.
    form->ResultEdits[2]->setText(QStringLiteral("abc"));
    form->ComboBox3->setEditText(QStringLiteral("Never"));
    const int objects = ProjectObjects.Count();
    const qsizetype asked = fixture.dialogs.shown.size();
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
    EXPECT_EQ(fixture.dialogs.shown.size(), asked);
    EXPECT_EQ(ProjectObjects.Count(), objects);

    // OK stores the working parameters as the source's transformation.
    QTest::mouseClick(form->OKButton, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_NEAR(fixture.source->Transformation.X0, -5.0, 1e-12);
}

TEST(CoordTransformationDialog, DemoObjectsMenuIntersectedToNewPointsHasScaleOne)
{
    DemoRoad road(RegisterTransformationDialogs, 2, QSize(1200, 820));
    ASSERT_TRUE(road.opened);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    const TempFolder& folder = road.folder;
    TBodyRecord* newPoints = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("New points"), newPoints), 0);

    // "Intersected": the new points as an intersection would give them, off by a few micrometres.
    TBodyRecord* intersected = ProjectObjects.NewBody(QStringLiteral("Intersected"));
    intersected->Points = std::make_unique<TCoordinateListXYZ>(intersected);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.005);  // mm
    for (ObjectPointRecord p : newPoints->Points->Points) {
        p.X += noise(random);
        p.Y += noise(random);
        p.Z += noise(random);
        AddPointXYZ(*intersected->Points, p);
    }
    CurrentObject = intersected;
    CurrentProject->Modified = false;

    QAction* command = form.Command(QStringLiteral("ObjektTransformation3D1"));
    ASSERT_TRUE(command);
    form.UpdateMenuState();
    EXPECT_TRUE(command->isVisible());
    EXPECT_TRUE(command->isEnabled());
    double scale = 0.0;
    int rows = 0;
    QString during;
    dialogs.Then([&](QDialog& dialog) {
        during = form.StatusText(0);
        auto* f = qobject_cast<TPhoto3DtransForm1*>(&dialog);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->ComboBoxEx1->currentText(), QStringLiteral("Intersected"));
        f->ComboBoxEx2->setCurrentText(QStringLiteral("New points"));
        emit f->ComboBoxEx2->activated(f->ComboBoxEx2->currentIndex());
        QTest::mouseClick(f->CheckAllButton, Qt::LeftButton);
        rows = f->TargetModel().List().CheckedCount();
        f->ComboBox1->setCurrentIndex(tmHelmert7);
        QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
        scale = f->State.TransformParameters.MeanScale;
        // Each result shows whole, from its sign to its unit.
        for (QLineEdit* edit : f->ResultEdits) {
            if (edit->isHidden())
                continue;
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 4)
                << edit->text().toStdString();
            EXPECT_EQ(edit->cursorPosition(), 0) << edit->text().toStdString();
        }
        // So does each Simulation sigma, its value as well as its unit.
        for (const QLineEdit* edit : {f->SigmaSourceEdit, f->SigmaTargetEdit})
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 4)
                << edit->text().toStdString();
        f->ComboBox3->setEditText(QStringLiteral("Transformed"));
        QTest::mouseClick(f->ApplyButton, Qt::LeftButton);  // answered "Selected" below
        QTest::mouseClick(f->OKButton, Qt::LeftButton);
    });
    dialogs.Press(mrYes);
    command->trigger();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(during, QStringLiteral("Normal mode")) << "the dialog begins no command";
    EXPECT_EQ(rows, 16);
    EXPECT_NEAR(scale, 1.0, 1e-5);
    EXPECT_TRUE(QFile::exists(ProtocolFileName(QStringLiteral("3Dtrans.txt"))));
    TBodyRecord* transformed = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Transformed"), transformed), 0);
    ASSERT_EQ(transformed->Points->Count, 16);
    // Each transformed point carries its distance to the new point of its number: micrometres.
    for (const ObjectPointRecord& p : transformed->Points->Points) {
        EXPECT_LT(std::abs(p.SX), 0.05);
        EXPECT_LT(std::abs(p.SZ), 0.05);
    }
    EXPECT_NEAR(intersected->Transformation.MeanScale, scale, 1e-15);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(CommandMode, 0);
}

// "Select points" hands back the dialog's rows: their order (sorted there) and their ticks; the
// pairing by number still holds, so the automatic transfer ticks the target's partners.
TEST(CoordTransformationDialog, SelectPointsTakesTheDialogsRowsInItsOrder)
{
    DialogFixture f;
    TMainForm host(QStringList{QStringLiteral("tevo")});
    auto form = MakeForm(host);
    ASSERT_TRUE(form);
    f.dialogs.Then([](QDialog& shown) {
        auto* select = dynamic_cast<TSelectForm*>(&shown);
        ASSERT_NE(select, nullptr);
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
        select->ListView->model()->setData(select->ListView->model()->index(0, 0), Qt::Unchecked,
                                           Qt::CheckStateRole);  // number 5
        select->BitBtn1->click();
    });
    form->SelectPoints(form->ListView3);
    EXPECT_EQ(f.dialogs.pending(), 0);
    const QAbstractItemModel* rows = form->ListView3->model();
    std::vector<int> numbers;
    std::vector<bool> ticks;
    for (int r = 0; r < rows->rowCount(); ++r) {
        numbers.push_back(rows->index(r, 0).data().toInt());
        ticks.push_back(IsChecked(form->ListView3, r));
    }
    EXPECT_EQ(numbers, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, true, true, true}));
    // The target keeps its own order; its partners of 1..4 are ticked, 9 has none.
    const QAbstractItemModel* targetRows = form->ListView1->model();
    ASSERT_EQ(targetRows->rowCount(), 5);
    EXPECT_EQ(targetRows->index(0, 0).data().toInt(), 9);
    EXPECT_FALSE(IsChecked(form->ListView1, 0));
    for (int r = 1; r < 5; ++r)
        EXPECT_TRUE(IsChecked(form->ListView1, r)) << r;
}

// The popup's keys work on a focused list, not only while the popup is open: Ctrl+A ticks every row,
// Ctrl+T inverts the ticks, Ctrl+N and Ctrl+P open their dialogs.
TEST(CoordTransformationDialog, PopupKeysWorkOnTheFocusedList)
{
    DialogFixture f;
    TMainForm host(QStringList{QStringLiteral("tevo")});
    auto form = MakeForm(host);
    ASSERT_TRUE(form);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (QTableView* view : {form->ListView3, form->ListView1}) {
        SCOPED_TRACE(view == form->ListView3 ? "source" : "target");
        const int rows = view->model()->rowCount();
        ASSERT_GT(rows, 2);
        view->setFocus();
        for (int r = 0; r < rows; ++r)
            SetCheck(view, r, r == 0);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        for (int r = 0; r < rows; ++r)
            EXPECT_TRUE(IsChecked(view, r)) << "Ctrl+A, row " << r;
        SetCheck(view, 1, false);
        QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ(IsChecked(view, r), r == 1) << "Ctrl+T, row " << r;
        for (const Qt::Key key : {Qt::Key_N, Qt::Key_P}) {
            QString opened;
            f.dialogs.Then([&opened](QDialog& dialog) {
                opened = QString::fromLatin1(dialog.metaObject()->className());
                dialog.reject();
            });
            QTest::keyClick(view, key, Qt::ControlModifier);
            EXPECT_EQ(f.dialogs.pending(), 0) << key;
            EXPECT_FALSE(opened.isEmpty()) << key;
        }
    }
}

// Opened from the objects menu only the source is set: the target combo, its list and "Object" are
// empty and Apply is greyed until a target is chosen.
TEST(CoordTransformationDialog, OpensWithTheSourceOnlyUntilATargetIsChosen)
{
    DialogFixture f;
    TMainForm host(QStringList{QStringLiteral("tevo")});
    auto form = MakeForm(host, QString());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ComboBoxEx1->currentText(), QStringLiteral("Source"));
    EXPECT_EQ(form->TargetObject, nullptr);
    EXPECT_EQ(form->ComboBoxEx2->currentIndex(), -1);
    EXPECT_EQ(form->ListView1->model()->rowCount(), 0);
    EXPECT_TRUE(form->ComboBox3->currentText().isEmpty());
    EXPECT_FALSE(form->ApplyButton->isEnabled());
    ChooseTarget(*form, QStringLiteral("Target"));
    EXPECT_EQ(form->TargetObject, f.target);
    EXPECT_EQ(form->ListView1->model()->rowCount(), 5);
    EXPECT_EQ(form->ComboBox3->currentText(), QStringLiteral("Target"));
    EXPECT_TRUE(form->ApplyButton->isEnabled());
}

// With automatic transfer every click into a list carries its checks to the other list, also a
// click that changes no check; "Select all" and "Toggle selection" change their own list only.
TEST(CoordTransformationDialog, ChecksFollowClicksIntoAListNotSelectAllOrToggle)
{
    DialogFixture f;
    TMainForm host(QStringList{QStringLiteral("tevo")});
    auto form = MakeForm(host);
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(CheckedRows(form->ListView1), 5);  // the target's points are active
    ClickRow(form->ListView3, 1);
    EXPECT_EQ(CheckedRows(form->ListView3), 5) << "a click on the text changes no check";
    EXPECT_FALSE(IsChecked(form->ListView1, 0)) << "9 has no partner in the source";
    EXPECT_EQ(CheckedRows(form->ListView1), 4);

    form->SelectAll(form->ListView1);
    EXPECT_EQ(CheckedRows(form->ListView1), 5);
    EXPECT_EQ(CheckedRows(form->ListView3), 5);
    form->ToggleSelection(form->ListView3);
    EXPECT_EQ(CheckedRows(form->ListView3), 0);
    EXPECT_EQ(CheckedRows(form->ListView1), 5);

    // A click on a target check box: 2 unticked there, the source takes 1, 3, 4.
    ClickCheck(form->ListView1, 2);
    ASSERT_FALSE(IsChecked(form->ListView1, 2));
    EXPECT_EQ(CheckedRows(form->ListView3), 3);
    EXPECT_FALSE(IsChecked(form->ListView3, 1));
    EXPECT_FALSE(IsChecked(form->ListView3, 4));

    // Without automatic transfer a click carries nothing over.
    form->SpeedButton1->setChecked(false);
    ClickCheck(form->ListView3, 4);
    EXPECT_TRUE(IsChecked(form->ListView3, 4));
    EXPECT_EQ(CheckedRows(form->ListView1), 4);
}

// "Select numbers" opens the number dialog at the list it was asked on and, after OK, transfers;
// "..." beside a list refills that list alone: the other keeps its checks.
TEST(CoordTransformationDialog, NumberDialogAtItsListAndPropertiesRefillTheirListOnly)
{
    DialogFixture f;
    RegisterObjectDialogs();
    TMainForm host(QStringList{QStringLiteral("tevo")});
    auto form = MakeForm(host);
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (QTableView* view : {form->ListView3, form->ListView1}) {
        SCOPED_TRACE(view == form->ListView3 ? "source" : "target");
        QPoint at;
        f.dialogs.Then([&at](QDialog& dialog) {
            auto& numbers = dynamic_cast<TDecodeNumbersForm&>(dialog);
            at = numbers.pos();
            numbers.Edit1->setText(QStringLiteral("3,4"));
            numbers.BitBtn1->click();
        });
        form->SelectNumbers(view);
        EXPECT_EQ(f.dialogs.pending(), 0);
        EXPECT_EQ(at.y(), view->mapToGlobal(view->pos()).y()) << "below the list's place, not centred";
        EXPECT_EQ(CheckedRows(form->ListView3), 2);
        EXPECT_EQ(CheckedRows(form->ListView1), 2) << "transferred";
    }

    SetCheck(form->ListView3, 0, false);
    SetCheck(form->ListView1, 1, true);
    f.dialogs.Reject();
    QTest::mouseClick(form->SourceButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.pending(), 0);
    EXPECT_EQ(CheckedRows(form->ListView3), 5) << "the source list refilled from the active points";
    EXPECT_EQ(CheckedRows(form->ListView1), 3) << "the target list kept its checks";
    SetCheck(form->ListView3, 0, false);
    f.dialogs.Reject();
    QTest::mouseClick(form->TargetButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.pending(), 0);
    EXPECT_EQ(CheckedRows(form->ListView1), 5);
    EXPECT_EQ(CheckedRows(form->ListView3), 4);
}

// "Output log" before any calculation of the run shows nothing but says so, naming the protocol the
// chosen method's Calculate writes; after a calculation it shows that protocol.
TEST(CoordTransformationDialog, OutputLogBeforeAnyCalculationSaysThereIsNoProtocolYet)
{
    DialogFixture f;
    TMainForm host(QStringList{QStringLiteral("tevo")});
    TransformReportName.clear();  // as at the program's start
    auto form = MakeForm(host);
    ASSERT_TRUE(form);
    const struct {
        int method;
        bool simulation;
        const char* file;
    } cases[] = {{0, false, "3Dtrans.txt"}, {7, false, "transformation.txt"}, {0, true, "SimuTrans.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        form->ComboBox1->setCurrentIndex(c.method);
        form->ActivateBox->setChecked(c.simulation);
        host.ShowStatusText(2, QString());
        const qsizetype shown = f.dialogs.shown.size();
        QTest::mouseClick(form->LogButton, Qt::LeftButton);
        EXPECT_EQ(f.dialogs.shown.size(), shown);
        EXPECT_EQ(host.StatusText(2), QStringLiteral("No protocol yet: ") + QLatin1String(c.file));
    }
    form->ActivateBox->setChecked(false);
    form->ComboBox1->setCurrentIndex(0);
    form->Calculate();
    ASSERT_TRUE(QFile::exists(f.folder.file(QStringLiteral("3Dtrans.txt"))));
    QString title;
    f.dialogs.Then([&title](QDialog& dialog) {
        title = dialog.windowTitle();
        dialog.reject();
    });
    QTest::mouseClick(form->LogButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.pending(), 0);
    EXPECT_EQ(title, f.folder.file(QStringLiteral("3Dtrans.txt")));
}

// After the method is switched to the other kind, Apply reads the edits as they stand: the values
// of the hidden kind are never applied. Within one kind an unedited edit keeps the computed value.
TEST(CoordTransformationDialog, ApplyAfterSwitchingKindReadsTheShownEdits)
{
    struct Case {
        const char* name;
        int calculated;
        int applied;
        bool applies;
    };
    const Case cases[] = {
        {"3D shown, 2D method: the lengths with units are no plain numbers", tmHelmert7, tmHelmert2D, false},
        {"2D shown, 3D method: the shown numbers are read", tmHelmert2D, tmHelmert7, true},
        {"3D shown, 3D method: kept", tmHelmert7, tmHelmert6, true},
        {"2D shown, 2D method: kept", tmHelmert2D, tmAffine2D, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture fixture;
        TMainForm host({QStringLiteral("tevo")});
        auto form = MakeForm(host);
        form->ComboBox1->setCurrentIndex(c.calculated);
        QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
        ASSERT_TRUE(fixture.dialogs.shown.isEmpty());
        const ExteriorOrientation working = form->State.TransformParameters;
        std::array<QString, 8> texts;
        for (int i = 0; i < 8; ++i)
            texts[i] = form->ResultEdits[i]->text();

        form->ComboBox1->setCurrentIndex(c.applied);
        form->ComboBox3->setEditText(QStringLiteral("Dest"));
        if (c.applies)
            fixture.dialogs.Press(mrAll);
        QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
        TBodyRecord* dest = nullptr;
        const bool made = ProjectObjects.GetBody(QStringLiteral("Dest"), dest) >= 0;
        ASSERT_EQ(made, c.applies);
        if (!c.applies) {
            EXPECT_TRUE(fixture.dialogs.shown.isEmpty());
            continue;
        }
        ASSERT_TRUE(dest && dest->Points);
        EXPECT_EQ(dest->Points->Count, 5);
        const ExteriorOrientation& a = form->AppliedParameters;
        if (IsMethod3D(c.calculated) != IsMethod3D(c.applied)) {
            // a0, a1, a2 as X0, Y0, Z0 in mm, b0, b1, b2 as angles, c1 as m.
            EXPECT_NEAR(a.X0, texts[0].toDouble(), 1e-9);
            EXPECT_NEAR(a.Y0, texts[1].toDouble(), 1e-9);
            EXPECT_NEAR(a.MeanScale, texts[6].toDouble(), 1e-9);
            EXPECT_NE(a.X0, working.X0);
        } else {
            EXPECT_EQ(a.X0, working.X0);
            EXPECT_EQ(a.MeanScale, working.MeanScale);
            EXPECT_EQ(a.Kappa, working.Kappa);
            for (size_t i = 0; i < 8; ++i)
                EXPECT_EQ(a.ProjectivePar[i], working.ProjectivePar[i]);
        }
    }
}

// A polynomial result leaves the edits as they were (here the opened dialog's 3D values with units);
// Apply still transforms by the computed coefficients of both axes.
TEST(CoordTransformationDialog, PolynomialApplyUsesTheComputedCoefficients)
{
    DialogFixture fixture;
    FunctionSettings.PolynomialOrder = 2;
    const auto quadratic = [](double x, double y) {
        return std::array<double, 2>{10.0 + 1.5 * x - 0.3 * y + 0.002 * x * x + 0.001 * x * y - 0.0015 * y * y,
                                     -20.0 + 0.4 * x + 1.2 * y - 0.001 * x * x + 0.003 * x * y + 0.0005 * y * y};
    };
    const std::vector<std::array<double, 2>> plane = {{0, 0},   {50, 0},   {100, 0},  {0, 50},  {50, 50},
                                                      {100, 50}, {0, 100}, {50, 100}, {100, 100}, {30, 80}};
    std::vector<std::array<double, 4>> from, to;
    for (size_t i = 0; i < plane.size(); ++i) {
        const double number = static_cast<double>(i + 1);
        const auto [x, y] = plane[i];
        const auto [u, v] = quadratic(x, y);
        from.push_back({number, x, y, 5.0 * number});
        to.push_back({number, u, v, 7.0});
    }
    TBodyRecord* polySource = AddPointBody(QStringLiteral("PolySource"), from);
    AddPointBody(QStringLiteral("PolyTarget"), to);
    CurrentObject = polySource;
    TMainForm host({QStringLiteral("tevo")});
    auto form = MakeForm(host, QStringLiteral("PolyTarget"));
    ASSERT_EQ(form->SourceObject, polySource);
    const QString shownX0 = form->ResultEdits[0]->text();
    ASSERT_TRUE(shownX0.endsWith(QStringLiteral(" mm"))) << shownX0.toStdString();

    form->ComboBox1->setCurrentIndex(tmPolynomial2D);
    QTest::mouseClick(form->CalculateButton, Qt::LeftButton);
    ASSERT_TRUE(fixture.dialogs.shown.isEmpty());
    EXPECT_NEAR(form->State.Sigma0, 0.0, 1e-6);
    EXPECT_EQ(form->ResultEdits[0]->text(), shownX0);

    form->ComboBox3->setEditText(QStringLiteral("Poly"));
    fixture.dialogs.Press(mrAll);
    QTest::mouseClick(form->ApplyButton, Qt::LeftButton);
    EXPECT_EQ(fixture.dialogs.shown.size(), 1);
    TBodyRecord* poly = nullptr;
    ASSERT_GE(ProjectObjects.GetBody(QStringLiteral("Poly"), poly), 0);
    ASSERT_TRUE(poly->Points);
    ASSERT_EQ(poly->Points->Count, static_cast<int>(plane.size()));
    for (size_t i = 0; i < plane.size(); ++i) {
        SCOPED_TRACE(i + 1);
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*poly->Points, static_cast<int>(i + 1), p), 0);
        const auto [u, v] = quadratic(plane[i][0], plane[i][1]);
        EXPECT_NEAR(p.X, u, 1e-6);
        EXPECT_NEAR(p.Y, v, 1e-6);
        EXPECT_EQ(p.Z, 0.0);
    }
}
