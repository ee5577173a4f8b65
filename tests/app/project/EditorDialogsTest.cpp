// The editors' dialogs in the main window: the options dialog by its registered name.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include "AppTestSupport.h"
#include "EditorDialogs.h"
#include "FrameRegistry.h"
#include "ModalRun.h"
#include "OptionsForm.h"
#include "Settings.h"
#include "TMainForm.h"

TEST(EditorDialogs, OptionsDialogListsTheMenuAndSetsTheAutosaveTimer)
{
    AppEnvironment environment;
    RegisterEditorDialogs();
    DialogScript dialogs;
    TMainForm form({QStringLiteral("tevo")});
    auto* options = qobject_cast<TOptionsForm1*>(form.Dialog(QStringLiteral("TOptionsForm1")));
    ASSERT_NE(options, nullptr);

    options->setProperty("Tag", 1);
    dialogs.Then([](QDialog& dialog) {
        auto& f = static_cast<TOptionsForm1&>(dialog);
        EXPECT_EQ(f.ShownPage(), 1);
        auto* menu = f.findChild<QTreeWidget*>(QStringLiteral("TreeView2"));
        ASSERT_NE(menu, nullptr);
        EXPECT_GT(menu->topLevelItem(0)->childCount(), 2);  // the main menu's items under "Menu"
        for (QCheckBox* box : f.findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("Autosave all"))
                box->setChecked(true);
        f.findChild<QSpinBox*>(QStringLiteral("AutoSaveInterval"))->setValue(120);
        f.OkButtonClick();
    });
    EXPECT_EQ(RunModal(*options), QDialog::Accepted);
    EXPECT_EQ(form.Timer1()->interval(), 120000);
    EXPECT_TRUE(form.Timer1()->isActive());
    form.Timer1()->stop();
    ClearRegistry();
}
