/*
 * Runs the modal "Image to object" dialog, which turns the points of one project image into points
 * of an object. When the dialog opens, FormShow fills the image box from ProjectImages and the
 * object box from the project objects, preselecting the current image and object, and then
 * proposes an object name taken from the chosen image. BitBtn1Click reads the correction, the
 * transformation, the overwrite flag and the target name, then hands them to ImageToObject. When
 * that succeeds it lists any new object, refreshes the host's object tree and marks the project
 * modified.
 */
#include "ImageToObjectForm.h"
#include "ObjectRows.h"
#include "EditableCombo.h"
#include "FrameParts.h"
#include "NumericEdit.h"

#include "Bodies.h"
#include "ImageRecord.h"
#include "ImageToObject.h"
#include "MainServices.h"
#include "ProgramState.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kImageToObjectHelpKeyword = QStringLiteral("Objekte_BildZuObjekt");
}

TImageToObjectForm::TImageToObjectForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Image to object"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Image"), this);
    ComboBox1 = new QComboBox(this);
    Label2 = new QLabel(QStringLiteral("Object"), this);
    ComboBox2 = new QComboBox(this);
    MakeEditableCombo(ComboBox2);
    Label3 = new QLabel(QStringLiteral("Correction"), this);
    ComboBox3 = new QComboBox(this);
    // Only index 1 is read as "correct distortion"; index 0, or -1 with no row, means no
    // correction.
    ComboBox3->addItems({QStringLiteral("no distortion correction"), QStringLiteral("with distortion correction")});
    Label4 = new QLabel(QStringLiteral("Transformation"), this);
    ComboBox4 = new QComboBox(this);
    // The item order is the enum order: BitBtn1Click casts the row index straight to
    // ImageToObjectTransform, so reordering or inserting entries changes which transformation
    // runs.
    ComboBox4->addItems({QStringLiteral("no transformation"), QStringLiteral("with exterior orientation"),
                         QStringLiteral("with projective transformation")});
    CheckBox3 = new QCheckBox(QStringLiteral("Overwrite points"), this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(ComboBox3, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(ComboBox4, 3, 1);
    grid->addWidget(CheckBox3, 4, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Create"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons);

    // activated fires only on a user choice, not on setCurrentIndex, so FormShow calls
    // ComboBox1Select itself after preselecting.
    connect(ComboBox1, &QComboBox::activated, this, &TImageToObjectForm::ComboBox1Select);
    connect(BitBtn1, &QPushButton::clicked, this, &TImageToObjectForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, kImageToObjectHelpKeyword); });
}

TImageToObjectForm::~TImageToObjectForm() = default;

void TImageToObjectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A minimize or restore leaves the lists and the typed name as they were, instead of refilling
    // them.
    if (IsMinimizeOrRestore(event))
        return;
    FormShow();
}

void TImageToObjectForm::FormShow()
{
    ComboBox1->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ComboBox1->addItem(ProjectImages.Key(i));
    // Rows are added in ProjectImages order, so a ProjectImages index doubles as a row index; with
    // no current image the first row is taken, or none (-1) when there are no images.
    const int image = CurrentImage ? ProjectImages.IndexOfObject(CurrentImage) : -1;
    ComboBox1->setCurrentIndex(image >= 0 ? image : (ComboBox1->count() > 0 ? 0 : -1));
    ComboBox2->clear();
    AddProjectObjectRows(ComboBox2);
    const int object = RowOfObject(ComboBox2, CurrentObject);
    ComboBox2->setCurrentIndex(object >= 0 ? object : (ComboBox2->count() > 0 ? 0 : -1));
    // Runs after the object row is chosen, so the name proposed from the image replaces that row's
    // text in the edit field.
    ComboBox1Select(ComboBox1->currentIndex());
}

void TImageToObjectForm::ComboBox1Select(int index)
{
    // Index -1 (no images) leaves whatever object text is shown.
    if (index >= 0)
        ComboBox2->setEditText(ImageToObjectName(ComboBox1->itemText(index)));
}

void TImageToObjectForm::BitBtn1Click()
{
    const int index = ComboBox1->currentIndex();
    // Also catches -1 from an empty image list.
    if (!ProjectImages.IsValidIndex(index))
        return;
    ImageToObjectOptions options;
    options.CorrectDistortion = ComboBox3->currentIndex() == 1;
    // max(0, …) turns "no row" (-1) into the first entry, no transformation.
    options.Transform = static_cast<ImageToObjectTransform>(std::max(0, ComboBox4->currentIndex()));
    options.Overwrite = CheckBox3->isChecked();
    QString name;
    // Trimmed, blanks alone refused: object files read names trimmed, so " Wall" would come back as "Wall".
    if (!ReadObjectNameFromCombo(ComboBox2, name))
        return;
    // A picked row names its own object: by the name alone, the second of two objects of one name
    // would write into the first. A name typed over the row goes by the name.
    TBodyRecord* chosen = ObjectOfShownRow(ComboBox2);
    const ImageToObjectResult result =
        ImageToObject(ProjectImages.Object(index), ProjectObjects, name, options, chosen);
    // A null Target means nothing was written, so neither the tree nor the project's modified flag
    // is touched.
    if (!result.Target)
        return;
    // Only a newly created object gets a row, which keeps the box in step with the project's
    // objects.
    if (result.Created)
        AddObjectRow(ComboBox2, name, result.Target);
    host_.UpdateObjectTree();
    if (CurrentProject)
        CurrentProject->Modified = true;
}
