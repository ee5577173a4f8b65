// What the image windows and measuring frames ask of the main window: the options at a page, the
// image properties at a page (loaded, without a refusal of the page left), and the window popup's
// "Properties".

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTabWidget>

#include "AppTestSupport.h"
#include "ChildForm.h"
#include "EditorDialogs.h"
#include "ImageDialogs.h"
#include "ImagePropertiesForm.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "OptionsForm.h"
#include "ProgramState.h"
#include "TMainForm.h"

// Checks that ImageWindowHost opens the main window's dialogs where it is asked: the options form
// at page 17, the image properties form at each of two pages with no "Invalid input" message, and
// the properties form again through the image window's popup. Before each call, a handler is
// queued on the shared DialogScript. It records what the dialog shows and then rejects it. Image
// 1's window is activated first, so that image 1 is the current image.
TEST(ImageWindowHostRoad, OptionsAndImagePropertiesOpenAtTheAskedPage)
{
    DemoRoad road([] { RegisterImageDialogs(); RegisterEditorDialogs(); });
    ASSERT_TRUE(road.opened);
    DialogScript& dialogs = road.dialogs;
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    ASSERT_TRUE(image);
    auto* window = dynamic_cast<TChildForm1*>(image->Window);
    ASSERT_TRUE(window);
    window->FormActivate();
    ASSERT_EQ(CurrentImage, image);

    int optionsPage = -1;
    // Queued before ShowOptions, so the options form is the next dialog this handler meets;
    // rejecting it lets the call return.
    dialogs.Then([&](QDialog& dialog) {
        if (auto* options = dynamic_cast<TOptionsForm1*>(&dialog))
            optionsPage = options->ShownPage();
        dialog.reject();
    });
    ImageWindowHost().ShowOptions(17);
    EXPECT_EQ(optionsPage, 17);

    // The int casts let the enum pages be compared with currentIndex.
    for (const int page : {int(TImagePropertiesForm::PageExterior), int(TImagePropertiesForm::PagePoints)}) {
        // Only messages shown after this count belong to this page's round, so an earlier round
        // cannot fail it.
        const int before = int(dialogs.shown.size());
        int shownPage = -1;
        dialogs.Then([&](QDialog& dialog) {
            if (auto* properties = dynamic_cast<TImagePropertiesForm*>(&dialog))
                shownPage = properties->PageControl1->currentIndex();
            dialog.reject();
        });
        ImageWindowHost().ShowImagePropertiesPage(page);
        EXPECT_EQ(shownPage, page);
        EXPECT_FALSE(dialogs.shown.mid(before).contains(QStringLiteral("Invalid input"))) << dialogs.shown.join('|').toStdString();
    }

    // The window popup's "Properties" opens the current image's properties.
    bool opened = false;
    dialogs.Then([&](QDialog& dialog) {
        opened = dynamic_cast<TImagePropertiesForm*>(&dialog) != nullptr;
        dialog.reject();
    });
    QAction* properties = nullptr;
    // If several popup actions are named Eigenschaften1, the last one found wins; if none is
    // found, the assertion fails.
    for (QMenu* menu : window->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->objectName() == QStringLiteral("Eigenschaften1"))
                properties = action;
    ASSERT_TRUE(properties);
    properties->trigger();
    EXPECT_TRUE(opened);
    // Zero pending means every queued handler met a dialog.
    EXPECT_EQ(dialogs.pending(), 0);
}
