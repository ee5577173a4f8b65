/*
 * A dialog that shows a format name and a file name as labels, with one check box for the
 * transformation; OK accepts and Abort rejects. The three values have getters and setters that
 * work on the widgets directly. As Qt properties they can also be set and read by name through
 * QObject::setProperty and property on the plain QDialog that the registry hands out.
 * RegisterImportDialogs adds the factory under the form's name.
 */
#pragma once
// The import dialog: shows the chosen format and file and asks whether the import options'
// transformation is applied. Registered with the main window as "TImportForm".
// Kept in this header: a new source file would regroup the folder's unity batches.

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FrameRegistry.h"

class TImportForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString FormatName READ FormatName WRITE SetFormatName)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool ApplyTransformation READ ApplyTransformation WRITE SetApplyTransformation)

public:
    // Every widget is a child of the dialog. The labels start empty and the box unticked until the
    // setters run.
    explicit TImportForm(QWidget* parent = nullptr) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Import"));
        LabelFormat = new QLabel(this);
        LabelFile = new QLabel(this);
        // The path can be selected and copied with the mouse, but not edited.
        LabelFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
        CheckBoxTransformation = new QCheckBox(QStringLiteral("Apply transformation"), this);
        BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
        BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
        // OK is the default button, so Return accepts the import.
        BitBtn1->setDefault(true);
        connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
        connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
        auto* fields = new QFormLayout;
        fields->addRow(QStringLiteral("Format:"), LabelFormat);
        fields->addRow(QStringLiteral("File:"), LabelFile);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(BitBtn1);
        buttons->addWidget(BitBtn2);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(fields);
        layout->addWidget(CheckBoxTransformation);
        layout->addLayout(buttons);
    }

    // The getters read the widgets, so a property always gives what is shown, including a box the
    // user ticked or cleared.
    QString FormatName() const { return LabelFormat->text(); }
    void SetFormatName(const QString& name) { LabelFormat->setText(name); }
    QString FileName() const { return LabelFile->text(); }
    void SetFileName(const QString& name) { LabelFile->setText(name); }
    bool ApplyTransformation() const { return CheckBoxTransformation->isChecked(); }
    void SetApplyTransformation(bool apply) { CheckBoxTransformation->setChecked(apply); }

    QLabel* LabelFormat = nullptr;
    QLabel* LabelFile = nullptr;
    QCheckBox* CheckBoxTransformation = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Abort
};

// Inline because it is defined in a header, so the header can be included from several sources
// without a duplicate definition.
inline void RegisterImportDialogs()
{
    RegisterDialog(QStringLiteral("TImportForm"),
                   [](TMainServices&, QWidget* parent) -> QDialog* { return new TImportForm(parent); });
}
