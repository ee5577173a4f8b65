/*
 * Renders a synthetic image of a triangulated project object, textured from a project image and
 * seen from an exterior orientation typed in six edits, using the interior orientation of a chosen
 * data image. Choosing an object, a texture and a data image sets three pointers, and
 * updateButtons enables Preview and Create only when all three are set. setUpJob copies the
 * choices and edits into a TRenderJob kept in a function-local static. render runs the renderer
 * under TSimuImagesProgress, which pumps events so Abort or Esc can set abort_. Preview keeps the
 * picture in the dialog, Create adds it to the project, and File renders a whole simulation file.
 */
#include "SimuRealImagesForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "Bodies.h"
#include "ExposureDialogs.h"
#include "FrameRegistry.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "ImageSimulationFile.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "PreviewPanZoom.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Services.h"
#include "Settings.h"
#include "TextFiles.h"
#include "TmcmImage.h"

namespace {

const QString kSimuImagesHelp = QStringLiteral("Simulation_Bilder");
const QString kSimuImagesDefaultName = QStringLiteral("Simulate images");
constexpr int kSimuImagesViewWidth = 320;
constexpr int kSimuImagesViewHeight = 240;

// The job outlives the dialog: the simulation file's names carry over to the next opening.
TRenderJob& simuImagesJob()
{
    // Built on the first call and kept until program exit, so the job's settings carry over
    // between openings of the dialog.
    static TRenderJob job;
    return job;
}

// Progress of a rendering in the dialog's bar and the main window's; the dialog stays responsive,
// so its abort button (or the main window's) can stop the run.
class TSimuImagesProgress : public TevoServices {
public:
    TSimuImagesProgress(TMainServices* host, QProgressBar* bar, std::atomic<bool>& abort)
        : host_(host), bar_(bar), abort_(abort)
    {
        // The main window's bar shows for exactly the lifetime of this object. render and ReadFile
        // scope it around the run.
        if (host_)
            host_->ShowProgressBar();
    }
    ~TSimuImagesProgress() override
    {
        if (host_)
            host_->HideProgressBar();
        bar_->setValue(0);
    }
    void SetProgressPosition(int position) override
    {
        bar_->setValue(position);
        // A stop in the main window's progress is turned into this dialog's abort flag, so the
        // renderer sees a single flag.
        if (host_) {
            host_->SetProgressPosition(position);
            if (host_->ProgressAborted())
                abort_ = true;
        }
        // Pumping events here is what lets a click on Abort, or Esc, reach Abort() while the
        // renderer is still inside its call.
        QCoreApplication::processEvents();
    }

private:
    TMainServices* host_;
    QProgressBar* bar_;
    std::atomic<bool>& abort_;
};

QLineEdit* simuImagesEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Room for a full coordinate or angle with its decimals.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000000.000000")) + 16);
    return edit;
}

QImage simuImagesToQImage(const TmcmImage& picture)
{
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t c = picture.Pixel(x, y);
            // The low byte is red, the next green and the next blue, and the top byte is dropped.
            // For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
            image.setPixel(x, y, qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        }
    return image;
}

}  // namespace

TSimuRealImagesForm::TSimuRealImagesForm(TMainServices* host, QWidget* parent)
    : QDialog(parent), Job(simuImagesJob()), host_(host)
{
    setWindowTitle(QStringLiteral("Simulate images"));
    // Exposure time and shutter type stay; the motion and the exposure switch start at zero.
    Job.Exposure.Motion = {};
    Job.ExposureOn = false;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* objects = new QGroupBox(QStringLiteral("Objects"), this);
    auto* objectLayout = new QVBoxLayout(objects);
    // A row reached with the keys in either list is taken as a click on it.
    ListBox2 = NewKeyChoiceList([this](int row) { chooseObject(row); }, objects);
    // Several objects may be selected; they become the texture bodies when CheckBox3 is on. The
    // last row clicked is the object rendered.
    ListBox2->setSelectionMode(QAbstractItemView::MultiSelection);
    objectLayout->addWidget(ListBox2);
    CheckBox3 = new QCheckBox(QStringLiteral("Texture image to object"), objects);
    objectLayout->addWidget(CheckBox3);
    top->addWidget(objects);

    auto* textures = new QGroupBox(QStringLiteral("Texture image"), this);
    auto* textureLayout = new QVBoxLayout(textures);
    ListBox1 = NewKeyChoiceList([this](int row) { chooseTexture(row); }, textures);
    textureLayout->addWidget(ListBox1);
    SourceView = new TmcmImageCtrl(textures);
    SourceView->setObjectName(QStringLiteral("SourceView"));
    // The texture view is half the size of the preview box.
    SourceView->setFixedSize(kSimuImagesViewWidth / 2, kSimuImagesViewHeight / 2);
    SourceView->SetScaleToFit(true);
    AttachPreviewPanZoom(SourceView);
    textureLayout->addWidget(SourceView);
    top->addWidget(textures);

    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* form = new QFormLayout(orientation);
    ComboBox1 = new QComboBox(orientation);
    form->addRow(QStringLiteral("Data from image"), ComboBox1);
    Edit13 = simuImagesEdit(orientation, "Edit13");
    Edit14 = simuImagesEdit(orientation, "Edit14");
    Edit15 = simuImagesEdit(orientation, "Edit15");
    Edit16 = simuImagesEdit(orientation, "Edit16");
    Edit17 = simuImagesEdit(orientation, "Edit17");
    Edit18 = simuImagesEdit(orientation, "Edit18");
    form->addRow(QStringLiteral("Xo"), Edit13);
    form->addRow(QStringLiteral("Yo"), Edit14);
    form->addRow(QStringLiteral("Zo"), Edit15);
    form->addRow(QStringLiteral("ω"), Edit16);
    form->addRow(QStringLiteral("φ"), Edit17);
    form->addRow(QStringLiteral("κ"), Edit18);
    CheckBox1 = new QCheckBox(QStringLiteral("3D check"), orientation);
    form->addRow(CheckBox1);
    auto* exposureRow = new QHBoxLayout;
    CheckBox2 = new QCheckBox(QStringLiteral("Exposure"), orientation);
    Button2 = new QPushButton(QStringLiteral("..."), orientation);
    exposureRow->addWidget(CheckBox2);
    exposureRow->addWidget(Button2);
    form->addRow(exposureRow);
    top->addWidget(orientation);

    auto* result = new QGroupBox(QStringLiteral("Preview"), this);
    auto* resultLayout = new QVBoxLayout(result);
    PreviewView = new TmcmImageCtrl(result);
    PreviewView->setObjectName(QStringLiteral("PreviewView"));
    PreviewView->setFixedSize(kSimuImagesViewWidth, kSimuImagesViewHeight);
    PreviewView->SetScaleToFit(true);
    AttachPreviewPanZoom(PreviewView);
    resultLayout->addWidget(PreviewView);
    Button1 = new QPushButton(QStringLiteral("Preview"), result);
    resultLayout->addWidget(Button1);
    auto* nameRow = new QFormLayout;
    Edit1 = new QLineEdit(kSimuImagesDefaultName, result);
    nameRow->addRow(QStringLiteral("Result image"), Edit1);
    resultLayout->addLayout(nameRow);
    top->addWidget(result);
    layout->addLayout(top);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Create"), this);
    BitBtn2 = new QPushButton(QStringLiteral("File"), this);
    ButtonAbort = new QPushButton(QStringLiteral("Abort"), this);
    ButtonAbort->setEnabled(false);
    BitBtn3 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn4 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, ButtonAbort, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        const TBodyRecord* body = ProjectObjects.Object(i);
        // Only objects with triangles are listed. The item keeps the list index for
        // ProjectObjects.Object, not a number.
        if (body && !body->Triangles.Triangles.empty()) {
            auto* item = new QListWidgetItem(ProjectObjects.Key(i), ListBox2);
            item->setData(Qt::UserRole, i);
        }
    }
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        // Only images with a non-empty picture can serve as texture or data image. Both widgets
        // store the image number for GetImageRecord.
        if (!image || !image->Picture || image->Picture->IsEmpty())
            continue;
        auto* item = new QListWidgetItem(ProjectImages.Key(i), ListBox1);
        item->setData(Qt::UserRole, image->ImageNumber);
        ComboBox1->addItem(ProjectImages.Key(i), image->ImageNumber);
    }
    // With no data image chosen, Preview and Create start disabled.
    ComboBox1->setCurrentIndex(-1);

    connect(ListBox2, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseObject(ListBox2->row(item)); });
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseTexture(ListBox1->row(item)); });
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { chooseDataImage(index); });
    connect(Button2, &QPushButton::clicked, this, [this] {
        TShutterForm dialog(this);
        dialog.SetValues(Job.Exposure);
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        // Accepting the shutter dialog also switches exposure on, since the values alone would not
        // reach the render.
        Job.Exposure = dialog.Values;
        CheckBox2->setChecked(true);
    });
    connect(Button1, &QPushButton::clicked, this, [this] { Preview(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Create(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, QStringLiteral("Open"));
        dialog.setObjectName(QStringLiteral("OpenDialog1"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")});
        // Where the main window's file dialogs start (the project's folder), never the process's folder.
        QString folder = host_ ? host_->FileDialogFolder() : QString();
        if (folder.isEmpty() && CurrentProject)
            folder = CurrentProject->Directory;
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            ReadFile(dialog.selectedFiles().first());
    });
    connect(ButtonAbort, &QPushButton::clicked, this, [this] { Abort(); });
    // Close goes through reject, so while rendering it aborts instead of closing.
    connect(BitBtn3, &QPushButton::clicked, this, &TSimuRealImagesForm::reject);
    connect(BitBtn4, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kSimuImagesHelp); });
    updateButtons();
}

TSimuRealImagesForm::~TSimuRealImagesForm()
{
    // The texture picture and bodies belong to the project, which may close before the next opening.
    Job.TexturePicture = nullptr;
    Job.TextureBodies.clear();
}

void TSimuRealImagesForm::wheelEvent(QWheelEvent* event)
{
    // Steps turned over the dialog go to the view under the mouse.
    const QPoint global = event->globalPosition().toPoint();
    for (TmcmImageCtrl* view : {SourceView, PreviewView})
        if (view->rect().contains(view->mapFromGlobal(global))) {
            ZoomPreview(view, event->angleDelta().y());
            event->accept();
            return;
        }
    QDialog::wheelEvent(event);
}

void TSimuRealImagesForm::reject()
{
    // Escape while rendering stops the run like Close does; the dialog stays for the next try.
    if (running_) {
        Abort();
        return;
    }
    QDialog::reject();
}

void TSimuRealImagesForm::done(int result)
{
    // The texture picture belongs to the project.
    SourceView->SetPicture(nullptr);
    PreviewView->SetPicture(nullptr);
    QDialog::done(result);
}

void TSimuRealImagesForm::chooseObject(int row)
{
    QListWidgetItem* item = ListBox2->item(row);
    // A row outside the list gives no item and clears the object, which disables Preview and
    // Create.
    object_ = item ? ProjectObjects.Object(item->data(Qt::UserRole).toInt()) : nullptr;
    fillOrientation();
}

void TSimuRealImagesForm::chooseTexture(int row)
{
    QListWidgetItem* item = ListBox1->item(row);
    texture_ = item ? GetImageRecord(ProjectImages, item->data(Qt::UserRole).toInt()) : nullptr;
    SourceView->SetPicture(texture_ && texture_->Picture ? texture_->Picture.get() : nullptr);
    ResetPreview(SourceView);
    fillOrientation();
}

void TSimuRealImagesForm::chooseDataImage(int index)
{
    // Index -1 clears the data image. The edits then keep their last values, because
    // fillOrientation writes only when one is set.
    dataImage_ = index >= 0 ? GetImageRecord(ProjectImages, ComboBox1->itemData(index).toInt()) : nullptr;
    fillOrientation();
}

void TSimuRealImagesForm::fillOrientation()
{
    if (dataImage_) {
        const ExteriorOrientation& e = dataImage_->Orientation.Exterior;
        const LayoutParameters& L = LayoutSettings;
        // At least 3 decimals for lengths and 6 for angles, whatever the layout says, so the
        // values setUpJob reads back are close to the stored ones. For example, DecimalsObject 2
        // shows 3.
        const int dl = std::max(L.DecimalsObject, 3), da = std::max(L.DecimalsAngle, 6);
        ShowValueInEdit(Edit13, e.X0, 0, 0, LengthFamily, L.MetricUnitsObject, 0, dl, false);
        ShowValueInEdit(Edit14, e.Y0, 0, 0, LengthFamily, L.MetricUnitsObject, 0, dl, false);
        ShowValueInEdit(Edit15, e.Z0, 0, 0, LengthFamily, L.MetricUnitsObject, 0, dl, false);
        ShowValueInEdit(Edit16, e.Omega, 0, 0, AngleFamily, L.AngleUnits, 0, da, false);
        ShowValueInEdit(Edit17, e.Phi, 0, 0, AngleFamily, L.AngleUnits, 0, da, false);
        ShowValueInEdit(Edit18, e.Kappa, 0, 0, AngleFamily, L.AngleUnits, 0, da, false);
    }
    updateButtons();
}

void TSimuRealImagesForm::updateButtons()
{
    // The triangle test repeats the one made when the list was filled, and running_ keeps both
    // buttons off during a run.
    const bool ready = dataImage_ && texture_ && object_ && !object_->Triangles.Triangles.empty() && !running_;
    Button1->setEnabled(ready);
    BitBtn1->setEnabled(ready);
    BitBtn2->setEnabled(!running_);
    ButtonAbort->setEnabled(running_);
}

bool TSimuRealImagesForm::setUpJob(bool preview)
{
    // Returns before touching Job when a choice is missing or the texture picture is empty.
    if (!dataImage_ || !texture_ || !texture_->Picture || texture_->Picture->IsEmpty() || !object_
        || object_->Triangles.Triangles.empty())
        return false;
    ExteriorOrientation e;
    InitExteriorOrientation(e);
    const LayoutParameters& L = LayoutSettings;
    // Any edit that does not parse stops the setup. Job is then left as it was and nothing
    // renders.
    if (!ReadFloatFromEdit(Edit13, e.X0, LengthFamily, L.MetricUnitsObject, 0, 0)
        || !ReadFloatFromEdit(Edit14, e.Y0, LengthFamily, L.MetricUnitsObject, 0, 0)
        || !ReadFloatFromEdit(Edit15, e.Z0, LengthFamily, L.MetricUnitsObject, 0, 0)
        || !ReadFloatFromEdit(Edit16, e.Omega, AngleFamily, L.AngleUnits, 0, 0)
        || !ReadFloatFromEdit(Edit17, e.Phi, AngleFamily, L.AngleUnits, 0, 0)
        || !ReadFloatFromEdit(Edit18, e.Kappa, AngleFamily, L.AngleUnits, 0, 0))
        return false;
    // The matrix is rebuilt from the typed angles, so edited angles take effect and not the data
    // image's stored matrix.
    RotationMatrix(e.RotationMatrix, 0, e.Omega, e.Phi, e.Kappa);
    e.CoordSystem = 2;
    // The data image's whole orientation, interior included, is taken first; then only its
    // exterior part is replaced by the typed values.
    Job.Target = dataImage_->Orientation;
    Job.Target.Exterior = e;
    const TmcmImage& texture = *texture_->Picture;
    InteriorOrientation& io = Job.Target.Interior;
    // A sensor size of 0 falls back to the texture's size in pixels.
    if (io.Sx == 0)
        io.Sx = texture.Width();
    if (io.Sy == 0)
        io.Sy = texture.Height();
    if (preview) {
        // Sized from the preview box, not the view: the view takes each preview's size, and alternating
        // landscape and portrait cameras would shrink it with every turn until nothing was left.
        if (io.Sy > io.Sx) {
            // Portrait: the height fills the box. For example, Sx = 3000 and Sy = 4000 give 240 by
            // 240*3000/4000 = 180.
            Job.Height = kSimuImagesViewHeight;
            Job.Width = Job.Height * io.Sx / io.Sy;
        } else {
            // Landscape or square: the width fills the box. For example, Sx = 4000 and Sy = 3000
            // give 320 by 320*3000/4000 = 240. std::max keeps a zero Sx from dividing.
            Job.Width = kSimuImagesViewWidth;
            Job.Height = Job.Width * io.Sy / std::max(1, io.Sx);
        }
    } else {
        const TmcmImage* picture = dataImage_->Picture.get();
        // A full render takes the data image's own picture size, and falls back to the sensor size
        // when there is no picture.
        Job.Width = picture ? picture->Width() : io.Sx;
        Job.Height = picture ? picture->Height() : io.Sy;
    }
    // The texture picture stays owned by the project. The destructor clears this pointer before
    // the job outlives the dialog.
    Job.TexturePicture = &texture;
    Job.Texture = texture_->Orientation;
    Job.Mesh = object_->Triangles;
    Job.Check3D = CheckBox1->isChecked();
    Job.ExposureOn = CheckBox2->isChecked();
    Job.TextureBodies.clear();
    // Every selected object row goes in, not just the one rendered.
    if (CheckBox3->isChecked())
        for (int i = 0; i < ListBox2->count(); ++i)
            if (ListBox2->item(i)->isSelected())
                Job.TextureBodies.push_back(ProjectObjects.Object(ListBox2->item(i)->data(Qt::UserRole).toInt()));
    return true;
}

std::unique_ptr<TImageRecord> TSimuRealImagesForm::render(int& status)
{
    abort_ = false;
    running_ = true;
    updateButtons();
    // The progress object is scoped so both bars are hidden and reset before running_ drops and
    // the buttons come back.
    std::unique_ptr<TImageRecord> image;
    {
        TSimuImagesProgress progress(host_, ProgressBar1, abort_);
        image = RenderSyntheticImage(Job, &progress, &abort_, &status);
    }
    running_ = false;
    updateButtons();
    return image;
}

bool TSimuRealImagesForm::Preview()
{
    if (running_ || !setUpJob(true))
        return false;
    int status = 0;
    const std::unique_ptr<TImageRecord> image = render(status);
    if (!image) {
        renderFailed(status);
        return false;
    }
    // The QImage copy stays in PreviewImage. The picture moves into previewPicture_, because the
    // view keeps only a pointer and the record is destroyed on return.
    PreviewImage = simuImagesToQImage(*image->Picture);
    previewPicture_ = std::move(image->Picture);
    // The view takes the job's size at scale 1, so the preview pixels are shown one to one,
    // without fitting.
    PreviewView->setFixedSize(Job.Width, Job.Height);
    PreviewView->SetPicture(previewPicture_.get());
    PreviewView->SetOrigin(QPoint());
    PreviewView->SetScaleToFit(false);
    PreviewView->SetScale(1.0);
    return true;
}

TImageRecord* TSimuRealImagesForm::Create()
{
    if (running_ || !setUpJob(false))
        return nullptr;
    int status = 0;
    std::unique_ptr<TImageRecord> image = render(status);
    if (!image) {
        renderFailed(status);
        return nullptr;
    }
    QString name = Edit1->text().trimmed();
    // An empty name is replaced by the default and written back, so the edit shows the name used.
    if (name.isEmpty()) {
        name = kSimuImagesDefaultName;
        Edit1->setText(name);
    }
    image->Modified = true;
    // Ownership is handed on with the record. If the record is not found in ProjectImages
    // afterwards, it is taken back and deleted on return, and null is returned.
    TImageRecord* raw = image.release();
    addImage(raw, FreeProductImageName(name));
    if (ProjectImages.IndexOfObject(raw) < 0) {
        image.reset(raw);
        return nullptr;
    }
    if (CurrentProject)
        CurrentProject->Modified = true;
    // The image tree is rebuilt only through a host. Without one, the record is added through
    // Services and the tree is left as it is.
    if (host_)
        host_->UpdateImageTree();
    return raw;
}

void TSimuRealImagesForm::renderFailed(int status)
{
    // An abort is the user's own; any other failure (a size beyond the limits, memory) is said.
    if (status != 0 && status != RenderAborted)
        ShowMessageBoxHelp(RenderStatusText(status, Job), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), kSimuImagesHelp);
}

void TSimuRealImagesForm::addImage(TImageRecord* record, const QString& name)
{
    // With no host, the global Services add the image.
    if (host_)
        host_->AddImageToProject(record, name, 0);
    else
        Services().AddImageToProject(record, name, 0);
}

int TSimuRealImagesForm::ReadFile(const QString& fileName)
{
    if (running_)
        return 0;
    // Only the two switches are read from the dialog here; setUpJob is not called, so the
    // orientation edits play no part in a file run.
    Job.Check3D = CheckBox1->isChecked();
    Job.ExposureOn = CheckBox2->isChecked();
    abort_ = false;
    running_ = true;
    updateButtons();
    // Each image goes to disk as it is made, into the project folder (the per-user data folder while
    // the project has none), and only its record is kept: a file of many thousand blocks does not
    // fill the memory.
    const QString folder =
        CurrentProject && !CurrentProject->Directory.isEmpty() ? CurrentProject->Directory : UserDataFolder();
    TSimulatedImageWriter writer(folder, kSimuImagesDefaultName);
    int status = 0;
    {
        TSimuImagesProgress progress(host_, ProgressBar1, abort_);
        status = ReadImageSimulationFile(
            fileName, Job, ProjectImages, [&writer](TSimulatedImage& image) { return writer.Write(image); },
            &progress, &abort_);
    }
    running_ = false;
    updateButtons();
    // An abort takes back the whole file, its written pictures too; the blocks before another error stay.
    if (status == RenderAborted) {
        writer.Discard();
    } else if (const int added = writer.AddTo(ProjectImages); added > 0) {
        if (CurrentProject)
            CurrentProject->Modified = true;
        if (host_) {
            host_->UpdateImageTree();
            host_->ShowStatusText(1, QString::number(added) + QStringLiteral(" simulated images written to ") +
                                         QDir::toNativeSeparators(folder));
        }
    }
    // Every nonzero status is reported here, an abort included.
    if (status != 0)
        ShowMessageBoxHelp(RenderStatusText(status, Job), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), kSimuImagesHelp);
    return status;
}

void RegisterSimulatedImagesForm()
{
    // Registered under the class name. The host reference becomes the pointer the form keeps.
    RegisterDialog(QStringLiteral("TSimuRealImagesForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TSimuRealImagesForm(&host, parent);
    });
}
