/*
 * Turns project images into distortion-free images. showEvent lists the images and, only once,
 * saves their orientations, which the destructor puts back. Clicking an image makes it Current and
 * copies its interior values into Manual. Every mode, slider, edit, size or checkbox change goes
 * through refresh: it applies Mode and Manual to Current, recomputes Area and its size label,
 * redraws the input view and calls Preview. Create renders each checked image with the same Mode,
 * Manual, SizeMode and Area into a new record added to the project.
 */
#include "DistFreeForm.h"
#include "FrameParts.h"

#include "AbortableProgress.h"
#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "RectificationModel.h"
#include "Settings.h"
#include "StringUnit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Help topic shared by the Help button and by every error box in this file.
const QString kDistFreeHelp = QStringLiteral("Entzerrung_Verzeichnungsfrei");

// Fits the picture into size with its aspect ratio kept, so one side of the result can be smaller
// than size; refresh therefore takes its grid zoom from the scaled width.
QPixmap distFreeFitted(const TmcmImage& picture, const QSize& size)
{
    return QPixmap::fromImage(picture.Image()).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

TDistFreeForm::TDistFreeForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Distortion-free"));
    auto* layout = new QGridLayout(this);

    auto* imagesBox = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(imagesBox);
    Images = new QListWidget(imagesBox);
    imagesLayout->addWidget(Images);
    layout->addWidget(imagesBox, 0, 0, 2, 1);

    auto* modeBox = new QGroupBox(QStringLiteral("Mode"), this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    // The button ids are these indices and reach ModeClicked as Mode, which compares them with
    // dmManual.
    const char* modes[3] = {"Original", "Manually", "Straight lines"};
    auto* modeGroup = new QButtonGroup(this);
    for (int k = 0; k < 3; ++k) {
        ModeButtons[size_t(k)] = new QRadioButton(QString::fromLatin1(modes[k]), modeBox);
        modeGroup->addButton(ModeButtons[size_t(k)], k);
        modeLayout->addWidget(ModeButtons[size_t(k)]);
    }
    ModeButtons[0]->setChecked(true);
    layout->addWidget(modeBox, 0, 1);

    ManualGroup = new QGroupBox(QStringLiteral("Manually"), this);
    auto* manualLayout = new QGridLayout(ManualGroup);
    // Starting exponents of the A1 and A2 spin boxes; TrackBarChanged combines the slider position
    // (-100..100) with the exponent through DistFreeTrackValue.
    const int startExponent[2] = {-5, -8};
    for (int k = 0; k < 2; ++k) {
        manualLayout->addWidget(new QLabel(k == 0 ? QStringLiteral("A1") : QStringLiteral("A2"), ManualGroup), k, 0);
        TrackBars[size_t(k)] = new QSlider(Qt::Horizontal, ManualGroup);
        TrackBars[size_t(k)]->setRange(-100, 100);
        ValueEdits[size_t(k)] = new QLineEdit(ManualGroup);
        Exponents[size_t(k)] = new QSpinBox(ManualGroup);
        Exponents[size_t(k)]->setRange(-20, 0);
        Exponents[size_t(k)]->setValue(startExponent[k]);
        Exponents[size_t(k)]->setPrefix(QStringLiteral("E"));
        auto* reset = new QPushButton(QStringLiteral("0"), ManualGroup);
        reset->setToolTip(QStringLiteral("Reset"));
        manualLayout->addWidget(TrackBars[size_t(k)], k, 1);
        manualLayout->addWidget(ValueEdits[size_t(k)], k, 2);
        manualLayout->addWidget(Exponents[size_t(k)], k, 3);
        manualLayout->addWidget(reset, k, 4);
        // k is captured by value, so each row's lambdas write only their own coefficient.
        connect(TrackBars[size_t(k)], &QSlider::valueChanged, this, [this, k](int p) { TrackBarChanged(k, p); });
        // setValue(0) emits valueChanged only when the slider was not already at 0, and then goes
        // through TrackBarChanged.
        connect(reset, &QPushButton::clicked, this, [this, k] { TrackBars[size_t(k)]->setValue(0); });
        // textEdited fires only for typing, not for the setText in TrackBarChanged, so the two
        // never call each other; unreadable text, or no current image, changes nothing, and the
        // slider is not moved.
        connect(ValueEdits[size_t(k)], &QLineEdit::textEdited, this, [this, k](const QString& text) {
            double v = 0;
            if (!Current || !TypedTextToFloat(text, v))
                return;
            (k == 0 ? Current->Orientation.Interior.A1 : Current->Orientation.Interior.A2) = v;
            // Manual follows the record because refresh passes Manual to ApplyDistFreeMode.
            Manual = Current->Orientation.Interior;
            refresh();
        });
    }
    // Enabled by ModeClicked only while the manual mode is chosen.
    ManualGroup->setEnabled(false);
    layout->addWidget(ManualGroup, 1, 1);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QGridLayout(options);
    // The ids become SizeMode; the extent edits are enabled only for dsManual.
    const char* sizes[4] = {"Original size", "Minimum size", "Maximum size", "Manually"};
    auto* sizeGroup = new QButtonGroup(this);
    for (int k = 0; k < 4; ++k) {
        SizeButtons[size_t(k)] = new QRadioButton(QString::fromLatin1(sizes[k]), options);
        sizeGroup->addButton(SizeButtons[size_t(k)], k);
        optionsLayout->addWidget(SizeButtons[size_t(k)], k, 0);
    }
    SizeButtons[0]->setChecked(true);
    const char* extents[4] = {"Xmin", "Ymin", "Xmax", "Ymax"};
    for (int k = 0; k < 4; ++k) {
        optionsLayout->addWidget(new QLabel(QString::fromLatin1(extents[k]), options), k, 1);
        ExtentEdits[size_t(k)] = new QLineEdit(options);
        ExtentEdits[size_t(k)]->setEnabled(false);
        optionsLayout->addWidget(ExtentEdits[size_t(k)], k, 2);
    }
    SizeLabel = new QLabel(options);
    CenterImage = new QCheckBox(QStringLiteral("Center image"), options);
    Inverse = new QCheckBox(QStringLiteral("Inverse"), options);
    Grid = new QCheckBox(QStringLiteral("Grid"), options);
    optionsLayout->addWidget(SizeLabel, 4, 0, 1, 3);
    optionsLayout->addWidget(CenterImage, 5, 0);
    optionsLayout->addWidget(Inverse, 5, 1);
    optionsLayout->addWidget(Grid, 5, 2);
    layout->addWidget(options, 2, 1);

    auto* input = new QGroupBox(QStringLiteral("Input image"), this);
    auto* inputLayout = new QVBoxLayout(input);
    InputView = new QLabel(input);
    // Preview sizes its render from ResultView's width and height, so these fixed sizes set the
    // preview resolution.
    InputView->setFixedSize(240, 180);
    inputLayout->addWidget(InputView);
    layout->addWidget(input, 0, 2);
    auto* result = new QGroupBox(QStringLiteral("Result image"), this);
    auto* resultLayout = new QVBoxLayout(result);
    ResultView = new QLabel(result);
    ResultView->setFixedSize(240, 180);
    resultLayout->addWidget(ResultView);
    layout->addWidget(result, 1, 2);

    auto* buttons = new QHBoxLayout;
    ButtonPreview = new QPushButton(QStringLiteral("Preview"), this);
    ButtonCreate = new QPushButton(QStringLiteral("Create"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    auto* optionsButton = new QPushButton(QStringLiteral("Options"), this);
    auto* helpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(ButtonPreview);
    buttons->addWidget(ButtonCreate);
    buttons->addWidget(optionsButton);
    buttons->addWidget(helpButton);
    buttons->addWidget(ButtonClose);
    layout->addLayout(buttons, 3, 0, 1, 3);

    // A cleared list reports row -1, which ImageClicked ignores.
    connect(Images, &QListWidget::currentRowChanged, this, [this](int row) { ImageClicked(row); });
    connect(modeGroup, &QButtonGroup::idClicked, this, [this](int id) { ModeClicked(id); });
    connect(sizeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        SizeMode = std::uint8_t(id);
        for (QLineEdit* edit : ExtentEdits)
            edit->setEnabled(id == dsManual);
        refresh();
    });
    connect(CenterImage, &QCheckBox::clicked, this, [this] { refresh(); });
    connect(Inverse, &QCheckBox::clicked, this, [this] { refresh(); });
    connect(Grid, &QCheckBox::clicked, this, [this] { refresh(); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(ButtonCreate, &QPushButton::clicked, this, [this] { Create(); });
    // Closing only accepts; the saved orientations are put back in the destructor.
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(optionsButton, &QPushButton::clicked, this,
            [this] { RunRegisteredDialog(host_, this, "TOptionsForm1", 18); });
    connect(helpButton, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, kDistFreeHelp); });
}

// Restores the orientations taken in the first full showEvent, undoing the A1 and A2 values the
// sliders and edits wrote straight into the records.
TDistFreeForm::~TDistFreeForm()
{
    RestoreDistFreeOrientations(ProjectImages, saved_);
}

void TDistFreeForm::showEvent(QShowEvent* event)
{
    // A minimize or restore keeps the list and its check marks.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    Images->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        auto* item = new QListWidgetItem(QString::number(ProjectImages.Object(i)->ImageNumber), Images);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Taken only once, so a later full show does not replace the snapshot with orientations
    // already changed here.
    if (saved_.empty())
        saved_ = SaveDistFreeOrientations(ProjectImages);
    QDialog::showEvent(event);
}

void TDistFreeForm::ImageClicked(int row)
{
    if (row < 0 || row >= Images->count())
        return;
    // The record is found by the number in the item text, not by row; when none is found, refresh
    // returns at once.
    Current = GetImageRecord(ProjectImages, Images->item(row)->text().toInt());
    if (Current)
        Manual = Current->Orientation.Interior;
    refresh();
}

void TDistFreeForm::ModeClicked(int mode)
{
    Mode = std::uint8_t(mode);
    ManualGroup->setEnabled(mode == dmManual);
    refresh();
}

void TDistFreeForm::TrackBarChanged(int which, int position)
{
    if (!Current)
        return;
    // The exponent is read only here, so changing the spin box alone has no effect until the
    // slider moves again.
    const int exponent = Exponents[size_t(which)]->value();
    const double value = DistFreeTrackValue(position, exponent);
    (which == 0 ? Current->Orientation.Interior.A1 : Current->Orientation.Interior.A2) = value;
    ValueEdits[size_t(which)]->setText(DistFreeValueText(value, exponent));
    Manual = Current->Orientation.Interior;
    refresh();
}

// Outside dsManual nothing is read and true is returned, so Area keeps what
// ComputeDistortionFreeSize last wrote.
bool TDistFreeForm::ReadManualExtents()
{
    if (SizeMode == dsManual) {
        double v[4];
        bool valid[4];
        for (int k = 0; k < 4; ++k)
            valid[k] = TypedTextToFloat(ExtentEdits[size_t(k)]->text(), v[k]);
        // Each maximum above its minimum.
        valid[2] = valid[2] && valid[0] && v[2] > v[0];
        // A maximum also turns red when its minimum is unreadable; Xmin 0 with Xmax 0 marks Xmax
        // red. On any red field Area is left unchanged.
        valid[3] = valid[3] && valid[1] && v[3] > v[1];
        bool all = true;
        for (int k = 0; k < 4; ++k) {
            QPalette palette = ExtentEdits[size_t(k)]->palette();
            palette.setColor(QPalette::Base, valid[k] ? QColor(Qt::white) : QColor(Qt::red));
            ExtentEdits[size_t(k)]->setPalette(palette);
            all = all && valid[k];
        }
        if (!all)
            return false;
        Area.MinX = v[0];
        Area.MinY = v[1];
        Area.MaxX = v[2];
        Area.MaxY = v[3];
    }
    return true;
}

bool TDistFreeForm::ComputeSize()
{
    // The size label changes only on success, so after a failure it still shows the last size.
    if (!Current || !ReadManualExtents())
        return false;
    if (!ComputeDistortionFreeSize(*Current, SizeMode, CenterImage->isChecked(), Inverse->isChecked(), Area))
        return false;
    SizeLabel->setText(QString::number(Area.Width) + QStringLiteral(" px, ") + QString::number(Area.Height)
                       + QStringLiteral(" px"));
    return true;
}

// The mode is applied first because the size, the grid and the preview all read Current's
// orientation.
void TDistFreeForm::refresh()
{
    if (!Current)
        return;
    ApplyDistFreeMode(*Current, Mode, Manual);
    ComputeSize();
    InputView->clear();
    if (Current->Picture) {
        QPixmap view = distFreeFitted(*Current->Picture, InputView->size());
        if (Grid->isChecked()) {
            QPainter painter(&view);
            painter.setPen(QPen(Qt::red, 1));
            // Example: a 1000 px wide picture fitted to 240 px gives zoom 0.24.
            const double zoom = double(view.width()) / Current->Picture->Width();
            for (const auto& line : DistFreeGridLines(Current->Orientation, Current->Picture->Width(),
                                                      Current->Picture->Height(), zoom))
                painter.drawPolyline(line.data(), int(line.size()));
        }
        InputView->setPixmap(view);
    }
    Preview();
}

void TDistFreeForm::Preview()
{
    ResultView->clear();
    if (!Current || !ReadManualExtents())
        return;
    // A picture not in memory is loaded just for this preview and unloaded at the end, also after
    // the error box.
    const bool loadedHere = !Current->Picture;
    if (loadedHere && !LoadImagePicture(*Current))
        return;
    // ComputeSize reads the extents again, already accepted above, so a false here comes from
    // ComputeDistortionFreeSize.
    if (!ComputeSize()) {
        ShowMessageBoxHelp(QStringLiteral("Maximum permitted image size exceeded"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), kDistFreeHelp);
    } else {
        DistFreeArea preview = Area;
        // The longer side fills the view: 3000x2000 into 240x180 gives 240x160. The integer
        // division can reach 0 for thin areas, e.g. 10000x20 gives 240*20/10000 = 0, so std::max
        // keeps at least 1 px.
        if (Area.Width >= Area.Height) {
            preview.Width = ResultView->width();
            preview.Height = std::max(1, ResultView->width() * Area.Height / Area.Width);
        } else {
            preview.Height = ResultView->height();
            preview.Width = std::max(1, ResultView->height() * Area.Width / Area.Height);
        }
        // The same extents are covered by fewer pixels, e.g. 600 units over 240 px give 2.5 per
        // pixel.
        preview.ResX = (Area.MaxX - Area.MinX) / preview.Width;
        preview.ResY = (Area.MaxY - Area.MinY) / preview.Height;
        TImageRecord target;
        // A non-zero status leaves the result view empty.
        if (RenderDistortionFreeImage(Current, &target, preview, Inverse->isChecked(), nullptr) == 0)
            ResultView->setPixmap(QPixmap::fromImage(target.Picture->Image()));
    }
    if (loadedHere)
        UnloadImage(*Current);
}

void TDistFreeForm::Create()
{
    // Checked items count, not selected ones; numbers without a record are dropped.
    std::vector<TImageRecord*> chosen;
    for (int i = 0; i < Images->count(); ++i)
        if (Images->item(i)->checkState() == Qt::Checked)
            if (TImageRecord* image = GetImageRecord(ProjectImages, Images->item(i)->text().toInt()))
                chosen.push_back(image);
    // With nothing checked or invalid extents the dialog stays open without a message.
    if (chosen.empty() || !ReadManualExtents())
        return;
    // The count is of records found, which can be below the number of checked items.
    if (ShowMessageBox(QStringLiteral("Create  ") + QString::number(chosen.size()) + QStringLiteral("  images?"),
                       MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}))
        != mrYes)
        return;
    const bool inverse = Inverse->isChecked();
    for (TImageRecord* image : chosen) {
        // Every image loaded here is unloaded before the next one, also on the abort path; one
        // that fails to load is skipped.
        const bool loadedHere = !image->Picture;
        if (loadedHere && !LoadImagePicture(*image))
            continue;
        host_.ShowStatusText(1, QStringLiteral("Image: ") + QString::number(image->ImageNumber));
        // The same Manual values go to every checked image, whichever image was clicked last.
        ApplyDistFreeMode(*image, Mode, Manual);
        // A copy per image, so each image starts from the same extents and Area itself is not
        // changed.
        DistFreeArea area = Area;
        // The picture data too: an output over the limit was not made and not mentioned either.
        if (ComputeDistortionFreeSize(*image, SizeMode, CenterImage->isChecked(), inverse, area)
            && !RectifiedImageTooLarge(image->Picture->ImageFormat(), area.Width, area.Height)) {
            auto record = std::make_unique<TImageRecord>();
            int status = 0;
            {
                // The progress object lives only for the render; its Abort flag is what the render
                // polls.
                TAbortableProgress progress(host_, QStringLiteral("Distortion-free"));
                status = RenderDistortionFreeImage(image, record.get(), area, inverse, &progress, &progress.Abort);
            }
            // An abort ends the whole loop; images made so far stay in the project and the code
            // below still runs.
            if (status == kImageRowsAborted) {
                if (loadedHere)
                    UnloadImage(*image);
                break;
            }
            if (status == 0) {
                // The new record's orientation is derived from the source orientation, the area
                // and the inverse flag.
                SetDistortionFreeOrientation(image->Orientation, area, inverse, record->Orientation);
                record->Modified = true;
                // Ownership passes to AddImageToProject; if the record did not end up in
                // ProjectImages, record takes it back and frees it, otherwise it becomes
                // CurrentImage.
                TImageRecord* raw = record.release();
                host_.AddImageToProject(raw, FreeProductImageName(DistortionFreeImageName(image->ImageNumber)), 0);
                if (ProjectImages.IndexOfObject(raw) < 0)
                    record.reset(raw);
                else
                    CurrentImage = raw;
            } else {
                // A picture that could not be made was skipped without a word.
                ShowMessageBoxHelp(NoImageMemoryText(area.Width, area.Height), MessageKind::Error,
                                   ButtonSet({MessageButton::OK, MessageButton::Help}), kDistFreeHelp);
            }
        } else {
            ShowMessageBoxHelp(QStringLiteral("Maximum permitted image size exceeded"), MessageKind::Error,
                               ButtonSet({MessageButton::OK, MessageButton::Help}), kDistFreeHelp);
        }
        if (loadedHere)
            UnloadImage(*image);
    }
    // Runs whether or not any image was made, so the project is marked modified and the dialog
    // closes even then.
    host_.UpdateImageTree();
    if (CurrentProject)
        CurrentProject->Modified = true;
    accept();
}

// Registers a factory under the class name so the dialog can be created by name with the host
// services.
void RegisterDistFreeForm()
{
    RegisterDialog(QStringLiteral("TDistFreeForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TDistFreeForm(host, parent);
    });
}
