/*
 * Rectifies image 1 of the project onto the geometry of image 2 using control points checked in
 * two lists, one list per image. Checked points become pairs, a transformation is fitted to them,
 * and its sigma is shown. The output area (extents, pixel size and pixel counts) comes from the
 * "Output" choice or from typed values. Preview resamples image 1 into a small picture, Create
 * adds a new project image after a confirmation, and Assign only stores the fitted parameters on
 * image 1. Image1 and Image2 must be set before PrepareFrame runs, because PrepareFrame refills
 * the lists and the area from them.
 */
#include "ImageToImageFrame.h"
#include "RectificationDock.h"

#include "AbortableProgress.h"
#include "CommandContracts.h"
#include "FrameParts.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "MainServices.h"
#include "MemoForm.h"
#include "MessageForms.h"
#include "NumericEdit.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "SelectForms.h"
#include "Rectification.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"
#include "Trans2D.h"
#include "UiHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Every failure message of the frame goes through here, as an error box with a single OK button.
void imageToImageError(const QString& text)
{
    ShowMessageBox(text, MessageKind::Error, ButtonSet({MessageButton::OK}));
}

// Width " x " height of an image's picture; "0 x 0" while it is not loaded.
QString imageToImagePictureSize(const TImageRecord* image)
{
    // A null record, a null picture and an empty picture all count as not loaded, so width and
    // height fall back to 0 together.
    const bool loaded = image && image->Picture && !image->Picture->IsEmpty();
    return QString::number(loaded ? image->Picture->Width() : 0) + QStringLiteral(" x ")
           + QString::number(loaded ? image->Picture->Height() : 0);
}

// Refills a check list with one unchecked item per image point, in the order of the image's
// points; the item text is the point number. An image without point data leaves the list empty.
void imageToImageFill(QListWidget* list, const TImageRecord* image)
{
    // Without the blocker, clearing and adding items would emit itemChanged, and the linked
    // handlers would copy checks and start a preview part way through the refill.
    const QSignalBlocker block(list);
    list->clear();
    if (!image || !image->ImagePoints)
        return;
    for (const ImagePointRecord& p : image->ImagePoints->Points) {
        auto* item = new QListWidgetItem(QString::number(p.PointNumber), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

}  // namespace

// Only builds the widgets and connects them; no image is chosen here, so the lists stay empty
// until the dock sets the images and calls PrepareFrame.
TFrameImageToImage::TFrameImageToImage(TMainServices& host, QWidget* parent) : QWidget(parent), host_(host)
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("Image to image rectification"), this), 1);
    auto* close = new QToolButton(this);
    MarkFrameClose(close);
    close->setText(QStringLiteral("x"));
    close->setToolTip(QStringLiteral("Close"));
    auto* help = new QToolButton(this);
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this,
            [this] { host_.ShowQuickHelp(27, QStringLiteral("Entzerrung_BildzuBild")); });
    title->addWidget(help);
    title->addWidget(close);
    layout->addLayout(title);

    // The groups scroll between the title row and "Close", which stay in view on a low screen.
    auto* middle = new TFrameMiddle(this);
    layout->addWidget(middle, 1);
    QVBoxLayout* parts = middle->Layout();

    GroupBox1 = new QGroupBox(QStringLiteral("Preview"), this);
    auto* previewLayout = new QVBoxLayout(GroupBox1);
    PreviewImageCtrl = new QLabel(GroupBox1);
    // The preview label has a fixed 200 x 150 size, and ButtonPreviewClick scales the preview
    // picture to fit inside that box.
    PreviewImageCtrl->setFixedSize(200, 150);
    // Its room stays while no preview is shown: the groups below do not jump up and down.
    QSizePolicy keep = PreviewImageCtrl->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    PreviewImageCtrl->setSizePolicy(keep);
    previewLayout->addWidget(PreviewImageCtrl);
    parts->addWidget(GroupBox1);

    auto* method = new QGroupBox(QStringLiteral("Method"), this);
    auto* methodLayout = new QGridLayout(method);
    methodLayout->addWidget(new QLabel(QStringLiteral("Transformation"), method), 0, 0);
    Label2 = new QLabel(method);
    Label2->setToolTip(QStringLiteral("Click for next option"));
    // Clicks on the method and resampling labels are handled in eventFilter, which opens the
    // options dialog.
    Label2->installEventFilter(this);
    methodLayout->addWidget(Label2, 0, 1);
    methodLayout->addWidget(new QLabel(QStringLiteral("Resampling"), method), 1, 0);
    Label3 = new QLabel(method);
    Label3->setToolTip(QStringLiteral("Click for next option"));
    Label3->installEventFilter(this);
    methodLayout->addWidget(Label3, 1, 1);
    CheckBox2 = new QCheckBox(QStringLiteral("Distortion-free"), method);
    // Starts checked; the same flag goes to the target orientation and to the resampling, so the
    // preview and the created image agree.
    CheckBox2->setChecked(true);
    methodLayout->addWidget(CheckBox2, 2, 0, 1, 2);
    parts->addWidget(method);

    auto* points = new QGroupBox(QStringLiteral("Control points"), this);
    auto* pointsLayout = new QGridLayout(points);
    Label6 = new QLabel(points);
    Label7 = new QLabel(points);
    // Clicking Label6 or Label7 opens the image chooser for image 1 or image 2 (see eventFilter).
    for (QLabel* label : {Label6, Label7}) {
        label->setToolTip(QStringLiteral("Klick"));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    pointsLayout->addWidget(Label6, 0, 0);
    pointsLayout->addWidget(Label7, 0, 1);
    Label19 = new QLabel(QStringLiteral("0 x 0"), points);
    Label20 = new QLabel(QStringLiteral("0 x 0"), points);
    pointsLayout->addWidget(Label19, 1, 0);
    pointsLayout->addWidget(Label20, 1, 1);
    clbImagePoints1 = new QListWidget(points);
    clbImagePoints2 = new QListWidget(points);
    pointsLayout->addWidget(clbImagePoints1, 2, 0);
    pointsLayout->addWidget(clbImagePoints2, 2, 1);
    auto* pointButtons = new QHBoxLayout;
    SpeedButton7 = new QToolButton(points);
    SpeedButton7->setCheckable(true);
    // "Link" starts checked, so ticking a point in either list copies the checks to the other list
    // and refreshes the preview at once.
    SpeedButton7->setChecked(true);
    SpeedButton7->setText(QStringLiteral("Link"));
    BitBtn2 = new QPushButton(QStringLiteral("1 > 2"), points);
    BitBtn3 = new QPushButton(QStringLiteral("2 > 1"), points);
    BitBtn7 = new QPushButton(QStringLiteral("All"), points);
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton7, BitBtn2, BitBtn3, BitBtn7})
        pointButtons->addWidget(w);
    pointsLayout->addLayout(pointButtons, 3, 0, 1, 2);
    parts->addWidget(points);

    auto* calculation = new QGroupBox(QStringLiteral("Calculation"), this);
    auto* calculationLayout = new QHBoxLayout(calculation);
    calculationLayout->addWidget(new QLabel(QStringLiteral("Sigma 0:"), calculation));
    Label18 = new QLabel(QStringLiteral("0.00000"), calculation);
    calculationLayout->addWidget(Label18);
    SpeedButton2 = new QToolButton(calculation);
    SpeedButton2->setText(QStringLiteral("Log"));
    calculationLayout->addWidget(SpeedButton2);
    ButtonPreview = new QPushButton(QStringLiteral("Preview"), calculation);
    ButtonCreate = new QPushButton(QStringLiteral("Create"), calculation);
    ButtonAssign = new QPushButton(QStringLiteral("Assign"), calculation);
    calculationLayout->addWidget(ButtonPreview);
    calculationLayout->addWidget(ButtonCreate);
    calculationLayout->addWidget(ButtonAssign);
    parts->addWidget(calculation);

    auto* dimensions = new QGroupBox(QStringLiteral("Dimensions"), this);
    auto* dimensionsLayout = new QGridLayout(dimensions);
    dimensionsLayout->addWidget(new QLabel(QStringLiteral("Min"), dimensions), 0, 1);
    dimensionsLayout->addWidget(new QLabel(QStringLiteral("Max"), dimensions), 0, 2);
    dimensionsLayout->addWidget(new QLabel(QStringLiteral("X"), dimensions), 1, 0);
    dimensionsLayout->addWidget(new QLabel(QStringLiteral("Y"), dimensions), 2, 0);
    Edit1 = new QLineEdit(dimensions);
    Edit2 = new QLineEdit(dimensions);
    Edit3 = new QLineEdit(dimensions);
    Edit4 = new QLineEdit(dimensions);
    dimensionsLayout->addWidget(Edit1, 1, 1);
    dimensionsLayout->addWidget(Edit2, 1, 2);
    dimensionsLayout->addWidget(Edit3, 2, 1);
    dimensionsLayout->addWidget(Edit4, 2, 2);
    dimensionsLayout->addWidget(new QLabel(QStringLiteral("Pixel size"), dimensions), 3, 0);
    Edit7 = new QLineEdit(dimensions);
    dimensionsLayout->addWidget(Edit7, 3, 1);
    dimensionsLayout->addWidget(new QLabel(QStringLiteral("Image width"), dimensions), 4, 0);
    Edit5 = new QLineEdit(dimensions);
    dimensionsLayout->addWidget(Edit5, 4, 1);
    dimensionsLayout->addWidget(new QLabel(QStringLiteral("Image height"), dimensions), 5, 0);
    Edit6 = new QLineEdit(dimensions);
    dimensionsLayout->addWidget(Edit6, 5, 1);
    dimensionsLayout->addWidget(new QLabel(QStringLiteral("Output"), dimensions), 6, 0);
    ComboBox1 = new QComboBox(dimensions);
    // SetOutputArea casts the current index straight to the output code and compares it with
    // ioIndividually, so the order of these entries must match those codes.
    ComboBox1->addItems({QStringLiteral("Size Image 1"), QStringLiteral("Size Image 2"),
                         QStringLiteral("Control points"), QStringLiteral("Individually")});
    dimensionsLayout->addWidget(ComboBox1, 6, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("-Y"), dimensions);
    dimensionsLayout->addWidget(CheckBox1, 6, 2);
    parts->addWidget(dimensions);
    parts->addStretch(1);
    Panel3 = new QPushButton(QStringLiteral("Close"), this);
    MarkFrameClose(Panel3);
    layout->addWidget(Panel3);

    for (QGroupBox* box : {GroupBox1, method, points, calculation, dimensions})
        AddGroupBoxCorner(box)->setToolTip(QStringLiteral("Show/hide"));

    connect(close, &QToolButton::clicked, this, [this] { CloseFrame(); });
    connect(Panel3, &QPushButton::clicked, this, [this] { CloseFrame(); });
    // With "Link" on, a change in list 1 is copied to list 2. CopyChecks blocks the signals of
    // both lists, so the copy does not fire this handler or its twin again.
    connect(clbImagePoints1, &QListWidget::itemChanged, this, [this] {
        if (SpeedButton7->isChecked()) {
            CopyChecks(clbImagePoints1, clbImagePoints2);
            ButtonPreviewClick();
        }
    });
    connect(clbImagePoints2, &QListWidget::itemChanged, this, [this] {
        if (SpeedButton7->isChecked()) {
            CopyChecks(clbImagePoints2, clbImagePoints1);
            ButtonPreviewClick();
        }
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        CopyChecks(clbImagePoints1, clbImagePoints2);
        ButtonPreviewClick();
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        CopyChecks(clbImagePoints2, clbImagePoints1);
        ButtonPreviewClick();
    });
    connect(BitBtn7, &QPushButton::clicked, this, [this] {
        // Checks every item of list 1 and then copies the checks in both directions, so both lists
        // end up matched before the preview.
        SetAllChecked(clbImagePoints1, 1);
        CopyChecks(clbImagePoints1, clbImagePoints2);
        CopyChecks(clbImagePoints2, clbImagePoints1);
        ButtonPreviewClick();
    });
    // The shared pop-up of both lists: all, none, toggle.
    for (QListWidget* list : {clbImagePoints1, clbImagePoints2}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // "Toggle selection" has no variable of its own: it falls into the last branch, where
        // neither "all" (mode 1) nor "none" (mode 0) matches, so SetAllChecked gets mode 2.
        connect(list, &QListWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            QMenu menu(this);
            QAction* all = menu.addAction(QStringLiteral("Select &all"));
            QAction* none = menu.addAction(QStringLiteral("Select &none"));
            menu.addAction(QStringLiteral("&Toggle selection"));
            QAction* numbers = menu.addAction(QStringLiteral("&Select points"));
            QAction* coordinates = menu.addAction(QStringLiteral("&Display coordinates"));
            QAction* chosen = menu.exec(list->viewport()->mapToGlobal(at));
            if (!chosen)
                return;
            if (chosen == numbers) {
                // The list's signals stay blocked while the numbers are chosen, so the per-item
                // handler does not run. The copy to the other list happens here, and only when
                // linked; a cancel or an unlinked state returns before any preview.
                const QSignalBlocker block(list);
                if (SelectCheckListNumbers(list) != mrOK || !SpeedButton7->isChecked())
                    return;
                CopyChecks(list, list == clbImagePoints1 ? clbImagePoints2 : clbImagePoints1);
            } else if (chosen == coordinates) {
                // Showing coordinates changes no checks, so it returns before the preview.
                ShowCoordinates(list == clbImagePoints1 ? Image1 : Image2);
                return;
            } else {
                const QSignalBlocker block(list);
                SetAllChecked(list, chosen == all ? 1 : chosen == none ? 0 : 2);
            }
            ButtonPreviewClick();
        });
    }
    // "activated" fires only on a user choice, so setting the combo from code does not recompute
    // the area.
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        SetOutputArea();
        ShowDimensions();
        ButtonPreviewClick();
    });
    // Typed dimensions: extents and pixel size give the pixel counts, a pixel count gives the pixel size.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit7, Edit5, Edit6})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { DimensionEdited(edit); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        TMemoForm memo(this);
        // Opens the protocol file "transformation.txt" in the memo viewer.
        memo.ShowTextFile(ProtocolFileName(QStringLiteral("transformation.txt")));
    });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { ButtonPreviewClick(); });
    connect(ButtonCreate, &QPushButton::clicked, this, [this] { ButtonCreateClick(); });
    connect(ButtonAssign, &QPushButton::clicked, this, [this] { ButtonAssignClick(); });
}

TFrameImageToImage::~TFrameImageToImage() = default;

bool TFrameImageToImage::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the release, so the label gets nothing more; only releases are
    // handled, not presses.
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label6 || watched == Label7)) {
        ChooseImage(watched == Label6 ? 1 : 2);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label2 || watched == Label3)) {
        // The rectification page of the options holds method and resampling.
        if (RunRegisteredDialog(host_, this, "TOptionsForm1", 18) == QDialog::Accepted)
            ShowSettings();
        // The preview is refreshed even when the options dialog was cancelled; the settings labels
        // are updated only on acceptance.
        ButtonPreviewClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameImageToImage::ChooseImage(int which)
{
    // A reference to the member pointer, so assigning to it below replaces Image1 or Image2
    // directly.
    TImageRecord*& image = which == 1 ? Image1 : Image2;
    TListSelectUse use;
    TListSelectForm& chooser = *use;
    chooser.setWindowTitle(QStringLiteral("Images"));
    const QStringList items = ProjectImageKeys();
    chooser.SourceItems = &items;
    chooser.SetMultiSelect(false);
    // Preselects the image that is already chosen, or none when the pointer is not in
    // ProjectImages.
    chooser.SelectedIndex = ProjectImages.IndexOfObject(image);
    // Beside its label: top at the label, right edge 32 pixels left of it (the window's frame is not
    // known before it is shown, so the client area is placed).
    const QPoint label = (which == 1 ? Label6 : Label7)->mapToGlobal(QPoint(0, 0));
    // Example: for a label at global (900, 200) and a chooser 300 wide, the chooser is placed at x
    // = 900 - 32 - 300 = 568, y = 200.
    chooser.setGeometry(label.x() - 32 - chooser.width(), label.y(), chooser.width(), chooser.height());
    if (RunModal(chooser) == QDialog::Accepted && !chooser.SelectedItems.isEmpty()) {
        TImageRecord* chosen = GetImageRecord(ProjectImages, chooser.SelectedItems.first().toInt());
        // Only an image with point data is taken; otherwise the previous image stays and only the
        // labels are refreshed.
        if (chosen && chosen->ImagePoints) {
            image = chosen;
            PrepareFrame();
        }
    }
    ShowSettings();
}

void TFrameImageToImage::PrepareFrame()
{
    // Turns the display of image points on in the layout settings while the frame is in use.
    LayoutSettings.ImagePoint.Show = 1;
    PreviewImageCtrl->clear();
    // Old pairs are dropped first, because SetOutputArea passes &Pairs and the "Control points"
    // output would otherwise size the area from points of the previous images.
    Pairs = {};
    imageToImageFill(clbImagePoints1, Image1);
    imageToImageFill(clbImagePoints2, Image2);
    SetOutputArea();
    ShowSettings();
    ImageWindowHost().UpdateQuickHelp(22);
    // ShowSettings has just set the enabled state, so a preview starts only when there are enough
    // points, a loaded picture and an available method.
    if (ButtonPreview->isEnabled())
        ButtonPreviewClick();
}

void TFrameImageToImage::ShowSettings()
{
    const std::uint8_t method = FunctionSettings.RectificationOptions.RectificationMethod;
    const bool available = ImageToImageMethodAvailable(method);
    Label6->setText(Image1 ? QStringLiteral("Image 1: ") + QString::number(Image1->ImageNumber) : QString());
    Label7->setText(Image2 ? QStringLiteral("Image 2: ") + QString::number(Image2->ImageNumber) : QString());
    GroupBox1->setTitle(Image1 ? QStringLiteral("Preview: Image ") + QString::number(Image1->ImageNumber)
                               : QStringLiteral("Preview"));
    Label19->setText(imageToImagePictureSize(Image1));
    Label20->setText(imageToImagePictureSize(Image2));
    // The method index is clamped to 7 and the resampling index to 2, so a setting beyond the name
    // tables shows the last name.
    Label2->setText(ImageTransTypeNames[std::min<size_t>(method, 7)]
                    + (available ? QString() : QStringLiteral(" (not available)")));
    Label3->setText(ResamplingNames[std::min<size_t>(FunctionSettings.ResamplingType, 2)]);
    // The counts compare all listed points with the minimum, not the checked ones; with a minimum
    // of 4, each list needs at least 4 entries before Preview and Create are enabled.
    const int minimum = GetRectificationMinPoints(method, FunctionSettings.PolynomialOrder);
    const bool enough = clbImagePoints1->count() >= minimum && clbImagePoints2->count() >= minimum;
    const bool loaded = Image1 && Image1->Picture;
    ButtonPreview->setEnabled(enough && loaded && available);
    ButtonCreate->setEnabled(enough && loaded && available);
    // Assign depends only on the method being available; its fit and input checks happen on click.
    ButtonAssign->setEnabled(available);
    ShowDimensions();
}

void TFrameImageToImage::SetOutputArea()
{
    // All four extents are disabled first and enabled again only for "Individually". When an image
    // is missing they stay disabled and Area keeps its old values.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4})
        edit->setEnabled(false);
    if (!Image1 || !Image2)
        return;
    const auto output = std::uint8_t(ComboBox1->currentIndex());
    if (output == ioIndividually)
        for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4})
            edit->setEnabled(true);
    // Computes Area from the output choice, both images and the current pairs.
    SetImageToImageArea(output, *Image1, *Image2, &Pairs, Area);
}

void TFrameImageToImage::ShowDimensions()
{
    const int unit = LayoutSettings.MetricUnitsImage;
    const int decimals = LayoutSettings.DecimalsImage;
    ShowValueInEdit(Edit1, Area.MinX, 0, 0, LengthFamily, unit, 0, decimals, true);
    // Each maximum has its minimum as the lower bound, so the shown range keeps min ≤ max.
    ShowValueInEdit(Edit2, Area.MaxX, Area.MinX, 1e30, LengthFamily, unit, 0, decimals, true);
    ShowValueInEdit(Edit3, Area.MinY, 0, 0, LengthFamily, unit, 0, decimals, true);
    ShowValueInEdit(Edit4, Area.MaxY, Area.MinY, 1e30, LengthFamily, unit, 0, decimals, true);
    showPixelSize();
    // Recomputes the size in Area from the extents and pixel size before the pixel counts are
    // shown.
    UpdateImageToImageSize(Area);
    showPixelCounts();
}

void TFrameImageToImage::showPixelSize()
{
    const int unit = LayoutSettings.MetricUnitsImage;
    // Enough decimals for four digits of the pixel size, which read back must stay above 0.
    const double factor = GetUnitFactor(LengthFamily, unit, 0.0);
    // Uses the significant decimals of the pixel size in the display unit plus 3, capped at 10, so
    // that a small pixel size read back does not round to 0.
    const int decimals =
        std::min(10, SignificantDecimals(LayoutSettings.DecimalsImage, factor > 0.0 ? Area.PixelX / factor : Area.PixelX) + 3);
    // The pixel size is bounded to the range from 1e-30 up to half the X extent.
    ShowValueInEdit(Edit7, Area.PixelX, 1e-30, (Area.MaxX - Area.MinX) / 2, LengthFamily, unit, 0, decimals, true);
}

void TFrameImageToImage::showPixelCounts()
{
    // The pixel counts are shown as plain integers in the range 1..20000.
    ShowValueInEdit(Edit5, Area.Width, 1, 20000, NumberFamily, 0, 0, 0, false);
    ShowValueInEdit(Edit6, Area.Height, 1, 20000, NumberFamily, 0, 0, 0, false);
}

bool TFrameImageToImage::ReadDimensions()
{
    const int unit = LayoutSettings.MetricUnitsImage;
    double minX = 0, maxX = 0, minY = 0, maxY = 0, pixel = 0;
    int width = 0, height = 0;
    // All seven fields are read before anything is assigned, so any invalid field returns false
    // and leaves Area unchanged. The pixel size must be at least 1e-10 and at most half the X
    // extent.
    if (!ReadLengthFromEdit(Edit1, minX, unit, 0, 0) || !ReadLengthFromEdit(Edit2, maxX, unit, minX, 1e30)
        || !ReadLengthFromEdit(Edit3, minY, unit, 0, 0) || !ReadLengthFromEdit(Edit4, maxY, unit, minY, 1e30)
        || !ReadLengthFromEdit(Edit7, pixel, unit, 1e-10, (maxX - minX) / 2)
        || !ValidateIntEdit(Edit5, width, 1, 20000) || !ValidateIntEdit(Edit6, height, 1, 20000))
        return false;
    Area.MinX = minX;
    Area.MaxX = maxX;
    Area.MinY = minY;
    Area.MaxY = maxY;
    // Pixels are square: a single typed size sets both PixelX and PixelY.
    Area.PixelX = Area.PixelY = pixel;
    Area.Width = width;
    Area.Height = height;
    return true;
}

void TFrameImageToImage::DimensionEdited(QLineEdit* edit)
{
    bool valid = false;
    // Validates and applies one field as it is typed. A pixel count sets the pixel size from its
    // extent: an X extent of 10 m with 500 pixels gives 10 / 500 = 0.02 m.
    if (edit == Edit5 || edit == Edit6) {
        // Whole pixel counts by the number rule: a text beyond the integers is refused, not converted.
        int count = 0;
        valid = TextToInt(edit->text(), count) && count >= 1 && count <= 20000;
        if (valid && edit == Edit5)
            Area.PixelX = Area.PixelY = (Area.MaxX - Area.MinX) / count;
        if (valid && edit == Edit6)
            Area.PixelX = Area.PixelY = (Area.MaxY - Area.MinY) / count;
    } else {
        double value = 0.0;
        valid = ParseLengthUnit(CommaToPoint(edit->text()), LayoutSettings.MetricUnitsImage, value) && std::isfinite(value);
        if (valid) {
            if (edit == Edit1)
                valid = value < Area.MaxX && (Area.MinX = value, true);
            else if (edit == Edit2)
                valid = value > Area.MinX && (Area.MaxX = value, true);
            else if (edit == Edit3)
                valid = value < Area.MaxY && (Area.MinY = value, true);
            else if (edit == Edit4)
                valid = value > Area.MinY && (Area.MaxY = value, true);
            else if (edit == Edit7)
                valid = value > 0 && (Area.PixelX = Area.PixelY = value, true);
        }
    }
    QPalette palette = edit->palette();
    // The field turns pale yellow while valid and red while invalid; an invalid value stops here
    // without changing the other fields.
    palette.setColor(QPalette::Base, valid ? QColor::fromRgb(0xF2, 0xEB, 0x97) : QColor(Qt::red));
    edit->setPalette(palette);
    if (!valid)
        return;
    // The field being typed in is not rewritten below, so the text and cursor of the user's edit
    // stay as they are.
    UpdateImageToImageSize(Area);
    if (edit != Edit7)
        showPixelSize();
    if (edit != Edit5)
        Edit5->setText(QString::number(Area.Width));
    if (edit != Edit6)
        Edit6->setText(QString::number(Area.Height));
}

// Both lists are blocked so that the copy fires no itemChanged and no preview; callers start the
// preview themselves.
void TFrameImageToImage::CopyChecks(QListWidget* from, QListWidget* to)
{
    const QSignalBlocker blockFrom(from);
    const QSignalBlocker blockTo(to);
    MatchCheckedItems(from, to);
}

void TFrameImageToImage::ShowCoordinates(TImageRecord* image)
{
    // The properties dialog shows the current image: that image for the time of the dialog.
    if (!image || !FindDialogFactory(QStringLiteral("TImagePropertiesForm")))
        return;
    TImageRecord* current = CurrentImage;
    CurrentImage = image;
    RunRegisteredDialog(host_, this, "TImagePropertiesForm", 3);
    CurrentImage = current;
}

int TFrameImageToImage::CollectControlPoints()
{
    // With an image missing, it returns 0 and leaves Pairs as they are.
    if (!Image1 || !Image2)
        return 0;
    std::vector<int> indices, numbers;
    // List 1 contributes row indices and list 2 contributes point numbers read from the item text;
    // CollectImageToImagePairs turns both into Pairs.
    for (int i = 0; i < clbImagePoints1->count(); ++i)
        if (clbImagePoints1->item(i)->checkState() == Qt::Checked)
            indices.push_back(i);
    for (int i = 0; i < clbImagePoints2->count(); ++i)
        if (clbImagePoints2->item(i)->checkState() == Qt::Checked)
            numbers.push_back(clbImagePoints2->item(i)->text().toInt());
    return CollectImageToImagePairs(*Image1, *Image2, indices, numbers, Pairs);
}

int TFrameImageToImage::FitTransformation()
{
    CollectControlPoints();
    Fit = FitImageToImage(FunctionSettings.RectificationOptions.RectificationMethod, FunctionSettings.PolynomialOrder,
                          Pairs);
    // TooFewObservations is not reported but still returned as non-zero, so callers stop quietly.
    // Sigma is shown even after a failed fit.
    if (Fit.Status != 0 && Fit.Status != Status::TooFewObservations)
        imageToImageError(QStringLiteral("Transformation can not be computed, error: ") + QString::number(Fit.Status)
                          + QStringLiteral(")"));
    Label18->setText(QString::number(Fit.Sigma, 'f', 5));
    return Fit.Status;
}

void TFrameImageToImage::ButtonPreviewClick()
{
    // Leaves the preview untouched when an image is missing or the method is unavailable.
    if (!Image1 || !Image2 || !ImageToImageMethodAvailable(FunctionSettings.RectificationOptions.RectificationMethod))
        return;
    // The fields first: typed values count only with "Individually", the other choices replace them.
    if (!ReadDimensions()) {
        imageToImageError(QStringLiteral("Invalid input"));
        return;
    }
    SetOutputArea();
    ShowDimensions();
    PreviewImageCtrl->clear();
    // The label is hidden but keeps its room, so a failed preview leaves a blank space.
    PreviewImageCtrl->hide();
    if (FitTransformation() != 0 || !Image1->Picture)
        return;
    if (Area.Width < 1 || Area.Width > 20000 || Area.Height < 1 || Area.Height > 20000) {
        imageToImageError(QStringLiteral("Maximum permitted image size exceeded"));
        return;
    }
    int pw = PreviewImageCtrl->width(), ph = PreviewImageCtrl->height();
    // Integer scaling into the 200 x 150 box: an area of 1000 x 500 gives ph = 200 * 500 / 1000 =
    // 100, so 200 x 100; an area of 300 x 600 gives pw = 150 * 300 / 600 = 75, so 75 x 150.
    if (Area.Width >= Area.Height)
        ph = pw * Area.Height / Area.Width;
    else
        pw = ph * Area.Width / Area.Height;
    // A local record holds the preview picture, in image 1's format filled with the background
    // colour, and is discarded at the end of the method.
    TImageRecord target;
    target.Orientation = ImageToImageTargetOrientation(*Image1, *Image2, CheckBox2->isChecked());
    target.Picture = CreateImageAs(*Image1->Picture, pw, ph, LayoutSettings.BackgroundColor);
    if (!target.Picture)
        return;
    // The preview is shown only when resampling returns 0.
    if (ResampleImageToImage(Image1, &target, Area, Fit, FunctionSettings.RectificationOptions.RectificationMethod,
                             FunctionSettings.PolynomialOrder, CheckBox2->isChecked(), CheckBox1->isChecked(), nullptr)
        == 0) {
        PreviewImageCtrl->setPixmap(QPixmap::fromImage(target.Picture->Image()));
        PreviewImageCtrl->show();
    }
}

void TFrameImageToImage::ButtonCreateClick()
{
    if (!Image1 || !Image2 || !Image1->Picture)
        return;
    if (!ReadDimensions()) {
        imageToImageError(QStringLiteral("Invalid input"));
        return;
    }
    if (FitTransformation() != 0)
        return;
    // Besides the 1..20000 limits, the data size of the new picture in image 1's format must not
    // exceed kMaxImageDataSize.
    if (Area.Width < 1 || Area.Width > 20000 || Area.Height < 1 || Area.Height > 20000
        || double(ImageDataSize(Image1->Picture->ImageFormat(), Area.Width, Area.Height)) > kMaxImageDataSize) {
        imageToImageError(QStringLiteral("Maximum permitted image size exceeded"));
        return;
    }
    TMessageForm& question = MessageForm();
    question.LabelMessage->setText(QStringLiteral("Create rectified image?\nNew image size: ")
                                   + QString::number(Area.Width) + QStringLiteral(" x ")
                                   + QString::number(Area.Height) + QStringLiteral(" px"));
    question.LabelValue1->setText(QStringLiteral("File name"));
    // The proposed name is built from both image numbers and passed through FreeProductImageName;
    // the user may edit it.
    question.EditValue1->setText(FreeProductImageName(ImageToImageName(Image1->ImageNumber, Image2->ImageNumber)));
    question.LabelValue2->hide();
    question.EditValue2->hide();
    question.ButtonMode = 4;
    // Nothing is created unless the question is answered with Yes.
    if (RunModal(question) != mrYes)
        return;
    const std::uint8_t method = FunctionSettings.RectificationOptions.RectificationMethod;
    int status = 0;
    std::unique_ptr<TImageRecord> record;
    {
        // The braces end the progress dialog before any message or project update that follows.
        TAbortableProgress progress(host_, QStringLiteral("Image to image rectification"));
        record = CreateImageToImageRecord(*Image1, *Image2, Fit, Area, method, FunctionSettings.PolynomialOrder,
                                          CheckBox2->isChecked(), CheckBox1->isChecked(), &progress, &progress.Abort,
                                          status);
    }
    // A picture that could not be made closed the frame without a word.
    if (status == Status::NoPicture)
        imageToImageError(NoImageMemoryText(Area.Width, Area.Height));
    if (record) {
        // On success, the fitted parameters are stored on image 1 as well, as Assign does.
        Image1->Orientation.Exterior.ProjectivePar = Fit.A;
        TImageRecord* raw = record.release();
        host_.AddImageToProject(raw, question.EditValue1->text(), 0);
        // When AddImageToProject did not put the record into ProjectImages, ownership returns to
        // the unique_ptr, which frees it at the end of the method.
        if (ProjectImages.IndexOfObject(raw) < 0)
            record.reset(raw);
        host_.UpdateImageTree();
        if (CurrentProject)
            CurrentProject->Modified = true;
    }
    // The frame closes whether the record was created, refused for memory or aborted.
    CloseFrame();
}

void TFrameImageToImage::ButtonAssignClick()
{
    // The fit runs before the fields are read; the dimensions do not change the stored parameters,
    // but invalid input still stops the assignment.
    if (!Image1 || FitTransformation() != 0)
        return;
    if (!ReadDimensions()) {
        imageToImageError(QStringLiteral("Invalid input"));
        return;
    }
    Image1->Orientation.Exterior.ProjectivePar = Fit.A;
    if (CurrentProject)
        CurrentProject->Modified = true;
    CloseFrame();
}

void TFrameImageToImage::CloseFrame()
{
    Pairs = {};
    PreviewImageCtrl->clear();
    // The Closed callback may be unset, so it is checked before the call.
    if (Closed)
        Closed();
}

void TFrameImageToImage::ForgetRecord(const TFreedRecord& freed)
{
    bool held = freed.Drop(Image1);
    // Written with "|| held" on the right so that Drop runs for Image2 even when Image1 was
    // already dropped; short-circuiting would skip it.
    held = freed.Drop(Image2) || held;
    if (!held)
        return;
    // Only when one of the images was freed are the preview, pairs and lists rebuilt from the
    // remaining pointers.
    PreviewImageCtrl->clear();
    Pairs = {};
    imageToImageFill(clbImagePoints1, Image1);
    imageToImageFill(clbImagePoints2, Image2);
    ShowSettings();
}

void TFrameImageToImage::DropProject()
{
    // Clears the images, pairs and lists when the project goes away, without refreshing the labels
    // or buttons.
    Image1 = Image2 = nullptr;
    Pairs = {};
    PreviewImageCtrl->clear();
    clbImagePoints1->clear();
    clbImagePoints2->clear();
}

namespace {

class TImageToImageDock : public TRectificationDock<TFrameImageToImage> {
public:
    TImageToImageDock(TMainServices& host, QWidget* parent)
        : TRectificationDock(host, parent, QStringLiteral("Image to image rectification"))
    {
    }
    // Both images start as the current image, and the other one is then picked through the image
    // labels.
    void PrepareFrame() override
    {
        frame_->Image1 = CurrentImage;
        frame_->Image2 = CurrentImage;
        frame_->PrepareFrame();
    }
};

}  // namespace

void RegisterImageToImageFrame()
{
    // The factory creates the dock for the name "FrameImageToImage".
    RegisterFrame(QStringLiteral("FrameImageToImage"), [](TMainServices& host, QWidget* parent) -> TFrame* {
        return new TImageToImageDock(host, parent);
    });
}
