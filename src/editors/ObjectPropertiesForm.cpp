/*
 * Dialog for the current project object: a selection group (object list, name, info, colour,
 * visibility), an Object page with counts, texture and bounding box, a Transformation page, and
 * four data pages held in placeholder tabs 2 to 5. The combo boxes carry object pointers that
 * objectOf checks against the project list, and ForgetRecord removes freed ones. RefreshPages is
 * the common refresh path: it fills the Object page, shows the transformation, signals the data
 * pages and then sets the control states. Visibility, colour, texture, part deletion,
 * transformation and dimension calculation change the object at once and mark the project
 * modified; the info text, dimensions, cloud values and point ticks are taken only by OK through
 * ApplyChanges.
 */
#include "ObjectPropertiesForm.h"
#include "FrameParts.h"

#include "Bodies.h"
#include "ChildForm.h"
#include "CloudTrianglePages.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ObjectActions.h"
#include "ObjectCoordinatesPage.h"
#include "PolygonPage.h"
#include "PointEditForm.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"
#include "StyleLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>
#include <vector>

namespace {

void markObjectsModified()
{
    // Without a project nothing is marked.
    if (CurrentProject)
        CurrentProject->Modified = true;
}

TDateTime now()
{
    return EncodeDateTime(QDate::currentDate(), QTime::currentTime());
}

bool confirmObjectChange(const QString& text)
{
    // True only for Yes; No, closing the box and Help all count as a refusal.
    return ShowMessageBoxHelp(text, MessageKind::Confirmation,
                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                              ReturnAnswer(QuestionYes::ReplacesOtherData),
                              QStringLiteral("Objekte_Objekteigenschaften")) == mrYes;
}

// A refused value: the edit turns the invalid-edit orange and takes the focus; the dialog stays open
// and no message box is shown.
void refuseObjectEdit(QLineEdit* edit)
{
    QPalette palette = edit->palette();
    // The orange base stays on the edit after this call.
    palette.setColor(QPalette::Base, QColor(0xFF, 0x80, 0x00));
    edit->setPalette(palette);
    MarkRefusedEdit(edit);
}

}  // namespace

// The placeholder tabs for pages 2 to 5 must exist before AddObjectDataPages and SetPageWidget
// run, because those pages are put in by tab index and keep the placeholder captions.
TObjectPropertiesForm::TObjectPropertiesForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Properties"));
    PointEditor = new TEdit3DPointForm(this);
    auto* layout = new QVBoxLayout(this);

    auto* group = new QGroupBox(QStringLiteral("Selection"), this);
    auto* g = new QGridLayout(group);
    ComboBox2 = new QComboBox(group);
    Edit1 = new QLineEdit(group);
    Button1 = new QPushButton(QStringLiteral("Rename"), group);
    Edit7 = new QLineEdit(group);
    Button8 = new QPushButton(QStringLiteral("New"), group);
    Button2 = new QPushButton(QStringLiteral("Delete"), group);
    Panel16 = new TColorPanel(group);
    Panel16->setToolTip(QStringLiteral("Select object color"));
    CheckBox2 = new QCheckBox(QStringLiteral("Visible"), group);
    g->addWidget(new QLabel(QStringLiteral("Object"), group), 0, 0);
    g->addWidget(ComboBox2, 0, 1);
    g->addWidget(Button8, 0, 2);
    g->addWidget(Button2, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Object name"), group), 1, 0);
    g->addWidget(Edit1, 1, 1);
    g->addWidget(Button1, 1, 2);
    g->addWidget(Panel16, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Info"), group), 2, 0);
    g->addWidget(Edit7, 2, 1);
    g->addWidget(CheckBox2, 2, 2);
    layout->addWidget(group);

    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(buildObjectPage(), QStringLiteral("Object"));
    PageControl1->addTab(buildTransformationPage(), QStringLiteral("Transformation"));
    // Empty placeholder widgets that hold the indices and captions 2 to 5 until the real pages
    // replace them.
    for (const char* caption : {"Object coordinates", "Polygons", "Point cloud/DTM", "Triangles"})
        PageControl1->addTab(new QWidget(PageControl1), QLatin1String(caption));
    layout->addWidget(PageControl1, 1);
    AddObjectDataPages(*this);

    auto* buttons = new QHBoxLayout;
    SpeedButton6 = new QToolButton(this);
    SpeedButton6->setArrowType(Qt::LeftArrow);
    SpeedButton6->setToolTip(QStringLiteral("Previous object"));
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setArrowType(Qt::RightArrow);
    SpeedButton3->setToolTip(QStringLiteral("Next object"));
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn8 = new QPushButton(QStringLiteral("Help"), this);
    BitBtn2->setDefault(true);
    buttons->addWidget(SpeedButton6);
    buttons->addWidget(SpeedButton3);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn8);
    layout->addLayout(buttons);

    // activated fires only on a user choice, so the programmatic index changes in
    // selectCurrentInCombo do not switch the object.
    connect(ComboBox2, &QComboBox::activated, this, &TObjectPropertiesForm::ComboBox2Select);
    connect(SpeedButton6, &QToolButton::clicked, this, &TObjectPropertiesForm::PreviousObject);
    connect(SpeedButton3, &QToolButton::clicked, this, &TObjectPropertiesForm::NextObject);
    connect(Button8, &QPushButton::clicked, this, &TObjectPropertiesForm::NewObject);
    connect(Button2, &QPushButton::clicked, this, &TObjectPropertiesForm::DeleteObject);
    connect(Button1, &QPushButton::clicked, this, &TObjectPropertiesForm::RenameObject);
    // Visible and colour change the object at once: unmarked, Close then Exit lost them unasked.
    connect(CheckBox2, &QCheckBox::clicked, this, [](bool on) {
        if (!CurrentObject)
            return;
        CurrentObject->BodyActive = on;
        markObjectsModified();
    });
    connect(Panel16, &TColorPanel::ColorChosen, this, [](TColor color) {
        if (!CurrentObject)
            return;
        CurrentObject->BodyColor = color;
        markObjectsModified();
    });
    // Enter in the name or info edit renames.
    for (QLineEdit* edit : {Edit1, Edit7})
        edit->installEventFilter(this);
    connect(Edit1, &QLineEdit::returnPressed, this, &TObjectPropertiesForm::RenameObject);
    // Both edits rename from Edit1's text; the info text itself is taken only by OK.
    connect(Edit7, &QLineEdit::returnPressed, this, &TObjectPropertiesForm::RenameObject);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TObjectPropertiesForm::UpdateControlStates);
    // OK closes only when ApplyChanges succeeds; a refused value keeps the dialog open with the
    // offending edit marked.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (ApplyChanges()) {
            markObjectsModified();
            accept();
        }
    });
    // Close skips ApplyChanges, but the changes already applied at once stay on the object.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn8, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Objekte_Objekteigenschaften"));
    });
    // The coordinates page replaces placeholder tab 2 and is found later by findChild in
    // ApplyChanges.
    SetPageWidget(2, new TObjectCoordinatesPage(*this, PageControl1));
}

TObjectPropertiesForm::~TObjectPropertiesForm() = default;

QWidget* TObjectPropertiesForm::buildObjectPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* info = new QGroupBox(QStringLiteral("Information"), page);
    auto* form = new QGridLayout(info);
    int row = 0;
    // Each call puts the caption in column 1 and the value label in column 2 of the current row,
    // then advances the row.
    auto line = [&](const QString& caption, QLabel*& value) {
        form->addWidget(new QLabel(caption, info), row, 1);
        value = new QLabel(info);
        form->addWidget(value, row++, 2);
    };
    line(QStringLiteral("File format"), LabelFormat);
    line(QStringLiteral("File name"), LabelFile);
    const char* const counts[] = {"Object points", "Polygons", "Point cloud/DTM", "Triangles", "Images"};
    for (int i = 0; i < 5; ++i) {
        // The delete button goes into column 0 before line() advances the row, so it shares its
        // count's row; index i matches the order of the questions in DeleteObjectPart.
        DeleteButtons[size_t(i)] = new QToolButton(info);
        DeleteButtons[size_t(i)]->setText(QStringLiteral("X"));
        form->addWidget(DeleteButtons[size_t(i)], row, 0);
        line(QLatin1String(counts[i]), Counts[size_t(i)]);
        connect(DeleteButtons[size_t(i)], &QToolButton::clicked, this, [this, i] { DeleteObjectPart(i); });
    }
    sbTextureImage = new QToolButton(info);
    sbTextureImage->setText(QStringLiteral("X"));
    form->addWidget(sbTextureImage, row, 0);
    line(QStringLiteral("Texture image"), Label59);
    // A click on the texture label is handled in eventFilter and opens the image choice.
    Label59->setCursor(Qt::PointingHandCursor);
    Label59->installEventFilter(this);
    connect(sbTextureImage, &QToolButton::clicked, this, &TObjectPropertiesForm::RemoveTextureImage);
    line(QStringLiteral("Created on"), LabelCreated);
    line(QStringLiteral("Modified on"), LabelModified);
    // Room for a whole date and time from the start: the texts come only when the window shows.
    for (QLabel* date : {LabelCreated, LabelModified})
        date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00 September 0000 00:00:00")) + 4);
    layout->addWidget(info, 1);

    GroupDimensions = new QGroupBox(QStringLiteral("Dimensions"), page);
    auto* dims = new QGridLayout(GroupDimensions);
    dims->addWidget(new QLabel(QStringLiteral("Min."), GroupDimensions), 0, 1);
    dims->addWidget(new QLabel(QStringLiteral("Max."), GroupDimensions), 0, 2);
    const char* const axes[] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        dims->addWidget(new QLabel(QLatin1String(axes[a]), GroupDimensions), a + 1, 0);
        for (int m = 0; m < 2; ++m) {
            QLineEdit* edit = new QLineEdit(GroupDimensions);
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-00000.0000 mm  ")));
            // Stored as 2*axis + min/max (X min 0, X max 1, Y min 2, and so on up to Z max 5), the
            // same order ShowDimensions and ApplyDimensions use.
            Dimensions[size_t(2 * a + m)] = edit;
            dims->addWidget(edit, a + 1, m + 1);
            // A typed comma is turned into a point at once, so the texts handed to the parsers use
            // the point as decimal sign.
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
                if (text.contains(QLatin1Char(',')))
                    edit->setText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
            });
        }
    }
    Button5 = new QPushButton(QStringLiteral("Calculate"), GroupDimensions);
    dims->addWidget(Button5, 4, 1, 1, 2);
    connect(Button5, &QPushButton::clicked, this, &TObjectPropertiesForm::CalculateDimensions);
    layout->addWidget(GroupDimensions);
    return page;
}

QWidget* TObjectPropertiesForm::buildTransformationPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* parameters = new QGroupBox(QStringLiteral("Parameters"), page);
    auto* grid = new QGridLayout(parameters);
    ComboBox3 = new QComboBox(parameters);
    ComboBox4 = new QComboBox(parameters);
    grid->addWidget(new QLabel(QStringLiteral("Source object"), parameters), 0, 0);
    grid->addWidget(ComboBox3, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Target object"), parameters), 0, 2);
    grid->addWidget(ComboBox4, 0, 3);
    const char* const labels[] = {"Xo", "Yo", "Zo", "omega", "phi", "kappa", "m"};
    for (int i = 0; i < 7; ++i) {
        QLineEdit* edit = new QLineEdit(parameters);
        TransformEdits[size_t(i)] = edit;
        // Offsets go into rows 1 to 3 of column 0, angles into rows 1 to 3 of column 2, and m into
        // row 4 of column 0; for example, i = 4 (phi) gives row 2, column 2, and i = 6 gives 1 + 0
        // + 3 = 4.
        const int r = 1 + i % 3 + (i == 6 ? 3 : 0);
        const int c = i < 3 || i == 6 ? 0 : 2;
        grid->addWidget(new QLabel(QLatin1String(labels[i]), parameters), r, c);
        grid->addWidget(edit, r, c + 1);
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            if (text.contains(QLatin1Char(',')))
                edit->setText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
        });
    }
    layout->addWidget(parameters);
    layout->addWidget(new QLabel(QStringLiteral("Rotation matrix"), page));
    // Read-only 3 by 3 display of the rotation matrix; StringGrid1 below lists the body type
    // parameters.
    StringGrid3 = new QTableWidget(3, 3, page);
    StringGrid3->horizontalHeader()->setVisible(false);
    StringGrid3->verticalHeader()->setVisible(false);
    StringGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(StringGrid3);
    Label66 = new QLabel(page);
    StringGrid1 = new QTableWidget(0, 2, page);
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(Label66);
    layout->addWidget(StringGrid1);
    auto* buttons = new QHBoxLayout;
    Button3 = new QPushButton(QStringLiteral("Assign transformation"), page);
    Button4 = new QPushButton(QStringLiteral("Transform object points"), page);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Choosing a source object shows its transformation in the edits, which TransformPoints then
    // reads back.
    connect(ComboBox3, &QComboBox::activated, this, [this] { ShowTransformation(objectOf(ComboBox3)); });
    connect(Button3, &QPushButton::clicked, this, &TObjectPropertiesForm::AssignTransformation);
    connect(Button4, &QPushButton::clicked, this, &TObjectPropertiesForm::TransformPoints);
    return page;
}

void TObjectPropertiesForm::SetPageWidget(int index, QWidget* page)
{
    // Only the data page slots 2 to 5 can be replaced; other indices and a null page leave the
    // tabs as they are.
    if (index < 2 || index > 5 || !page)
        return;
    const QString caption = PageControl1->tabText(index);
    QWidget* old = PageControl1->widget(index);
    PageControl1->removeTab(index);
    // The old widget is deleted only after its tab is removed, and the new page takes the same
    // index and caption.
    delete old;
    PageControl1->insertTab(index, page, caption);
}

TBodyRecord* TObjectPropertiesForm::objectOf(const QComboBox* box) const
{
    if (box->currentIndex() < 0)
        return nullptr;
    // The data is the object pointer stored by fillObjectLists or NewObject; a pointer no longer
    // in the project list gives null rather than being used.
    auto* body = static_cast<TBodyRecord*>(box->currentData().value<void*>());
    return ProjectObjects.IndexOfObject(body) >= 0 ? body : nullptr;
}

void TObjectPropertiesForm::fillObjectLists()
{
    for (QComboBox* box : {ComboBox2, ComboBox3, ComboBox4}) {
        // Signals are blocked while the list is rebuilt, so clearing and filling call no slot.
        const QSignalBlocker blocker(box);
        box->clear();
        // Row i holds project object i, which lets selectCurrentInCombo and ComboBox2Select use
        // project indices as combo rows.
        for (int i = 0; i < ProjectObjects.Count(); ++i)
            box->addItem(ProjectObjects.Object(i)->Body, QVariant::fromValue<void*>(ProjectObjects.Object(i)));
    }
    selectCurrentInCombo();
    // Source and target start on the current object.
    ComboBox3->setCurrentIndex(ComboBox2->currentIndex());
    ComboBox4->setCurrentIndex(ComboBox2->currentIndex());
}

void TObjectPropertiesForm::selectCurrentInCombo()
{
    const QSignalBlocker blocker(ComboBox2);
    // With no current object the selection is cleared to -1.
    ComboBox2->setCurrentIndex(CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1);
}

void TObjectPropertiesForm::showEvent(QShowEvent* event)
{
    // Minimizing or restoring only shows the dialog and skips the refill.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // Callers name the page by number, as with the options dialog.
    if (property("Tag").isValid())
        PageControl1->setCurrentIndex(property("Tag").toInt());
    fillObjectLists();
    RefreshPages();
    QDialog::showEvent(event);
}

bool TObjectPropertiesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label59 && event->type() == QEvent::MouseButtonRelease) {
        ChooseTextureImage();
        // The release is consumed so the label does no further handling of it.
        return true;
    }
    // While the name or info edit has the focus, Enter renames instead of ending the dialog.
    if ((watched == Edit1 || watched == Edit7) && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool inside = event->type() == QEvent::FocusIn;
        // Clearing default and auto-default while the edit has focus lets Enter reach
        // returnPressed (RenameObject); leaving the edit gives OK back the default.
        BitBtn2->setDefault(!inside);
        BitBtn2->setAutoDefault(!inside);
    }
    return QDialog::eventFilter(watched, event);
}

void TObjectPropertiesForm::DropProject()
{
    for (QComboBox* box : {ComboBox2, ComboBox3, ComboBox4}) {
        const QSignalBlocker blocker(box);
        box->clear();
    }
    // Refreshes with whatever CurrentObject is at this point; the lists stay empty until the next
    // show fills them.
    RefreshPages();
}

void TObjectPropertiesForm::RefreshPages()
{
    // Control states come last because they depend on the current object and on the page shown
    // after the refill.
    FillObjectPage();
    ShowTransformation(CurrentObject);
    emit PagesRefreshed();
    UpdateControlStates();
}

void TObjectPropertiesForm::ShowCurrentObject()
{
    selectCurrentInCombo();
    RefreshPages();
}

void TObjectPropertiesForm::ForgetRecord(const TFreedRecord& freed)
{
    // Every entry with the freed pointer is removed from all three lists, searching again after
    // each removal until none is left.
    if (freed.Body) {
        const QVariant stale = QVariant::fromValue<void*>(const_cast<TBodyRecord*>(freed.Body));
        for (QComboBox* box : {ComboBox2, ComboBox3, ComboBox4}) {
            const QSignalBlocker blocker(box);
            for (int at = box->findData(stale); at >= 0; at = box->findData(stale))
                box->removeItem(at);
        }
        RefreshPages();
    } else if (freed.Image && isVisible()) {
        RefreshPages();  // the texture shown may have gone
    }
}

void TObjectPropertiesForm::UpdateControlStates()
{
    // One rule from ObjectControls decides both the tab widget and the style button of the page
    // shown.
    const ObjectControlStates states = ObjectControls(CurrentObject, PageControl1->currentIndex());
    PageControl1->setEnabled(states.Pages);
    // The style buttons share one rule, applied to the button of the page shown.
    QWidget* page = PageControl1->currentWidget();
    QToolButton* style = nullptr;
    if (auto* points = qobject_cast<TObjectCoordinatesPage*>(page))
        style = points->SpeedButton1;
    else if (auto* polygons = qobject_cast<TPolygonPage*>(page))
        style = polygons->SpeedButton2;
    else if (auto* cloud = qobject_cast<TPointCloudPage*>(page))
        style = cloud->SpeedButton4;
    else if (auto* triangles = qobject_cast<TTrianglePage*>(page))
        style = triangles->SpeedButton5;
    if (style)
        style->setEnabled(states.StyleButton);
}

void TObjectPropertiesForm::FillObjectPage()
{
    TBodyRecord* object = CurrentObject;
    setWindowTitle(QStringLiteral("Properties of: ") + (object ? object->Body : QString()));
    const bool has = object != nullptr;
    // Without an object, the Dimensions group, Rename, Delete, the colour panel and tabs 1 to 3
    // are disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupDimensions, Button1, Button2, Panel16})
        w->setEnabled(has);
    for (int page = 1; page <= 3; ++page)
        PageControl1->setTabEnabled(page, has);
    if (!has) {
        // Only the counts are reset; the name, info and other labels keep their last texts.
        for (QLabel* count : Counts)
            count->setText(QStringLiteral("0"));
        return;
    }
    Edit1->setText(object->Body);
    Edit7->setText(object->BodyText.join(QLatin1Char(' ')));
    CheckBox2->setChecked(object->BodyActive);
    Panel16->SetColor(object->BodyColor);
    // A format index beyond the name list shows the last name.
    LabelFormat->setText(ObjectFormatNames[std::min<size_t>(object->BodySetting, ObjectFormatNames.size() - 1)]);
    LabelFile->setText(object->BodyFile);
    Counts[0]->setText(QString::number(object->Points ? object->Points->Points.size() : 0));
    Counts[1]->setText(QString::number(object->Polygons ? object->Polygons->Count() : 0));
    Counts[2]->setText(QString::number(object->PointCloud ? object->PointCloud->CloudCount : 0));
    Counts[3]->setText(QString::number(object->Triangles.Triangles.size()));
    Counts[4]->setText(QString::number(object->PointImages ? object->PointImages->Count() : 0));
    Label59->setText(object->BodyTexture ? object->BodyTexture->ImageFile : QString());
    QString text;
    DateTimeToText(false, SystemFormatSettings(), text, object->BodyCreated);
    LabelCreated->setText(text);
    DateTimeToText(false, SystemFormatSettings(), text, object->BodyModified);
    LabelModified->setText(text);
    ShowDimensions(*object);
}

void TObjectPropertiesForm::ShowDimensions(const TBodyRecord& object)
{
    const int unit = LayoutSettings.MetricUnitsObject;
    const double values[6] = {object.MinPoint.X, object.MaxPoint.X, object.MinPoint.Y,
                              object.MaxPoint.Y, object.MinPoint.Z, object.MaxPoint.Z};
    for (int i = 0; i < 6; ++i)
        ShowValueInEdit(Dimensions[size_t(i)], values[i], 0, 0, LengthFamily, unit, 0, LayoutSettings.DecimalsObject, true);
}

void TObjectPropertiesForm::ShowTransformation(const TBodyRecord* object)
{
    if (!object)
        return;
    const ExteriorOrientation& t = object->Transformation;
    const int unit = LayoutSettings.MetricUnitsObject;
    const int decimals = LayoutSettings.DecimalsObject;
    const double lengths[3] = {t.X0, t.Y0, t.Z0};
    // Lengths are shown in the object unit and decimals, angles in the angle unit, and the mean
    // scale as a plain number with 8 decimals.
    for (int i = 0; i < 3; ++i)
        ShowValueInEdit(TransformEdits[size_t(i)], lengths[i], 0, 0, LengthFamily, unit, 0, decimals, true);
    const double angles[3] = {t.Omega, t.Phi, t.Kappa};
    for (int i = 0; i < 3; ++i)
        ShowValueInEdit(TransformEdits[size_t(3 + i)], angles[i], 0, 0, AngleFamily, LayoutSettings.AngleUnits, 0,
                        LayoutSettings.DecimalsAngle, true);
    ShowValueInEdit(TransformEdits[6], t.MeanScale, 0, 0, NumberFamily, 0, 0, 8, false);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            StringGrid3->setItem(i, j, new QTableWidgetItem(FloatToText(12, 8, t.RotationMatrix(i + 1, j + 1))));
    // The body type is clamped to 0 to 2; type 1 lists parameters a and b, type 2 lists a to d,
    // and type 0 hides the list.
    const int type = std::clamp(int(object->BodyType), 0, 2);
    Label66->setText(QStringLiteral("Parameters: ") + BodyTypeNames[size_t(type)]);
    const bool element = type == 1 || type == 2;
    Label66->setVisible(element);
    StringGrid1->setVisible(element);
    StringGrid1->setRowCount(type == 1 ? 2 : type == 2 ? 4 : 0);
    for (int k = 0; k < StringGrid1->rowCount(); ++k) {
        StringGrid1->setItem(k, 0, new QTableWidgetItem(QString(QChar('a' + k))));
        StringGrid1->setItem(k, 1, new QTableWidgetItem(FloatToText(12, 8, object->BodyTypeParameters[size_t(k)])));
    }
}

void TObjectPropertiesForm::RedrawImageWindows(int mode)
{
    auto redraw = [](TImageRecord* image) {
        if (auto* window = image ? dynamic_cast<TChildForm1*>(image->Window) : nullptr)
            window->RedrawImageWindow(false);
    };
    // Mode 1 redraws the current image only while it is still in the project, mode 2 redraws every
    // image, and any other mode redraws nothing.
    if (mode == 1 && CurrentImage && ProjectImages.IndexOfObject(CurrentImage) >= 0)
        redraw(CurrentImage);
    else if (mode == 2)
        for (int i = 0; i < ProjectImages.Count(); ++i)
            redraw(ProjectImages.Object(i));
}

bool TObjectPropertiesForm::ApplyChanges()
{
    TBodyRecord* object = CurrentObject;
    // With no object, OK succeeds and the dialog closes.
    if (!object)
        return true;
    if (!object->Points)
        object->Points = std::make_unique<TCoordinateListXYZ>(object);
    // Snapshot of everything a refused OK may already have written (info, point off flags, box,
    // cloud format and order), compared afterwards to decide whether to mark the project.
    const auto written = [object] {
        std::vector<uint8_t> off;
        for (const ObjectPointRecord& p : object->Points->Points)
            off.push_back(p.PointOff);
        const TPointCloud* cloud = object->PointCloud.get();
        return std::tuple(object->BodyText, std::move(off), object->MinPoint.X, object->MinPoint.Y, object->MinPoint.Z,
                          object->MaxPoint.X, object->MaxPoint.Y, object->MaxPoint.Z,
                          cloud ? cloud->PointCloudFormat : 0, cloud ? cloud->PointCloudOrder : 0);
    };
    const auto before = written();
    // The info text and the rows' ticks are taken by every OK, also one refused for a value below.
    const QString info = Edit7->text();
    object->BodyText = info.isEmpty() ? QStringList{} : QStringList{info};
    std::array<QString, 6> texts;
    for (int i = 0; i < 6; ++i)
        texts[size_t(i)] = Dimensions[size_t(i)]->text();
    QLineEdit* refused = nullptr;
    int refusedPage = 0;
    // The dimensions are checked first; the cloud page values are stored only when the dimensions
    // read, and a refused cloud value switches to page 4.
    const int bad = ::ApplyDimensions(texts, LayoutSettings.MetricUnitsObject, *object);
    if (bad >= 0) {
        refused = Dimensions[size_t(bad)];
    } else if (auto* cloudPage = findChild<TPointCloudPage*>()) {
        refused = cloudPage->StoreCloudValues();
        refusedPage = 4;
    }
    // The ticks are applied whether or not a value was refused.
    if (auto* pointsPage = findChild<TObjectCoordinatesPage*>())
        pointsPage->Model().ApplyTicks();
    if (refused) {
        // What the refused OK wrote stays: unmarked, Close then Exit lost it unasked.
        if (written() != before)
            markObjectsModified();
        PageControl1->setCurrentIndex(refusedPage);
        refuseObjectEdit(refused);
        return false;
    }
    // On success only the modification time is set here; the OK handler marks the project
    // modified.
    object->BodyModified = now();
    return true;
}

void TObjectPropertiesForm::ComboBox2Select(int index)
{
    // The combo row equals the project index, so an invalid row changes nothing.
    if (!ProjectObjects.IsValidIndex(index))
        return;
    CurrentObject = ProjectObjects.Object(index);
    RefreshPages();
}

void TObjectPropertiesForm::PreviousObject()
{
    if (ProjectObjects.Count() == 0)
        return;
    // Without a current object the cycle starts from 0 for Previous and from -1 for Next.
    const int index = CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : 0;
    CurrentObject = ProjectObjects.Object(PreviousIndexCyclic(index, ProjectObjects.Count()));
    selectCurrentInCombo();
    RefreshPages();
}

void TObjectPropertiesForm::NextObject()
{
    if (ProjectObjects.Count() == 0)
        return;
    const int index = CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1;
    CurrentObject = ProjectObjects.Object(NextIndexCyclic(index, ProjectObjects.Count()));
    selectCurrentInCombo();
    RefreshPages();
}

void TObjectPropertiesForm::NewObject()
{
    TBodyRecord* body = NewProjectObject();
    // A null result leaves the dialog unchanged.
    if (!body)
        return;
    ComboBox2->addItem(body->Body, QVariant::fromValue<void*>(body));
    selectCurrentInCombo();
    RefreshPages();
}

void TObjectPropertiesForm::DeleteObject()
{
    // The row is read before the deletion, which is done by project index.
    const int index = ComboBox2->currentIndex();
    TBodyRecord* object = objectOf(ComboBox2);
    if (object && confirmObjectChange(QStringLiteral("Delete object  \"") + object->Body + QStringLiteral("\" ?"))) {
        // The object leaves every list of the dialog as it leaves the project (ForgetRecord).
        DeleteProjectObjectAt(index);
        selectCurrentInCombo();
    }
    // Runs even when deletion is declined or nothing is selected.
    RefreshPages();
}

void TObjectPropertiesForm::RenameObject()
{
    const int index = ComboBox2->currentIndex();
    // Renames only when the selected row is the current object, so the project and the combo
    // change the same entry.
    if (!CurrentObject || index < 0 || ProjectObjects.IndexOfObject(CurrentObject) != index)
        return;
    RenameProjectObject(index, Edit1->text());
    ComboBox2->setItemText(index, Edit1->text());
    FillObjectPage();
}

void TObjectPropertiesForm::CalculateDimensions()
{
    if (!CurrentObject)
        return;
    const auto corners = [](const TBodyRecord& b) {
        return std::array{b.MinPoint.X, b.MinPoint.Y, b.MinPoint.Z, b.MaxPoint.X, b.MaxPoint.Y, b.MaxPoint.Z};
    };
    const auto before = corners(*CurrentObject);
    // The project is marked only when recalculating actually changed a corner.
    UpdateBodyExtents(*CurrentObject);
    // The box is stored with the object: unmarked, Close then Exit kept the old dimensions unasked.
    if (corners(*CurrentObject) != before)
        markObjectsModified();
    FillObjectPage();
}

void TObjectPropertiesForm::DeleteObjectPart(int part)
{
    TBodyRecord* object = CurrentObject;
    if (!object)
        return;
    static const char* const questions[] = {"Delete all object points?", "Delete all polygons?", "Delete point cloud?",
                                            "Delete triangles?", "Delete point images?"};
    // A part that is already empty asks nothing and changes nothing, but its page is still
    // refilled below.
    const bool has[] = {object->Points && !object->Points->Points.empty(),
                        object->Polygons && object->Polygons->Count() > 0, object->PointCloud != nullptr,
                        !object->Triangles.Triangles.empty(), object->PointImages && object->PointImages->Count() > 0};
    if (has[part] && confirmObjectChange(QLatin1String(questions[part]))) {
        switch (part) {
        case 0:
            // Clearing the points also clears the polygons.
            ClearPointsXYZ(*object->Points);
            if (object->Polygons)
                object->Polygons->Clear();
            break;
        case 1: object->Polygons->Clear(); break;
        case 2: object->PointCloud.reset(); break;
        case 3:
            object->Triangles.Triangles.clear();
            object->Triangles.TriangleCount = 0;
            break;
        default:
            // Deleted from last to first, so the indices still to be deleted stay valid.
            for (int i = object->PointImages->Count() - 1; i >= 0; --i)
                DeletePointImage(*object->PointImages, i);
            break;
        }
        markObjectsModified();
    }
    // Each part fills only its own page: a refill of the point list would ask for more than 1000 rows again.
    switch (part) {
    // Deleting points also touches polygons, so every page is refreshed.
    case 0: RefreshPages(); return;
    case 1:
        if (auto* page = findChild<TPolygonPage*>())
            page->FillPolygonList();
        break;
    case 2:
        if (auto* page = findChild<TPointCloudPage*>())
            page->FillPointCloudPage();
        break;
    case 3:
        // The triangle page would go on counting the deleted mesh.
        if (auto* page = findChild<TTrianglePage*>())
            page->FillTrianglePage();
        break;
    default: break;
    }
    FillObjectPage();
}

void TObjectPropertiesForm::ChooseTextureImage()
{
    if (!CurrentObject)
        return;
    QStringList names;
    // Names in project order; the choice is resolved back by name with Find.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        names << ProjectImages.Key(i);
    TListSelectForm& list = ListSelectForm();
    list.setWindowTitle(QStringLiteral("Images"));
    list.SourceItems = &names;
    list.SetMultiSelect(false);
    list.SelectedIndex = 0;
    const int result = RunModal(list);
    // The list pointed at a local string list, so it is detached once the modal run ends.
    list.SourceItems = nullptr;
    // By its name: with "Sort" on, the chosen row counted in the sorted list gave another image.
    TImageRecord* texture = result == mrOK && !list.SelectedItems.isEmpty() ? ProjectImages.Find(list.SelectedItems.first()) : nullptr;
    if (!texture)
        return;
    CurrentObject->BodyTexture = texture;
    CurrentObject->BodyModified = now();
    // The texture is the object's at once: unmarked, Close then Exit lost it unasked.
    markObjectsModified();
    FillObjectPage();
}

void TObjectPropertiesForm::RemoveTextureImage()
{
    if (!CurrentObject)
        return;
    // Removed at once: unmarked, Close then Exit brought the texture back unasked.
    if (CurrentObject->BodyTexture)
        markObjectsModified();
    CurrentObject->BodyTexture = nullptr;
    FillObjectPage();
}

bool TObjectPropertiesForm::ReadTransformation(TBodyRecord* object)
{
    if (!object)
        return false;
    std::array<QString, 7> texts;
    for (int i = 0; i < 7; ++i)
        texts[size_t(i)] = TransformEdits[size_t(i)]->text();
    // Returns the index of the first edit that does not read, or a negative value after the values
    // are taken into the object's transformation.
    const int bad = ::ReadTransformation(texts, LayoutSettings.MetricUnitsObject, LayoutSettings.AngleUnits,
                                         object->Transformation);
    if (bad >= 0) {
        refuseObjectEdit(TransformEdits[size_t(bad)]);
        return false;
    }
    return true;
}

void TObjectPropertiesForm::AssignTransformation()
{
    // Assigned at once: unmarked, Close then Exit lost the transformation unasked.
    if (ReadTransformation(objectOf(ComboBox4)))
        markObjectsModified();
}

void TObjectPropertiesForm::TransformPoints()
{
    TBodyRecord* source = objectOf(ComboBox3);
    TBodyRecord* target = objectOf(ComboBox4);
    // The parameters are stored in the source before the target's points are transformed with
    // them; a refused edit stops everything.
    if (!source || !target || !ReadTransformation(source))
        return;
    TransformObjectPoints(source->Transformation, *target);
    // The points move at once: unmarked, Close then Exit lost the transformed points unasked.
    markObjectsModified();
    // The source is shown again so the edits display the stored values in the display units.
    ShowTransformation(source);
    RefillTransformedPages(*this, true, false, false);
}
