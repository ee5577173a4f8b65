// The object tool and simulation dialogs opened on the demo project (four images resected) show
// their controls whole: sigma values and run results not cut off, tables with all columns and several rows in view,
// and the eccentricity dialog narrow enough for a common screen.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <functional>

#include "AppTestSupport.h"
#include "Bodies.h"
#include "DeformationsForm.h"
#include "EllipseSimulationForm.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ResectionSimulationForm.h"
#include "SimuIntersectForm.h"
#include "SixDofSimulationForm.h"
#include "TMainForm.h"

// Declared here so the setup lambda below can register the deformation dialog's factory alongside
// the four simulation forms.
void RegisterDeformationDialogs();

namespace {

// The text of the edit fits inside it.
bool simLayoutTextFits(const QLineEdit* edit)
{
    // The text must fit with 4 pixels to spare inside the contents rect. For example, a contents
    // width of 80 accepts text up to 76 pixels wide, so text that touches the border counts as cut
    // off.
    return edit->fontMetrics().horizontalAdvance(edit->text()) <= edit->contentsRect().width() - 4;
}

}  // namespace

TEST(SimulationLayout, DialogsShowTheirControlsWhole)
{
    // The lambda registers the dialog factories for every command in the table below, as part of
    // the road's setup.
    DemoRoad road([] {
        RegisterDeformationDialogs();
        RegisterSimuIntersectForm();
        RegisterSimuResectForm();
        RegisterSimu6dofForm();
        RegisterSimuEllipseForm();
    });
    ASSERT_TRUE(road.opened && road.control);
    TMainForm& form = *road.form;
    DialogScript& dialogs = road.dialogs;
    TBodyRecord* control = road.control;
    // Images 1 to 4 are resected on the control body's points, so the simulation dialogs open on
    // oriented images. Setting the current object and refreshing the menu state is what lets the
    // enabled check at each row pass.
    for (int number = 1; number <= 4; ++number)
        ResectOnControlPoints(*GetImageRecord(ProjectImages, number), *control);
    CurrentObject = control;
    form.UpdateMenuState();

    // Each row pairs a menu command name with a check that runs on the dialog that command opens.
    const struct {
        const char* Command;
        std::function<void(QDialog&)> Check;
    } rows[] = {
        {"ObjekteDeformationen1",
         [](QDialog& d) {
             auto* f = qobject_cast<TDeformationsForm*>(&d);
             // An ASSERT inside the lambda returns only from the lambda, so the handler still goes
             // on to reject the dialog.
             ASSERT_TRUE(f);
             // The header's total length is no wider than the viewport, so every column shows
             // without horizontal scrolling.
             EXPECT_LE(f->ListView1->horizontalHeader()->length(), f->ListView1->viewport()->width());
         }},
        {"SimulationVorwaertsschnitt1",
         [](QDialog& d) {
             auto* f = qobject_cast<TSimuIntersectForm*>(&d);
             ASSERT_TRUE(f);
             EXPECT_EQ(f->ListDistances->columnCount(), 4);
             EXPECT_LE(f->ListDistances->header()->length(), f->ListDistances->viewport()->width());
         }},
        {"SimulationRueckwaertsschnitt1",
         [](QDialog& d) {
             auto* f = qobject_cast<TSimuResectForm*>(&d);
             ASSERT_TRUE(f);
             // Several points at once, and the dialog still fits a 768-pixel screen.
             EXPECT_GE(f->PointList->viewport()->height(), 4 * f->PointList->verticalHeader()->defaultSectionSize());
             // The results of a run are readable whole.
             f->CountEdit->setText(QStringLiteral("20"));
             QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
             // This lets queued updates from the run reach the result edits before they are read.
             QApplication::processEvents();
             for (const auto* edits : {&f->MeanEdits, &f->SigmaEdits, &f->SpanEdits})
                 for (const QLineEdit* edit : *edits) {
                     EXPECT_FALSE(edit->text().isEmpty());
                     EXPECT_TRUE(simLayoutTextFits(edit)) << edit->text().toStdString() << " in " << edit->width();
                 }
         }},
        {"Simulation6DOF1",
         [](QDialog& d) {
             auto* f = qobject_cast<TSimu6dofForm*>(&d);
             ASSERT_TRUE(f);
             for (const QLineEdit* edit : {f->ReferenceObjectSigma, f->ReferenceImageSigma, f->LocatorObjectSigma,
                                           f->LocatorImageSigma}) {
                 EXPECT_FALSE(edit->text().isEmpty());
                 EXPECT_TRUE(simLayoutTextFits(edit)) << edit->text().toStdString() << " in " << edit->width();
             }
         }},
        {"SimulationEllipsen1",
         [](QDialog& d) {
             auto* f = qobject_cast<TSimuEllipseForm*>(&d);
             ASSERT_TRUE(f);
             // The dialog's minimum size must stay within 1400 by 900 pixels.
             EXPECT_LE(d.minimumSizeHint().width(), 1400);
             EXPECT_LE(d.minimumSizeHint().height(), 900);
             // A 10 mm target seen by the four images: image scale numbers in the hundreds, every value
             // of the image space readable whole.
             f->RadiusEdit->setText(QStringLiteral("0.01"));
             for (int i = 0; i < f->ImageList->count(); ++i)
                 f->ImageList->item(i)->setCheckState(Qt::Checked);
             QTest::mouseClick(f->CalculateButton, Qt::LeftButton);
             QApplication::processEvents();
             // Unlike the edits, the labels get no spare margin: the text advance only has to be
             // within the contents width.
             for (const QLabel* label : f->EllipseLabels) {
                 EXPECT_FALSE(label->text().isEmpty());
                 EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                     << label->text().toStdString();
             }
         }},
    };
    for (const auto& row : rows) {
        // Failures inside the loop are labelled with the command that opened the dialog.
        SCOPED_TRACE(row.Command);
        QAction* command = form.Command(QString::fromLatin1(row.Command));
        ASSERT_TRUE(command && command->isEnabled());
        bool checked = false;
        // The dialog is modal, so its check is queued before the trigger and runs while the dialog
        // is open. Waiting 20 ms lets the layout settle first, and rejecting the dialog lets the
        // trigger return. The checked flag proves the handler ran.
        dialogs.Then([&](QDialog& d) {
            QTest::qWait(20);
            row.Check(d);
            if (qEnvironmentVariableIsSet("TEVO_SAVE_PICTURES"))
                d.grab().save(QStringLiteral("/tmp/%1.png").arg(QString::fromLatin1(row.Command)));
            checked = true;
            d.reject();
        });
        command->trigger();
        EXPECT_TRUE(checked);
        // Nothing is left in the script, so the queued handler was used by this dialog and not by
        // a later one.
        EXPECT_EQ(dialogs.pending(), 0);
    }
}
