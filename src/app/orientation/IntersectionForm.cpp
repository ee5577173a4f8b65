/*
 * Runs the Intersection dialog as a view over one program-wide TIntersectionModel. The model
 * selects images and points, TIntersectionRowModel lists their image observations, and computed
 * object points are stored into a chosen or typed object. Selection clicks rerun the model's steps
 * in a fixed order: the image set, CollectPointNumbers, then BuildPointImages, followed by
 * refreshed counts and observation list. Calculate gives the model callbacks for overwrite
 * questions, progress with abort, and a replace confirmation. The navigation buttons step through
 * the points and show each result. Each showing calls the model's Show, and every close runs its
 * Close through done.
 */
#include "IntersectionForm.h"
#include "EditableCombo.h"
#include "FrameParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Bodies.h"
#include "GreyedReason.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "ObjectRows.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelpers.h"
#include "Units.h"

namespace {

const QString kIntersectionHelpKeyword = QStringLiteral("Messen_Vorwärtsschnitt");
// Runs this long show the wait window with its abort button.
constexpr size_t LongRun = 5000;

}  // namespace

// Builds the replace question. One number is named directly; several are given as ranges plus a
// count, so {3,4,5} yields "points <ranges> (3 points)". newPoints of zero or less adds nothing, 1
// adds the singular phrase, and more adds the count. Lines are separated by "\r".
QString IntersectionReplaceQuestion(const QString& object, const std::vector<int>& numbers, int newPoints)
{
    const QString which = numbers.size() == 1 ? QStringLiteral("point ") + QString::number(numbers.front())
                                              : QStringLiteral("points ") + PointNumberRangesText(numbers) +
                                                    QStringLiteral(" (") + QString::number(numbers.size()) +
                                                    QStringLiteral(" points)");
    const QString added = newPoints <= 0 ? QString()
                          : newPoints == 1 ? QStringLiteral(" and add the new point")
                                           : QStringLiteral(" and add the ") + QString::number(newPoints) +
                                                 QStringLiteral(" new points");
    return QStringLiteral("Object \"") + object + QStringLiteral("\" already holds ") + which +
           QStringLiteral(".\rReplace ") + (numbers.size() == 1 ? QStringLiteral("its") : QStringLiteral("their")) +
           QStringLiteral(" coordinates with the intersected values") + added +
           QStringLiteral("?\r\rNo keeps the object as it is: nothing is stored.\r") +
           QStringLiteral("For the results alone, choose or type another object.");
}

// The function-local static is created on first call and lives for the whole program, so
// selections and Target survive between dialog objects and showings.
TIntersectionModel& IntersectionState()
{
    static TIntersectionModel state;
    return state;
}

// ---- Rows ------------------------------------------------------------------------------------------

int TIntersectionRowModel::rowCount(const QModelIndex& parent) const
{
    // This is a flat list, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TIntersectionRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TIntersectionRowModel::data(const QModelIndex& index, int role) const
{
    // Non-display roles, invalid indices and rows beyond the stored vector all give an empty
    // value.
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const IntersectionRow& row = rows_[size_t(index.row())];
    switch (index.column()) {
    case 0:
        return QString::number(row.PointNumber);
    case 1:
        return QString::number(row.ImageNumber);
    case 2:
        // Image coordinates use unit 0 with the image decimals.
        return FloatToText(0, LayoutSettings.DecimalsImage, row.X);
    default:
        return FloatToText(0, LayoutSettings.DecimalsImage, row.Y);
    }
}

QVariant TIntersectionRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const char* const titles[] = {"Point", "Image", "x'", "y'"};
    return section >= 0 && section < 4 ? QString::fromLatin1(titles[section]) : QVariant();
}

// The rows are replaced wholesale inside a reset. The vector is taken by value so callers can move
// it in.
void TIntersectionRowModel::SetRows(std::vector<IntersectionRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// ---- Dialog ----------------------------------------------------------------------------------------

TIntersectForm::TIntersectForm(TMainServices& host, QWidget* parent)
    : QDialog(parent), host_(host), model_(IntersectionState())
{
    setObjectName(QStringLiteral("TIntersectForm"));
    setWindowTitle(QStringLiteral("Intersection"));
    auto* layout = new QGridLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("Image selection"), this);
    auto* images = new QGridLayout(GroupBox1);
    RadioButton1 = new QRadioButton(QStringLiteral("All images"), GroupBox1);
    RadioButton2 = new QRadioButton(QStringLiteral("Selection"), GroupBox1);
    Button2 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Label8 = new QLabel(GroupBox1);
    // Both groups start on "all", matching the model's default collection.
    RadioButton1->setChecked(true);
    images->addWidget(RadioButton1, 0, 0);
    images->addWidget(RadioButton2, 1, 0);
    images->addWidget(Button2, 1, 1);
    images->addWidget(Label8, 2, 0, 1, 2);
    layout->addWidget(GroupBox1, 0, 0);

    GroupBox3 = new QGroupBox(QStringLiteral("Point selection"), this);
    auto* points = new QGridLayout(GroupBox3);
    RadioButton3 = new QRadioButton(QStringLiteral("All points"), GroupBox3);
    RadioButton4 = new QRadioButton(QStringLiteral("Selection"), GroupBox3);
    Button3 = new QPushButton(QStringLiteral("..."), GroupBox3);
    Label9 = new QLabel(GroupBox3);
    RadioButton3->setChecked(true);
    points->addWidget(RadioButton3, 0, 0);
    points->addWidget(RadioButton4, 1, 0);
    points->addWidget(Button3, 1, 1);
    points->addWidget(Label9, 2, 0, 1, 2);
    layout->addWidget(GroupBox3, 1, 0);

    GroupBox4 = new QGroupBox(QStringLiteral("Object coordinates"), this);
    auto* object = new QGridLayout(GroupBox4);
    Label5 = new QLabel(QStringLiteral("Object:"), GroupBox4);
    ComboBox1 = new QComboBox(GroupBox4);
    MakeEditableCombo(ComboBox1);
    Label6 = new QLabel(QStringLiteral("No."), GroupBox4);
    Label7 = new QLabel(GroupBox4);
    object->addWidget(Label5, 0, 0);
    object->addWidget(ComboBox1, 0, 1, 1, 3);
    object->addWidget(Label6, 1, 0);
    object->addWidget(Label7, 1, 1);
    EditX = new QLineEdit(GroupBox4);
    EditY = new QLineEdit(GroupBox4);
    EditZ = new QLineEdit(GroupBox4);
    LabelSx = new QLabel(GroupBox4);
    LabelSy = new QLabel(GroupBox4);
    LabelSz = new QLabel(GroupBox4);
    const char* const axes[] = {"X", "Y", "Z"};
    QLineEdit* edits[] = {EditX, EditY, EditZ};
    QLabel* sigmas[] = {LabelSx, LabelSy, LabelSz};
    for (int i = 0; i < 3; ++i) {
        // The coordinate fields are output only and are filled by ShowPoint.
        edits[i]->setReadOnly(true);
        object->addWidget(new QLabel(QString::fromLatin1(axes[i]), GroupBox4), 2 + i, 0);
        object->addWidget(edits[i], 2 + i, 1, 1, 2);
        object->addWidget(sigmas[i], 2 + i, 3);
    }
    LabelpY = new QLabel(QStringLiteral("py'="), GroupBox4);
    Label19 = new QLabel(GroupBox4);
    // The error status label stays hidden, although ShowResult still writes it.
    Label19->setVisible(false);
    object->addWidget(LabelpY, 5, 0, 1, 2);
    object->addWidget(Label19, 5, 2, 1, 2);
    auto* navigation = new QHBoxLayout;
    sbFirst = new QToolButton(GroupBox4);
    sbPrevious = new QToolButton(GroupBox4);
    sbNext = new QToolButton(GroupBox4);
    sbLast = new QToolButton(GroupBox4);
    sbFirst->setText(QStringLiteral("|<"));
    sbPrevious->setText(QStringLiteral("<"));
    sbNext->setText(QStringLiteral(">"));
    sbLast->setText(QStringLiteral(">|"));
    for (QToolButton* b : {sbFirst, sbPrevious, sbNext, sbLast})
        navigation->addWidget(b);
    navigation->addStretch();
    object->addLayout(navigation, 6, 0, 1, 4);
    ButtonCalc = new QPushButton(QStringLiteral("Calculate"), GroupBox4);
    CheckBox1 = new QCheckBox(QStringLiteral("Save"), GroupBox4);
    // Save starts on and is passed to Calculate as its store switch; Warning is passed next to it.
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("Warning"), GroupBox4);
    SpeedButton10 = new QToolButton(GroupBox4);
    SpeedButton10->setText(QStringLiteral("Log"));
    SpeedButton10->setToolTip(QStringLiteral("Output log"));
    object->addWidget(ButtonCalc, 7, 0, 1, 2);
    object->addWidget(CheckBox1, 7, 2);
    object->addWidget(CheckBox2, 7, 3);
    object->addWidget(SpeedButton10, 8, 3);
    layout->addWidget(GroupBox4, 0, 1, 2, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("Image coordinates"), this);
    auto* list = new QGridLayout(GroupBox2);
    Rows = new TIntersectionRowModel(this);
    ListView1 = new QTableView(GroupBox2);
    ListView1->setModel(Rows);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->verticalHeader()->setVisible(false);
    ListView1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    CheckBox3 = new QCheckBox(QStringLiteral("Display"), GroupBox2);
    // Edit1 is the row limit for the observation list. Text that is not an integer leaves the list
    // unchanged.
    Edit1 = new QLineEdit(QStringLiteral("50"), GroupBox2);
    Edit1->setMaximumWidth(60);
    list->addWidget(ListView1, 0, 0, 1, 3);
    list->addWidget(CheckBox3, 1, 0);
    list->addWidget(new QLabel(QStringLiteral("max."), GroupBox2), 1, 1, Qt::AlignRight);
    list->addWidget(Edit1, 1, 2);
    layout->addWidget(GroupBox2, 2, 0, 1, 2);

    auto* bottom = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Help"), this);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom, 3, 0, 1, 2);

    connect(RadioButton1, &QRadioButton::clicked, this, &TIntersectForm::RadioButton1Click);
    connect(Button2, &QPushButton::clicked, this, &TIntersectForm::Button2Click);
    connect(RadioButton3, &QRadioButton::clicked, this, &TIntersectForm::RadioButton3Click);
    connect(Button3, &QPushButton::clicked, this, &TIntersectForm::Button3Click);
    // Both the Display toggle and every edit of the limit refill the observation list.
    connect(CheckBox3, &QCheckBox::clicked, this, &TIntersectForm::FillObservationList);
    connect(Edit1, &QLineEdit::textChanged, this, &TIntersectForm::FillObservationList);
    connect(ButtonCalc, &QPushButton::clicked, this, &TIntersectForm::ButtonCalcClick);
    connect(sbFirst, &QToolButton::clicked, this, [this] { Navigate(TIntersectionModel::Step::First); });
    connect(sbPrevious, &QToolButton::clicked, this, [this] { Navigate(TIntersectionModel::Step::Previous); });
    connect(sbNext, &QToolButton::clicked, this, [this] { Navigate(TIntersectionModel::Step::Next); });
    connect(sbLast, &QToolButton::clicked, this, [this] { Navigate(TIntersectionModel::Step::Last); });
    connect(SpeedButton10, &QToolButton::clicked, this, &TIntersectForm::SpeedButton10Click);
    // Close rejects, but done() runs FormClose for every way of closing.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, &TIntersectForm::BitBtn2Click);

    // Create runs once per dialog object on the shared model; FormShow then calls Show at each
    // showing.
    model_.Create();
}

TIntersectForm::~TIntersectForm() = default;

void TIntersectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    FormShow();
}

// Every close path passes through done, so the model is closed and the list emptied before QDialog
// hides the dialog.
void TIntersectForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// The list is emptied before model_.Show, so no old rows are shown. The object combo is rebuilt
// from the project and set to the model's target. Without a target the edit text is cleared
// instead of showing a row, and the shown point is drawn greyed as not computed.
void TIntersectForm::FormShow()
{
    Rows->SetRows({});
    model_.Show();
    ComboBox1->clear();
    AddProjectObjectRows(ComboBox1);
    ComboBox1->setCurrentIndex(RowOfObject(ComboBox1, model_.Target));
    if (!model_.Target)
        ComboBox1->setEditText(QString());
    ShowPoint(model_.ShownPoint, false);
    UpdateCounts();
}

void TIntersectForm::FormClose()
{
    model_.Close();
    Rows->SetRows({});
}

// The order matters: point numbers are collected from the image set, and the point-image lists
// depend on both.
void TIntersectForm::RadioButton1Click()
{
    model_.SelectAllImages();
    model_.CollectPointNumbers();
    model_.BuildPointImages();
    UpdateCounts();
    FillObservationList();
}

// The chooser is shared, and SourceItems points at the local list, so it is reset to nullptr along
// with multi-select and sorting before returning. The current image is preselected. On cancel the
// image set stays, but point images, counts and the list are still rebuilt.
void TIntersectForm::Button2Click()
{
    TListSelectForm& chooser = ListSelectForm();
    const QStringList images = ProjectImageKeys();
    chooser.setWindowTitle(QStringLiteral("Images"));
    chooser.SourceItems = &images;
    chooser.SetMultiSelect(true);
    chooser.SetSorted(true);
    chooser.SelectedIndex = CurrentImage ? ProjectImages.IndexOfObject(CurrentImage) : -1;
    const int result = RunModal(chooser);
    if (result == QDialog::Accepted) {
        std::vector<TImageRecord*> chosen;
        for (const QString& text : chooser.SelectedItems)
            if (TImageRecord* image = ProjectImages.Find(text))
                chosen.push_back(image);
        model_.SetImages(std::move(chosen));
        RadioButton2->setChecked(true);
    }
    chooser.SetMultiSelect(false);
    chooser.SetSorted(false);
    chooser.SourceItems = nullptr;
    model_.BuildPointImages();
    UpdateCounts();
    FillObservationList();
}

void TIntersectForm::RadioButton3Click()
{
    model_.CollectPointNumbers();
    model_.BuildPointImages();
    UpdateCounts();
    FillObservationList();
}

// Point numbers and point images are built before the chooser opens, so it offers only points of
// the current images. Chosen texts that do not parse as integers are dropped.
void TIntersectForm::Button3Click()
{
    model_.CollectPointNumbers();
    model_.BuildPointImages();
    TListSelectForm& chooser = ListSelectForm();
    QStringList numbers;
    for (const PointImageRecord& record : model_.IntersectionPoints)
        numbers << QString::number(record.PointNumber);
    chooser.setWindowTitle(QStringLiteral("Points"));
    chooser.SourceItems = &numbers;
    chooser.SetMultiSelect(true);
    chooser.SetSorted(true);
    chooser.SelectedIndex = -1;
    if (RunModal(chooser) == QDialog::Accepted) {
        RadioButton4->setChecked(true);
        std::vector<int> chosen;
        for (const QString& text : chooser.SelectedItems) {
            bool ok = false;
            const int number = text.toInt(&ok);
            if (ok)
                chosen.push_back(number);
        }
        // The chooser's index counts the rows of the whole, perhaps sorted, list.
        const QListWidgetItem* current = chooser.ListBox1->item(chooser.SelectedIndex);
        bool ok = false;
        // An index of -1 or past the end gives no item, so no number reaches the model and it gets
        // nullopt.
        const int number = current ? current->text().toInt(&ok) : 0;
        model_.ChoosePointNumbers(std::move(chosen), ok ? std::optional<int>(number) : std::nullopt);
    }
    chooser.SetMultiSelect(false);
    chooser.SourceItems = nullptr;
    // Rebuilt for the chosen numbers: the list showed observations of points left out, beside their count.
    model_.BuildPointImages();
    FillObservationList();
    UpdateCounts();
}

// Non-integer text in the limit field returns early and leaves the current rows shown.
void TIntersectForm::FillObservationList()
{
    bool ok = false;
    const int limit = Edit1->text().trimmed().toInt(&ok);
    if (!ok)
        return;
    Rows->SetRows(model_.ObservationRows(CheckBox3->isChecked(), limit));
}

void TIntersectForm::UpdateCounts()
{
    // ButtonCalc is enabled or greyed according to what CalculateMissing reports.
    EnableOrSayWhy(ButtonCalc, model_.CalculateMissing());
    Label8->setText(model_.ImageCountText());
    Label9->setText(model_.PointCountText());
}

// Values not computed are drawn grey and shown without deviations. The point number label changes
// only for a computed point, so a greyed point keeps the last number shown. The palette is copied
// from EditX and applied to all three edits.
void TIntersectForm::ShowPoint(const ObjectPointRecord& point, bool computed)
{
    const int unit = LayoutSettings.MetricUnitsObject;
    const int decimals = LayoutSettings.DecimalsObject;
    const double values[] = {point.X, point.Y, point.Z};
    QLineEdit* edits[] = {EditX, EditY, EditZ};
    const double deviations[] = {point.SX, point.SY, point.SZ};
    QLabel* labels[] = {LabelSx, LabelSy, LabelSz};
    QPalette palette = EditX->palette();
    palette.setColor(QPalette::Text, computed ? Qt::black : Qt::gray);
    for (int i = 0; i < 3; ++i) {
        edits[i]->setText(FormatValueUnit(values[i], LengthFamily, unit, 0, decimals, true));
        edits[i]->setPalette(palette);
        labels[i]->setText(computed ? QStringLiteral("\u00b1") +
                                          FormatValueUnit(deviations[i], LengthFamily, unit, 0, decimals, true)
                                    : QString());
    }
    if (computed)
        Label7->setText(QString::number(point.PointNumber));
}

void TIntersectForm::ShowResult(const ObjectPointRecord& point, int status, double parallax)
{
    // Status 0 counts as computed (black, with deviations); any other status shows the values
    // greyed.
    ShowPoint(point, status == 0);
    // py' is a standard deviation over a ray length: no unit.
    LabelpY->setText(QStringLiteral("py'= ") + FormatRatio(parallax, LayoutSettings.DecimalsImage));
    Label19->setText(QStringLiteral("Error=") + QString::number(status));
    UpdateCounts();
}

void TIntersectForm::ButtonCalcClick()
{
    // Only runs of at least LongRun points get the wait window and progress bar; shorter runs keep
    // wait null.
    const bool longRun = model_.IntersectionPointNumbers.size() >= LongRun;
    TMessageWindow* wait = longRun ? &MessageWindow() : nullptr;
    if (wait) {
        host_.ShowProgressBar();
        wait->ShowWaitMessage(QStringLiteral("Intersection of ") + QString::number(model_.IntersectionPointNumbers.size()) +
                              QStringLiteral(" points"));
    }
    const auto ask = [](int number) {
        const int answer = ShowMessageBoxHelp(
            QStringLiteral("Overwrite point ") + QString::number(number) + QStringLiteral(" ?"), MessageKind::Confirmation,
            ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::All, MessageButton::Help}),
            ReturnAnswer(QuestionYes::ReplacesOtherData),
            kIntersectionHelpKeyword);
        // Only All and Yes are passed through; Help, No or closing the box all count as No.
        return answer == mrAll ? TIntersectionModel::Answer::All
               : answer == mrYes ? TIntersectionModel::Answer::Yes
                                 : TIntersectionModel::Answer::No;
    };
    // Trimmed: the project file reads the name back without its outer blanks, onto another object of that name.
    const QString target = ComboBox1->currentText().trimmed();
    // A chosen row stores into its own object: by the name the first of two of one name took the points.
    TBodyRecord* chosen = ObjectOfShownRow(ComboBox1);
    // A chosen combo row sets Target and the typed name is then passed empty, so the model stores
    // into that object. A typed name is passed only when no row is chosen.
    if (chosen)
        model_.Target = chosen;
    // The target name is captured by value. The question names the model's target object if there
    // is one, otherwise the typed name.
    const auto confirmReplace = [this, target, wait](const std::vector<int>& numbers, int newPoints) {
        if (wait)
            wait->hide();  // computing is done; the question is the user's now
        return ShowMessageBoxHelp(
                   IntersectionReplaceQuestion(model_.Target ? model_.Target->Body : target, numbers, newPoints),
                   MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                   ReturnAnswer(QuestionYes::ReplacesOtherData), kIntersectionHelpKeyword) == mrYes;
    };
    // Short runs always continue. A long run updates the progress bar and stops only once the wait
    // window reports an abort.
    const auto progress = [this, wait](int percent) {
        if (!wait)
            return true;
        host_.SetProgressPosition(percent);
        return !wait->Aborted();
    };
    const IntersectionResult result =
        model_.Calculate(chosen ? QString() : target, CheckBox1->isChecked(), CheckBox2->isChecked(), ask, progress,
                         confirmReplace);
    if (wait) {
        wait->hide();
        host_.HideProgressBar();
    }
    // An aborted run shows no result and no message and leaves the combo unchanged.
    if (result.Aborted)
        return;
    if (result.HasLast)
        ShowResult(result.Last, 0, result.LastParallax);
    // An object that the run created and the combo lacks is added, so it can be chosen on the next
    // run.
    if (result.Target && ComboBox1->findText(result.Target->Body) < 0)
        AddObjectRow(ComboBox1, result.Target->Body, result.Target);
    LastMessage = QString::number(result.Calculated) + QStringLiteral(" points calculated\n") +
                  QString::number(result.Stored) + QStringLiteral(" points stored");
    ShowMessageBoxHelp(LastMessage, MessageKind::Information, ButtonSet({MessageButton::OK, MessageButton::Help}),
                       kIntersectionHelpKeyword);
}

// With no points there is nothing to step through. The model fills status and parallax, and a
// result is shown only when Navigate reports a point.
void TIntersectForm::Navigate(TIntersectionModel::Step step)
{
    int status = 0;
    double parallax = 0.0;
    if (model_.IntersectionPointNumbers.empty())
        return;
    // The list shows the observations; the shown point is computed after it.
    FillObservationList();
    if (model_.Navigate(step, status, parallax))
        ShowResult(model_.ShownPoint, status, parallax);
}

void TIntersectForm::SpeedButton10Click()
{
    TMemoForm memo(this);
    // Opens the intersection protocol file, which is written to the log, in a text viewer.
    memo.ShowTextFile(ProtocolFileName(QStringLiteral("intersection.txt")));
}

void TIntersectForm::BitBtn2Click()
{
    host_.OpenManualAt(ApplicationSettings.ManualFile, kIntersectionHelpKeyword);
}
