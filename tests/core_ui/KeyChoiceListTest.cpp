#include "KeyChoiceList.h"

#include <QApplication>
#include <QKeySequence>
#include <QListView>
#include <QListWidget>
#include <QStringListModel>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A row reached with the keys is handed to the choice once, as a click on it would be; so is Space
// selecting a row of a multi-selection list. A key that leaves the row and the selection as they are
// (Space ticking a check box, a key at the end of the list, Shift alone) hands nothing.
TEST(KeyChoiceList, ARowReachedWithTheKeysIsChosen)
{
    std::vector<int> chosen;
    // A check list of single selection and a plain list of multiple selection.
    const auto makeList = [&chosen](QAbstractItemView::SelectionMode mode) {
        std::unique_ptr<QListWidget> list(NewKeyChoiceList([&chosen](int row) { chosen.push_back(row); }));
        list->setSelectionMode(mode);
        for (const char* name : {"101", "102", "205", "206", "310"}) {
            auto* item = new QListWidgetItem(QString::fromLatin1(name), list.get());
            if (mode == QAbstractItemView::SingleSelection) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        }
        list->setCurrentRow(0);
        list->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        return list;
    };
    const auto single = makeList(QAbstractItemView::SingleSelection);
    const auto multi = makeList(QAbstractItemView::MultiSelection);
    // A list view on a model of its own.
    QStringListModel names({QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1")});
    std::unique_ptr<QListView> view(NewKeyChoiceView([&chosen](int row) { chosen.push_back(row); }));
    view->setModel(&names);
    view->setCurrentIndex(names.index(0, 0));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));

    struct Step {
        QAbstractItemView* list;
        Qt::Key key;
        int row;     // the current row afterwards
        int choice;  // the row handed to the choice, -1 for none
    };
    const Step steps[] = {
        {single.get(), Qt::Key_Down, 1, 1},    {single.get(), Qt::Key_End, 4, 4},  {single.get(), Qt::Key_Down, 4, -1},
        {single.get(), Qt::Key_Home, 0, 0},    {single.get(), Qt::Key_Up, 0, -1},  {single.get(), Qt::Key_3, 4, 4},
        {single.get(), Qt::Key_2, 2, 2},       {single.get(), Qt::Key_Space, 2, -1},
        {single.get(), Qt::Key_PageUp, 0, 0},  {single.get(), Qt::Key_Shift, 0, -1},
        {multi.get(), Qt::Key_Down, 1, 1},     {multi.get(), Qt::Key_Space, 1, 1}, {multi.get(), Qt::Key_Space, 1, 1},
        {multi.get(), Qt::Key_Left, 1, -1},    {view.get(), Qt::Key_End, 2, 2},    {view.get(), Qt::Key_Up, 1, 1},
        {view.get(), Qt::Key_A, 0, 0},         {view.get(), Qt::Key_B, 2, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << (step.list == multi.get() ? "multi-selection, "
                                            : step.list == view.get() ? "list view, "
                                                                      : "")
                                        << "key " << QKeySequence(step.key).toString().toStdString());
        chosen.clear();
        // Type-ahead letters arrive apart, each starting a search of its own.
        if ((step.key >= Qt::Key_0 && step.key <= Qt::Key_9) || (step.key >= Qt::Key_A && step.key <= Qt::Key_Z))
            QTest::qWait(QApplication::keyboardInputInterval() + 20);
        step.list->setFocus();
        QTest::keyClick(step.list, step.key);
        EXPECT_EQ(step.list->currentIndex().row(), step.row);
        EXPECT_EQ(chosen, step.choice < 0 ? std::vector<int>{} : std::vector<int>{step.choice});
    }
    EXPECT_EQ(single->item(2)->checkState(), Qt::Checked) << "Space ticked the row";
    EXPECT_FALSE(multi->item(1)->isSelected()) << "Space selected the row and deselected it again";
}

// A list without a chosen row that gets the focus by Tab: Down and Up choose the first row, as on a list
// box; Home, End and the pages choose where they land (the focus had made the first row current unseen,
// so Down went on to the second, and End after it chose the first).
TEST(KeyChoiceList, AKeyAfterTabIntoAListWithoutARowChoosesWhereItLands)
{
    const std::pair<Qt::Key, int> cases[] = {{Qt::Key_Down, 0}, {Qt::Key_Up, 0},       {Qt::Key_Home, 0},
                                             {Qt::Key_End, 2},  {Qt::Key_PageDown, 2}};
    for (const auto& [key, row] : cases) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        std::vector<int> chosen;
        std::unique_ptr<QListWidget> list(NewKeyChoiceList([&chosen](int r) { chosen.push_back(r); }));
        for (const char* name : {"Contour 1", "Contour 2", "[New contour]"})
            new QListWidgetItem(QString::fromLatin1(name), list.get());
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
        list->clearFocus();
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list.get(), key);
        EXPECT_EQ(list->currentRow(), row);
        EXPECT_TRUE(list->item(row)->isSelected());
        EXPECT_EQ(chosen, std::vector<int>{row});
    }
}
