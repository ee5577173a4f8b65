/*
 * Shows and edits the display style of one object's elements. One combo picks the project object
 * (CurrentObject) and another the element kind; ShowObject then fills the element count, the
 * creation and modification times and the points and lines style controls through ReadObjectStyle.
 * Each user change to a style control is read back into one TObjectStyleControls record, written
 * into every element of that kind with StoreObjectStyle, and followed by a redraw of all image
 * windows. Accept writes the same record into the layout defaults instead. The filling_ flag stops
 * the frame's own control updates from being stored back.
 */
#include "ObjectInfoFrame.h"

#include "Bodies.h"
#include "ChildForm.h"
#include "InfoFrameRules.h"
#include "InfoFrames.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "StyleLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QTime>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A value DecodeDateTime rejects leaves both labels empty. Otherwise the system's short date and
// long time formats are used.
void showDateTime(TDateTime value, QLabel* date, QLabel* time)
{
    QDate d;
    QTime t;
    if (!DecodeDateTime(value, d, t)) {
        date->clear();
        time->clear();
        return;
    }
    const TFormatSettings& settings = SystemFormatSettings();
    date->setText(d.toString(settings.ShortDateFormat));
    time->setText(t.toString(settings.LongTimeFormat));
}

}  // namespace

TFrameObjectInfo::TFrameObjectInfo(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setWindowTitle(QStringLiteral("Object properties"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The title row provides the caption panel and the help and close buttons kept in Panel2,
    // spFrameHelp and spCloseFrame.
    const TTitleRow title = AddTitleRow(*outer, QStringLiteral("Fenster_Objekteigenschaften"));
    Panel2 = title.Panel;
    spFrameHelp = title.Help;
    spCloseFrame = title.Close;

    auto* top = new QHBoxLayout;
    ComboBox1 = new QComboBox(this);
    Button1 = new QToolButton(this);
    Button1->setText(QStringLiteral("..."));
    top->addWidget(ComboBox1, 1);
    top->addWidget(Button1);
    outer->addLayout(top);
    ComboBox2 = new QComboBox(this);
    outer->addWidget(ComboBox2);

    auto* properties = new QGroupBox(QStringLiteral("Properties"), this);
    auto* grid = new QGridLayout(properties);
    grid->addWidget(new QLabel(QStringLiteral("Elements"), properties), 0, 0);
    LabelCount = new QLabel(QStringLiteral("0"), properties);
    grid->addWidget(LabelCount, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Created on"), properties), 1, 0);
    LabelCreatedDate = new QLabel(properties);
    LabelCreatedTime = new QLabel(properties);
    grid->addWidget(LabelCreatedDate, 1, 1);
    grid->addWidget(LabelCreatedTime, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Modified on"), properties), 2, 0);
    LabelModifiedDate = new QLabel(properties);
    LabelModifiedTime = new QLabel(properties);
    grid->addWidget(LabelModifiedDate, 2, 1);
    grid->addWidget(LabelModifiedTime, 2, 2);
    outer->addWidget(properties);

    GroupBox1 = new QGroupBox(QStringLiteral("Points"), this);
    auto* points = new QGridLayout(GroupBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("Display"), GroupBox1);
    CheckBox3 = new QCheckBox(QStringLiteral("Pt.No."), GroupBox1);
    // The 13 symbol entries match the record's 0..12 symbol range, and the spin ranges 1..99 match
    // its size and width ranges.
    ComboBox21 = new TPatternCombo(PatternKind::Symbol, 13, GroupBox1);
    mcmIntSpin1 = new QSpinBox(GroupBox1);
    mcmIntSpin1->setRange(1, 99);
    Panel4 = new TColorPanel(GroupBox1);
    points->addWidget(CheckBox1, 0, 0);
    points->addWidget(CheckBox3, 0, 1);
    points->addWidget(new QLabel(QStringLiteral("Symbol"), GroupBox1), 1, 0);
    points->addWidget(ComboBox21, 1, 1);
    points->addWidget(new QLabel(QStringLiteral("Size"), GroupBox1), 2, 0);
    points->addWidget(mcmIntSpin1, 2, 1);
    points->addWidget(new QLabel(QStringLiteral("Color"), GroupBox1), 3, 0);
    points->addWidget(Panel4, 3, 1);
    outer->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("Lines"), this);
    auto* lines = new QGridLayout(GroupBox2);
    CheckBox2 = new QCheckBox(QStringLiteral("Display"), GroupBox2);
    // Seven line types, eight brushes as in every style list: swapped, a cross-hatch turned solid on any change.
    ComboBox3 = new TPatternCombo(PatternKind::Line, 7, GroupBox2);
    mcmIntSpin2 = new QSpinBox(GroupBox2);
    mcmIntSpin2->setRange(1, 99);
    Panel5 = new TColorPanel(GroupBox2);
    ComboBox4 = new TPatternCombo(PatternKind::Brush, 8, GroupBox2);
    lines->addWidget(CheckBox2, 0, 0);
    lines->addWidget(new QLabel(QStringLiteral("Style"), GroupBox2), 1, 0);
    lines->addWidget(ComboBox3, 1, 1);
    lines->addWidget(new QLabel(QStringLiteral("Width"), GroupBox2), 2, 0);
    lines->addWidget(mcmIntSpin2, 2, 1);
    lines->addWidget(new QLabel(QStringLiteral("Color"), GroupBox2), 3, 0);
    lines->addWidget(Panel5, 3, 1);
    lines->addWidget(new QLabel(QStringLiteral("Pattern"), GroupBox2), 4, 0);
    lines->addWidget(ComboBox4, 4, 1);
    outer->addWidget(GroupBox2);

    BitBtn1 = new QPushButton(this);
    outer->addWidget(BitBtn1);
    outer->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    outer->addWidget(close);

    // activated is emitted only on a user's choice, so ShowObject's own setCurrentIndex does not
    // select again. The style combos use currentIndexChanged, which also fires on programmatic
    // changes, so those handlers need the filling_ guard.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &TFrameObjectInfo::ComboBox1Select);
    connect(ComboBox2, qOverload<int>(&QComboBox::activated), this, &TFrameObjectInfo::ComboBox2Select);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3})
        connect(box, &QCheckBox::toggled, this, &TFrameObjectInfo::controlChanged);
    for (QComboBox* box : {static_cast<QComboBox*>(ComboBox21), static_cast<QComboBox*>(ComboBox3),
                           static_cast<QComboBox*>(ComboBox4)})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFrameObjectInfo::controlChanged);
    for (QSpinBox* spin : {mcmIntSpin1, mcmIntSpin2})
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &TFrameObjectInfo::controlChanged);
    // A chosen colour is a change like any other.
    for (TColorPanel* panel : {Panel4, Panel5})
        connect(panel, &TColorPanel::ColorChosen, this, &TFrameObjectInfo::controlChanged);
    connect(Button1, &QToolButton::clicked, this, &TFrameObjectInfo::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrameObjectInfo::BitBtn1Click);
    connect(spCloseFrame, &QToolButton::clicked, this, &TFrameObjectInfo::spCloseFrameClick);
    connect(close, &QPushButton::clicked, this, &TFrameObjectInfo::spCloseFrameClick);
}

void TFrameObjectInfo::InitFrame()
{
    // The kind list is filled under filling_. The properties button is shown only when a
    // TObjectPropertiesForm factory is registered.
    StoreEnabled = false;
    Panel2->setText(QStringLiteral("Object properties"));
    Button1->setToolTip(QStringLiteral("Properties"));
    Button1->setVisible(FindDialogFactory(QStringLiteral("TObjectPropertiesForm")) != nullptr);
    BitBtn1->setText(QStringLiteral("Accept"));
    filling_ = true;
    ComboBox2->clear();
    ComboBox2->addItems({QStringLiteral("Object points"), QStringLiteral("Polygons"), QStringLiteral("Point cloud"),
                         QStringLiteral("Triangles")});
    ComboBox2->setCurrentIndex(0);
    filling_ = false;
}

void TFrameObjectInfo::PrepareFrame()
{
    StoreEnabled = false;
    ShowObject();
    StoreEnabled = true;
}

void TFrameObjectInfo::RefreshView()
{
    ShowObject();
}

// Copies both groups into the record whatever the kind is; Count is left untouched.
void TFrameObjectInfo::readControls(TObjectStyleControls& c) const
{
    c.Display = CheckBox1->isChecked();
    c.ShowNumber = CheckBox3->isChecked();
    c.Symbol = ComboBox21->currentIndex();
    c.Size = mcmIntSpin1->value();
    c.Color = Panel4->Color();
    c.LineShow = CheckBox2->isChecked();
    c.LineType = ComboBox3->currentIndex();
    c.LineWidth = mcmIntSpin2->value();
    c.LineColor = Panel5->Color();
    c.Pattern = ComboBox4->currentIndex();
}

// Each setter can emit its change signal, so callers hold filling_ to keep these values from being
// stored.
void TFrameObjectInfo::writeControls(const TObjectStyleControls& c)
{
    CheckBox1->setChecked(c.Display);
    CheckBox3->setChecked(c.ShowNumber);
    ComboBox21->setCurrentIndex(c.Symbol);
    mcmIntSpin1->setValue(c.Size);
    Panel4->SetColor(c.Color);
    CheckBox2->setChecked(c.LineShow);
    ComboBox3->setCurrentIndex(c.LineType);
    mcmIntSpin2->setValue(c.LineWidth);
    Panel5->SetColor(c.LineColor);
    ComboBox4->setCurrentIndex(c.Pattern);
}

void TFrameObjectInfo::ShowObject()
{
    filling_ = true;
    ComboBox1->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        ComboBox1->addItem(ProjectObjects.Key(i));
    // CurrentObject is used only while it is still in ProjectObjects. Otherwise body is null, the
    // object combo shows no selection (-1), the date labels are cleared and the count becomes 0.
    TBodyRecord* body = CurrentObject && ProjectObjects.IndexOfObject(CurrentObject) >= 0 ? CurrentObject : nullptr;
    if (body) {
        ComboBox1->setCurrentIndex(ProjectObjects.IndexOfObject(body));
        showDateTime(body->BodyCreated, LabelCreatedDate, LabelCreatedTime);
        showDateTime(body->BodyModified, LabelModifiedDate, LabelModifiedTime);
    } else {
        ComboBox1->setCurrentIndex(-1);
        for (QLabel* label : {LabelCreatedDate, LabelCreatedTime, LabelModifiedDate, LabelModifiedTime})
            label->clear();
    }
    const int kind = ComboBox2->currentIndex();
    GroupBox1->setEnabled(true);
    // The points group is always enabled, and the lines group only for polygons (1) and triangles
    // (3). For example, with the point cloud (2) selected the lines controls are greyed out.
    GroupBox2->setEnabled(kind == ekPolygons || kind == ekTriangles);
    TObjectStyleControls c;
    // The record is first filled from the controls because ReadObjectStyle reads only the kind's
    // group, and nothing without an object. Every other value written back is therefore what was
    // already shown.
    readControls(c);
    ReadObjectStyle(body, kind, c);
    writeControls(c);
    LabelCount->setText(QString::number(c.Count));
    filling_ = false;
}

void TFrameObjectInfo::StoreStyle()
{
    TObjectStyleControls c;
    readControls(c);
    // With no object, or with no polygons or cloud for those kinds, nothing is written: the
    // project stays unmodified and no window redraws.
    if (!StoreObjectStyle(CurrentObject, ComboBox2->currentIndex(), c))
        return;
    if (CurrentProject)
        CurrentProject->Modified = true;
    RedrawAllImageWindows();
}

void TFrameObjectInfo::controlChanged()
{
    // Filling only shows; every change of the user is stored (and marks the project), also when a
    // project's layout showed the frame before its first preparation.
    if (filling_)
        return;
    StoreStyle();
}

void TFrameObjectInfo::ComboBox1Select(int index)
{
    if (!ProjectObjects.IsValidIndex(index))
        return;
    // Changes CurrentObject itself, not just this frame's view, before the frame is shown again.
    CurrentObject = ProjectObjects.Object(index);
    ShowObject();
}

void TFrameObjectInfo::ComboBox2Select(int)
{
    ShowObject();
}

void TFrameObjectInfo::BitBtn1Click()
{
    TObjectStyleControls c;
    readControls(c);
    // Writes into LayoutSettings, the defaults for the kind, not into the current object.
    // Triangles keep the layer's pattern.
    AcceptObjectStyle(ComboBox2->currentIndex(), c, LayoutSettings);
    if (CurrentProject)
        CurrentProject->Modified = true;
}

void TFrameObjectInfo::Button1Click()
{
    const DialogFactory* factory = FindDialogFactory(QStringLiteral("TObjectPropertiesForm"));
    if (!factory)
        return;
    // The dialog is owned by the unique_ptr and deleted when the method returns.
    std::unique_ptr<QDialog> dialog((*factory)(Host(), this));
    if (!dialog)
        return;
    // The properties dialog opens on tab kind + 2, for example tab 3 for polygons and tab 5 for
    // triangles, but only when the first QTabWidget found has that many tabs.
    if (auto* pages = dialog->findChild<QTabWidget*>(); pages && ComboBox2->currentIndex() + 2 < pages->count())
        pages->setCurrentIndex(ComboBox2->currentIndex() + 2);
    // Only mrOK marks the project, updates the object tree, redraws the images and shows the
    // object again.
    if (RunModal(*dialog) == mrOK) {
        if (CurrentProject)
            CurrentProject->Modified = true;
        Host().UpdateObjectTree();
        RedrawAllImageWindows();
        ShowObject();
    }
}

void TFrameObjectInfo::spCloseFrameClick()
{
    // Both the title row's close button and the Close button end here: the frame is hidden, the
    // image windows are reset with -1, the tree and views are refreshed, and the menu command
    // ends.
    Host().ShowFrame(this, false);
    Host().ResetImageWindows(-1);
    Host().UpdateImageTree();
    Host().RefreshViews();
    Host().EndMenuCommand();
}
