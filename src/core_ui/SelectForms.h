#pragma once
// The general list chooser and the chooser of objects with the kinds of data to take from them.
#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QMenu;
class QPushButton;
class QWidget;

class TListSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TListSelectForm(QWidget* parent = nullptr);
    ~TListSelectForm() override;

    const QStringList* SourceItems = nullptr;  // items to offer, copied into the list at every showing
    QStringList SelectedItems;                 // after OK or a double-click: the chosen texts in list order
    int SelectedIndex = -1;                    // in: the item to make current; out: the chosen index
    int SelectedSource = -1;                   // out: the chosen item's index in SourceItems, -1 without
    bool ActiveOnly = false;                   // follows the check box
    // Whether the "Active objects only" box is shown: only a caller that reads ActiveOnly offers it.
    bool OfferActiveOnly = false;

    // Whether the user may pick several items (callers set it before showing).
    void SetMultiSelect(bool multiSelect);
    bool MultiSelect() const;
    // The list in text order, as its "Sort" entry switches it (callers that ask for it set it).
    void SetSorted(bool sorted);

    QListWidget* ListBox1 = nullptr;
    QWidget* Panel1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Cancel
    QMenu* PopupMenu1 = nullptr;
    QAction* Alleauswaehlen1 = nullptr;     // select all
    QAction* Auswahlwechseln1 = nullptr;    // toggle selection
    QAction* Nummernauswaehlen1 = nullptr;  // select numbers
    QAction* Sortieren1 = nullptr;          // sort on or off

    void Alleauswaehlen1Click();
    void Auswahlwechseln1Click();
    void Nummernauswaehlen1Click();
    void Sortieren1Click();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BitBtn1Click();
    void ListBox1DblClick();
    int currentIndex() const;
    // The row's index in SourceItems (also in a sorted list), -1 for none.
    int sourceIndex(int row) const;
};

// The main window's point-number chooser for a list box (modal result; 0 when none is installed).
using ListBoxNumbersSelector = std::function<int(QListWidget*)>;
void SetListBoxNumbersSelector(ListBoxNumbersSelector selector);
// Runs the installed chooser on the list box; 0 when none is installed.
int RunListBoxNumbersSelector(QListWidget* box);

class TObjectItemsForm : public QDialog {
    Q_OBJECT
public:
    explicit TObjectItemsForm(QWidget* parent = nullptr);
    ~TObjectItemsForm() override;

    bool ActiveOnly = false;

    QGroupBox* GroupBox1 = nullptr;
    QListWidget* ListBox1 = nullptr;  // the objects, filled by the caller
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // object points
    QCheckBox* CheckBox2 = nullptr;  // point cloud
    QCheckBox* CheckBox3 = nullptr;  // polygons
    QCheckBox* CheckBox4 = nullptr;  // triangles
    QCheckBox* CheckBox5 = nullptr;  // active objects only
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort (Cancel)
    QPushButton* BitBtn3 = nullptr;  // Help

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The instances kept for the whole run (made on first use).
TListSelectForm& ListSelectForm();
TObjectItemsForm& ObjectItemsForm();
// The kept list chooser for one use: when the use ends, what it set up for it (the items it points
// to, several-item choice, the offered "Active objects only" box) goes back to the plain form, so
// the next caller starts from that. The sort switch stays as the user left it.
class TListSelectUse {
public:
    TListSelectUse() : form_(ListSelectForm()) {}
    ~TListSelectUse();
    TListSelectUse(const TListSelectUse&) = delete;
    TListSelectUse& operator=(const TListSelectUse&) = delete;
    TListSelectForm& operator*() const { return form_; }
    TListSelectForm* operator->() const { return &form_; }

private:
    TListSelectForm& form_;
};
// Empties the kept choosers of the closing project's names and choices; forms not yet made stay
// unmade.
void DropSelectFormsProject();
// Destroys the kept forms and the installed number selector (tests).
void ResetSelectForms();
