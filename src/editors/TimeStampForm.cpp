/*
 * Edits an image's time stamp as a day count plus hours, minutes and seconds, with the
 * milliseconds of the day shown next to them. The caller sets Msec and Days; showEvent splits them
 * into stamp_ with SplitTimeStamp and fills the fields. Each hour, minute or seconds edit composes
 * stamp_ again with ComposeTimeStamp, the ">" button copies typed milliseconds into the clock
 * fields, and OK recomposes the stamp and writes Msec and Days back. The filling_ flag makes the
 * handlers ignore the valueChanged signals raised by the dialog's own setValue calls.
 */
#include "TimeStampForm.h"
#include "FrameParts.h"
#include "DecimalSpinBox.h"

#include "ModalRun.h"
#include "StringUnit.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

TEditDateTimeForm::TEditDateTimeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditDateTimeForm"));
    setWindowTitle(QStringLiteral("Time stamp"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Time stamp"), this), 0, 0);
    Edit1 = new QLineEdit(this);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ms"), this), 0, 2);
    SpeedButton1 = new QPushButton(QStringLiteral(">"), this);
    grid->addWidget(SpeedButton1, 0, 3);
    // Adds a spin box with range 0..max at the given grid row, with its unit label beside it.
    auto spin = [this, grid](int row, int max, const char* unit) {
        auto* box = new QSpinBox(this);
        box->setRange(0, max);
        grid->addWidget(box, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(unit), this), row, 2);
        return box;
    };
    IntSpinDays = spin(1, 10000000, "d");
    IntSpinHour = spin(2, 23, "h");
    IntSpinMin = spin(3, 59, "m");
    RealSpinSec = new TDecimalSpinBox(this);
    // Three decimals give the seconds field millisecond resolution; the range stops at 59.999.
    RealSpinSec->setRange(0, 59.999);
    RealSpinSec->setDecimals(3);
    RealSpinSec->setSingleStep(1);
    grid->addWidget(RealSpinSec, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("s"), this), 4, 2);
    SpeedButton2 = new QPushButton(QStringLiteral("="), this);
    grid->addWidget(SpeedButton2, 4, 3);
    auto* buttons = new QHBoxLayout;
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Abort"), this);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    grid->addLayout(buttons, 5, 0, 1, 4);

    connect(SpeedButton1, &QPushButton::clicked, this, &TEditDateTimeForm::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TEditDateTimeForm::SpeedButton2Click);
    auto recompute = [this] {
        if (!filling_)
            SpeedButton2Click();
    };
    connect(IntSpinHour, &QSpinBox::valueChanged, this, recompute);
    connect(IntSpinMin, &QSpinBox::valueChanged, this, recompute);
    connect(RealSpinSec, &QDoubleSpinBox::valueChanged, this, [this] {
        if (filling_)
            return;
        // Rewriting the seconds field at each keystroke cut a typed fraction ("12.345" became 12): leave it as typed.
        stamp_ = ComposeTimeStamp(IntSpinDays->value(), IntSpinHour->value(), IntSpinMin->value(), RealSpinSec->value());
        // Passing false leaves the seconds box exactly as typed, while the other fields and the
        // milliseconds text are updated.
        showStamp(false);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        // OK recomposes first, so a change to the day field is picked up here: no handler
        // recomputes when only the days change.
        SpeedButton2Click();
        Msec = stamp_.Msec;
        Days = stamp_.Days;
        done(mrOK);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrAbort); });
}

void TEditDateTimeForm::showEvent(QShowEvent* event)
{
    // Without this early return, a restore from minimized would reload Msec and Days and throw
    // away the user's edits.
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    // A stored day 0 is shown as day 1.
    stamp_ = SplitTimeStamp(Msec, Days);
    showStamp();
    QDialog::showEvent(event);
}

void TEditDateTimeForm::showStamp(bool seconds)
{
    // Each setValue below emits valueChanged; the flag keeps those signals from composing the
    // stamp again halfway through filling.
    filling_ = true;
    IntSpinHour->setValue(stamp_.Hour);
    IntSpinMin->setValue(stamp_.Minute);
    if (seconds)
        RealSpinSec->setValue(SecondsField(stamp_));
    IntSpinDays->setValue(stamp_.Days);
    Edit1->setText(QString::number(stamp_.Msec));
    filling_ = false;
}

void TEditDateTimeForm::SpeedButton1Click()
{
    int ms = 0;
    // Text that is not a number, or a negative value, leaves every field unchanged.
    if (!TextToInt(Edit1->text().trimmed(), ms) || ms < 0)
        return;
    // Day 1 is only a placeholder, because just the clock fields are taken over. For example,
    // 3723500 ms gives 1 h 2 min 3.5 s. stamp_ and the milliseconds text are updated at the next
    // recompute or on OK.
    const TTimeStamp t = SplitTimeStamp(ms, 1);
    filling_ = true;
    IntSpinHour->setValue(t.Hour);
    IntSpinMin->setValue(t.Minute);
    RealSpinSec->setValue(SecondsField(t));
    filling_ = false;
}

void TEditDateTimeForm::SpeedButton2Click()
{
    // For example, 1 h 2 min 3.5 s composes to 3723500 ms, which then appears in Edit1.
    stamp_ = ComposeTimeStamp(IntSpinDays->value(), IntSpinHour->value(), IntSpinMin->value(), RealSpinSec->value());
    showStamp();
}
