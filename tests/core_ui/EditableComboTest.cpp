#include "EditableCombo.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

// What is typed stays as typed when the edit is confirmed or left: no row is added, the box does not
// move to the first row of that text, and the start of a longer row's text is not widened to it (a
// new object "New" would have become the existing "New points", a resolution of 1 became 10000).
TEST(EditableCombo, TypedTextStaysAsTyped)
{
    struct Case {
        const char* how;
        const char* typed;
        int chosenRow;  // chosen before typing; -1 for none
        bool leaveByTab;
    };
    const Case cases[] = {
        {"a new name, Return", "New", -1, false},
        {"a new name, the edit left", "New", -1, true},
        {"the start of a row, Return", "1", 2, false},
        {"the start of a row, the edit left", "1", 2, true},
        {"the text of the first row over the second, Return", "Twin", 1, false},
        {"the text of the first row, the edit left", "twin", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QComboBox(&window);
        MakeEditableCombo(box);
        box->addItems({QStringLiteral("Twin"), QStringLiteral("Twin"), QStringLiteral("10000"),
                       QStringLiteral("New points")});
        auto* next = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setCurrentIndex(c.chosenRow);
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(c.typed));
        if (c.leaveByTab)
            next->setFocus();
        else
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(box->count(), 4);
        EXPECT_EQ(box->currentIndex(), c.chosenRow);
    }
}

// A row chosen and then confirmed with Return stays the chosen row, also where an earlier row has its text.
TEST(EditableCombo, AChosenRowStaysChosenOnReturn)
{
    QComboBox box;
    MakeEditableCombo(&box);
    box.addItems({QStringLiteral("Twin"), QStringLiteral("Twin")});
    box.show();
    QApplication::setActiveWindow(&box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.setCurrentIndex(1);
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.count(), 2);
}
