/*
 * Lets the user pick object points or image points, a set of images and a window size, then hands
 * these to the chip functions that cut point images. showEvent refills both lists from the current
 * object and the project images and selects every row. Each list's context menu changes only that
 * list's selection. OK runs CreateChips, which closes the dialog only when the size is accepted.
 * The accepted size is also written into the layout settings, so the next opening starts from it.
 */
#include "PointImagesForm.h"
#include "FrameParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Bodies.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "NumericEdit.h"
#include "PointImageChips.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "UiHelpers.h"

TPointImagesForm::TPointImagesForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Point images"));
    auto* layout = new QVBoxLayout(this);

    auto* selection = new QGroupBox(QStringLiteral("Selection"), this);
    auto* selectionLayout = new QHBoxLayout(selection);
    ObjectPointsButton = new QRadioButton(QStringLiteral("Object points"), selection);
    ImagePointsButton = new QRadioButton(QStringLiteral("Image points"), selection);
    ObjectPointsButton->setChecked(true);
    selectionLayout->addWidget(ObjectPointsButton);
    selectionLayout->addWidget(ImagePointsButton);
    layout->addWidget(selection);

    auto* lists = new QHBoxLayout;
    auto* pointsGroup = new QGroupBox(QStringLiteral("Object points"), this);
    auto* pointsLayout = new QVBoxLayout(pointsGroup);
    ListBox1 = new QListWidget(pointsGroup);
    pointsLayout->addWidget(ListBox1);
    auto* imagesGroup = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(imagesGroup);
    ListBox2 = new QListWidget(imagesGroup);
    imagesLayout->addWidget(ListBox2);
    lists->addWidget(pointsGroup);
    lists->addWidget(imagesGroup);
    layout->addLayout(lists, 1);
    // Both lists allow multiple selection and share one menu builder. The builder is told which
    // list was clicked, so its actions act on that list only.
    for (QListWidget* list : {ListBox1, ListBox2}) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { listMenu(list, list->mapToGlobal(at)); });
    }

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QGridLayout(options);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Window size"), options), 0, 0);
    Edit1 = new QLineEdit(options);
    optionsLayout->addWidget(Edit1, 0, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("Mark"), options);
    optionsLayout->addWidget(CheckBox1, 1, 0);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Save"), options), 2, 0);
    RadioButton1 = new QRadioButton(QStringLiteral("Internal"), options);
    RadioButton2 = new QRadioButton(QStringLiteral("File"), options);
    RadioButton1->setChecked(true);
    optionsLayout->addWidget(RadioButton1, 2, 1);
    optionsLayout->addWidget(RadioButton2, 2, 2);
    layout->addWidget(options);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Abort"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // OK closes only when CreateChips returns true. A refused size leaves the dialog open with the
    // edit marked.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (CreateChips())
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        host_.OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Objekte_Punktbilder_erzeugen"));
    });
    resize(520, 520);
}

void TPointImagesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Minimizing or restoring also raises showEvent. Returning here keeps the user's selections
    // and typed size instead of refilling everything.
    if (IsMinimizeOrRestore(event))
        return;
    ListBox1->clear();
    // With no current object, or one without a point list, the point list stays empty.
    if (CurrentObject && CurrentObject->Points)
        for (const ObjectPointRecord& point : CurrentObject->Points->Points)
            ListBox1->addItem(QString::number(point.PointNumber));
    ListBox2->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ListBox2->addItem(ProjectImages.Key(i));
    // Every row starts selected, so pressing OK at once uses every point and every image.
    ListBox1->selectAll();
    ListBox2->selectAll();
    Edit1->setText(QString::number(LayoutSettings.CatchRadiusPointImages));
    MarkValidEdit(Edit1);
}

void TPointImagesForm::listMenu(QListWidget* list, const QPoint& at)
{
    // A menu on the stack: exec blocks until an action runs or the menu closes, and the menu is
    // destroyed on return.
    QMenu menu;
    menu.addAction(QStringLiteral("Select &all"), [list] { list->selectAll(); });
    menu.addAction(QStringLiteral("&Toggle selection"), [list] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(!list->item(i)->isSelected());
    });
    menu.addAction(QStringLiteral("Select num&bers"), [list] { SelectListBoxNumbers(list); });
    menu.exec(at);
}

bool TPointImagesForm::CreateChips()
{
    int size = 0;
    // A bad size keeps the dialog open: closing on it created nothing yet marked the project modified, unseen.
    if (!TextToInt(Edit1->text().trimmed(), size) || size < 0)
        return RefuseEdit(Edit1);
    MarkValidEdit(Edit1);
    LayoutSettings.CatchRadiusPointImages = size;
    TPointChipOptions options;
    options.HalfSize = size;
    options.Mark = CheckBox1->isChecked();
    options.ToFile = RadioButton2->isChecked();
    std::vector<TPointChipImage> images;
    // Rows and ProjectImages are matched by position, so the loop stops at the shorter of the two.
    // Each chip image carries its 1-based index: row 0 becomes image 1.
    for (int i = 0; i < ListBox2->count() && i < ProjectImages.Count(); ++i)
        if (ListBox2->item(i)->isSelected())
            images.push_back({ProjectImages.Object(i), i + 1});
    TPointChipResult result;
    if (ObjectPointsButton->isChecked()) {
        // With no current object nothing is created, but true still closes the dialog.
        if (!CurrentObject)
            return true;
        // The project is marked modified before the chips are made, whatever they produce.
        if (CurrentProject)
            CurrentProject->Modified = true;
        std::vector<int> numbers;
        for (int i = 0; i < ListBox1->count(); ++i) {
            int number = 0;
            // Only selected rows whose text parses as an integer become point numbers.
            if (ListBox1->item(i)->isSelected() && TextToInt(ListBox1->item(i)->text(), number))
                numbers.push_back(number);
        }
        result = CreateObjectPointChips(*CurrentObject, numbers, images, options);
    } else {
        result = CreateImagePointChips(images, options);
    }
    // File errors are reported in one box that shows the last error code. The dialog still closes.
    if (result.FileErrors > 0)
        ShowMessageBox(QStringLiteral("Error ") + QString::number(result.LastError) + QStringLiteral(" writing file"),
                       MessageKind::Error, ButtonSet({MessageButton::OK}));
    return true;
}

void RegisterPointImagesForm()
{
    RegisterDialog(QStringLiteral("TPointImagesForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TPointImagesForm(host, parent);
    });
}
