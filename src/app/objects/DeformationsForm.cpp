/*
 * Compares two project objects point by point, shows the average, RMS and maximum of their
 * differences per axis, and saves them into an object or exports them to a text or CSV file.
 * Calculate writes a protocol file and fills one result that lives for the whole program run. Save
 * and Export read only that result, so they do nothing useful until Calculate has filled it during
 * the current showing. Synchronize renumbers the points of object 2 by distance to object 1 and
 * marks the project modified when any point changed.
 */
#include "DeformationsForm.h"
#include "EditableCombo.h"
#include "FrameParts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Bodies.h"
#include "Deformations.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectRows.h"
#include "ProgramState.h"
#include "SaveFileDialog.h"
#include "Services.h"
#include "Settings.h"
#include "TextFiles.h"
#include "Units.h"

namespace {

// The differences of the last calculation, kept for the program run.
TDeformationResult& deformationList()
{
    // Built on the first call and shared by every form instance; showEvent and a failed protocol
    // open reset it, while Save and Export read it.
    static TDeformationResult list;
    return list;
}

const QString deformationHelp = QStringLiteral("Objekte_Deformationen");

TBodyRecord* deformationBody(const QComboBox* combo)
{
    // By the row's own object: by its name the first of two objects of one name came.
    return ObjectOfRow(combo, combo->currentIndex());
}

// Saved differences and new numbers change the objects: left unmarked they were lost at close unasked.
void deformationModified()
{
    if (CurrentProject)
        CurrentProject->Modified = true;
}

}  // namespace

TDeformationsForm::TDeformationsForm(TMainServices* /*host*/, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Deformations"));
    auto* layout = new QVBoxLayout(this);

    auto* objects = new QGroupBox(QStringLiteral("Objects"), this);
    auto* objectGrid = new QGridLayout(objects);
    ComboBox1 = new QComboBox(objects);
    ComboBox2 = new QComboBox(objects);
    // Both combos get the same rows and start on the current object, so at first object 1 and
    // object 2 are the same; Synchronize refuses that pair.
    for (QComboBox* combo : {ComboBox1, ComboBox2}) {
        AddProjectObjectRows(combo);
        if (CurrentObject)
            combo->setCurrentIndex(RowOfObject(combo, CurrentObject));
    }
    BitBtn6 = new QPushButton(QStringLiteral("Synchronize"), objects);
    BitBtn6->setToolTip(QStringLiteral("Synchronize point numbers by distance"));
    objectGrid->addWidget(new QLabel(QStringLiteral("Object 1"), objects), 0, 0);
    objectGrid->addWidget(ComboBox1, 0, 1);
    objectGrid->addWidget(new QLabel(QStringLiteral("Object 2"), objects), 1, 0);
    objectGrid->addWidget(ComboBox2, 1, 1);
    objectGrid->addWidget(BitBtn6, 2, 1);
    layout->addWidget(objects);

    auto* calculation = new QGroupBox(QStringLiteral("Calculation"), this);
    auto* calcGrid = new QGridLayout(calculation);
    ComboBox4 = new QComboBox(calculation);
    ComboBox4->addItem(QStringLiteral("Differences"));
    BitBtn1 = new QPushButton(QStringLiteral("Calculate"), calculation);
    SpeedButton1 = new QToolButton(calculation);
    SpeedButton1->setText(QStringLiteral("..."));
    ListView1 = new QTableWidget(4, 5, calculation);
    // A unit index of 9 or above falls back to entry 1 of LengthUnitNames for the header only;
    // Calculate formats the values with the setting as it stands.
    const int unit = LayoutSettings.MetricUnitsObject;
    ListView1->setHorizontalHeaderLabels(
        {QLatin1Char('[') + LengthUnitNames[static_cast<size_t>(unit < 9 ? unit : 1)] + QLatin1Char(']'),
         QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("Mean")});
    const char* rows[] = {"Average", "RMS", "Maximum", "  at point"};
    for (int r = 0; r < 4; ++r)
        ListView1->setItem(r, 0, new QTableWidgetItem(QLatin1String(rows[r])));
    ListView1->verticalHeader()->hide();
    // All five columns stay in view without scrolling.
    ListView1->horizontalHeader()->setDefaultSectionSize(90);
    // The minimum width is the five 90-pixel sections (450) plus both frames plus 2; with a frame
    // width of 1 that is 454.
    ListView1->setMinimumWidth(ListView1->horizontalHeader()->length() + 2 * ListView1->frameWidth() + 2);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    calcGrid->addWidget(new QLabel(QStringLiteral("Method"), calculation), 0, 0);
    calcGrid->addWidget(ComboBox4, 0, 1);
    calcGrid->addWidget(BitBtn1, 0, 2);
    calcGrid->addWidget(SpeedButton1, 0, 3);
    calcGrid->addWidget(ListView1, 1, 0, 1, 4);
    layout->addWidget(calculation);

    auto* output = new QGroupBox(QStringLiteral("Output"), this);
    auto* outputRow = new QHBoxLayout(output);
    ComboBox3 = new QComboBox(output);
    MakeEditableCombo(ComboBox3);
    AddProjectObjectRows(ComboBox3);
    // The text starts empty, so Save returns at once until a row is chosen or a name typed.
    ComboBox3->setCurrentText(QString());
    BitBtn4 = new QPushButton(QStringLiteral("Save"), output);
    BitBtn5 = new QPushButton(QStringLiteral("Export"), output);
    outputRow->addWidget(new QLabel(QStringLiteral("Object"), output));
    outputRow->addWidget(ComboBox3, 1);
    outputRow->addWidget(BitBtn4);
    outputRow->addWidget(BitBtn5);
    layout->addWidget(output);

    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Save(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { Export(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { Synchronize(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn3, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, deformationHelp); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        TMemoForm memo(this);
        memo.ShowTextFile(ProtocolFileName(QStringLiteral("deformations.txt")));
    });
}

void TDeformationsForm::showEvent(QShowEvent* event)
{
    // Minimizing or restoring passes through untouched; any other show clears the result, so Save
    // and Export cannot use differences from an earlier showing.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    deformationList() = TDeformationResult{};
    QDialog::showEvent(event);
}

void TDeformationsForm::Calculate()
{
    const TBodyRecord* body1 = deformationBody(ComboBox1);
    const TBodyRecord* body2 = deformationBody(ComboBox2);
    // Without two objects that both have points, the table and the kept result stay as they were.
    if (!body1 || !body2 || !body1->Points || !body2->Points)
        return;
    TTextFile protocol;
    bool opened = false;
    int status = 0;
    OpenTextFile(protocol, ProtocolFileName(QStringLiteral("deformations.txt")), tmRewrite, opened, status);
    // When the protocol cannot be opened, the result is cleared but the table keeps its earlier
    // values.
    if (!opened) {
        deformationList() = TDeformationResult{};
        return;
    }
    TDeformationResult& result = deformationList();
    QStringList lines;
    // The protocol lines are written before the count is checked, so the file is rewritten even
    // when the result is empty.
    ComputeDeformations(body1, body2, result, lines);
    for (const QString& line : lines)
        protocol.WriteLine(line);
    protocol.Close();
    // An empty result leaves the table cells from the previous calculation.
    if (result.Count() == 0)
        return;
    const auto text = [](double value) {
        return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, 0, LayoutSettings.DecimalsObject,
                               false)
            .trimmed();
    };
    // Axis k fills column k+1 (X in 1, Y in 2, Z in 3); the rows are average, RMS, maximum and the
    // number of the point where that maximum lies.
    for (int k = 0; k < 3; ++k) {
        const TDeformationAxis& axis = result.Axes[static_cast<size_t>(k)];
        ListView1->setItem(0, k + 1, new QTableWidgetItem(text(result.Mean(k))));
        ListView1->setItem(1, k + 1, new QTableWidgetItem(text(result.Rms(k))));
        ListView1->setItem(2, k + 1, new QTableWidgetItem(text(axis.Max)));
        ListView1->setItem(3, k + 1, new QTableWidgetItem(QString::number(axis.MaxPoint)));
    }
    // The Mean column is the plain average of the three axes: means of 1, 2 and 3 give 2. RMS is
    // averaged the same way, and the maximum and point rows get no Mean cell.
    ListView1->setItem(0, 4, new QTableWidgetItem(text((result.Mean(0) + result.Mean(1) + result.Mean(2)) / 3.0)));
    ListView1->setItem(1, 4, new QTableWidgetItem(text((result.Rms(0) + result.Rms(1) + result.Rms(2)) / 3.0)));
}

void TDeformationsForm::Save()
{
    const QString name = ComboBox3->currentText().trimmed();
    if (deformationList().Count() == 0 || name.isEmpty())
        return;
    // A chosen row saves to its own object: by the name the first of two objects of one name took it.
    TBodyRecord* body = ObjectOfShownRow(ComboBox3);
    // When no row's object stands behind the text, the name is looked up, and a negative GetBody
    // result creates a new object of that name.
    if (!body && ProjectObjects.GetBody(name, body) < 0)
        body = ProjectObjects.NewBody(name);
    if (!body)
        return;
    StoreDeformations(deformationList(), *body);
    deformationModified();
}

int TDeformationsForm::ExportTo(const QString& file, int filterIndex)
{
    // filterIndex counts from 1: 2 writes CSV, any other value writes text. The suffix replaces
    // the last extension, so "data.old" with CSV becomes "data.csv".
    const bool csv = filterIndex == 2;
    const QString suffix = csv ? QStringLiteral(".csv") : QStringLiteral(".txt");
    const QFileInfo info(file);
    const QString name = info.path() + QLatin1Char('/') + info.completeBaseName() + suffix;
    TTextFile out;
    bool opened = false;
    int status = 0;
    OpenTextFile(out, name, tmRewrite, opened, status);
    // A nonzero status from opening or closing is passed back; Export reports any nonzero value as
    // a write error.
    if (!opened)
        return status;
    for (const QString& line : DeformationExportLines(deformationList(), csv))
        out.WriteLine(line);
    return out.Close();
}

void TDeformationsForm::Export()
{
    // Mends a file replaced unasked: "old" typed was written as old.txt without the question.
    TSaveFileDialog dialog(this, QStringLiteral("Save"), {{QStringLiteral("txt"), true}, {QStringLiteral("csv"), true}});
    dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("Excel (*.csv)")});
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The filter position plus one gives 1 for text and 2 for CSV; a filter not found in the list
    // gives 0, which writes text.
    const int index = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    if (const int status = ExportTo(dialog.selectedFiles().first(), index))
        ShowMessageBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file"),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
}

void TDeformationsForm::Synchronize()
{
    // The question comes before the objects are checked, so answering Yes can still end without
    // any change or message.
    if (ShowMessageBox(QStringLiteral("Synchronize point numbers?\rThis function cannot be undone"),
                       MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                       ReturnAnswer(QuestionYes::ReplacesOtherData)) != mrYes)
        return;
    const TBodyRecord* body1 = deformationBody(ComboBox1);
    TBodyRecord* body2 = deformationBody(ComboBox2);
    // The same object on both sides is refused, as is an object without points.
    if (!body1 || !body2 || body1 == body2 || !body1->Points || !body2->Points)
        return;
    const int count = SynchronizePointNumbers(body1, body2);
    // The project is marked modified only when at least one point got a new number.
    if (count > 0)
        deformationModified();
    ShowMessageBox(QString::number(count) + QStringLiteral(" points renumbered"), MessageKind::Information,
                   ButtonSet({MessageButton::OK}));
}

void RegisterDeformationDialogs()
{
    // The dialog is registered under its class name; the host is handed over by address, and the
    // constructor ignores it.
    RegisterDialog(QStringLiteral("TDeformationsForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TDeformationsForm(&host, parent);
    });
}
