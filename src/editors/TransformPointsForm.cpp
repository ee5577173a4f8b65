/*
 * Builds and runs the "Transform points" dialog. Its text fields, axis boxes and combos are read
 * through ReadPointTransform into a PointTransform, which TransformObjectData then applies from
 * the current object into a target object. When the dialog closes, done copies every control into
 * one static record, and the next show puts it back through restoreContents, so separate dialog
 * instances share what was last typed. Execute reads every field before it chooses or creates the
 * target, and an aborted run deletes an object it created. LastRotationOrder carries the rotation
 * order from one run to the next show.
 */
#include "TransformPointsForm.h"
#include "EditableCombo.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "DialogParts.h"
#include "EditorRunProgress.h"
#include "ImageRecord.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ObjectRows.h"
#include "PointRowsModel.h"
#include "ProgramState.h"
#include "Random.h"
#include "Services.h"
#include "Settings.h"
#include "Units.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

// Set by Execute once the fields read; showEvent clamps it to 0-4 to preselect the rotation-order
// combo.
int LastRotationOrder = 0;

namespace {

// What the form held when it was last closed. The main menu's form and those of the object pages
// are separate widgets; through this they show what was typed at the last use, whichever it was.
struct TransCoordContents {
    // False until the first done, so restoreContents leaves the constructor's defaults in place
    // until then.
    bool Kept = false;
    // Raw texts indexed by TransformField, kept unparsed so that refused text also comes back.
    std::array<QString, TransformFieldCount> Texts;
    std::array<bool, 3> AxisOn{};
    // Combo indices 0-2, not the 1-based axis numbers of PointTransform::Axes.
    std::array<int, 3> Axes{};
    bool Code = false;
    bool Noise = false;
    bool Selection = false;
    // True by default, matching the link button's initial pressed state.
    bool Linked = true;
    std::array<bool, 4> Kinds{};  // object points, point cloud, triangles, images
};

// A function-local static: one record for every dialog instance, built on first use.
TransCoordContents& transCoordContents()
{
    static TransCoordContents contents;
    return contents;
}

// White marks a field as valid and orange as refused; a refused field also takes the focus, so the
// user lands on it.
void transformFormMark(QLineEdit* edit, bool valid)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, valid ? QColor(Qt::white) : QColor(0xFF, 0x80, 0x00));
    edit->setPalette(palette);
    if (!valid)
        edit->setFocus();
}

}  // namespace

// Every field starts as "0" and the factors as "1", so an untouched dialog is the identity
// transformation. Grid rows 1-3 hold one axis each (tick box, source-axis combo, offset, factor,
// angle and centre field), and each combo starts on its own axis.
TTransCoordForm::TTransCoordForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Transform points"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < TransformFieldCount; ++i)
        Fields[size_t(i)] = new QLineEdit(QStringLiteral("0"), this);
    for (int f : {tfFactorX, tfFactorY, tfFactorZ})
        Fields[size_t(f)]->setText(QStringLiteral("1"));
    const char* const axes[] = {"X", "Y", "Z"};
    grid->addWidget(new QLabel(QStringLiteral("Offset"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Factor"), this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Angle"), this), 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Point of rotation"), this), 0, 5);
    for (int a = 0; a < 3; ++a) {
        AxisBoxes[size_t(a)] = new QCheckBox(QLatin1String(axes[a]), this);
        AxisBoxes[size_t(a)]->setChecked(true);
        AxisCombos[size_t(a)] = new QComboBox(this);
        for (const char* name : axes)
            AxisCombos[size_t(a)]->addItem(QLatin1String(name));
        AxisCombos[size_t(a)]->setCurrentIndex(a);
        grid->addWidget(AxisBoxes[size_t(a)], a + 1, 0);
        grid->addWidget(AxisCombos[size_t(a)], a + 1, 1);
        grid->addWidget(Fields[size_t(tfOffsetX + a)], a + 1, 2);
        grid->addWidget(Fields[size_t(tfFactorX + a)], a + 1, 3);
        grid->addWidget(Fields[size_t(tfAngle1 + a)], a + 1, 4);
        grid->addWidget(Fields[size_t(tfCentreX + a)], a + 1, 5);
    }
    UnitComboBox = new QComboBox(this);
    for (const QString& name : LengthUnitNames)
        UnitComboBox->addItem(name);
    ComboBox1 = new QComboBox(this);
    ComboBox3 = new QComboBox(this);
    for (const QString& name : RotationOrderNames)
        ComboBox3->addItem(name);
    grid->addWidget(UnitComboBox, 4, 3);
    grid->addWidget(ComboBox1, 4, 5);
    grid->addWidget(new QLabel(QStringLiteral("Rotation order"), this), 5, 4);
    grid->addWidget(ComboBox3, 5, 5);
    CheckBox5 = new QCheckBox(QStringLiteral("Code"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("s"), this);
    grid->addWidget(CheckBox5, 6, 0);
    grid->addWidget(Fields[tfCode], 6, 1);
    grid->addWidget(CheckBox4, 6, 2);
    grid->addWidget(Fields[tfSigma], 6, 3);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("="));
    SpeedButton1->setCheckable(true);
    // Starts pressed, so typing an offset or a factor copies it to the other two axes of its kind.
    SpeedButton1->setChecked(true);
    grid->addWidget(SpeedButton1, 4, 2);
    layout->addLayout(grid);

    auto* scope = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("All"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Selection"), this);
    RadioButton1->setChecked(true);
    scope->addWidget(RadioButton1);
    scope->addWidget(RadioButton2);
    auto* objects = new QGroupBox(QStringLiteral("Objects"), this);
    auto* kinds = new QHBoxLayout(objects);
    cbObjectPoints = new QCheckBox(QStringLiteral("Object points"), objects);
    cbObjectPoints->setChecked(true);
    cbPointCloud = new QCheckBox(QStringLiteral("Point cloud"), objects);
    cbTriangles = new QCheckBox(QStringLiteral("Triangles"), objects);
    cbImages = new QCheckBox(QStringLiteral("Images"), objects);
    for (QCheckBox* box : {cbObjectPoints, cbPointCloud, cbTriangles, cbImages})
        kinds->addWidget(box);
    scope->addWidget(objects);
    layout->addLayout(scope);
    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(QStringLiteral("Target object"), this));
    ComboBox2 = new QComboBox(this);
    MakeEditableCombo(ComboBox2);
    target->addWidget(ComboBox2, 1);
    layout->addLayout(target);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    BitBtn1->setDefault(true);
    layout->addLayout(DialogButtonRow({BitBtn1, BitBtn2, BitBtn3}));

    // Linked offsets and factors: a typed value goes into the other two fields of its kind.
    for (int first : {int(tfOffsetX), int(tfFactorX)})
        for (int a = 0; a < 3; ++a) {
            QLineEdit* edit = Fields[size_t(first + a)];
            // textEdited fires only on user typing, not on setText, so the copies made here do not
            // set off the other fields' handlers in turn; a field that has the focus is not
            // overwritten.
            connect(edit, &QLineEdit::textEdited, this, [this, first, a](const QString& text) {
                if (!SpeedButton1->isChecked())
                    return;
                for (int b = 0; b < 3; ++b)
                    if (b != a && !Fields[size_t(first + b)]->hasFocus())
                        Fields[size_t(first + b)]->setText(text);
            });
        }
    connect(ComboBox1, &QComboBox::activated, this, &TTransCoordForm::ChooseRotationPoint);
    connect(UnitComboBox, &QComboBox::activated, this, &TTransCoordForm::ChooseUnit);
    // OK closes only when Execute ran; otherwise the dialog stays open with the refused field
    // marked.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (Execute())
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Objekte_ObjekteUmrechnen"));
    });
}

TTransCoordForm::~TTransCoordForm() = default;

// Restoring the default record sets Kept to false, so the next show keeps the constructor's
// contents.
void ResetTransCoordFormContents()
{
    transCoordContents() = TransCoordContents{};
}

// Sets sourcesGiven_, so restoreContents leaves these three kinds as given here; the images box is
// still restored from the record.
void TTransCoordForm::SetSources(QAbstractItemView* rows, bool objectPoints, bool pointCloud, bool triangles)
{
    sourcesGiven_ = true;
    PointListView = rows;
    cbObjectPoints->setChecked(objectPoints);
    cbPointCloud->setChecked(pointCloud);
    cbTriangles->setChecked(triangles);
}

// Runs on every close (OK, Abort or the window's close) and saves every control to the shared
// record before the base class ends the dialog.
void TTransCoordForm::done(int result)
{
    TransCoordContents& kept = transCoordContents();
    kept.Kept = true;
    for (size_t i = 0; i < kept.Texts.size(); ++i)
        kept.Texts[i] = Fields[i]->text();
    for (size_t a = 0; a < 3; ++a) {
        kept.AxisOn[a] = AxisBoxes[a]->isChecked();
        kept.Axes[a] = AxisCombos[a]->currentIndex();
    }
    kept.Code = CheckBox5->isChecked();
    kept.Noise = CheckBox4->isChecked();
    kept.Selection = RadioButton2->isChecked();
    kept.Linked = SpeedButton1->isChecked();
    kept.Kinds = {cbObjectPoints->isChecked(), cbPointCloud->isChecked(), cbTriangles->isChecked(),
                  cbImages->isChecked()};
    QDialog::done(result);
}

void TTransCoordForm::restoreContents()
{
    const TransCoordContents& kept = transCoordContents();
    if (!kept.Kept)
        return;
    for (size_t i = 0; i < kept.Texts.size(); ++i)
        Fields[i]->setText(kept.Texts[i]);
    for (size_t a = 0; a < 3; ++a) {
        AxisBoxes[a]->setChecked(kept.AxisOn[a]);
        AxisCombos[a]->setCurrentIndex(kept.Axes[a]);
    }
    CheckBox5->setChecked(kept.Code);
    CheckBox4->setChecked(kept.Noise);
    (kept.Selection ? RadioButton2 : RadioButton1)->setChecked(true);
    SpeedButton1->setChecked(kept.Linked);
    // A caller that chose the data kinds has the last word on them.
    if (!sourcesGiven_) {
        cbObjectPoints->setChecked(kept.Kinds[0]);
        cbPointCloud->setChecked(kept.Kinds[1]);
        cbTriangles->setChecked(kept.Kinds[2]);
    }
    cbImages->setChecked(kept.Kinds[3]);
}

// A show caused by minimizing or restoring neither restores contents nor refills the lists, so the
// current edits survive. Contents are restored before the object check. When
// RejectWithoutCurrentObject returns true, the lists are left unfilled.
void TTransCoordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    restoreContents();
    if (RejectWithoutCurrentObject(this))
        return;
    // The unit combo always starts at the project's object unit; it is not part of the kept
    // record.
    UnitComboBox->setCurrentIndex(LayoutSettings.MetricUnitsObject);
    ComboBox1->clear();
    ComboBox1->addItem(QStringLiteral("Origin"));
    ComboBox1->addItem(QStringLiteral("Centroid"));
    // Items 0 and 1 are Origin and Centroid, then one item per point, with the point number as
    // item data for ChooseRotationPoint.
    if (CurrentObject->Points)
        for (const ObjectPointRecord& p : CurrentObject->Points->Points)
            ComboBox1->addItem(QString::number(p.PointNumber), p.PointNumber);
    // The rotation point resets to Origin on every show, but setCurrentIndex does not emit
    // activated, so the centre fields keep their restored texts.
    ComboBox1->setCurrentIndex(0);
    ComboBox3->setCurrentIndex(std::clamp(LastRotationOrder, 0, 4));
    ComboBox2->clear();
    AddProjectObjectRows(ComboBox2);
    ComboBox2->setCurrentIndex(RowOfObject(ComboBox2, CurrentObject));
}

// Fills the three centre fields in the object's unit. Index 0 gives the origin, index 1 the list's
// stored centre, and index 2 and up the point whose number is the item's data. A number that
// FindPointXYZ no longer finds leaves the origin.
void TTransCoordForm::ChooseRotationPoint(int index)
{
    if (!CurrentObject)
        return;
    double xyz[3] = {0, 0, 0};
    const TCoordinateListXYZ* list = CurrentObject->Points.get();
    if (index == 1) {
        // Without points there is no centre: the origin.
        if (list) {
            xyz[0] = list->CentreX;
            xyz[1] = list->CentreY;
            xyz[2] = list->CentreZ;
        }
    } else if (index >= 2 && list) {
        ObjectPointRecord p;
        if (FindPointXYZ(*list, ComboBox1->itemData(index).toInt(), p) >= 0) {
            xyz[0] = p.X;
            xyz[1] = p.Y;
            xyz[2] = p.Z;
        }
    }
    for (int a = 0; a < 3; ++a)
        ShowValueInEdit(Fields[size_t(tfCentreX + a)], xyz[a], 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                        LayoutSettings.DecimalsObject, true);
}

// Writes the factor of the chosen unit index, with three decimals, into every ticked factor field;
// for example, index 4 writes "25.400". Unticked axes keep their factor, and an index outside 0-8
// changes nothing.
void TTransCoordForm::ChooseUnit(int index)
{
    static const double toMillimetres[9] = {0.001, 1, 1000, 1000000, 25.4, 304.8, 1, 1, 1};
    if (index < 0 || index > 8)
        return;
    for (int a = 0; a < 3; ++a)
        if (AxisBoxes[size_t(a)]->isChecked())
            Fields[size_t(tfFactorX + a)]->setText(QString::number(toMillimetres[index], 'f', 3));
}

bool TTransCoordForm::Execute()
{
    TBodyRecord* source = CurrentObject;
    if (!source)
        return false;
    std::array<QString, TransformFieldCount> texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = Fields[i]->text();
        // Every mark is cleared first, so only this run's refused field stays orange.
        transformFormMark(Fields[i], true);
    }
    PointTransform t;
    const int bad = ReadPointTransform(texts, LayoutSettings.MetricUnitsObject, LayoutSettings.AngleUnits,
                                       ComboBox3->currentIndex(), t);
    // A refused field keeps the dialog open: closing with OK let the refusal pass unseen.
    if (bad >= 0) {
        transformFormMark(Fields[size_t(bad)], false);
        return false;
    }
    for (int a = 0; a < 3; ++a) {
        // Combo index 0-2 becomes the 1-based source axis that PointTransform expects, e.g. index
        // 2 gives 3 (Z).
        t.Axes[size_t(a)] = AxisCombos[size_t(a)]->currentIndex() + 1;
        t.AxisOn[size_t(a)] = AxisBoxes[size_t(a)]->isChecked();
    }
    t.SetCode = CheckBox5->isChecked();
    t.Noise = CheckBox4->isChecked();
    LastRotationOrder = t.RotationOrder;
    // Seeding from the current milliseconds makes each noisy run draw different noise.
    if (t.Noise)
        SeedProgramRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));

    // The target only now, after every field read: an invalid field would leave a new, empty object behind.
    TBodyRecord* target = source;
    QString name;
    // When ReadObjectNameFromCombo fails, Execute returns before any object is made.
    if (!ReadObjectNameFromCombo(ComboBox2, name))
        return false;
    bool created = false;
    // The row shown, preset or chosen, gives its own object: by the name the first of two objects of one
    // name took the points. A typed name goes by the name.
    if (TBodyRecord* shown = ObjectOfShownRow(ComboBox2)) {
        target = shown;
    } else if (!name.isEmpty()) {
        // BodyOrNew sets created when it makes the object, and the abort path below uses that to
        // delete it. An empty name with no shown row keeps the source as the target, so the
        // transformation runs in place.
        target = ProjectObjects.BodyOrNew(name, &created);
        if (!target)
            return false;
    }

    TransformScope scope;
    scope.Points = cbObjectPoints->isChecked();
    scope.Cloud = cbPointCloud->isChecked();
    scope.Triangles = cbTriangles->isChecked();
    scope.Images = cbImages->isChecked();
    // The Selection choice also limits the images to the current one.
    scope.CurrentImageOnly = RadioButton2->isChecked();
    std::vector<int> numbers;
    // Without a view or a model, Numbers stays nil and every point of the source is transformed.
    if (PointListView && PointListView->model()) {
        const QAbstractItemModel* model = PointListView->model();
        if (RadioButton2->isChecked()) {
            // Whole rows, in row order.
            std::set<int> rows;
            if (const QItemSelectionModel* selection = PointListView->selectionModel())
                for (const QModelIndex& i : selection->selectedRows())
                    rows.insert(i.row());
            for (const int r : rows)
                numbers.push_back(model->index(r, 0).data().toInt());
        } else if (const auto* rows = qobject_cast<const TPointRowsModel*>(model); rows && source->Points) {
            // A list cut at its first rows left the object's other points out of "All".
            const XYZcoordinates& points = source->Points->Points;
            // AllPointIndices gives positions in the source's point list, each mapped here to its
            // point number.
            for (const int index : rows->AllPointIndices(points.size()))
                numbers.push_back(points[size_t(index)].PointNumber);
        } else {
            // Any other model gives the number in column 0 of every row it has.
            const int n = model->rowCount();
            numbers.reserve(size_t(n));
            for (int r = 0; r < n; ++r)
                numbers.push_back(model->index(r, 0).data().toInt());
        }
        // numbers lives until Execute returns, so the pointer stays valid for the whole run.
        scope.Numbers = &numbers;
    }
    {
        // The note serves as both the progress target and the abort flag; it is destroyed at the
        // end of this block, before the extents are updated.
        TEditorAbortNote note(QStringLiteral("Transform points"));
        TransformObjectData(t, *source, *target, scope, &ProjectImages, CurrentImage, &note, &note.Abort);
        if (note.Abort) {
            // The object made for the run goes with it: an empty object stayed in an unmarked project.
            if (created)
                DeleteProjectObject(ProjectObjects.IndexOfObject(target));
            return false;  // nothing changed; the dialog stays open
        }
    }
    // Extents change only with geometry; a run over images alone skips them.
    if (scope.Points || scope.Cloud || scope.Triangles)
        UpdateBodyExtents(*target);
    // The project is marked modified after any completed run, whatever the counts were.
    if (CurrentProject)
        CurrentProject->Modified = true;
    return true;
}
