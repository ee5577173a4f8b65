#pragma once
// The "Polygons" page of the object dialog: the current object's polygons with points, count,
// closed flag and length (a model over the polygon list; rows keep their polygon through sorting),
// New and Edit through the polygon editor, Copy and Paste by name, Delete, and the line style of
// the selected polygons.

#include <QAbstractTableModel>
#include <QWidget>

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSpinBox;
class QTableView;
class QToolButton;
class TBodyRecord;
class TColorPanel;
class TObjectPropertiesForm;
class TPatternCombo;
class TPolygonRecord;

class TPolygonListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPolygonListModel(QObject* parent = nullptr);
    // Rows for the body's polygons in list order (none for nil); lengths are computed and stored.
    void SetBody(TBodyRecord* body);
    TPolygonRecord* PolygonAt(int row) const;
    int RowOf(const TPolygonRecord* polygon) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Name and Count as integers, Points as text, Length as a number; Closed is not sorted.
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<TPolygonRecord*> rows_;
};

class TPolygonPage : public QWidget {
    Q_OBJECT
public:
    explicit TPolygonPage(TObjectPropertiesForm& owner);
    ~TPolygonPage() override;

    void FillPolygonList();
    void ShowPolygonStyle();
    std::vector<TPolygonRecord*> SelectedPolygons() const;

    void NewPolygon();
    void EditPolygon();
    void CopyPolygons();
    void PastePolygons();
    void DeletePolygons();
    void SelectAll();
    void ToggleSelection();
    void StyleButtonClick();
    void SelectionChanged();

    TPolygonListModel* Model = nullptr;
    QTableView* ListViewPolygons = nullptr;
    QLabel* Label18 = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // style dialog
    QSpinBox* mcmIntSpin1 = nullptr;      // line width
    TColorPanel* Panel4 = nullptr;        // line colour
    TPatternCombo* ComboBox21 = nullptr;  // fill pattern
    QCheckBox* CheckBox5 = nullptr;       // display
    QMenu* PopupMenuPolygons = nullptr;
    QAction* PolyNeu1 = nullptr;
    QAction* PolyBearbeiten1 = nullptr;
    QAction* Kopieren2 = nullptr;
    QAction* Einfuegen2 = nullptr;
    QAction* PolyLoeschen1 = nullptr;
    QAction* PolyAlleAuswaehlen1 = nullptr;
    QAction* PolyAuswahlWechseln1 = nullptr;

private:
    void updateActions();
    template <typename Change>
    void styleSelected(Change change);

    TObjectPropertiesForm& owner_;
    bool filling_ = false;
};
