/*
 * Lets the user pick project images (several) and one object, and simulates their image
 * coordinates with a live preview. Every list click or switch click reruns
 * RunImageCoordinateSimulation in preview mode. Each run redraws the current image's format box
 * with its axes, packs the switches, Exposure and Sensor into the settings and calls the free
 * simulation function. It then marks the returned points in red. Create runs the same path without
 * preview, and asks for a file only when the output is Export. The sub-dialogs edit Exposure and
 * Sensor, which feed later runs; Sensor is reset at each real show.
 */
#include "SimuImageCoordsForm.h"
#include "FrameParts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Bodies.h"
#include "ExposureDialogs.h"
#include "FrameRegistry.h"
#include "ImageCoordinateSimulation.h"
#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "SaveFileDialog.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"

namespace {

// Help topic opened by the Help button.
const QString kSimuCoordsHelp = QStringLiteral("Simulation_Bildkoordinaten");
// Largest size of the preview; the drawn box is shrunk inside it to the format's aspect.
constexpr int kSimuCoordsPreviewWidth = 300;
constexpr int kSimuCoordsPreviewHeight = 220;

}  // namespace

TSimuImageCoordsForm::TSimuImageCoordsForm(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Simulation of image coordinates"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* lists = new QVBoxLayout;
    lists->addWidget(new QLabel(QStringLiteral("Images:"), this));
    // A row reached with the keys in either list is taken as a click on it: the preview runs again.
    ListBoxImages = NewKeyChoiceList([this](int) { RunImageCoordinateSimulation(true); }, this);
    // Multi-selection: each click toggles an image's selection, and every selected image is
    // simulated.
    ListBoxImages->setSelectionMode(QAbstractItemView::MultiSelection);
    ListBoxImages->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Adds a context menu entry that maps each item's selection state through action, then
    // previews once for the whole change.
    const auto addMenu = [this](const char* caption, auto action) {
        auto* item = new QAction(QString::fromUtf8(caption), ListBoxImages);
        connect(item, &QAction::triggered, this, [this, action] {
            for (int i = 0; i < ListBoxImages->count(); ++i)
                ListBoxImages->item(i)->setSelected(action(ListBoxImages->item(i)->isSelected()));
            RunImageCoordinateSimulation(true);
        });
        ListBoxImages->addAction(item);
    };
    addMenu("Select &all", [](bool) { return true; });
    addMenu("Select &none", [](bool) { return false; });
    addMenu("&Toggle selection", [](bool selected) { return !selected; });
    lists->addWidget(ListBoxImages);
    lists->addWidget(new QLabel(QStringLiteral("Objects:"), this));
    ListBoxObjects = NewKeyChoiceList([this](int) { RunImageCoordinateSimulation(true); }, this);
    lists->addWidget(ListBoxObjects);
    top->addLayout(lists);

    auto* group = new QGroupBox(QStringLiteral("Image"), this);
    auto* groupLayout = new QVBoxLayout(group);
    PaintBox1 = new QLabel(group);
    PaintBox1->setFixedSize(kSimuCoordsPreviewWidth, kSimuCoordsPreviewHeight);
    PaintBox1->setAlignment(Qt::AlignCenter);
    groupLayout->addWidget(PaintBox1);
    top->addWidget(group);

    auto* switches = new QVBoxLayout;
    // The five switches go, in order, to CheckFormat, ApplyInterior, Exposure, ExistingOnly and
    // Sensor of the settings.
    CheckBox1 = new QCheckBox(QStringLiteral("Check image format"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("Apply interior orientation"), this);
    CheckBox2->setChecked(true);
    CheckBox3 = new QCheckBox(QStringLiteral("Exposure"), this);
    Button2 = new QPushButton(QStringLiteral("..."), this);
    CheckBox4 = new QCheckBox(QStringLiteral("Existing image points"), this);
    CheckBox5 = new QCheckBox(QStringLiteral("Sensor orientation"), this);
    Button1 = new QPushButton(QStringLiteral("..."), this);
    switches->addWidget(CheckBox1);
    switches->addWidget(CheckBox2);
    auto* exposureRow = new QHBoxLayout;
    exposureRow->addWidget(CheckBox3);
    exposureRow->addWidget(Button2);
    switches->addLayout(exposureRow);
    switches->addWidget(CheckBox4);
    auto* sensorRow = new QHBoxLayout;
    sensorRow->addWidget(CheckBox5);
    sensorRow->addWidget(Button1);
    switches->addLayout(sensorRow);
    auto* form = new QFormLayout;
    // The point code. Text that does not parse as an integer leaves the last valid code_ in use.
    Edit1 = new QLineEdit(QStringLiteral("0"), this);
    ComboBox1 = new QComboBox(this);
    // The box index is the Output value, and comparing it with SimulationExport decides whether
    // Create asks for a file.
    ComboBox1->addItems({QStringLiteral("Overwrite"), QStringLiteral("Append"), QStringLiteral("Export")});
    // Shows the count of the last run.
    Label18 = new QLabel(QStringLiteral("0"), this);
    form->addRow(QStringLiteral("Code:"), Edit1);
    form->addRow(QStringLiteral("Output"), ComboBox1);
    form->addRow(QStringLiteral("Number of points:"), Label18);
    switches->addLayout(form);
    switches->addStretch();
    top->addLayout(switches);
    layout->addLayout(top);

    auto* buttons = new QHBoxLayout;
    BitBtn4 = new QPushButton(QStringLiteral("Create"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn4, BitBtn1, BitBtn2})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Rows follow the project's order, so a list row is also the index into ProjectImages and
    // ProjectObjects.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ListBoxImages->addItem(ProjectImages.Key(i));
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ListBoxObjects->addItem(ProjectObjects.Key(i));
    // Wide enough for the longest name.
    for (QListWidget* list : {ListBoxImages, ListBoxObjects}) {
        // The width of "Control points" is a floor. The widest name is capped at 320 pixels, then
        // frame and margin are added.
        int widest = list->fontMetrics().horizontalAdvance(QStringLiteral("Control points"));
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
        list->setMinimumWidth(std::min(widest, 320) + 2 * list->frameWidth() + 16);
    }
    // The current image starts selected; an image not found in the project (row -1) selects
    // nothing.
    if (CurrentImage) {
        const int row = ProjectImages.IndexOfObject(CurrentImage);
        if (row >= 0) {
            ListBoxImages->setCurrentRow(row);
            ListBoxImages->item(row)->setSelected(true);
        }
    }
    if (CurrentObject)
        ListBoxObjects->setCurrentRow(ProjectObjects.IndexOfObject(CurrentObject));

    const auto preview = [this] { RunImageCoordinateSimulation(true); };
    // Connected to clicked, not toggled: the setChecked calls in EditExposure and EditSensor do
    // not trigger a preview, and those methods run one themselves.
    connect(ListBoxImages, &QListWidget::itemClicked, this, preview);
    connect(ListBoxObjects, &QListWidget::itemClicked, this, preview);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        connect(box, &QCheckBox::clicked, this, preview);
    connect(Button2, &QPushButton::clicked, this, [this] { EditExposure(); });
    connect(Button1, &QPushButton::clicked, this, [this] { EditSensor(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { RunImageCoordinateSimulation(false); });
    // Close only rejects, so the dialog itself writes nothing.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kSimuCoordsHelp); });
}

void TSimuImageCoordsForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // Each real show starts without a sensor transformation; a minimize or restore keeps the
    // edited one.
    Sensor = SensorTransformation{};
    QDialog::showEvent(event);
}

// Draws both axes from the origin towards each format edge. Each step's point goes through the
// sensor transformation when that switch is on, but the origin never does. Steps stop before the
// limit: with FormatXmax 12.5 the x axis reaches 12, with 12 it reaches 11. A limit on the wrong
// side of zero draws nothing.
void TSimuImageCoordsForm::drawAxes(const TImageRecord& current, int pw, int ph)
{
    const InteriorOrientation& io = current.Orientation.Interior;
    const double W = io.FormatXmax - io.FormatXmin, H = io.FormatYmax - io.FormatYmin;
    QPainter painter(&PreviewImage);
    painter.setPen(Qt::black);
    const bool sensor = CheckBox5->isChecked();
    const auto mapped = [&](double x, double y, bool transform) {
        ImagePointRecord p;
        SetImagePointXY(p, x, y);
        if (transform)
            ApplySensorTransformation(Sensor, io.Ck, p);
        int px = 0, py = 0;
        ImageToPreview(p.X, p.Y, W, H, pw, ph, px, py);
        return QPoint(px, py);
    };
    // Millimetre steps from the origin outwards along both axes.
    const auto axis = [&](bool alongX, double step, double limit) {
        QPoint last = mapped(0, 0, false);
        for (double v = 0; step > 0 ? v < limit : v > limit; v += step) {
            const QPoint next = mapped(alongX ? v : 0, alongX ? 0 : v, sensor);
            painter.drawLine(last, next);
            last = next;
        }
    };
    axis(true, 1.0, io.FormatXmax);
    axis(true, -1.0, io.FormatXmin);
    axis(false, 1.0, io.FormatYmax);
    axis(false, -1.0, io.FormatYmin);
}

int TSimuImageCoordsForm::RunImageCoordinateSimulation(bool preview)
{
    // A code that does not parse leaves code_ unchanged.
    if (int code = 0; TextToInt(Edit1->text().trimmed(), code))
        code_ = code;

    // The box of the current image's format, refilled with its axes before anything is asked.
    int pw = PaintBox1->width(), ph = PaintBox1->height();
    const InteriorOrientation* format = CurrentImage ? &CurrentImage->Orientation.Interior : nullptr;
    const double W = format ? format->FormatXmax - format->FormatXmin : 0.0;
    const double H = format ? format->FormatYmax - format->FormatYmin : 0.0;
    // The format is scaled by 1000 to integers for the fit; max(1) keeps the image non-empty.
    if (W > 0.0 && H > 0.0) {
        QRect fitted;
        FitRectToAspect(QPoint(0, 0), pw, ph, int(std::lrint(W * 1000)), int(std::lrint(H * 1000)), fitted);
        pw = std::max(1, fitted.width());
        ph = std::max(1, fitted.height());
    }
    // A new image on each run clears the points of the last one.
    PreviewImage = QImage(pw, ph, QImage::Format_RGB32);
    PreviewImage.fill(Qt::white);
    const bool drawn = CurrentImage && W != 0.0 && H != 0.0;
    if (drawn)
        drawAxes(*CurrentImage, pw, ph);
    // Shown before any file question, so the axes stay visible while the save dialog is open.
    PaintBox1->setPixmap(QPixmap::fromImage(PreviewImage));

    const bool exporting = ComboBox1->currentIndex() == SimulationExport;
    QString fileName;
    int layout = 0;
    // A preview asked for a file at every click in a list and left it empty: only Create writes.
    if (exporting && !preview) {
        // Mends a file replaced unasked: "old" typed was written as old.pho without the question.
        TSaveFileDialog dialog(this, QStringLiteral("Save"),
                               {{QStringLiteral("pho"), true}, {QStringLiteral("phc"), true}, {QStringLiteral("txt")}});
        dialog.setNameFilters({QStringLiteral("Image coordinates (*.pho)"), QStringLiteral("AICON (*.phc)"),
                               QStringLiteral("Individual format (*.*)")});
        // A cancelled save returns -1 before simulating; the label keeps the previous count.
        if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return -1;
        fileName = dialog.selectedFiles().first();
        // Filter position (1-based) and file name choose the export layout.
        layout = SimulationExportLayout(int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1, fileName);
    }

    TImageCoordinateSimulation settings;
    settings.CheckFormat = CheckBox1->isChecked();
    settings.ApplyInterior = CheckBox2->isChecked();
    settings.Exposure = CheckBox3->isChecked();
    settings.ExistingOnly = CheckBox4->isChecked();
    settings.Sensor = CheckBox5->isChecked();
    settings.Code = code_;
    // max(0) turns an empty combo's -1 into the first output.
    settings.Output = std::max(0, ComboBox1->currentIndex());
    settings.Motion = Exposure;
    settings.SensorValues = Sensor;
    std::vector<const TBodyRecord*> objects;
    // At most one object: the current row, and only while it is selected.
    if (QListWidgetItem* item = ListBoxObjects->currentItem(); item && item->isSelected())
        objects.push_back(ProjectObjects.Object(ListBoxObjects->row(item)));
    std::vector<TImageRecord*> images;
    // Every selected image, in project order.
    for (int i = 0; i < ListBoxImages->count(); ++i)
        if (ListBoxImages->item(i)->isSelected())
            images.push_back(ProjectImages.Object(i));

    TSimulatedPoints points;
    // The global function is named with :: because this method has the same name. Its count is
    // shown and returned even when the export then fails.
    const int count = ::RunImageCoordinateSimulation(settings, objects, images, preview, &points);
    Label18->setText(QString::number(count));
    if (exporting && !preview) {
        // A non-zero export status is reported but does not change the returned count.
        if (const int status = ExportSimulatedPoints(fileName, layout, points))
            ShowMessageBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file"),
                           MessageKind::Error, ButtonSet({MessageButton::OK}));
    }

    // The points of the run in the box.
    if (drawn) {
        QPainter painter(&PreviewImage);
        painter.setPen(Qt::red);
        // Each returned point becomes a 2-by-2 red square; points mapped outside the preview are
        // skipped.
        for (const ImagePointRecord& p : points) {
            int px = 0, py = 0;
            ImageToPreview(p.X, p.Y, W, H, pw, ph, px, py);
            if (PreviewImage.rect().contains(px, py))
                painter.drawRect(px - 1, py - 1, 2, 2);
        }
    }
    // Shown again so that the red points appear.
    PaintBox1->setPixmap(QPixmap::fromImage(PreviewImage));
    return count;
}

void TSimuImageCoordsForm::EditExposure()
{
    // The dialog starts from the shutter values of the list's current row, if any, or from the
    // last Exposure.
    TImageRecord* focused = nullptr;
    if (QListWidgetItem* item = ListBoxImages->currentItem())
        focused = ProjectImages.Object(ListBoxImages->row(item));
    ExposureSettings start = Exposure;
    if (focused) {
        start.ExposureTime = focused->OpticShutterTime;
        start.ShutterType = focused->OpticShutterType;
    }
    TShutterForm dialog(this);
    dialog.SetValues(start);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    Exposure = dialog.Values;
    // Accepting turns interior orientation and exposure on, so the new values take effect at once.
    CheckBox2->setChecked(true);
    CheckBox3->setChecked(true);
    bool changed = false;
    // Writes the exposure into every selected image. Only images whose values differ are marked
    // modified, and the project only when one changed.
    for (int i = 0; i < ListBoxImages->count(); ++i) {
        if (!ListBoxImages->item(i)->isSelected())
            continue;
        TImageRecord* image = ProjectImages.Object(i);
        if (image->OpticShutterTime != Exposure.ExposureTime || image->OpticShutterType != Exposure.ShutterType) {
            image->OpticShutterTime = Exposure.ExposureTime;
            image->OpticShutterType = Exposure.ShutterType;
            image->Modified = true;
            changed = true;
        }
    }
    if (changed && CurrentProject)
        CurrentProject->Modified = true;
    RunImageCoordinateSimulation(true);
}

void TSimuImageCoordsForm::EditSensor()
{
    // Without a current image the dialog starts from a default-constructed format.
    TSensorFormat format;
    if (CurrentImage) {
        const InteriorOrientation& io = CurrentImage->Orientation.Interior;
        format = {io.FormatXmin, io.FormatXmax, io.FormatYmin, io.FormatYmax};
    }
    TSensorTransForm dialog(format, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // Accepting stores the transformation, turns the sensor switch on and previews with it.
    Sensor = dialog.Values;
    CheckBox5->setChecked(true);
    RunImageCoordinateSimulation(true);
}

void RegisterSimulationCoordinateDialogs()
{
    // Registers a factory under the class name, so the dialog can be created by name with the host
    // and parent.
    RegisterDialog(QStringLiteral("TSimuImageCoordsForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TSimuImageCoordsForm(&host, parent);
    });
}
