#pragma once
// A spin box for decimal numbers that reads them as every number field of the program does: a typed
// decimal comma becomes a point, and the C locale writes and reads the number, never the user's (in
// an English locale the comma is a group separator: "2,5" was taken as 25; in a German one the point
// is).

#include <QDoubleSpinBox>

class TDecimalSpinBox : public QDoubleSpinBox {
public:
    explicit TDecimalSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
};
