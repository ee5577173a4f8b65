#include "KeyChoiceList.h"

#include <QKeyEvent>
#include <QListWidget>

#include <utility>

namespace {

class TKeyChoiceList : public QListWidget {
public:
    TKeyChoiceList(std::function<void(int)> choice, QWidget* parent) : QListWidget(parent), choice_(std::move(choice))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int before = currentRow();
        inKey_ = true;
        selectedByKey_ = false;
        QListWidget::keyPressEvent(event);
        inKey_ = false;
        if ((currentRow() != before || selectedByKey_) && currentRow() >= 0 && choice_)
            choice_(currentRow());
    }

    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        QListWidget::selectionChanged(selected, deselected);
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
    return new TKeyChoiceList(choice, parent);
}
