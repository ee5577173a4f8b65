#include "KeyChoiceList.h"

#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>

#include <utility>

namespace {

template <class List>
class TKeyChoice : public List {
public:
    TKeyChoice(std::function<void(int)> choice, QWidget* parent) : List(parent), choice_(std::move(choice)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A row made current by the focus alone is no chosen row: Down, Up, Home and PageUp choose the
        // first row, as on a list box with nothing chosen (Down went on to the second); End and PageDown
        // go from the top and choose where they land.
        const bool unchosen = focusRow_ && this->currentIndex().isValid() && !this->selectionModel()->hasSelection();
        const int key = event->key();
        const bool moves = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home || key == Qt::Key_End ||
                           key == Qt::Key_PageDown || key == Qt::Key_PageUp;
        const bool toFirst = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home || key == Qt::Key_PageUp;
        if (unchosen && toFirst && event->modifiers() == Qt::NoModifier) {
            const QModelIndex first = this->model()->index(0, 0, this->rootIndex());
            this->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
            event->accept();
            if (choice_)
                choice_(0);
            return;
        }
        const int before = unchosen && moves ? -1 : this->currentIndex().row();
        inKey_ = true;
        selectedByKey_ = false;
        List::keyPressEvent(event);
        inKey_ = false;
        const int row = this->currentIndex().row();
        if ((row != before || selectedByKey_) && row >= 0 && choice_)
            choice_(row);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        const bool hadRow = this->currentIndex().isValid();
        List::focusInEvent(event);
        // The view makes its first row current without choosing it (and keeps it over later focus).
        focusRow_ = (focusRow_ || !hadRow) && this->currentIndex().isValid() && !this->selectionModel()->hasSelection();
    }

    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        List::selectionChanged(selected, deselected);
        if (inKey_)
            selectedByKey_ = true;
    }

private:
    std::function<void(int)> choice_;
    bool inKey_ = false;
    bool selectedByKey_ = false;
    bool focusRow_ = false;  // the current row is the one the focus made, not one chosen
};

}  // namespace

QListWidget* NewKeyChoiceList(const std::function<void(int row)>& choice, QWidget* parent)
{
    return new TKeyChoice<QListWidget>(choice, parent);
}

QListView* NewKeyChoiceView(const std::function<void(int row)>& choice, QWidget* parent)
{
    return new TKeyChoice<QListView>(choice, parent);
}
