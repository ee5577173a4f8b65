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
        const int before = this->currentIndex().row();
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
        // The view makes its first row current, unseen and unchosen, so Down went on to the second.
        if (!hadRow && this->currentIndex().isValid() && !this->selectionModel()->hasSelection())
            this->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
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
