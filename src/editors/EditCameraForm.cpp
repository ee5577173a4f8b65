/*
 * Edits one camera record in a dialog with three tabs: description, image coordinate system and
 * interior orientation. EditCameraForm keeps one instance, made on first use and deleted when the
 * application exits. EditCameraModally points that instance at a given camera for one modal run.
 * The Show* methods fill the widgets from Camera and set filling_ while doing so, so the spin box
 * handler does not write the values back. ReadCameraEdits collects every edit text into a
 * TCameraEditInput, writes it into Camera, and marks and focuses the first field it refuses. Most
 * tool buttons read or validate the edits first, then derive new values into Camera and redisplay
 * the affected page.
 */
#include "EditCameraForm.h"
#include "EditText.h"
#include "FrameParts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>
#include <utility>

#include "CameraFile.h"
#include "CameraManagerRules.h"
#include "CameraRecord.h"
#include "CameraScaling.h"
#include "InteriorOrientation.h"
#include "EditorFileDialogs.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "SelectForms.h"
#include "Services.h"
#include "Settings.h"
#include "TextFiles.h"
#include "TmcmImage.h"

namespace {
// Manual topic opened by the Help button and by the Help choice in this dialog's error and
// confirmation boxes.
const QString helpKeyword = QStringLiteral("Kameras_Kameraliste");

// Colours the edit's background from a packed value with red in the low byte, green in the next
// and blue in the third; for example, c = 0x0000FF gives red 255, green 0, blue 0.
void markEdit(QLineEdit* edit, bool valid)
{
    QPalette p = edit->palette();
    const uint32_t c = valid ? EditColorValid : EditColorInvalid;
    p.setColor(QPalette::Base, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    edit->setPalette(p);
}

// Numeric edits turn a typed "," into "." at once.
void commaToPoint(QLineEdit* edit)
{
    // textEdited fires only on user input, never on setText, so the replacement below does not
    // fire this slot again. Each comma becomes one point, so the text keeps its length and the
    // saved cursor position stays valid.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (!text.contains(QLatin1Char(',')))
            return;
        const int pos = edit->cursorPosition();
        edit->setText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
        edit->setCursorPosition(pos);
        edit->setModified(false);
    });
}

// The tool buttons are plain push buttons; the hint is their tooltip.
QPushButton* toolButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setToolTip(hint);
    return button;
}

// Guarded: a caller that frees the dialog it ran leaves no dangling slot behind.
QPointer<TEditCameraForm>& keptForm()
{
    // A QPointer becomes null when the dialog is deleted, by ResetEditCameraForm or by a caller,
    // so the next EditCameraForm call builds a new one instead of returning a freed object.
    static QPointer<TEditCameraForm> form;
    return form;
}
}  // namespace

TEditCameraForm& EditCameraForm()
{
    // The static initializer runs once per process, so the post routine is registered only once
    // even when the form is rebuilt after a delete.
    if (!keptForm()) {
        static const bool registered = [] {
            qAddPostRoutine(ResetEditCameraForm);
            return true;
        }();
        (void)registered;
        // No parent: the dialog is a top-level window and lives until ResetEditCameraForm or a
        // caller deletes it.
        keptForm() = new TEditCameraForm();
    }
    return *keptForm();
}

void ResetEditCameraForm()
{
    // When the form is already gone, data() is null and the delete does nothing.
    delete keptForm().data();
}

int EditCameraModally(TCameraRecord* camera)
{
    TEditCameraForm& editor = EditCameraForm();
    // The main window's camera command shows the same editor on the current camera; this use edits
    // the given one, and that command's setting is left as it was.
    const bool follow = std::exchange(editor.FollowCurrentCamera, false);
    // FollowCurrentCamera was cleared just above, so showEvent does not replace this camera with
    // CurrentCamera.
    editor.Camera = camera;
    const int result = RunModal(editor);
    // The editor keeps no pointer to a camera that the caller may free after the run.
    editor.Camera = nullptr;
    editor.FollowCurrentCamera = follow;
    return result;
}

TEditCameraForm::TEditCameraForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditCameraForm"));
    auto* main = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    main->addWidget(PageControl1);

    // One edit per CameraEditField, stored in edits_ by field index. Edit(f) returns it, and
    // gatherInput reads the texts in the same order. The fiducial count is a whole number, so it
    // gets no comma conversion.
    for (int f = 0; f < CameraEditFieldCount; ++f) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Field%1").arg(f));
        if (f != FieldFiducialCount)
            commaToPoint(edit);
        edit->setMinimumWidth(150);
        if (f == FieldFiducialGrid)
            edit->hide();  // stands for the grid's cells in the reading order only
        // The hidden grid edit still has a slot, so ReadCameraEditInput can name FieldFiducialGrid
        // as the failing field; ReadCameraEdits then marks the count edit instead.
        edits_[static_cast<size_t>(f)] = edit;
    }

    // Description page.
    TabSheet3 = new QWidget(PageControl1);
    {
        auto* grid = new QGridLayout(TabSheet3);
        LabelName = new QLabel(TabSheet3);
        LabelFile = new QLabel(TabSheet3);
        Memo1 = new QPlainTextEdit(TabSheet3);
        LabelPicture = new QLabel(TabSheet3);
        LabelPicture->setFixedSize(200, 150);
        LabelPicture->setAlignment(Qt::AlignCenter);
        Button2 = new QPushButton(QStringLiteral("Load picture"), TabSheet3);
        grid->addWidget(new QLabel(QStringLiteral("Camera name:"), TabSheet3), 0, 0);
        grid->addWidget(LabelName, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("File:"), TabSheet3), 1, 0);
        grid->addWidget(LabelFile, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Description"), TabSheet3), 2, 0);
        grid->addWidget(Memo1, 3, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Camera picture"), TabSheet3), 4, 0);
        grid->addWidget(LabelPicture, 5, 0);
        grid->addWidget(Button2, 5, 1, Qt::AlignTop | Qt::AlignLeft);
    }

    // Image coordinate system page.
    TabSheet2 = new QWidget(PageControl1);
    {
        auto* grid = new QGridLayout(TabSheet2);
        ComboBox1 = new QComboBox(TabSheet2);
        for (const QString& name : CameraTypeNames)
            ComboBox1->addItem(name);
        grid->addWidget(new QLabel(QStringLiteral("Camera type"), TabSheet2), 0, 0);
        grid->addWidget(ComboBox1, 0, 1);
        SpeedButton8 = toolButton(QStringLiteral("from camera data"), QStringLiteral("from camera data"), TabSheet2);
        SpeedButton7 = toolButton(QStringLiteral("Import"), QStringLiteral("Import"), TabSheet2);
        grid->addWidget(SpeedButton8, 0, 2);
        grid->addWidget(SpeedButton7, 0, 3);

        auto* format = new QGroupBox(QStringLiteral("Image format"), TabSheet2);
        auto* fg = new QGridLayout(format);
        // i / 2 gives the row and (i % 2) * 2 the label column, with the edit one column to its
        // right; for example, i = 3 (y_max) goes to row 1, label in column 2, edit in column 3.
        const std::array<std::pair<CameraEditField, const char*>, 4> window{
            {{FieldXmin, "x_min"}, {FieldXmax, "x_max"}, {FieldYmin, "y_min"}, {FieldYmax, "y_max"}}};
        for (int i = 0; i < 4; ++i) {
            fg->addWidget(new QLabel(QString::fromLatin1(window[static_cast<size_t>(i)].second), format), i / 2,
                          (i % 2) * 2);
            fg->addWidget(Edit(window[static_cast<size_t>(i)].first), i / 2, (i % 2) * 2 + 1);
        }
        grid->addWidget(format, 1, 0, 1, 4);

        auto* sensor = new QGroupBox(QStringLiteral("Sensor format"), TabSheet2);
        auto* sg = new QGridLayout(sensor);
        sg->addWidget(new QLabel(QStringLiteral("Columns (x)"), sensor), 0, 0);
        sg->addWidget(Edit(FieldSx), 0, 1);
        sg->addWidget(new QLabel(QStringLiteral("Rows (y)"), sensor), 0, 2);
        sg->addWidget(Edit(FieldSy), 0, 3);
        sg->addWidget(new QLabel(QStringLiteral("Pixel size (x)"), sensor), 1, 0);
        sg->addWidget(Edit(FieldPx), 1, 1);
        sg->addWidget(new QLabel(QStringLiteral("Pixel size (y)"), sensor), 1, 2);
        sg->addWidget(Edit(FieldPy), 1, 3);
        auto* tools = new QHBoxLayout;
        SpeedButton3 = toolButton(QStringLiteral("Format"), QStringLiteral("Image format from rows/columns and pixel sizes"), sensor);
        SpeedButton1 = toolButton(QStringLiteral("Pixel size"), QStringLiteral("Pixel sizes from image format and rows/columns"), sensor);
        SpeedButton2 = toolButton(QStringLiteral("Rows/columns"), QStringLiteral("Rows/columns from image format and pixel sizes"), sensor);
        SpeedButton9 = toolButton(QStringLiteral("From bitmap"), QStringLiteral("From bitmap"), sensor);
        for (QPushButton* b : {SpeedButton3, SpeedButton1, SpeedButton2, SpeedButton9})
            tools->addWidget(b);
        sg->addLayout(tools, 2, 0, 1, 4);
        grid->addWidget(sensor, 2, 0, 1, 4);

        ComboBox3 = new QComboBox(TabSheet2);
        for (const QString& name : InteriorTransTypeNames)
            ComboBox3->addItem(name);
        SpeedButton6 = toolButton(QStringLiteral("Default"), QStringLiteral("Select default transformation"), TabSheet2);
        grid->addWidget(new QLabel(QStringLiteral("Transformation"), TabSheet2), 3, 0);
        grid->addWidget(ComboBox3, 3, 1);
        grid->addWidget(SpeedButton6, 3, 2);

        auto* fid = new QGroupBox(QStringLiteral("Fiducial marks"), TabSheet2);
        GroupBox3 = fid;
        auto* fgl = new QGridLayout(fid);
        UpDown1 = new QSpinBox(fid);
        // The spin box stops at MaxFiducialRows, while a camera may hold more marks, such as a
        // reseau; the Return handler of the count edit deals with that case.
        UpDown1->setRange(0, MaxFiducialRows);
        fgl->addWidget(new QLabel(QStringLiteral("Count"), fid), 0, 0);
        fgl->addWidget(Edit(FieldFiducialCount), 0, 1);
        fgl->addWidget(UpDown1, 0, 2);
        SpeedButton4 = toolButton(QStringLiteral("Corners"), QStringLiteral("Sets format corners as fiducials"), fid);
        fgl->addWidget(SpeedButton4, 0, 3);
        fgl->addWidget(new QLabel(QStringLiteral("Nominal coordinates"), fid), 1, 0, 1, 4);
        // Starts with one row; setGridRows sizes the grid to the camera's fiducial count.
        StringGrid1 = new QTableWidget(1, 4, fid);
        StringGrid1->setHorizontalHeaderLabels(
            {QStringLiteral("No."), QStringLiteral("Point"), QStringLiteral("x'"), QStringLiteral("y'")});
        StringGrid1->setColumnWidth(0, 40);
        StringGrid1->verticalHeader()->hide();
        StringGrid1->verticalHeader()->setDefaultSectionSize(20);
        fgl->addWidget(StringGrid1, 2, 0, 1, 4);
        Edit23 = new QLineEdit(fid);
        Button1 = new QPushButton(QStringLiteral("Create"), fid);
        fgl->addWidget(new QLabel(QStringLiteral("Reseau spacing"), fid), 3, 0);
        fgl->addWidget(Edit23, 3, 1);
        fgl->addWidget(Button1, 3, 2);
        grid->addWidget(fid, 4, 0, 1, 4);
    }

    // Interior orientation page.
    TabSheet1 = new QWidget(PageControl1);
    {
        auto* grid = new QGridLayout(TabSheet1);
        ComboBox4 = new QComboBox(TabSheet1);
        for (const QString& name : CalibrationModelNames)
            ComboBox4->addItem(name);
        grid->addWidget(new QLabel(QStringLiteral("Calibration model"), TabSheet1), 0, 0);
        grid->addWidget(ComboBox4, 0, 1);
        SpeedButton10 = toolButton(QStringLiteral("from camera data"), QStringLiteral("from camera data"), TabSheet1);
        SpeedButton11 = toolButton(QStringLiteral("From image"), QStringLiteral("From image"), TabSheet1);
        SpeedButton12 = toolButton(QStringLiteral("CV"), QStringLiteral("Scale with pixel size"), TabSheet1);
        SpeedButton5 = toolButton(QStringLiteral("Reset"), QStringLiteral("Set all values to zero"), TabSheet1);
        auto* tools = new QHBoxLayout;
        for (QPushButton* b : {SpeedButton10, SpeedButton11, SpeedButton12, SpeedButton5})
            tools->addWidget(b);
        grid->addLayout(tools, 1, 0, 1, 4);
        int row = 2;
        // The label goes in column column*2 and the edit in column*2+1 of the current row. row is
        // captured by reference, so each ++row between calls moves later pairs down. The buddy
        // link lets ShowInteriorOrientation hide a label together with its edit. labelOut keeps
        // the labels whose text changes with the calibration model.
        auto addPair = [&](const QString& label, CameraEditField field, int column, QLabel** labelOut = nullptr) {
            auto* l = new QLabel(label, TabSheet1);
            l->setBuddy(Edit(field));
            grid->addWidget(l, row, column * 2);
            grid->addWidget(Edit(field), row, column * 2 + 1);
            if (labelOut)
                *labelOut = l;
        };
        addPair(QStringLiteral("Principal distance c"), FieldCk, 0);
        ++row;
        addPair(QStringLiteral("Principal point x'o"), FieldXh, 0);
        addPair(QStringLiteral("Principal point y'o"), FieldYh, 1);
        ++row;
        grid->addWidget(new QLabel(QStringLiteral("Rad.sym. distortion"), TabSheet1), row++, 0, 1, 2);
        // ParameterLabels gets A1, A2, A3, A4, A5, B1, B2, C1 and C2 at indices 0 to 8;
        // ShowInteriorOrientation overwrites their texts from DistortionLabels.
        addPair(QStringLiteral("A1"), FieldA1, 0, &ParameterLabels[0]);
        addPair(QStringLiteral("A4"), FieldA4, 1, &ParameterLabels[3]);
        ++row;
        addPair(QStringLiteral("A2"), FieldA2, 0, &ParameterLabels[1]);
        addPair(QStringLiteral("A5"), FieldA5, 1, &ParameterLabels[4]);
        ++row;
        addPair(QStringLiteral("A3"), FieldA3, 0, &ParameterLabels[2]);
        addPair(QStringLiteral("A6"), FieldA6, 1);
        ++row;
        addPair(QStringLiteral("r0"), FieldR0, 0);
        addPair(QStringLiteral("A7"), FieldA7, 1);
        ++row;
        addPair(QStringLiteral("K0"), FieldK0, 0);
        ++row;
        grid->addWidget(new QLabel(QStringLiteral("Decentring distortion"), TabSheet1), row, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Affinity and shear"), TabSheet1), row++, 2, 1, 2);
        addPair(QStringLiteral("B1"), FieldB1, 0, &ParameterLabels[5]);
        addPair(QStringLiteral("C1"), FieldC1, 1, &ParameterLabels[7]);
        ++row;
        addPair(QStringLiteral("B2"), FieldB2, 0, &ParameterLabels[6]);
        addPair(QStringLiteral("C2"), FieldC2, 1, &ParameterLabels[8]);
        ++row;
        addPair(QStringLiteral("C3"), FieldC3, 1);
        ++row;
        LensMapTitle = new QLabel(QStringLiteral("Distortion map (lens map function)"), TabSheet1);
        grid->addWidget(LensMapTitle, row++, 0, 1, 4);
        addPair(QStringLiteral("f"), FieldFocal, 0);
        LabelLensMap = new QLabel(TabSheet1);
        Button5 = new QPushButton(QStringLiteral("..."), TabSheet1);
        grid->addWidget(LabelLensMap, row, 2);
        grid->addWidget(Button5, row, 3);
        grid->setRowStretch(row + 1, 1);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
    }

    // Tab order is Description, Image coordinate system, Interior orientation, whatever order the
    // pages were built in.
    PageControl1->addTab(TabSheet3, QStringLiteral("Description"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Image coordinate system"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Interior orientation"));

    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn9 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn5 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn9);
    buttons->addWidget(BitBtn5);
    main->addLayout(buttons);

    connect(BitBtn2, &QPushButton::clicked, this, &TEditCameraForm::BitBtn2Click);
    connect(BitBtn9, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn5, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, helpKeyword); });
    // activated fires only on a user's choice, not on the setCurrentIndex calls in the Show*
    // methods, so redisplaying never runs these handlers.
    connect(ComboBox1, QOverload<int>::of(&QComboBox::activated), this, &TEditCameraForm::ComboBox1Select);
    connect(ComboBox3, QOverload<int>::of(&QComboBox::activated), this, &TEditCameraForm::ComboBox3Change);
    connect(ComboBox4, QOverload<int>::of(&QComboBox::activated), this, &TEditCameraForm::ComboBox4Select);
    // valueChanged also fires on setValue, so filling_ keeps redisplay and SpeedButton4Click from
    // rebuilding the grid out of the camera's old marks.
    connect(UpDown1, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        if (!filling_)
            UpDown1Click();
    });
    // Return in the count edit: a value within 0..MaxFiducialRows goes through the spin box. The
    // explicit UpDown1Click covers setValue emitting nothing because the value did not change, for
    // example typing 4 when the spin box already shows 4.
    connect(Edit(FieldFiducialCount), &QLineEdit::returnPressed, this, [this] {
        int value = 0;
        if (!Camera || !ReadCameraInteger(Edit(FieldFiducialCount)->text(), value))
            return;
        if (value >= 0 && value <= MaxFiducialRows) {
            UpDown1->setValue(value);
            UpDown1Click();
        } else if (Camera->FiducialCount <= MaxFiducialRows) {
            UpDown1Click();  // the up-down keeps its position, and the edit shows it again
        } else {
            // Mends a reseau of more marks than the up-down reaches being cut to its top by Return.
            setGridRows(Camera->FiducialCount);
            showFiducials();
        }
    });
    // Pairs each tool button with its member slot, so one loop connects them all.
    const std::pair<QPushButton*, void (TEditCameraForm::*)()> handlers[] = {
        {SpeedButton1, &TEditCameraForm::SpeedButton1Click},   {SpeedButton2, &TEditCameraForm::SpeedButton2Click},
        {SpeedButton3, &TEditCameraForm::SpeedButton3Click},   {SpeedButton4, &TEditCameraForm::SpeedButton4Click},
        {SpeedButton5, &TEditCameraForm::SpeedButton5Click},   {SpeedButton6, &TEditCameraForm::SpeedButton6Click},
        {SpeedButton7, &TEditCameraForm::SpeedButton7Click},   {SpeedButton8, &TEditCameraForm::SpeedButton8Click},
        {SpeedButton9, &TEditCameraForm::SpeedButton9Click},   {SpeedButton10, &TEditCameraForm::SpeedButton10Click},
        {SpeedButton11, &TEditCameraForm::SpeedButton11Click}, {SpeedButton12, &TEditCameraForm::SpeedButton12Click},
        {Button1, &TEditCameraForm::Button1Click},             {Button2, &TEditCameraForm::Button2Click},
        {Button5, &TEditCameraForm::Button5Click},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
    resize(640, 620);
}

TEditCameraForm::~TEditCameraForm() = default;

// Every length edit on this dialog is shown and read in the image unit from the layout settings.
int TEditCameraForm::lengthUnit() const
{
    return LayoutSettings.MetricUnitsImage;
}

void TEditCameraForm::showEvent(QShowEvent* event)
{
    // The base show runs first. When there is no camera, reject is queued so that it runs after
    // the show has finished.
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    if (FollowCurrentCamera)
        Camera = CurrentCamera;
    if (!Camera) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    // Only the first show opens the interior orientation tab; later shows keep the tab the user
    // last left.
    if (firstShow_) {
        PageControl1->setCurrentWidget(TabSheet1);
        firstShow_ = false;
    }
    ShowAllPages();
}

void TEditCameraForm::ShowAllPages()
{
    PageControl1->setEnabled(Camera != nullptr);
    if (!Camera)
        return;
    // A leading '*' in the title marks a camera with unsaved changes.
    QString caption = QStringLiteral("Camera: ") + Camera->Camera;
    if (Camera->Modified)
        caption.prepend(QLatin1Char('*'));
    setWindowTitle(caption);
    ShowDescription();
    ShowImageCoordinateSystem();
    ShowInteriorOrientation();
}

void TEditCameraForm::ShowDescription()
{
    LabelName->setText(Camera->Camera);
    LabelFile->setText(fontMetrics().elidedText(Camera->CameraFile, Qt::ElideMiddle, 400));
    // A camera without a Text list shows an empty description.
    SetEditLines(*Memo1, Camera->Text ? *Camera->Text : QStringList());
    // The picture is loaded only when its file exists; otherwise the picture label is hidden.
    const QPixmap picture = QFileInfo::exists(Camera->Picture) ? QPixmap(Camera->Picture) : QPixmap();
    LabelPicture->setVisible(!picture.isNull());
    if (!picture.isNull())
        LabelPicture->setPixmap(picture.scaled(LabelPicture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TEditCameraForm::ShowImageCoordinateSystem()
{
    const InteriorOrientation& io = Camera->Interior;
    const int unit = lengthUnit();
    filling_ = true;
    ComboBox1->setCurrentIndex(Camera->CameraType);
    // A TransMode beyond the name list shows the first entry; the stored value is left as it is.
    ComboBox3->setCurrentIndex(io.TransMode < InteriorTransTypeNames.size() ? io.TransMode : 0);
    Edit(FieldXmin)->setText(CameraEditLengthText(io.FormatXmin, 6, unit));
    Edit(FieldXmax)->setText(CameraEditLengthText(io.FormatXmax, 6, unit));
    Edit(FieldYmin)->setText(CameraEditLengthText(io.FormatYmin, 6, unit));
    Edit(FieldYmax)->setText(CameraEditLengthText(io.FormatYmax, 6, unit));
    Edit(FieldSx)->setText(QString::number(io.Sx));
    Edit(FieldSy)->setText(QString::number(io.Sy));
    Edit(FieldPx)->setText(CameraEditLengthText(io.Px, 6, unit));
    Edit(FieldPy)->setText(CameraEditLengthText(io.Py, 6, unit));
    const bool fiducials = CameraTypeHasFiducials(Camera->CameraType);
    GroupBox3->setEnabled(fiducials);
    // Only camera type 2 enables the reseau Create button; Button1Click checks the same type.
    Button1->setEnabled(Camera->CameraType == 2);
    // The spin box cannot go past MaxFiducialRows, but the grid still gets the full count through
    // setGridRows. filling_ keeps this setValue from calling UpDown1Click.
    UpDown1->setValue(std::clamp(Camera->FiducialCount, 0, MaxFiducialRows));
    setGridRows(Camera->FiducialCount);
    if (fiducials)
        showFiducials();
    // A redisplay clears every invalid mark left by an earlier read.
    for (QLineEdit* edit : edits_)
        markEdit(edit, true);
    filling_ = false;
}

void TEditCameraForm::setGridRows(int count)
{
    // Always at least one row and at most MaxReseauMarks; for example, a count of 0 gives a single
    // row numbered 1.
    StringGrid1->setRowCount(std::clamp(count, 1, MaxReseauMarks));
    // The first column counts the rows; it is not typed into.
    for (int i = 0; i < StringGrid1->rowCount(); ++i) {
        // setItem deletes any item already in that cell, so repeated calls do not pile up items.
        auto* item = new QTableWidgetItem(QString::number(i + 1));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        StringGrid1->setItem(i, 0, item);
    }
}

void TEditCameraForm::clearGridCells()
{
    // Column 0 holds the row numbers from setGridRows and is kept.
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        for (int c = 1; c < StringGrid1->columnCount(); ++c)
            delete StringGrid1->takeItem(r, c);
}

void TEditCameraForm::setGridMark(int row, const ImagePointRecord& mark)
{
    StringGrid1->setItem(row, 1, new QTableWidgetItem(QString::number(mark.PointNumber)));
    StringGrid1->setItem(row, 2, new QTableWidgetItem(FloatToText(0, 6, mark.X)));
    StringGrid1->setItem(row, 3, new QTableWidgetItem(FloatToText(0, 6, mark.Y)));
}

void TEditCameraForm::showFiducials()
{
    Edit(FieldFiducialCount)->setText(QString::number(Camera->FiducialCount));
    // Fills only the rows that have a stored mark; for example, a count of 8 with 4 stored marks
    // fills rows 1 to 4 and leaves the other rows blank.
    const int rows = std::min<int>(Camera->FiducialCount, static_cast<int>(Camera->Fiducials.size()));
    clearGridCells();
    for (int i = 0; i < rows; ++i)
        setGridMark(i, Camera->Fiducials[static_cast<size_t>(i)]);
}

void TEditCameraForm::ShowInteriorOrientation()
{
    InteriorOrientation& io = Camera->Interior;
    const int unit = lengthUnit();
    filling_ = true;
    ComboBox4->setCurrentIndex(io.Model < CalibrationModelNames.size() ? io.Model : 0);
    const TCameraFieldVisibility v = CameraFieldVisibility(io.Model);
    const auto labels = DistortionLabels(io.Model);
    for (size_t i = 0; i < labels.size(); ++i)
        ParameterLabels[i]->setText(labels[i]);
    // Field visibility must match what gatherInput marks as visible, or edits that cannot be seen
    // would be read.
    auto setVisible = [this](CameraEditField f, bool visible) { Edit(f)->setVisible(visible); };
    for (CameraEditField f : {FieldA1, FieldA2, FieldA3})
        setVisible(f, v.A1toA3);
    for (CameraEditField f : {FieldA4, FieldA5, FieldA6, FieldA7})
        setVisible(f, v.A4toA7);
    for (CameraEditField f : {FieldB1, FieldB2, FieldC1, FieldC2})
        setVisible(f, v.BandC);
    setVisible(FieldR0, v.R0);
    setVisible(FieldK0, v.K0);
    // C3 is hidden under every model and is marked not visible in gatherInput too.
    setVisible(FieldC3, false);
    setVisible(FieldFocal, v.LensMap);
    LabelLensMap->setVisible(v.LensMap);
    LensMapTitle->setVisible(v.LensMap);
    Button5->setVisible(v.LensMap);
    // A label follows its edit.
    for (QLabel* label : TabSheet1->findChildren<QLabel*>())
        if (QWidget* buddy = label->buddy())
            label->setVisible(!buddy->isHidden());

    // A focal length that is zero, negative or NaN (the negated test catches NaN) is replaced in
    // the camera by |Ck|; for example, Ck = -35 gives Focal 35. So showing this page can change
    // the record.
    if (!(io.Focal > 0.0))
        io.Focal = std::fabs(io.Ck);
    Edit(FieldCk)->setText(CameraEditLengthText(io.Ck, 10, unit));
    Edit(FieldXh)->setText(CameraEditLengthText(io.Xh, 10, unit));
    Edit(FieldYh)->setText(CameraEditLengthText(io.Yh, 10, unit));
    Edit(FieldR0)->setText(CameraEditLengthText(io.R0, 10, unit));
    Edit(FieldFocal)->setText(CameraEditLengthText(io.Focal, 10, unit));
    const std::pair<CameraEditField, double> params[] = {
        {FieldK0, io.K0}, {FieldA1, io.A1}, {FieldA2, io.A2}, {FieldA3, io.A3}, {FieldA4, io.A4},
        {FieldA5, io.A5}, {FieldA6, io.A6}, {FieldA7, io.A7}, {FieldB1, io.B1}, {FieldB2, io.B2},
        {FieldC1, io.C1}, {FieldC2, io.C2}, {FieldC3, io.C3},
    };
    for (const auto& [field, value] : params)
        Edit(field)->setText(CameraEditParameterText(value));
    // The lens map label shows only the file name and the number of table points.
    LabelLensMap->setText(QStringLiteral("%1 (%2 points)")
                              .arg(QFileInfo(io.LensMap).fileName())
                              .arg(io.LensMapTable.size()));
    filling_ = false;
}

TCameraEditInput TEditCameraForm::gatherInput() const
{
    TCameraEditInput in;
    // Visibility follows the model in the combo box rather than the one stored in the camera, so
    // the fields read are the ones on screen.
    const TCameraFieldVisibility v = CameraFieldVisibility(static_cast<uint8_t>(ComboBox4->currentIndex()));
    for (int f = 0; f < CameraEditFieldCount; ++f)
        in.Text[static_cast<size_t>(f)] = edits_[static_cast<size_t>(f)]->text();
    in.Visible.fill(true);
    for (CameraEditField f : {FieldA1, FieldA2, FieldA3})
        in.Visible[f] = v.A1toA3;
    for (CameraEditField f : {FieldA4, FieldA5, FieldA6, FieldA7})
        in.Visible[f] = v.A4toA7;
    for (CameraEditField f : {FieldB1, FieldB2, FieldC1, FieldC2})
        in.Visible[f] = v.BandC;
    in.Visible[FieldR0] = v.R0;
    in.Visible[FieldK0] = v.K0;
    in.Visible[FieldC3] = false;
    in.Visible[FieldFocal] = v.LensMap;
    in.Model = static_cast<uint8_t>(ComboBox4->currentIndex());
    in.CameraType = static_cast<uint8_t>(ComboBox1->currentIndex());
    in.TransformationIndex = ComboBox3->currentIndex();
    in.GridRows = StringGrid1->rowCount();
    // An empty cell reads as an empty string, so every grid row sends three texts.
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        auto cell = [this, r](int c) {
            const QTableWidgetItem* item = StringGrid1->item(r, c);
            return item ? item->text() : QString();
        };
        in.Fiducials.push_back({cell(1), cell(2), cell(3)});
    }
    in.Description = EditLines(*Memo1);
    in.LengthUnit = lengthUnit();
    return in;
}

bool TEditCameraForm::ReadCameraEdits()
{
    if (!Camera)
        return false;
    for (QLineEdit* edit : edits_)
        markEdit(edit, true);
    // ReadCameraEditInput returns a negative value when all fields are accepted, and otherwise the
    // index of the field it refused.
    const int failed = ReadCameraEditInput(gatherInput(), *Camera);
    if (failed < 0)
        return true;
    // The grid has no visible edit, so a refused fiducial grid is marked on the count edit.
    QLineEdit* edit = failed == FieldFiducialGrid ? Edit(FieldFiducialCount) : Edit(static_cast<CameraEditField>(failed));
    markEdit(edit, false);
    // Edits that are not on the interior orientation page (format, sensor, fiducial count) are on
    // the image coordinate system page, so that page is shown.
    PageControl1->setCurrentWidget(TabSheet1->isAncestorOf(edit) ? TabSheet1 : TabSheet2);
    edit->setFocus();
    ShowMessageBoxHelp(QStringLiteral("Invalid input"), MessageKind::Error,
                       ButtonSet({MessageButton::OK, MessageButton::Help}), helpKeyword);
    return false;
}

// All fields are read before any target is written, so a refused field leaves every target
// unchanged and marks only the first refused edit. Fields and targets are paired by position.
bool TEditCameraForm::readFields(std::initializer_list<CameraEditField> fields, std::initializer_list<double*> targets)
{
    std::vector<double> values;
    for (CameraEditField f : fields) {
        double value = 0.0;
        if (!ReadCameraLength(Edit(f)->text(), lengthUnit(), value)) {
            markEdit(Edit(f), false);
            return false;
        }
        values.push_back(value);
    }
    size_t i = 0;
    for (double* target : targets)
        *target = values[i++];
    return true;
}

void TEditCameraForm::BitBtn2Click()
{
    if (ReadCameraEdits())
        accept();
}

void TEditCameraForm::ComboBox1Select()
{
    if (!Camera)
        return;
    // A new camera type also gets that type's default transformation; SpeedButton6Click stores it
    // and redisplays the page.
    Camera->CameraType = static_cast<uint8_t>(ComboBox1->currentIndex());
    SpeedButton6Click();
    PageControl1->setCurrentWidget(TabSheet2);
}

void TEditCameraForm::SpeedButton6Click()
{
    if (!Camera)
        return;
    Camera->Interior.TransMode = GetDefaultInteriorTransformation(Camera->CameraType);
    ShowImageCoordinateSystem();
}

void TEditCameraForm::ComboBox3Change()
{
    if (!Camera)
        return;
    const int index = ComboBox3->currentIndex();
    // The typed values are stored before the page is rewritten, so they survive the redisplay.
    // TransMode is set afterwards, so the chosen transformation holds even when a field is
    // refused.
    ReadCameraEdits();
    Camera->Interior.TransMode = static_cast<uint8_t>(index);
    ShowImageCoordinateSystem();
}

void TEditCameraForm::ComboBox4Select()
{
    if (!Camera)
        return;
    // The stored values are redisplayed with the new model's set of fields and labels; edits that
    // were not read are replaced.
    Camera->Interior.Model = static_cast<uint8_t>(ComboBox4->currentIndex());
    ShowInteriorOrientation();
    PageControl1->setCurrentWidget(TabSheet1);
}

namespace {
bool readCounts(QLineEdit* sx, QLineEdit* sy, int& x, int& y)
{
    // Both counts must parse and be above zero; y is not read when x fails.
    return ReadCameraInteger(sx->text(), x) && x > 0 && ReadCameraInteger(sy->text(), y) && y > 0;
}
}  // namespace

void TEditCameraForm::SpeedButton3Click()
{
    // Every edit must be accepted first. Pixel sizes and counts are read from their fields again,
    // and the camera changes only when all four are positive.
    if (!ReadCameraEdits())
        return;
    InteriorOrientation& io = Camera->Interior;
    double px = 0, py = 0;
    int sx = 0, sy = 0;
    if (readFields({FieldPx, FieldPy}, {&px, &py}) && px > 0 && py > 0 && readCounts(Edit(FieldSx), Edit(FieldSy), sx, sy)) {
        io.Px = px;
        io.Py = py;
        io.Sx = sx;
        io.Sy = sy;
        FormatFromPixels(io);
    }
    ShowImageCoordinateSystem();
}

void TEditCameraForm::SpeedButton1Click()
{
    if (!Camera)
        return;
    ReadCameraEdits();  // a refused field is said; the pixel sizes follow from their own fields all the same
    // The work is done on a copy, so a failed step leaves Camera->Interior as ReadCameraEdits left
    // it; for example, x_min -5 and x_max 5 give FormatWidth 10.
    InteriorOrientation io = Camera->Interior;
    if (readCounts(Edit(FieldSx), Edit(FieldSy), io.Sx, io.Sy) &&
        readFields({FieldXmin, FieldXmax, FieldYmin, FieldYmax}, {&io.FormatXmin, &io.FormatXmax, &io.FormatYmin, &io.FormatYmax}) &&
        PixelSizesFromFormat(io)) {
        // the counts and bounds the sizes came from are stored with them, or the camera would not fit its format
        io.FormatWidth = io.FormatXmax - io.FormatXmin;
        io.FormatHeight = io.FormatYmax - io.FormatYmin;
        Camera->Interior = io;
    }
    ShowImageCoordinateSystem();
}

void TEditCameraForm::SpeedButton2Click()
{
    if (!Camera)
        return;
    ReadCameraEdits();  // a refused field is said; the counts follow from their own fields all the same
    InteriorOrientation io = Camera->Interior;
    if (readFields({FieldPx, FieldPy, FieldXmin, FieldXmax, FieldYmin, FieldYmax},
                   {&io.Px, &io.Py, &io.FormatXmin, &io.FormatXmax, &io.FormatYmin, &io.FormatYmax}) &&
        PixelCountsFromFormat(io)) {
        // the sizes and bounds the counts came from are stored with them, or the camera would not fit its format
        io.FormatWidth = io.FormatXmax - io.FormatXmin;
        io.FormatHeight = io.FormatYmax - io.FormatYmin;
        Camera->Interior = io;
    }
    ShowImageCoordinateSystem();
}

void TEditCameraForm::SpeedButton4Click()
{
    if (!ReadCameraEdits())
        return;
    const InteriorOrientation& io = Camera->Interior;
    // The corner marks are built for the count shown in the spin box. Their number then sets the
    // spin box, the count edit and the grid rows. filling_ keeps setValue from rebuilding the grid
    // out of the camera's old marks.
    const XYcoordinates marks =
        CornerFiducials(io.FormatXmin, io.FormatXmax, io.FormatYmin, io.FormatYmax, UpDown1->value());
    const int n = static_cast<int>(marks.size());
    filling_ = true;
    UpDown1->setValue(n);
    filling_ = false;
    Edit(FieldFiducialCount)->setText(QString::number(n));
    setGridRows(n);
    clearGridCells();
    for (int i = 0; i < n; ++i)
        setGridMark(i, marks[static_cast<size_t>(i)]);
    // The second read stores the new grid marks into the camera; the page is redisplayed only when
    // that read succeeds.
    if (ReadCameraEdits())
        ShowImageCoordinateSystem();
}

void TEditCameraForm::Button1Click()
{
    if (!Camera || Camera->CameraType != 2)
        return;
    double d = 0;
    if (!ReadCameraLength(Edit23->text(), lengthUnit(), d)) {
        markEdit(Edit23, false);
        return;
    }
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // The reseau needs readable bounds with max >= min on both axes; otherwise nothing is made.
    if (!readFields({FieldXmin, FieldXmax, FieldYmin, FieldYmax}, {&xmin, &xmax, &ymin, &ymax}) || xmax < xmin ||
        ymax < ymin)
        return;
    XYcoordinates marks;
    const int status = CreateReseau(d, xmin, xmax, ymin, ymax, marks);
    // A bound of exactly 0 makes nothing, and marks nothing: the spacing is marked by its own soundness.
    markEdit(Edit23, status != ReseauSpacingRefused);
    // Any non-zero status keeps the camera's existing fiducials.
    if (status != 0)
        return;
    Camera->Fiducials = std::move(marks);
    Camera->FiducialCount = static_cast<int>(Camera->Fiducials.size());
    ShowImageCoordinateSystem();
}

void TEditCameraForm::UpDown1Click()
{
    if (!Camera)
        return;
    // The spin box value becomes the stored count as it is; rows beyond the stored marks show
    // blank.
    Camera->FiducialCount = UpDown1->value();
    setGridRows(Camera->FiducialCount);
    showFiducials();
}

void TEditCameraForm::SpeedButton9Click()
{
    // Needs a current image with a loaded picture of positive width; its pixel width and height
    // become the column and row counts.
    if (!Camera || !CurrentImage || !CurrentImage->Picture || CurrentImage->Picture->Width() <= 0)
        return;
    Camera->Interior.Sx = CurrentImage->Picture->Width();
    Camera->Interior.Sy = CurrentImage->Picture->Height();
    ShowImageCoordinateSystem();
}

TCameraRecord* TEditCameraForm::pickCamera()
{
    // A shared list form: SourceItems points at the local list only during the run and is cleared
    // before the list goes out of scope.
    TListSelectForm& form = ListSelectForm();
    QStringList names;
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        names << ProjectCameras.Key(i);
    form.setWindowTitle(QStringLiteral("Cameras"));
    form.SourceItems = &names;
    form.SetMultiSelect(false);
    // Preselects the current camera's row, or none when there is no current camera.
    form.SelectedIndex = CurrentCamera ? ProjectCameras.IndexOfObject(CurrentCamera) : -1;
    const int result = RunModal(form);
    form.SourceItems = nullptr;
    // By its name: with "Sort" on, the chosen row counted in the sorted list gave another camera.
    return result == mrOK && !form.SelectedItems.isEmpty() ? ProjectCameras.Find(form.SelectedItems.first()) : nullptr;
}

void TEditCameraForm::SpeedButton8Click()
{
    if (!Camera)
        return;
    // Choosing the edited camera itself, or cancelling, copies nothing, but the page is still
    // redisplayed.
    if (const TCameraRecord* source = pickCamera(); source && source != Camera)
        CopyImageCoordinateSystem(*source, *Camera);
    ShowImageCoordinateSystem();
    PageControl1->setCurrentWidget(TabSheet2);
}

void TEditCameraForm::SpeedButton7Click()
{
    if (!Camera)
        return;
    const TFileChoice choice = ChooseOpenFile(this, QStringLiteral("Import"), CameraNameFilters(), QString());
    // Entries 6 and 7 read nothing and report no error: a blank camera's format would replace this one's.
    if (choice.File.isEmpty() || !CameraFilterReadable(choice.FilterIndex))
        return;
    TCameraSlot slot;
    // The slot starts out owning a blank, initialized record, which the import fills.
    auto initial = std::make_unique<TCameraRecord>();
    InitCameraRecord(*initial, 0);
    slot.SetOwned(std::move(initial));
    int status = 0;
    const TReadNotes notes;
    const int count = ImportCamera(choice.File, slot, CameraImportFormatCode(choice.FilterIndex), status, false);
    // Success needs a zero status, at least one camera read and a camera in the slot; only the
    // image coordinate system is taken from it.
    if (status == 0 && count > 0 && slot.Camera) {
        CopyImageCoordinateSystem(*slot.Camera, *Camera);
        if (!notes.Empty())
            ShowMessageBox(QStringLiteral("The camera file is read, but this was not taken:\n") + notes.Text(),
                           MessageKind::Warning, ButtonSet({MessageButton::OK}));
    } else {
        // A file that gave no camera used to change nothing without a word.
        const int shown = status != 0 ? status : int(tsUnusable);
        QString text = QStringLiteral("Error %1 reading file\r%2\r").arg(shown).arg(choice.File) +
                       CameraImportMessage(shown, choice.File);
        if (!notes.Empty())
            text += QLatin1Char('\r') + notes.Text();
        ShowMessageBox(text, MessageKind::Error, ButtonSet({MessageButton::OK}), 0);
    }
    ShowImageCoordinateSystem();
    PageControl1->setCurrentWidget(TabSheet2);
}

void TEditCameraForm::SpeedButton10Click()
{
    if (!Camera)
        return;
    if (const TCameraRecord* source = pickCamera(); source && source != Camera)
        CopyInteriorValues(source->Interior, Camera->Interior);
    ShowInteriorOrientation();
}

void TEditCameraForm::SpeedButton11Click()
{
    if (!Camera || !CurrentImage)
        return;
    // The current image's whole interior orientation, format and distortion alike, replaces the
    // camera's; both pages change, so all pages are redisplayed.
    Camera->Interior = CurrentImage->Orientation.Interior;
    ShowAllPages();
}

void TEditCameraForm::SpeedButton12Click()
{
    if (!ReadCameraEdits())
        return;
    if (ShowMessageBox(QStringLiteral("Transformation of displayed values from pixel system into metric system?"),
                       MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                       ReturnAnswer(QuestionYes::ReplacesOtherData)) != mrYes)
        return;
    double px = 0, py = 0;
    // Both pixel sizes must lie in 1e-30..1e30 (NaN fails too); their mean scales the camera, for
    // example px 0.005 and py 0.007 give 0.006.
    if (!readFields({FieldPx, FieldPy}, {&px, &py}) || !(px >= 1e-30 && px <= 1e30 && py >= 1e-30 && py <= 1e30))
        return;
    ScaleCameraByPixelSize(Camera, (px + py) / 2.0);
    ShowAllPages();
}

void TEditCameraForm::SpeedButton5Click()
{
    if (!Camera)
        return;
    if (ShowMessageBoxHelp(QStringLiteral("Set all values to zero?"), MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           ReturnAnswer(QuestionYes::ReplacesOtherData), helpKeyword) != mrYes)
        return;
    // Only after a Yes; the interior orientation page is then redisplayed from the reset values.
    ResetDistortion(Camera->Interior);
    ShowInteriorOrientation();
}

void TEditCameraForm::Button5Click()
{
    if (!Camera)
        return;
    const TFileChoice choice = ChooseOpenFile(
        this, QStringLiteral("Open"), {QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")},
        QString(), QStringLiteral("*.txt"));
    if (choice.File.isEmpty())
        return;
    XYcoordinates table;
    int status = 0;
    ReadLensMapFile(choice.File, table, status);
    if (status != 0) {
        // The camera keeps its table: a half-read map would distort every point.
        ShowReadError(status, choice.File);
        return;
    }
    // Table and file name are replaced only after a complete read. Modified makes the title show
    // '*' on the next ShowAllPages.
    Camera->Interior.LensMapTable = std::move(table);
    Camera->Interior.LensMap = choice.File;
    Camera->Modified = true;
    ShowInteriorOrientation();
}

void TEditCameraForm::Button2Click()
{
    if (!Camera)
        return;
    QFileDialog dialog(this);
    // No picture: start where the main window's image dialog starts, not where a dialog last went.
    const QFileInfo picture(Camera->Picture);
    // An existing picture opens its own folder and selects its file.
    SetUpImageOpenDialog(dialog, Camera->Picture.isEmpty() ? QString() : picture.absolutePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!Camera->Picture.isEmpty())
        dialog.selectFile(picture.fileName());
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // ExistingFile mode lets only one file be chosen; its path is stored as it is, and the
    // description page shows it at once.
    Camera->Picture = dialog.selectedFiles().constFirst();
    Camera->Modified = true;
    ShowDescription();
}
