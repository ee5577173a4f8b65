// The image dialogs in the main window: found by their registered names, kept or made per run, and
// their results applied (the project marked modified only by OK of the properties dialog).
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QTreeWidget>

#include "AppTestSupport.h"
#include "AssignmentForm.h"
#include "FrameRegistry.h"
#include "ImageDialogs.h"
#include "ImagePropertiesForm.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "TMainForm.h"

TEST(ImageDialogs, PropertiesAndAssignmentsRunByNameAndApplyTheirResults)
{
    AppEnvironment environment;
    // The registry starts without the image dialogs, so the name is unknown until
    // RegisterImageDialogs runs; the ClearRegistry call at the end keeps it so for later tests.
    EXPECT_FALSE(IsRegistered(QStringLiteral("TImagePropertiesForm")));
    RegisterImageDialogs();
    ASSERT_TRUE(IsRegistered(QStringLiteral("TImagePropertiesForm")));
    ASSERT_TRUE(IsRegistered(QStringLiteral("TImageListForm")));
    DialogScript dialogs;
    TMainForm form({QStringLiteral("tevo")});
    // The dialogs work on the global CurrentProject, CurrentImage and ProjectImages, so one image
    // record is set up first; CurrentImage keeps a raw pointer while ownership moves into
    // ProjectImages.
    CurrentProject = std::make_unique<TProjectParameters>();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 4;
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);

    auto* properties = qobject_cast<TImagePropertiesForm*>(form.Dialog(QStringLiteral("TImagePropertiesForm")));
    ASSERT_NE(properties, nullptr);
    // A second lookup by name gives the same pointer, so the properties dialog is made once and
    // reused.
    EXPECT_EQ(form.Dialog(QStringLiteral("TImagePropertiesForm")), properties);  // kept for the run
    // The queued step acts inside the dialog once RunModal shows it; BitBtn2 ends with mrCancel
    // and leaves Modified false.
    dialogs.Then([](QDialog& dialog) { static_cast<TImagePropertiesForm&>(dialog).BitBtn2->click(); });
    EXPECT_EQ(RunModal(*properties), mrCancel);
    EXPECT_FALSE(CurrentProject->Modified);
    // BitBtn1 ends with mrOK, the one result here that marks the project modified.
    dialogs.Then([](QDialog& dialog) { static_cast<TImagePropertiesForm&>(dialog).BitBtn1->click(); });
    EXPECT_EQ(RunModal(*properties), mrOK);
    EXPECT_TRUE(CurrentProject->Modified);

    // A named page is taken once; the next showing without one keeps the page last shown.
    int shownPage = -1;
    // Tag names the page for the next show: the first run opens on PagePoints, then the user moves
    // to PageExterior and cancels.
    properties->setProperty("Tag", int(TImagePropertiesForm::PagePoints));
    dialogs.Then([&shownPage](QDialog& dialog) {
        auto& f = static_cast<TImagePropertiesForm&>(dialog);
        shownPage = f.PageControl1->currentIndex();
        f.PageControl1->setCurrentIndex(TImagePropertiesForm::PageExterior);
        f.BitBtn2->click();
    });
    RunModal(*properties);
    EXPECT_EQ(shownPage, int(TImagePropertiesForm::PagePoints));
    // Even after a cancel, the following show opens on PageExterior, the page last shown.
    dialogs.Then([&shownPage](QDialog& dialog) {
        auto& f = static_cast<TImagePropertiesForm&>(dialog);
        shownPage = f.PageControl1->currentIndex();
        f.BitBtn2->click();
    });
    RunModal(*properties);
    EXPECT_EQ(shownPage, int(TImagePropertiesForm::PageExterior));

    // The assignments dialog is made fresh from its factory, owned here and parented to the form,
    // and destroyed before the registry is cleared.
    const DialogFactory* factory = FindDialogFactory(QStringLiteral("TImageListForm"));
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<QDialog> assignments((*factory)(form, &form));
    auto* list = qobject_cast<TImageListForm*>(assignments.get());
    ASSERT_NE(list, nullptr);
    dialogs.Then([](QDialog& dialog) {
        auto& f = static_cast<TImageListForm&>(dialog);
        // One row, for the single image record added above.
        EXPECT_EQ(f.ListView1->topLevelItemCount(), 1);
        f.ButtonClose->click();
    });
    RunModal(*assignments);
    // Zero pending steps means every queued step met its dialog.
    EXPECT_EQ(dialogs.pending(), 0);
    assignments.reset();
    ClearRegistry();
}

// The assignments dialog's "..." offers the program's image file formats, the same the main window's
// "Load image" offers: the main window hands them over before it shows the dialog.
TEST(ImageDialogs, AssignmentsFileDialogOffersTheProgramsImageFormats)
{
    AppEnvironment environment;
    RegisterImageDialogs();
    DialogScript dialogs;
    TMainForm form({QStringLiteral("tevo")});
    CurrentProject = std::make_unique<TProjectParameters>();
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    // The file need not exist; only the file dialogs' name filters are compared.
    image->ImageFile = QStringLiteral("/nowhere/one.png");
    CurrentImage = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);

    QStringList loadFilters;
    dialogs.Then([&loadFilters](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        loadFilters = files.nameFilters();
        files.reject();
    });
    form.Bildladen1Click();
    ASSERT_FALSE(loadFilters.isEmpty());

    QStringList assignmentFilters;
    // Clicking Button2 opens a nested file dialog that takes the next queued step; once it is
    // rejected, Close ends the assignments dialog.
    dialogs.Then([](QDialog& dialog) {
        auto& assignments = static_cast<TImageListForm&>(dialog);
        assignments.Button2->click();
        assignments.ButtonClose->click();
    });
    dialogs.Then([&assignmentFilters](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        assignmentFilters = files.nameFilters();
        files.reject();
    });
    form.Bildzuordnungen1Click();
    EXPECT_EQ(dialogs.pending(), 0);
    // The lists must match in content and order, so the dialog shows exactly the formats of "Load
    // image".
    EXPECT_EQ(assignmentFilters, loadFilters);
    ClearRegistry();
}
