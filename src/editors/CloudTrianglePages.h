#pragma once
// The "Point cloud/DTM" and "Triangles" pages of the object dialog: properties of the cloud and the
// mesh, listings made on demand by models (a line is formatted only when it is painted), thinning,
// removal, reversing and deleting triangles, and the raster, transformation and conversion dialogs.

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class TBodyRecord;
class TColorPanel;
class TObjectPropertiesForm;

// Read-only lines made by a function of the line number.
class TTextLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TTextLinesModel(QObject* parent = nullptr);
    void SetLines(int count, std::function<QString(int)> line);
    void Clear() { SetLines(0, {}); }
    QString Line(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int count_ = 0;
    std::function<QString(int)> line_;
};

// Rows of triangles by number (from 1) with their areas; sorting reorders the rows, not the mesh.
class TTriangleListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTriangleListModel(QObject* parent = nullptr);
    // The first count triangles of the current object; areaUnit: the length unit whose square is shown.
    void Fill(int count, int areaUnit);
    void Clear();
    int NumberAt(int row) const;
    // Drops the rows of the deleted numbers and gives the others their new numbers.
    void Renumber(const std::vector<int>& deleted);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    struct Row {
        int Number;
        double Area;  // mm²
    };
    std::vector<Row> rows_;
    int areaUnit_ = 1;
};

class TPointCloudPage : public QWidget {
    Q_OBJECT
public:
    explicit TPointCloudPage(TObjectPropertiesForm& owner);
    ~TPointCloudPage() override;

    void FillPointCloudPage();
    void DisplayPoints();
    void RemoveCloud();
    void TransformCloud();
    void PointRaster();
    void ReduceCloud();
    void StyleButtonClick();
    // The dialog's OK: format and order back into the cloud, then spacings, columns and rows when all
    // four read; the first edit that does not read, nil when they did (or there is no cloud).
    QLineEdit* StoreCloudValues();

    QLabel* Label39 = nullptr;     // file name
    QComboBox* ComboBox5 = nullptr;  // format
    QComboBox* ComboBox6 = nullptr;  // raster order
    QLabel* Label29 = nullptr;     // number of points
    QLineEdit* Edit3 = nullptr;    // count in X
    QLineEdit* Edit4 = nullptr;    // count in Y
    QLineEdit* Edit5 = nullptr;    // raster width X
    QLineEdit* Edit6 = nullptr;    // raster width Y
    QToolButton* SpeedButton4 = nullptr;
    TColorPanel* Panel9 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QPushButton* BitBtn10 = nullptr;  // Point raster
    QPushButton* Button6 = nullptr;   // Display
    QListView* Memo1 = nullptr;
    TTextLinesModel* Lines = nullptr;
    QPushButton* BitBtn6 = nullptr;   // Remove
    QPushButton* BitBtn14 = nullptr;  // Transform
    QPushButton* BitBtn17 = nullptr;  // Reduce

private:
    TObjectPropertiesForm& owner_;
};

class TTrianglePage : public QWidget {
    Q_OBJECT
public:
    explicit TTrianglePage(TObjectPropertiesForm& owner);
    ~TTrianglePage() override;

    void FillTrianglePage();
    void DisplayTriangles();  // the memo
    void EditTriangles();     // the area list
    void ReverseSelected();
    void DeleteSelected();
    void RemoveTriangles();
    void TransformTriangles();
    void ConvertTriangles();
    void StyleButtonClick();
    std::vector<int> SelectedNumbers() const;

    QLabel* Label43 = nullptr;  // count
    std::vector<QLabel*> Extent;  // Xmin, Ymin, Zmin, Xmax, Ymax, Zmax
    QToolButton* SpeedButton5 = nullptr;
    TColorPanel* Panel8 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QPushButton* Button7 = nullptr;  // Display
    QPushButton* Button9 = nullptr;  // Edit
    QStackedWidget* Views = nullptr;
    QListView* Memo2 = nullptr;
    TTextLinesModel* Lines = nullptr;
    QTableView* ListView1 = nullptr;
    TTriangleListModel* Rows = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* DreieckeLoeschen1 = nullptr;
    QAction* DreieckeUmkehren1 = nullptr;
    QPushButton* BitBtn13 = nullptr;  // Remove
    QPushButton* BitBtn15 = nullptr;  // Transform
    QPushButton* BitBtn11 = nullptr;  // Convert

private:
    TObjectPropertiesForm& owner_;
    const TBodyRecord* rowsBody_ = nullptr;  // the object the Edit rows were filled for
};

// The three pages in place of the empty ones of the dialog.
void AddObjectDataPages(TObjectPropertiesForm& form);

// After a transformation: the dialog's pages of the kinds that were ticked, filled again.
void RefillTransformedPages(TObjectPropertiesForm& form, bool points, bool cloud, bool triangles);
