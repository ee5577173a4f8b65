/*
 * A dialog that manages the project's cameras. A list view over ProjectCameras sits beside a panel
 * showing the selected camera, with buttons to create, load, save, copy to the library, edit,
 * rename, remove and assign cameras. SelectedCamera is the state they all share: each handler
 * changes it, or the record it points to, and then calls RefreshCameraList. That call brings the
 * list rows, the enabled buttons, the list's current row and the panel in line with it. showEvent
 * resets the selection and the new-camera counter each time the dialog opens. The file and project
 * work is done by the CameraManagerRules functions; this file adds the messages and the widgets.
 */
#include "CameraNewForm.h"
#include "FrameParts.h"
#include "OutputFile.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "CameraFile.h"
#include "CameraManagerRules.h"
#include "CameraRecord.h"
#include "EditCameraForm.h"
#include "EditorFileDialogs.h"
#include "FrameParts.h"
#include "InteriorOrientation.h"
#include "MessageForms.h"
#include "NameTables.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Services.h"
#include "Settings.h"
#include "SideFiles.h"

// The rows of the camera list: the project's cameras in list order.
class TCameraListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // A flat list, so a valid parent has no children. Rows are read live from ProjectCameras and
    // the model keeps no copy, so any change in the number of cameras must be followed by Reload.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : ProjectCameras.Count();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // A row past the list's end, such as a row asked for between a removal and the reset,
        // gives an empty value instead of reading past the list.
        if (role != Qt::DisplayRole || !ProjectCameras.IsValidIndex(index.row()))
            return {};
        return CameraRowText(*ProjectCameras.Object(index.row()));
    }
    // An empty reset is enough because data() reads the list live. It tells the view that the row
    // count and every row may have changed.
    void Reload()
    {
        beginResetModel();
        endResetModel();
    }
    // Used when the number of cameras is unchanged, as after a rename or a change of the modified
    // flag. The row texts repaint and the view keeps its selection. The guard avoids index(-1)
    // when the list is empty.
    void RowsChanged()
    {
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    }
};

namespace {
// The manual keyword that the Help button opens.
const QString cameraListHelpKeyword = QStringLiteral("Kameras_Kameraliste");

void errorBox(const QString& text)
{
    ShowMessageBox(text, MessageKind::Error, ButtonSet({MessageButton::OK}));
}

// Keeps Return and Enter in the widget it watches.
class TKeepReturn : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key press before the edit or the dialog sees it. Other keys and
    // other event types pass on unchanged.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};
}  // namespace

TCameraNewForm::TCameraNewForm(QWidget* parent) : QDialog(parent), model_(new TCameraListModel(this))
{
    setObjectName(QStringLiteral("CameraNewForm"));
    setWindowTitle(QStringLiteral("Camera"));
    auto* main = new QHBoxLayout(this);

    auto* cameras = new QGroupBox(QStringLiteral("Cameras"), this);
    auto* cl = new QGridLayout(cameras);
    ListBoxCameras = new QListView(cameras);
    ListBoxCameras->setModel(model_);
    ListBoxCameras->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxCameras->setSelectionMode(QAbstractItemView::SingleSelection);
    cl->addWidget(ListBoxCameras, 0, 0, 1, 3);
    BitBtn4 = new QPushButton(QStringLiteral("New"), cameras);
    ComboBox2 = new QComboBox(cameras);
    // The combo's index is passed to InitCameraRecord as the camera type in BitBtn4Click, so the
    // order of CameraTypeNames is the order of the type codes.
    for (const QString& name : CameraTypeNames)
        ComboBox2->addItem(name);
    cl->addWidget(BitBtn4, 1, 0);
    cl->addWidget(ComboBox2, 1, 1, 1, 2);
    LoadCameraButton1 = new QPushButton(QStringLiteral("Load"), cameras);
    LoadCameraButton1->setToolTip(QStringLiteral("Load camera from file"));
    BitBtn8 = new QPushButton(QStringLiteral("Library"), cameras);
    BitBtn8->setToolTip(QStringLiteral("Load camera from library"));
    SaveCameraButton1 = new QPushButton(QStringLiteral("Save"), cameras);
    SaveCameraButton1->setToolTip(QStringLiteral("Save camera to file"));
    cl->addWidget(LoadCameraButton1, 2, 0);
    cl->addWidget(BitBtn8, 2, 1);
    cl->addWidget(SaveCameraButton1, 2, 2);
    BitBtn6 = new QPushButton(QStringLiteral("To library"), cameras);
    BitBtn6->setToolTip(QStringLiteral("Copy camera to library"));
    BitBtn10 = new QPushButton(QStringLiteral("Edit"), cameras);
    BitBtn10->setToolTip(QStringLiteral("Edit parameters"));
    BitBtn12 = new QPushButton(QStringLiteral("Remove"), cameras);
    BitBtn12->setToolTip(QStringLiteral("Remove camera"));
    cl->addWidget(BitBtn6, 3, 0);
    cl->addWidget(BitBtn10, 3, 1);
    cl->addWidget(BitBtn12, 3, 2);
    BitBtn1 = new QPushButton(QStringLiteral("Image"), cameras);
    // As the default button, "Image" is pressed by Return anywhere in the dialog that does not
    // consume the key itself.
    BitBtn1->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("All"), cameras);
    cl->addWidget(BitBtn1, 4, 0);
    cl->addWidget(BitBtn3, 4, 1);
    main->addWidget(cameras, 1);

    auto* right = new QVBoxLayout;
    auto* props = new QGroupBox(QStringLiteral("Properties"), this);
    auto* pl = new QGridLayout(props);
    Edit1 = new QLineEdit(props);
    // Return in the name edit would press "Image": the camera assigned, the window closed, the typed name lost.
    Edit1->installEventFilter(new TKeepReturn(Edit1));
    BitBtn11 = new QPushButton(QStringLiteral("Apply"), props);
    pl->addWidget(new QLabel(QStringLiteral("Camera name"), props), 0, 0);
    pl->addWidget(Edit1, 0, 1);
    pl->addWidget(BitBtn11, 0, 2);
    Label4 = new QLabel(props);
    Label5 = new QLabel(props);
    Label6 = new QLabel(props);
    Label7 = new QLabel(props);
    Label9 = new QLabel(props);
    // The five caption and label pairs fill rows 1 to 5 under the name row. The picture caption
    // then takes row 6 and the picture row 7, across all three columns.
    const std::pair<const char*, QLabel*> rows[] = {{"Camera type", Label4},  {"Focal length", Label5},
                                                    {"Image format", Label6}, {"Sensor format", Label7},
                                                    {"File name", Label9}};
    int r = 1;
    for (const auto& [caption, label] : rows) {
        pl->addWidget(new QLabel(QString::fromLatin1(caption), props), r, 0);
        pl->addWidget(label, r++, 1, 1, 2);
    }
    pl->addWidget(new QLabel(QStringLiteral("Camera picture"), props), r++, 0);
    CameraImageCtrl1 = new QLabel(props);
    // ShowCameraInfo scales the picture to this fixed box, keeping the aspect ratio.
    CameraImageCtrl1->setFixedSize(240, 160);
    CameraImageCtrl1->setAlignment(Qt::AlignCenter);
    pl->addWidget(CameraImageCtrl1, r, 0, 1, 3);
    right->addWidget(props);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn9 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn5 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn2, BitBtn9, BitBtn5})
        buttons->addWidget(b);
    right->addLayout(buttons);
    main->addLayout(right, 1);

    connect(ListBoxCameras, &QListView::clicked, this, [this](const QModelIndex& index) { SelectRow(index.row()); });
    // A row chosen with the keys is selected like a click: otherwise "Image" would assign the camera
    // in the panel while OK takes the highlighted one. Only a selected row counts (Tab makes the
    // first row current without selecting it), and the refresh's own selection changes nothing.
    connect(ListBoxCameras->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = ListBoxCameras->selectionModel()->selectedIndexes();
        if (selected.isEmpty() || !ProjectCameras.IsValidIndex(selected.first().row()))
            return;
        if (ProjectCameras.Object(selected.first().row()) != SelectedCamera)
            SelectRow(selected.first().row());
    });
    // A double click selects the row first, so the parameter editor opens on the camera that was
    // double-clicked.
    connect(ListBoxCameras, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        SelectRow(index.row());
        BitBtn10Click();
    });
    // Each button in this table is connected to its member handler below. Abort and Help get their
    // own connections because they have no member handler.
    const std::pair<QPushButton*, void (TCameraNewForm::*)()> handlers[] = {
        {BitBtn4, &TCameraNewForm::BitBtn4Click},  {LoadCameraButton1, &TCameraNewForm::Laden1Click},
        {BitBtn8, &TCameraNewForm::BitBtn8Click},  {SaveCameraButton1, &TCameraNewForm::Speichern1Click},
        {BitBtn6, &TCameraNewForm::BitBtn6Click},  {BitBtn10, &TCameraNewForm::BitBtn10Click},
        {BitBtn11, &TCameraNewForm::BitBtn11Click}, {BitBtn12, &TCameraNewForm::Entfernen1Click},
        {BitBtn1, &TCameraNewForm::BitBtn1Click},  {BitBtn3, &TCameraNewForm::BitBtn3Click},
        {BitBtn2, &TCameraNewForm::BitBtn2Click},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
    connect(BitBtn9, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn5, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, cameraListHelpKeyword); });
    resize(720, 460);
}

TCameraNewForm::~TCameraNewForm() = default;

// The base class closes the dialog first. The tree is rebuilt after accept, reject and a close by
// the window frame alike.
void TCameraNewForm::done(int result)
{
    QDialog::done(result);
    // Cameras added, renamed or removed show in the project tree's images at once.
    Services().UpdateImageTree();
}

// Static, so it can be called without an open manager. A null camera returns -1 without asking.
// With ask false the question is skipped, and the result is RemoveProjectCamera's.
int TCameraNewForm::RemoveCameraConfirmed(TCameraRecord* camera, bool ask)
{
    if (!camera)
        return -1;
    if (ask && ShowMessageBox(QStringLiteral("Delete camera  \"") + camera->Camera + QStringLiteral("\" ?"),
                              MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                              ReturnAnswer(QuestionYes::ReplacesOtherData)) != mrYes)
        return -1;
    return RemoveProjectCamera(camera);
}

// Each opening picks the selection in this order: none, then CurrentCamera if it is still in the
// project, then the current image's camera, and finally the first camera when there is a current
// image but nothing was picked. Example: the image has no camera and CurrentCamera is no longer
// listed, so the first row is selected. Without a current image and without CurrentCamera nothing
// is selected.
void TCameraNewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    SelectedCamera = nullptr;
    // The counter that NextNewCameraName and LoadCameraFile advance starts again at each opening.
    NewCameraCounter = 0;
    model_->Reload();
    if (CurrentCamera && ProjectCameras.IndexOfObject(CurrentCamera) >= 0)
        SelectedCamera = CurrentCamera;
    BitBtn1->setText(QStringLiteral("Image"));
    if (CurrentImage) {
        // The button names the image it will assign to.
        BitBtn1->setText(QStringLiteral("Image ") + QString::number(CurrentImage->ImageNumber));
        if (CurrentImage->Camera)
            SelectedCamera = CurrentImage->Camera;
        if (!SelectedCamera && ProjectCameras.Count() > 0)
            SelectedCamera = ProjectCameras.Object(0);
    }
    RefreshCameraList();
}

// AnyModified is the OR of every project camera's flag. Which button is enabled by which state is
// decided in CameraManagerButtons.
void TCameraNewForm::UpdateButtons()
{
    TCameraManagerState state;
    state.Selected = SelectedCamera != nullptr;
    state.SelectedModified = SelectedCamera && SelectedCamera->Modified;
    state.HasCurrentImage = CurrentImage != nullptr;
    state.HasImages = ProjectImages.Count() > 0;
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        state.AnyModified = state.AnyModified || ProjectCameras.Object(i)->Modified;
    const TCameraManagerButtons b = CameraManagerButtons(state);
    SaveCameraButton1->setEnabled(b.Save);
    BitBtn10->setEnabled(b.Edit);
    BitBtn12->setEnabled(b.Remove);
    BitBtn1->setEnabled(b.Image);
    BitBtn3->setEnabled(b.All);
    BitBtn2->setEnabled(b.OK);
}

// A full reset is used only when the count differs, after an add or a remove. Otherwise
// RowsChanged repaints the rows without dropping the view's selection. The panel is filled last
// and always shows SelectedCamera, even when that camera has no row.
void TCameraNewForm::RefreshCameraList()
{
    if (model_->rowCount() != ProjectCameras.Count())
        model_->Reload();
    else
        model_->RowsChanged();
    UpdateButtons();
    const int row = SelectedCamera ? ProjectCameras.IndexOfObject(SelectedCamera) : -1;
    if (row >= 0)
        ListBoxCameras->setCurrentIndex(model_->index(row));
    else
        ListBoxCameras->clearSelection();
    ShowCameraInfo();
}

// With no camera the labels and the name are cleared, the name edit is disabled and the picture is
// hidden.
void TCameraNewForm::ShowCameraInfo()
{
    const TCameraRecord* c = SelectedCamera;
    Edit1->setEnabled(c != nullptr);
    if (!c) {
        for (QLabel* l : {Label4, Label5, Label6, Label7, Label9})
            l->clear();
        Edit1->clear();
        CameraImageCtrl1->hide();
        return;
    }
    // setText also clears the edit's modified flag, so any refresh replaces a typed but unapplied
    // name with the record's name. BitBtn11Click then sees it as unchanged.
    Edit1->setText(c->Camera);
    // A type code outside the name table shows an empty text.
    Label4->setText(c->CameraType < CameraTypeNames.size() ? CameraTypeNames[c->CameraType] : QString());
    Label5->setText(CameraLengthText(c->Interior.Ck));
    Label6->setText(CameraLengthText(c->Interior.FormatWidth) + QStringLiteral(" x ") +
                    CameraLengthText(c->Interior.FormatHeight));
    // The sensor size is shown as the bare Sx and Sy numbers; the other sizes go through
    // CameraLengthText.
    Label7->setText(QStringLiteral("%1 x %2").arg(c->Interior.Sx).arg(c->Interior.Sy));
    // The path is shortened in the middle to 300 pixels so its start and end stay visible; the
    // tooltip holds the full path.
    Label9->setText(Label9->fontMetrics().elidedText(c->CameraFile, Qt::ElideMiddle, 300));
    Label9->setToolTip(c->CameraFile);
    // A missing picture file or one that cannot be decoded gives a null pixmap, and the picture
    // box is hidden.
    const QPixmap picture = QFileInfo::exists(c->Picture) ? QPixmap(c->Picture) : QPixmap();
    CameraImageCtrl1->setVisible(!picture.isNull());
    if (!picture.isNull())
        CameraImageCtrl1->setPixmap(
            picture.scaled(CameraImageCtrl1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A row outside the list keeps the previous selection, but the list is refreshed anyway.
void TCameraNewForm::SelectRow(int row)
{
    if (ProjectCameras.IsValidIndex(row))
        SelectedCamera = ProjectCameras.Object(row);
    RefreshCameraList();
}

// While the selected camera has unsaved changes, New does nothing. The new record lives in a
// unique_ptr and is added to the project only after the editor is accepted; on cancel it is freed.
// The counter has already advanced by then, so the next new camera gets the following number.
void TCameraNewForm::BitBtn4Click()
{
    if (SelectedCamera && SelectedCamera->Modified)
        return;
    auto camera = std::make_unique<TCameraRecord>();
    // max(0, ...) turns the combo's -1, meaning no current item, into type 0.
    InitCameraRecord(*camera, static_cast<uint8_t>(std::max(0, ComboBox2->currentIndex())));
    camera->Camera = NextNewCameraName(NewCameraCounter);
    camera->Modified = true;
    const int result = EditCameraModally(camera.get());
    if (result == QDialog::Accepted) {
        // Set again after the editor so the added record is listed with "*" whatever the flag's
        // value when the editor returned.
        camera->Modified = true;
        SelectedCamera = AddProjectCamera(std::move(camera));
    } else {
        SelectedCamera = nullptr;
    }
    RefreshCameraList();
}

int TCameraNewForm::LoadCameraFileEntry(const QString& fileName, int filterIndex)
{
    // Entries that cannot be read are refused before the file is touched, and no camera is added.
    if (!CameraFilterReadable(filterIndex)) {
        errorBox(QStringLiteral("This format is currently not supported"));
        return StatusFormatNotSupported;
    }
    int status = 0;
    // Created before the read and queried after it; its text is reported as what the loaded camera
    // did not take over.
    const TReadNotes notes;
    TCameraRecord* camera = LoadCameraFile(fileName, filterIndex, NewCameraCounter, status);
    if (camera && !notes.Empty())
        ShowMessageBox(QStringLiteral("The camera is loaded, but this was not taken:\n") + notes.Text(),
                       MessageKind::Warning, ButtonSet({MessageButton::OK}));
    // On failure SelectedCamera stays as it was. The message gives the status, the file and the
    // status's explanation, separated by carriage returns.
    if (!camera) {
        errorBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" reading file\r") + fileName +
                 QLatin1Char('\r') + CameraImportMessage(status, fileName) +
                 (notes.Empty() ? QString() : QLatin1Char('\r') + notes.Text()));
        return status;
    }
    SelectedCamera = camera;
    if (CameraFilterNeedsPixelSizeNote(filterIndex))
        ShowMessageBox(QStringLiteral("Enter the metric pixel size in camera parameters and transform with button [CV]"),
                       MessageKind::Information, ButtonSet({MessageButton::OK}));
    return 0;
}

void TCameraNewForm::loadFrom(const QString& folder)
{
    const TFileChoice choice = ChooseOpenFile(this, QStringLiteral("Load"), CameraNameFilters(), folder);
    // An empty file name means the dialog was cancelled.
    if (choice.File.isEmpty())
        return;
    // Only a successful load refreshes the list; on an error the list stays as it was.
    if (LoadCameraFileEntry(choice.File, choice.FilterIndex) == 0)
        RefreshCameraList();
}

void TCameraNewForm::Laden1Click()
{
    loadFrom(QDir::currentPath());
}

void TCameraNewForm::BitBtn8Click()
{
    // The library folder is created first, so the dialog can open inside it even before anything
    // was ever copied there.
    MakeOutputFolder(ApplicationSettings.CameraLibrary);
    loadFrom(ApplicationSettings.CameraLibrary);
}

void TCameraNewForm::Speichern1Click()
{
    TCameraRecord* camera = SelectedCamera;
    if (!camera)
        return;
    // The name only proposes the file: kept as the camera's file, a bare name would be looked up in the
    // current folder, and a project save would list another file of that name as this camera's.
    QString initial = camera->CameraFile.isEmpty() ? SafeFileNamePart(camera->Camera) : camera->CameraFile;
    const QFileInfo info(initial);
    // Only the last suffix is replaced, and a folder is kept only from an absolute path. Example:
    // "/data/cams/wide.v2.ini" gives "/data/cams/wide.v2.cam". A camera without a file gives
    // SafeFileNamePart of its name plus ".cam", with no folder.
    initial = (info.isAbsolute() ? info.absolutePath() + QLatin1Char('/') : QString()) + info.completeBaseName() +
              QStringLiteral(".cam");
    // The entries that write give the name their extension before the dialog asks about it.
    QList<EntryExtension> entries;
    // One entry per filter index from 1 to 11, in order. Entries that cannot save get a default
    // EntryExtension, and mid(1) drops the extension's first character.
    for (int index = 1; index <= CameraFilterCount; ++index)
        entries << (CameraSaveFormatCode(index) < 0 ? EntryExtension{}
                                                    : EntryExtension{CameraSaveExtension(index).mid(1), true});
    const TFileChoice choice = ChooseSaveFile(this, QStringLiteral("Save"), CameraNameFilters(), initial, 1,
                                              QStringLiteral("cam"), entries);
    if (choice.File.isEmpty())
        return;
    // The dialog can still return an entry that cannot save, so the entry is checked again after
    // it closes.
    if (CameraSaveFormatCode(choice.FilterIndex) < 0) {
        errorBox(QStringLiteral("This format is currently not supported"));
        return;
    }
    QString written;
    const int status = SaveCameraAs(camera, choice.File, choice.FilterIndex, written);
    if (status != 0)
        errorBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file\r") + written);
    // Refreshed on success and on error alike, so the "*" and the file name follow whatever
    // SaveCameraAs changed.
    RefreshCameraList();
}

void TCameraNewForm::BitBtn6Click()
{
    TCameraRecord* camera = SelectedCamera;
    if (!camera)
        return;
    if (ShowMessageBox(QStringLiteral("Copy camera \"") + camera->Camera + QStringLiteral("\" to library?"),
                       MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No})) != mrYes)
        return;
    QString file;
    const int status = CopyCameraToLibrary(camera, ApplicationSettings.CameraLibrary, file);
    // When no file name was formed, the message names the library folder.
    if (status != 0)
        errorBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" writing file\r") +
                 (file.isEmpty() ? ApplicationSettings.CameraLibrary : file));
}

void TCameraNewForm::BitBtn10Click()
{
    if (!SelectedCamera)
        return;
    // The modified flag is raised only on OK; the list is refreshed either way.
    if (EditCameraModally(SelectedCamera) == QDialog::Accepted)
        SelectedCamera->Modified = true;
    RefreshCameraList();
}

void TCameraNewForm::BitBtn11Click()
{
    if (!SelectedCamera)
        return;
    // The name is always copied from the edit, but the modified flag is only raised, never
    // cleared. Clearing the edit's own flag means a second Apply with nothing typed does not mark
    // the camera.
    const bool changed = Edit1->isModified();
    SelectedCamera->Camera = Edit1->text();
    SelectedCamera->Modified = SelectedCamera->Modified || changed;
    Edit1->setModified(false);
    RefreshCameraList();
}

void TCameraNewForm::Entfernen1Click()
{
    // Removal needs both a selected camera and a current row in the view. The project is marked
    // modified only when the camera was actually removed.
    if (SelectedCamera && ListBoxCameras->currentIndex().isValid()) {
        if (RemoveCameraConfirmed(SelectedCamera, true) >= 0) {
            SelectedCamera = nullptr;
            model_->Reload();
            if (CurrentProject)
                CurrentProject->Modified = true;
        }
    }
    // After the attempt the first camera is selected, whether or not the removal took place.
    SelectedCamera = ProjectCameras.Count() > 0 ? ProjectCameras.Object(0) : nullptr;
    RefreshCameraList();
}

void TCameraNewForm::BitBtn1Click()
{
    if (!SelectedCamera)
        return;
    if (SelectedCamera->Camera.isEmpty())
        SelectedCamera->Camera = QStringLiteral("New camera");
    // CurrentCamera is set before the assignment and stays set when the assignment fails, while
    // the dialog remains open to show the error.
    CurrentCamera = SelectedCamera;
    if (AssignCameraToImage(SelectedCamera, CurrentImage) != 0) {
        errorBox(QStringLiteral("Bitmap size is not equal to sensor size"));
        return;
    }
    accept();
}

void TCameraNewForm::BitBtn3Click()
{
    if (!SelectedCamera)
        return;
    if (SelectedCamera->Camera.isEmpty())
        SelectedCamera->Camera = QStringLiteral("New camera");
    CurrentCamera = SelectedCamera;
    // The result of each image's assignment is not checked, and the dialog closes after the loop
    // in every case.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        AssignCameraToImage(SelectedCamera, ProjectImages.Object(i));
    accept();
}

void TCameraNewForm::BitBtn2Click()
{
    // OK takes the row highlighted in the view, not SelectedCamera. With no highlighted row
    // CurrentCamera stays as it was.
    const QModelIndexList selected = ListBoxCameras->selectionModel()->selectedIndexes();
    if (!selected.isEmpty() && ProjectCameras.IsValidIndex(selected.first().row()))
        CurrentCamera = ProjectCameras.Object(selected.first().row());
    accept();
}
