/*
 * Reads and writes numbers in the C locale without group separators, and takes a typed comma as
 * the decimal point.
 */
#include "DecimalSpinBox.h"

#include <QLocale>

TDecimalSpinBox::TDecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    setLocale(numbers);
}

QValidator::State TDecimalSpinBox::validate(QString& text, int& pos) const
{
    // The text is changed in place, so the field shows the point too.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return QDoubleSpinBox::validate(text, pos);
}

double TDecimalSpinBox::valueFromText(const QString& text) const
{
    return QDoubleSpinBox::valueFromText(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}
