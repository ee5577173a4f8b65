#pragma once
// The image assignments dialog: numbers, stations, cameras, files, order and active flags of all
// project images. Every change goes straight into the images; there is only "Close".
#include <QDialog>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TImageRecord;

class TImageListForm : public QDialog {
    Q_OBJECT
public:
    explicit TImageListForm(QWidget* parent = nullptr);

    void ShowCurrentImage();
    // keepTicks: the rows' check marks (the user's, not yet applied) go into the images first.
    void RefreshRows(bool keepTicks = true);
    // The images of the selected rows, in row order.
    std::vector<TImageRecord*> SelectedImages() const;
    TImageRecord* RowImage(const QTreeWidgetItem* item) const;

    // The program's image file formats for the "..." file dialog, handed over by the main window.
    QStringList ImageFileFilters;

    QTreeWidget* ListView1 = nullptr;
    QLabel* ImageCtrl1 = nullptr;   // preview
    QLabel* LabelSize = nullptr;
    QLineEdit* Edit1 = nullptr;     // image number
    QPushButton* BitBtn2 = nullptr;
    QLineEdit* Edit2 = nullptr;     // station number
    QPushButton* BitBtn3 = nullptr;
    QComboBox* ComboBox1 = nullptr; // camera
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn7 = nullptr; // remove camera
    QPushButton* Button1 = nullptr; // reassign
    QLineEdit* Edit3 = nullptr;     // file
    QPushButton* Button2 = nullptr; // "..."
    QPushButton* BitBtn6 = nullptr;
    QPushButton* ButtonClose = nullptr;

    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn7Click();
    void Button1Click();
    void Button2Click();
    void BitBtn6Click();
    void Sortieren1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void rebuild();
    void sizeMessage(int mismatches);
    void markModified();
    void applyActiveFlags();
};
