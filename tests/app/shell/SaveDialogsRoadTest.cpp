// Every save dialog of the program's windows asks, before the file it writes is replaced, about that
// file: "old" typed where the command writes "old.<ext>" names "old.<ext>" in the program's own question,
// Return answers No, the file stays as it was and the dialog stays open for another name. (The
// exports of the main window, Save project as, the batch's "File" storing, the camera manager, the
// deformations and the image windows have roads of their own.)

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <qcustomplot.h>
#include <QtTest/QTest>

#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "AxOriInputForm.h"
#include "BatchProcessForm.h"
#include "CameraTable.h"
#include "CurvesForm.h"
#include "EllipseSimulationForm.h"
#include "ImageCorrForm.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SimuImageCoordsForm.h"
#include "TMainForm.h"
#include "TableDiagForm.h"
#include "TemplateForm.h"

namespace {

// The entry of a widget's popup menu with that caption, the menu hidden again.
QAction* popupEntry(QWidget& owner, QWidget* source, const QString& caption)
{
    emit source->customContextMenuRequested(QPoint(20, 20));
    for (QMenu* menu : owner.findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->text() == caption) {
                menu->hide();
                return action;
            }
    return nullptr;
}

// A preset name asked for before the save dialog.
void answerPresetName(DialogScript& dialogs)
{
    dialogs.Then([](QDialog& dialog) {
        auto* question = qobject_cast<TMessageForm*>(&dialog);
        ASSERT_TRUE(question) << dialog.windowTitle().toStdString();
        question->EditValue1->setText(QStringLiteral("Mine"));
        question->done(mrOK);
    });
}

}  // namespace

TEST(SaveDialogsRoad, EachAsksAboutTheFileItWritesAndReturnKeepsIt)
{
    DemoRoad road([] {
        RegisterTableDiagDialog();
        RegisterCurvesDialog();
    });
    ASSERT_TRUE(road.opened);
    DialogScript& dialogs = road.dialogs;
    TDetachedMainServices host;
    StrayQuestionCloser stray;
    CurrentImage = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(CurrentImage);

    struct Place {
        const char* name;
        const char* written;  // the file "old" typed is written as
        int entry;            // the dialog's entry (0: as the dialog shows it)
        std::function<void()> before;  // answers the dialogs before the save dialog
        std::function<void()> save;    // the user's way to the save dialog
    };
    const auto nothing = [] {};
    const Place places[] = {
        {"Camera table, Save", "old.txt", 0, nothing,
         [] {
             TCameraTableForm table;
             table.show();
             table.BitBtn2Click();
         }},
        {"Table and diagram window, Export", "old.txt", 0, nothing,
         [] {
             TTableDiagForm table;
             table.ClearTable(0, 0);
             table.AddColumn(-1, 0, 1, 0xFF, QStringLiteral("x")).SetData(0, {0, 1});
             table.AddColumn(-1, 0, 2, 0xFF, QStringLiteral("y")).SetData(0, {2, 3});
             table.ShowTable();
             QAction* entry = popupEntry(table, table.Grid(), QStringLiteral("&Export"));
             ASSERT_TRUE(entry);
             entry->trigger();
             table.close();
         }},
        {"Distortion curves, Export", "old.txt", 0,
         [&] {
             dialogs.Then([](QDialog& dialog) {
                 auto* curves = qobject_cast<TCurvesForm*>(&dialog);
                 ASSERT_TRUE(curves);
                 QAction* entry = popupEntry(*curves, curves->Chart1(), QStringLiteral("&Export"));
                 ASSERT_TRUE(entry);
                 entry->trigger();
             });
         },
         [&] { road.form->Command(QStringLiteral("GrafikVerzeichnungskurven1"))->trigger(); }},
        {"Output window, Save", "old.txt", 0,
         [&] {
             dialogs.Then([](QDialog& dialog) {
                 auto* memo = qobject_cast<TMemoForm*>(&dialog);
                 ASSERT_TRUE(memo);
                 QTest::mouseClick(memo->BitBtn4, Qt::LeftButton);
             });
         },
         [&] {
             ASSERT_TRUE(road.folder.write(QStringLiteral("shown.txt"), "a protocol\r\n"));
             TMemoForm memo;
             memo.ShowTextFile(road.folder.file(QStringLiteral("shown.txt")));
         }},
        {"Bundle adjustment input, Save", "old.axo", 0, nothing,
         [&] {
             TAxOriInputForm input(&host);
             input.show();
             input.SaveClick();
         }},
        {"Batch processing, Save log file", "old.txt", 0, nothing,
         [&] {
             TBatchProcessForm batch(host);
             batch.show();
             QTest::mouseClick(batch.BitBtn9, Qt::LeftButton);
         }},
        {"Batch processing, Save preset", "old.tvr", 0, [&] { answerPresetName(dialogs); },
         [&] {
             TBatchProcessForm batch(host);
             batch.show();
             batch.PresetCommand(1);
         }},
        {"Image processing, Save preset", "old.tvr", 0, [&] { answerPresetName(dialogs); },
         [&] {
             TImageCorrForm correction(host, nullptr);
             correction.show();
             correction.PresetChosen(1);
         }},
        {"Simulation of image coordinates, Export", "old.pho", 1, nothing,
         [&] {
             TSimuImageCoordsForm simulation(&host);
             simulation.show();
             simulation.ComboBox1->setCurrentIndex(2);
             QTest::mouseClick(simulation.BitBtn4, Qt::LeftButton);
         }},
        {"Eccentricity, output log", "old", 0, nothing,
         [&] {
             TSimuEllipseForm eccentricity(&host);
             eccentricity.show();
             QTest::mouseClick(eccentricity.FileButton, Qt::LeftButton);
         }},
        {"Template, Save", "old.bmp", 0, nothing,
         [] {
             TCreateTemplateForm pattern;
             pattern.show();
             pattern.SaveClick();
         }},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const QString written = QLatin1String(p.written);
        ASSERT_TRUE(road.folder.write(written, "mine\n"));
        dialogs.shown.clear();
        p.before();
        bool stayed = false;
        dialogs.Type(road.folder.path(), QStringLiteral("old"), p.entry, &stayed).Key(Qt::Key_Return);
        p.save();
        EXPECT_EQ(dialogs.pending(), 0) << dialogs.shown.join('|').toStdString();
        EXPECT_EQ(dialogs.shown.filter(QStringLiteral("already exists")),
                  QStringList{written + QStringLiteral(" already exists.\nDo you want to replace it?")})
            << dialogs.shown.join('|').toStdString();
        EXPECT_TRUE(stayed) << "No leaves the dialog open for another name";
        EXPECT_EQ(road.folder.read(written), "mine\n");
        EXPECT_TRUE(stray.asked.isEmpty()) << stray.asked.join('|').toStdString();
        stray.asked.clear();
    }
}
