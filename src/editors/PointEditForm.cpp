/*
 * The object point dialog. The upper panel holds the number, active flag, X, Y, Z and code; a
 * hidden lower panel holds the standard deviations, the 3×3 covariance grid and a time stamp. Each
 * opening copies Point into the edits and keeps InitialPoint. OK and Next pass the raw texts to
 * the free StorePoint together with PointList, CreatedList and an overwrite question, and a
 * refusal marks the edit at fault. Rename gives InitialPoint's number the typed one, and the
 * code's "..." button opens the shared attribute dialog, which writes its code back into this
 * dialog's code edit.
 */
#include "PointEditForm.h"
#include "FrameParts.h"

#include "MessageForms.h"
#include "MatrixGrid.h"
#include "ModalRun.h"
#include "NumericEdit.h"
#include "PointAttributeForm.h"
#include "PointEditRules.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* toolButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

// Returns true only for Yes; it is passed as the confirmation callback to the store and rename
// rules.
bool askOverwrite()
{
    return ShowMessageBox(QStringLiteral("Overwrite existing point?"), MessageKind::Confirmation,
                          ButtonSet({MessageButton::Yes, MessageButton::No}),
                          ReturnAnswer(QuestionYes::ReplacesOtherData)) == mrYes;
}

void markPointEditInvalid(QLineEdit* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, Qt::red);
    edit->setPalette(palette);
    edit->setFocus();
}

// For example, a layout setting of 4 gives 10, and one of 12 gives 12.
int decimals()
{
    // At least ten decimals in this dialog.
    return std::max(10, int(LayoutSettings.DecimalsObject));
}

}  // namespace

TEdit3DPointForm::TEdit3DPointForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit object point"));
    auto* layout = new QVBoxLayout(this);
    // The dialog takes its layout's size hint, so it grows and shrinks as the lower panel is shown
    // or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Panel2 = new QWidget(this);
    auto* top = new QGridLayout(Panel2);
    Edit1 = new QLineEdit(Panel2);
    BitBtn3 = toolButton(QStringLiteral("+"), QStringLiteral("Next free point number"), Panel2);
    CheckBox1 = new QCheckBox(QStringLiteral("Active"), Panel2);
    top->addWidget(new QLabel(QStringLiteral("No."), Panel2), 0, 0);
    top->addWidget(Edit1, 0, 1);
    top->addWidget(BitBtn3, 0, 2);
    top->addWidget(CheckBox1, 0, 3);
    const char* const axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        // Coordinates and Deviations are indexed 0, 1, 2 for X, Y, Z; StorePoint packs them as
        // input values 0..2 and 3..5.
        Coordinates[size_t(i)] = new QLineEdit(Panel2);
        top->addWidget(new QLabel(QLatin1String(axes[i]), Panel2), i + 1, 0);
        top->addWidget(Coordinates[size_t(i)], i + 1, 1, 1, 3);
    }
    mcmIntEdit1 = new QLineEdit(Panel2);
    SpeedButton1 = toolButton(QStringLiteral("..."), QStringLiteral("Attribute"), Panel2);
    SpeedButton2 = toolButton(QStringLiteral("Sigma"), QString(), Panel2);
    SpeedButton2->setCheckable(true);
    top->addWidget(new QLabel(QStringLiteral("Code"), Panel2), 4, 0);
    top->addWidget(mcmIntEdit1, 4, 1);
    top->addWidget(SpeedButton1, 4, 2);
    top->addWidget(SpeedButton2, 4, 3);
    auto* buttons = new QHBoxLayout;
    BitBtn4 = new QPushButton(QStringLiteral("Next"), Panel2);
    BitBtn5 = new QPushButton(QStringLiteral("Rename"), Panel2);
    BitBtn5->setToolTip(QStringLiteral("Rename point"));
    BitBtn2 = new QPushButton(QStringLiteral("OK"), Panel2);
    BitBtn1 = new QPushButton(QStringLiteral("Abort"), Panel2);
    BitBtn6 = new QPushButton(QStringLiteral("Help"), Panel2);
    BitBtn2->setDefault(true);
    for (QPushButton* b : {BitBtn4, BitBtn5, BitBtn2, BitBtn1, BitBtn6})
        buttons->addWidget(b);
    top->addLayout(buttons, 5, 0, 1, 4);
    layout->addWidget(Panel2);

    Panel1 = new QWidget(this);
    auto* lower = new QGridLayout(Panel1);
    lower->addWidget(new QLabel(QStringLiteral("Standard deviations"), Panel1), 0, 0);
    lower->addWidget(new QLabel(QStringLiteral("Covariance matrix"), Panel1), 0, 2);
    const char* const sigmas[] = {"sX", "sY", "sZ"};
    BitBtn10 = toolButton(QStringLiteral(">"), QStringLiteral("Covariance from deviations"), Panel1);
    BitBtn7 = toolButton(QStringLiteral("0"), QStringLiteral("Zero accuracy"), Panel1);
    BitBtn11 = toolButton(QStringLiteral("<"), QStringLiteral("Deviations from covariance"), Panel1);
    // Each of the three buttons sits beside one deviation row.
    QToolButton* between[] = {BitBtn10, BitBtn7, BitBtn11};
    for (int i = 0; i < 3; ++i) {
        Deviations[size_t(i)] = new QLineEdit(Panel1);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QLatin1String(sigmas[i]), Panel1));
        row->addWidget(Deviations[size_t(i)]);
        lower->addLayout(row, i + 1, 0);
        lower->addWidget(between[i], i + 1, 1);
    }
    StringGrid3 = new QTableWidget(3, 3, Panel1);
    FitGridToCells(StringGrid3, 12);
    lower->addWidget(StringGrid3, 1, 2, 3, 1);
    MaskEdit1 = new QDateEdit(Panel1);
    // Mends a two-digit year, which read time zero (1899) back as 1999: the short date has four digits.
    MaskEdit1->setDisplayFormat(SystemFormatSettings().ShortDateFormat);
    // The lower bound keeps the date of time zero, set by the "0" button, within the edit's range.
    MaskEdit1->setMinimumDate(QDate(1899, 12, 30));
    MaskEdit2 = new QTimeEdit(Panel1);
    MaskEdit2->setDisplayFormat(SystemFormatSettings().LongTimeFormat);
    BitBtn8 = toolButton(QStringLiteral("0"), QStringLiteral("Time zero"), Panel1);
    BitBtn9 = toolButton(QStringLiteral("Now"), QStringLiteral("Time now"), Panel1);
    auto* time = new QHBoxLayout;
    time->addWidget(new QLabel(QStringLiteral("Time"), Panel1));
    time->addWidget(MaskEdit1);
    time->addWidget(MaskEdit2);
    time->addWidget(BitBtn8);
    time->addWidget(BitBtn9);
    lower->addLayout(time, 4, 0, 1, 3);
    // The lower panel starts hidden; the Sigma button toggles it.
    Panel1->setVisible(false);
    layout->addWidget(Panel1);

    // OK closes only after a successful store; a refused field keeps the dialog open with that
    // field marked.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (StorePoint())
            accept();
    });
    connect(BitBtn4, &QPushButton::clicked, this, &TEdit3DPointForm::Next);
    connect(BitBtn3, &QToolButton::clicked, this, &TEdit3DPointForm::NextFreeNumber);
    connect(BitBtn5, &QPushButton::clicked, this, &TEdit3DPointForm::Rename);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn6, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Objekte_Objekteigenschaften"));
    });
    connect(SpeedButton1, &QToolButton::clicked, this, &TEdit3DPointForm::EditAttribute);
    connect(SpeedButton2, &QToolButton::clicked, this, &TEdit3DPointForm::ToggleSigma);
    connect(BitBtn7, &QToolButton::clicked, this, &TEdit3DPointForm::ZeroAccuracy);
    connect(BitBtn10, &QToolButton::clicked, this, &TEdit3DPointForm::CovarianceFromDeviations);
    connect(BitBtn11, &QToolButton::clicked, this, &TEdit3DPointForm::DeviationsFromCovariance);
    connect(BitBtn8, &QToolButton::clicked, this, [this] { setStamp(0.0); });
    connect(BitBtn9, &QToolButton::clicked, this, [this] {
        setStamp(EncodeDateTime(QDate::currentDate(), QTime::currentTime()));
    });
}

TEdit3DPointForm::~TEdit3DPointForm() = default;

// A stamp that DecodeDateTime cannot split leaves both edits as they were.
void TEdit3DPointForm::setStamp(double stamp)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(stamp, date, time))
        return;
    MaskEdit1->setDate(date);
    MaskEdit2->setTime(time);
}

void TEdit3DPointForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // These report what happened during this opening. StoredAt gains one entry per successful
    // store, so several Next presses leave several entries. RenameDeletedAt starts at -1 and is
    // handed to RenamePoint.
    Stored = false;
    StoredAt.clear();
    RenameDeletedAt = -1;
    const int unit = LayoutSettings.MetricUnitsObject;
    Edit1->setText(QString::number(Point.PointNumber));
    const double xyz[3] = {Point.X, Point.Y, Point.Z};
    const double s[3] = {Point.SX, Point.SY, Point.SZ};
    for (int i = 0; i < 3; ++i) {
        // Values show in the object length unit with at least ten decimals.
        ShowValueInEdit(Coordinates[size_t(i)], xyz[i], 0, 0, LengthFamily, unit, 0, decimals(), true);
        ShowValueInEdit(Deviations[size_t(i)], s[i], 0, 0, LengthFamily, unit, 0, decimals(), true);
    }
    mcmIntEdit1->setText(QString::number(Point.PointCode));
    setStamp(Point.TimeStamp);
    // The point counts as active when PointOff is 0.
    CheckBox1->setChecked(Point.PointOff == 0);
    showCovariance();
    // Rename uses this copy's number as the point to rename, whatever is typed in the number edit
    // later.
    InitialPoint = Point;
    QDialog::showEvent(event);
}

void TEdit3DPointForm::showCovariance()
{
    // The matrix is read from index 1; setItem replaces and deletes each earlier item.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            StringGrid3->setItem(i, j, new QTableWidgetItem(FloatToText(12, 8, Point.Covariance(i + 1, j + 1))));
}

bool TEdit3DPointForm::StorePoint()
{
    PointEditInput input;
    input.Number = Edit1->text();
    input.Code = mcmIntEdit1->text();
    input.Active = CheckBox1->isChecked();
    for (int i = 0; i < 3; ++i) {
        input.Values[size_t(i)] = Coordinates[size_t(i)]->text();
        input.Values[size_t(3 + i)] = Deviations[size_t(i)]->text();
    }
    // Date and time are passed as text in the same formats the edits display.
    input.Date = MaskEdit1->date().toString(SystemFormatSettings().ShortDateFormat);
    input.Time = MaskEdit2->time().toString(SystemFormatSettings().LongTimeFormat);
    const StoreOutcome outcome =
        ::StorePoint(input, LayoutSettings.MetricUnitsObject, Point, PointList, CreatedList, askOverwrite);
    switch (outcome.Result) {
    case StoreResult::Stored:
        Stored = true;
        StoredAt.push_back(outcome.StoredAt);
        return true;
    case StoreResult::BadNumber: RefuseEdit(Edit1); break;
    case StoreResult::BadCode: markPointEditInvalid(mcmIntEdit1); break;
    case StoreResult::BadValue:
        // A BadValue of 0..2 names a coordinate edit, and 3..5 a deviation edit.
        markPointEditInvalid(outcome.BadValue < 3 ? Coordinates[size_t(outcome.BadValue)] : Deviations[size_t(outcome.BadValue - 3)]);
        break;
    case StoreResult::Declined: break;
    }
    return false;
}

void TEdit3DPointForm::NextFreeNumber()
{
    // Without a point list the current number is proposed; HaveNextFreeNumber decides whether a
    // value is written into the edit.
    const std::optional<int> next = PointList ? NextFreeNumberXYZ(*PointList, Point.PointNumber)
                                              : std::optional<int>(Point.PointNumber);
    if (HaveNextFreeNumber(next))
        Edit1->setText(QString::number(*next));
}

void TEdit3DPointForm::Next()
{
    // The dialog stays open, so a series of points can be entered; only the number edit changes
    // for the next one.
    if (StorePoint())
        NextFreeNumber();
}

void TEdit3DPointForm::Rename()
{
    // Renaming needs a list and an original number other than 0.
    if (!PointList || InitialPoint.PointNumber == 0)
        return;
    switch (RenamePoint(*PointList, InitialPoint.PointNumber, Edit1->text(), askOverwrite, &RenameDeletedAt)) {
    // Only a rename closes the dialog; a bad number is refused in the edit, and other results
    // change nothing here.
    case RenameResult::Renamed: accept(); break;
    case RenameResult::BadNumber: RefuseEdit(Edit1); break;
    default: break;
    }
}

void TEdit3DPointForm::fitHeight()
{
    adjustSize();
}

void TEdit3DPointForm::ToggleSigma()
{
    Panel1->setVisible(!Panel1->isVisible());
    // The button's checked state follows the panel, whichever way it was toggled.
    SpeedButton2->setChecked(Panel1->isVisible());
    fitHeight();
}

void TEdit3DPointForm::ZeroAccuracy()
{
    // Only the edits and the covariance are cleared; Point's SX, SY, SZ stay until StorePoint
    // takes the edits' texts.
    for (QLineEdit* edit : Deviations)
        edit->setText(QStringLiteral("0"));
    Point.Covariance = Matrix3x3{};
    showCovariance();
}

void TEdit3DPointForm::CovarianceFromDeviations()
{
    Point.Covariance = Matrix3x3{};
    double s[3] = {};
    // The three deviations are read in the object unit; the first unreadable one stops the method
    // before anything is computed or shown.
    for (int i = 0; i < 3; ++i)
        if (!ReadLengthFromEdit(Deviations[size_t(i)], s[i], LayoutSettings.MetricUnitsObject, 0, 0))
            return;
    ::CovarianceFromDeviations(s[0], s[1], s[2], Point.Covariance);
    showCovariance();
}

// Writes the deviations derived from the covariance into Point's SX, SY, SZ first, then shows them
// in the object unit.
void TEdit3DPointForm::DeviationsFromCovariance()
{
    ::DeviationsFromCovariance(Point.Covariance, Point.SX, Point.SY, Point.SZ);
    const double s[3] = {Point.SX, Point.SY, Point.SZ};
    for (int i = 0; i < 3; ++i)
        ShowValueInEdit(Deviations[size_t(i)], s[i], 0, 0, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                        LayoutSettings.DecimalsObject, true);
}

void TEdit3DPointForm::EditAttribute()
{
    int code = 0;
    // Without an integer in the code edit, the attribute dialog does not open.
    if (!TextToInt(mcmIntEdit1->text().trimmed(), code))
        return;
    TPointAttributeForm& attribute = PointAttributeForm();
    attribute.Code = code;
    // The shared form gets this edit as its target and no point numbers or list, so on OK it
    // writes its code into this edit.
    attribute.CodeEdit = mcmIntEdit1;
    attribute.PointNumbers.clear();
    attribute.PointList = nullptr;
    RunModal(attribute);
    // Cleared after the run, so later users of the shared form do not write into this edit.
    attribute.CodeEdit = nullptr;
}
