/*
 * Builds the mouse coordinates dock and fills its read-outs from the cursor of an image window.
 * UpdateReadouts is the entry point: it derives a cursor read-out and the computed values, then
 * calls the Show and Draw methods, each of which returns at once unless the read-out is shown. A
 * read-out is shown while ForceDisplay is set for the length of a click, or while "continously" is
 * ticked. Two paint boxes draw from member state, Cells for the pixel value grid and Profile for
 * the colour profiles, so the Draw methods store their data and then schedule a repaint. The "+"
 * button cycles a cursor option across all image windows, and the slider sets the font size of the
 * read-out boxes.
 */
#include "TFrameMouseCoordinates.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

#include "ChildForm.h"
#include "FrameParts.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "ProgramCursors.h"
#include "Settings.h"
#include "TableDiagForm.h"
#include "TmcmImage.h"
#include "UiHelpers.h"
#include "Transform2D.h"
#include "ImageCtrl.h"
#include "ImageWindowHost.h"
#include "ProgramState.h"

namespace {

// A surface painted by the frame.
class TPaintBox : public QWidget {
public:
    // Delegates painting to a callback, so the frame's own members decide what is drawn; the
    // callback receives the painter and this widget for its rectangle.
    TPaintBox(QWidget* parent, std::function<void(QPainter&, const QWidget&)> paint)
        : QWidget(parent), paint_(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint_(painter, *this);
    }

private:
    std::function<void(QPainter&, const QWidget&)> paint_;
};

// Value label that starts as "0.00" and can be selected with the mouse so the value can be copied.
QLabel* value(QWidget* parent, const char* name)
{
    auto* label = new QLabel(QStringLiteral("0.00"), parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Unpacks a TColor with red in the low byte, green in the next and blue in the third, ignoring the
// top byte; for example 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor fromTColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

TFrameCoord1::TFrameCoord1(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setObjectName(QStringLiteral("FrameCoord1"));
    Tag = 1;
    // The outer layout holds the title row, the scrolling middle and the Close button, from top to
    // bottom.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    const TTitleRow title = AddTitleRow(*outer, QString());
    title.Panel->setText(QStringLiteral("Mouse coordinates"));
    QToolButton* help = title.Help;
    QToolButton* close = title.Close;
    connect(help, &QToolButton::clicked, this,
            [this] { Host().ShowQuickHelp(13, QStringLiteral("Fenster_Mauskoordinaten")); });
    connect(close, &QToolButton::clicked, this, &TFrameCoord1::CloseFrame);

    // The read-outs scroll between the title row and "Close", which stay in view on a low screen.
    auto* middle = new TFrameMiddle(this);
    outer->addWidget(middle, 1);
    QVBoxLayout* parts = middle->Layout();
    // Creates a captioned box, adds it to the scrolling layout, and returns the grid that will
    // hold its contents.
    auto group = [this, parts](QGroupBox*& box, const char* name, const QString& text) {
        box = new QGroupBox(text, this);
        box->setObjectName(QLatin1String(name));
        parts->addWidget(box);
        return new QGridLayout(box);
    };
    // Puts the caption in grid column 2*col and the value in the column after it; for example col
    // 1 places the caption in column 2 and the value in column 3.
    auto pair = [](QGridLayout* grid, int row, int col, const QString& caption, QLabel* label) {
        grid->addWidget(new QLabel(caption, label->parentWidget()), row, col * 2);
        grid->addWidget(label, row, col * 2 + 1);
    };
    QGridLayout* g = group(GroupBox1, "GroupBox1", QStringLiteral("Pixel coordinates"));
    pair(g, 0, 0, QStringLiteral("u ="), Label29 = value(GroupBox1, "Label29"));
    pair(g, 0, 1, QStringLiteral("v ="), Label31 = value(GroupBox1, "Label31"));
    g = group(GroupBox2, "GroupBox2", QStringLiteral("Image coordinates"));
    pair(g, 0, 0, QStringLiteral("x' ="), Label8 = value(GroupBox2, "Label8"));
    pair(g, 0, 1, QStringLiteral("y' ="), Label10 = value(GroupBox2, "Label10"));
    pair(g, 1, 0, QStringLiteral("dx'="), Label19 = value(GroupBox2, "Label19"));
    pair(g, 1, 1, QStringLiteral("dy'="), Label21 = value(GroupBox2, "Label21"));
    pair(g, 2, 0, QStringLiteral("xc'="), Label40 = value(GroupBox2, "Label40"));
    pair(g, 2, 1, QStringLiteral("yc'="), Label42 = value(GroupBox2, "Label42"));
    pair(g, 3, 0, QStringLiteral("t ="), Label38 = value(GroupBox2, "Label38"));
    pair(g, 3, 1, QStringLiteral("a ="), Label43 = value(GroupBox2, "Label43"));
    g = group(GroupBox4, "GroupBox4", QStringLiteral("Object coordinates"));
    pair(g, 0, 0, QStringLiteral("X ="), Label24 = value(GroupBox4, "Label24"));
    pair(g, 1, 0, QStringLiteral("Y ="), Label26 = value(GroupBox4, "Label26"));
    pair(g, 2, 0, QStringLiteral("Z ="), Label28 = value(GroupBox4, "Label28"));
    pair(g, 3, 0, QStringLiteral("m ="), Label34 = value(GroupBox4, "Label34"));
    // The scale labels start at "1 : 1" instead of the "0.00" that value() gives them.
    Label34->setText(QStringLiteral("1 : 1"));
    g = group(GroupBox5, "GroupBox5", QStringLiteral("Distance"));
    pair(g, 0, 0, QStringLiteral("s ="), Label3 = value(GroupBox5, "Label3"));
    pair(g, 1, 0, QStringLiteral("s' ="), Label5 = value(GroupBox5, "Label5"));
    pair(g, 2, 0, QStringLiteral("S ="), Label11 = value(GroupBox5, "Label11"));
    pair(g, 3, 0, QStringLiteral("m ="), Label36 = value(GroupBox5, "Label36"));
    Label36->setText(QStringLiteral("1 : 1"));
    g = group(GroupBox3, "GroupBox3", QStringLiteral("Color values"));
    pair(g, 0, 0, QStringLiteral("R ="), Label13 = value(GroupBox3, "Label13"));
    pair(g, 1, 0, QStringLiteral("G ="), Label15 = value(GroupBox3, "Label15"));
    pair(g, 2, 0, QStringLiteral("B ="), Label17 = value(GroupBox3, "Label17"));
    PanelRGB = new QLabel(GroupBox3);
    PanelRGB->setObjectName(QStringLiteral("PanelRGB"));
    PanelRGB->setMinimumSize(24, 24);
    PanelRGB->setAutoFillBackground(true);
    // The colour swatch spans rows 0 to 2 in column 2, beside the R, G and B values.
    g->addWidget(PanelRGB, 0, 2, 3, 1);
    // Paints the grid of pixel values from Cells. The first cell decides whether every cell is
    // drawn as grey or as RGB. The cell width is the width of "000" or "000 000 000", so
    // three-digit values fit, and each cell sits at Column*(cw+2), Row*(ch+2); with cw 60 and ch
    // 14, the cell in column 2, row 1 lands at (124, 16).
    PaintBox2 = new TPaintBox(GroupBox3, [this](QPainter& p, const QWidget& w) {
        p.fillRect(w.rect(), GroupBox3->palette().color(QPalette::Window));
        if (Cells.empty())
            return;
        const QFontMetrics fm(p.font());
        const bool grey = Cells.front().Grey;
        const int cw = fm.horizontalAdvance(grey ? QStringLiteral("000") : QStringLiteral("000 000 000"));
        const int ch = fm.height();
        for (const TPixelCell& cell : Cells) {
            const int x = cell.Column * (cw + 2);
            const int y = cell.Row * (ch + 2);
            if (grey) {
                p.setPen(Qt::gray);
                p.drawText(QRect(x, y, cw, ch), Qt::AlignRight, CellValueText(cell.Values[0]));
            } else {
                // The three channel values are drawn left to right in red, dark green and blue,
                // each one advanced by its own text width plus 1 pixel.
                int left = x;
                const QColor colours[3] = {Qt::red, Qt::darkGreen, Qt::blue};
                for (int k = 0; k < 3; ++k) {
                    const QString text = CellValueText(cell.Values[size_t(k)]);
                    p.setPen(colours[k]);
                    p.drawText(QPoint(left, y + fm.ascent()), text);
                    left += fm.horizontalAdvance(text) + 1;
                }
            }
            // The centre cell gets a grey outline one pixel outside its text rectangle.
            if (cell.Centre) {
                p.setPen(Qt::gray);
                p.setBrush(Qt::NoBrush);
                p.drawRect(x - 1, y - 1, cw + 1, ch + 1);
            }
        }
    });
    PaintBox2->setObjectName(QStringLiteral("PaintBox2"));
    // Leaves room for seven rows at the widget's font height plus the 2-pixel gap.
    PaintBox2->setMinimumHeight(7 * (fontMetrics().height() + 2));
    g->addWidget(PaintBox2, 3, 0, 1, 3);

    g = group(GroupBox7, "GroupBox7", QStringLiteral("Color profiles"));
    // Paints the colour profiles on white, with one polyline per channel whose R, G or B box is
    // ticked; nothing is drawn while Profile is empty.
    PaintBox1 = new TPaintBox(GroupBox7, [this](QPainter& p, const QWidget& w) {
        p.fillRect(w.rect(), Qt::white);
        const QCheckBox* boxes[3] = {CheckBox2, CheckBox3, CheckBox4};
        const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
        for (int k = 0; k < 3; ++k) {
            if (!boxes[k]->isChecked() || Profile.empty())
                continue;
            p.setPen(colours[k]);
            p.drawPolyline(ProfilePolyline(Profile, k, w.height()));
        }
    });
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setMinimumHeight(60);
    g->addWidget(PaintBox1, 0, 0, 1, 3);
    CheckBox2 = new QCheckBox(QStringLiteral("R"), GroupBox7);
    CheckBox3 = new QCheckBox(QStringLiteral("G"), GroupBox7);
    CheckBox4 = new QCheckBox(QStringLiteral("B"), GroupBox7);
    int col = 0;
    for (QCheckBox* box : {CheckBox2, CheckBox3, CheckBox4}) {
        box->setChecked(true);
        g->addWidget(box, 1, col++);
        // Toggling a channel box repaints the profile box; qOverload selects the argument-less
        // update().
        connect(box, &QCheckBox::toggled, PaintBox1, qOverload<>(&QWidget::update));
    }
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));

    g = group(GroupBox6, "GroupBox6", QString());
    CheckBox1 = new QCheckBox(QStringLiteral("continously"), GroupBox6);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    g->addWidget(CheckBox1, 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Font size"), GroupBox6), 1, 0);
    TrackBar1 = new QSlider(Qt::Horizontal, GroupBox6);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // The slider value is used directly as the point size in TrackBar1Change, from 8 to 12 with 10
    // at the start.
    TrackBar1->setRange(8, 12);
    TrackBar1->setValue(10);
    g->addWidget(TrackBar1, 1, 1);
    Image1 = new QToolButton(GroupBox6);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setText(QStringLiteral("+"));
    Image1->setToolTip(QStringLiteral("Click for next option"));
    // The "+" button spans both rows in column 2, beside the checkbox and the slider.
    g->addWidget(Image1, 0, 2, 2, 1);
    connect(Image1, &QToolButton::clicked, this, &TFrameCoord1::Image1Click);
    connect(TrackBar1, &QSlider::valueChanged, this, &TFrameCoord1::TrackBar1Change);

    Shape1 = AddGroupBoxCorner(GroupBox1);
    Shape2 = AddGroupBoxCorner(GroupBox2);
    Shape3 = AddGroupBoxCorner(GroupBox4);
    Shape4 = AddGroupBoxCorner(GroupBox5);
    Shape5 = AddGroupBoxCorner(GroupBox3);
    Shape6 = AddGroupBoxCorner(GroupBox7);
    for (QWidget* shape : {Shape1, Shape2, Shape3, Shape4})
        shape->setToolTip(QStringLiteral("Show/hide"));

    parts->addStretch(1);

    Panel1 = new QPushButton(QStringLiteral("Close"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(Panel1);
    connect(Panel1, &QPushButton::clicked, this, &TFrameCoord1::CloseFrame);
    // Called last, because SetCaptions touches PaintBox2 and that widget must already exist.
    InitFrame();
}

void TFrameCoord1::InitFrame()
{
    SetCaptions();
    // Option 0 is the one that Image1Click maps to the arrow cursor; InitFrame itself does not
    // apply any cursor.
    CursorOption = 0;
}

void TFrameCoord1::SetCaptions()
{
    PaintBox2->setAutoFillBackground(false);
}

bool TFrameCoord1::shown() const
{
    // Decides whether the read-outs update, from ForceDisplay and the "continously" box.
    return ReadoutShown(ForceDisplay, CheckBox1->isChecked());
}

void TFrameCoord1::ShowPixelCoords(int decimals, double u, double v)
{
    if (!shown())
        return;
    Label29->setText(PixelText(u, decimals));
    Label31->setText(PixelText(v, decimals));
}

void TFrameCoord1::ShowImageCoords(int decimals, double x, double y, double x0, double y0, double dx, double dy,
                                   double t, double a)
{
    if (!shown())
        return;
    const int unit = LayoutSettings.MetricUnitsImage;
    Label8->setText(LengthText(x, unit, decimals));
    Label10->setText(LengthText(y, unit, decimals));
    Label19->setText(LengthText(dx, unit, decimals));
    Label21->setText(LengthText(dy, unit, decimals));
    // The centred coordinates subtract both x0 and the correction: for x 5.0, x0 0.2 and dx 0.1,
    // the label shows 4.7.
    Label40->setText(LengthText(x - x0 - dx, unit, decimals));
    Label42->setText(LengthText(y - y0 - dy, unit, decimals));
    // The angles use the layout's angle unit and angle decimals, not the decimals argument.
    Label38->setText(AngleText(t, LayoutSettings.AngleUnits, LayoutSettings.DecimalsAngle));
    Label43->setText(AngleText(a, LayoutSettings.AngleUnits, LayoutSettings.DecimalsAngle));
}

void TFrameCoord1::ShowObjectCoords(const ObjectPointRecord& point, int decimals, double m)
{
    if (!shown())
        return;
    const int unit = LayoutSettings.MetricUnitsObject;
    Label24->setText(LengthText(point.X, unit, decimals));
    Label26->setText(LengthText(point.Y, unit, decimals));
    Label28->setText(LengthText(point.Z, unit, decimals));
    Label34->setText(ScaleNumberText(m));
}

void TFrameCoord1::ShowDistances(int decimals, double s, double sImage, double sObject)
{
    if (!shown())
        return;
    // Only the pixel distance uses the decimals argument, and UpdateReadouts passes 0; the image
    // and object distances always use the layout decimals.
    Label3->setText(PixelText(s, decimals));
    Label5->setText(LengthText(sImage, LayoutSettings.MetricUnitsImage, LayoutSettings.DecimalsImage));
    Label11->setText(LengthText(sObject, LayoutSettings.MetricUnitsObject, LayoutSettings.DecimalsObject));
    Label36->setText(ScaleNumberText(DistanceScaleNumber(sImage, sObject)));
}

void TFrameCoord1::ShowColorValues(int r, int g, int b)
{
    if (!shown())
        return;
    Label13->setText(QString::number(r));
    Label15->setText(QString::number(g));
    Label17->setText(QString::number(b));
    // The swatch shows the colour through its Window palette role, which autoFillBackground
    // paints.
    QPalette palette = PanelRGB->palette();
    palette.setColor(QPalette::Window, fromTColor(ComposeColor(r, g, b)));
    PanelRGB->setPalette(palette);
}

void TFrameCoord1::DrawColorProfiles(const std::vector<TProfileSample>& values, int n)
{
    if (!shown())
        return;
    // Keeps the first n samples, with n clamped to [0, size]; n of -3 keeps none, and n of 500
    // against 200 samples keeps all 200.
    Profile.assign(values.begin(), values.begin() + std::clamp(n, 0, static_cast<int>(values.size())));
    PaintBox1->update();
}

void TFrameCoord1::DrawPixelValues(const TmcmImage* image, int x, int y)
{
    if (!shown())
        return;
    // A null image clears the cells and sets the half size to 0, so the grid paints blank.
    Cells = image ? PixelValueCells(*image, x, y) : std::vector<TPixelCell>{};
    CellHalfSize = image ? PixelGridHalfSize(*image) : 0;
    PaintBox2->update();
}

void TFrameCoord1::UpdateReadouts(const TImageMouse& mouse, TImageRecord* image, const TmcmImage* bitmap, bool onClick,
                                  TColor colour)
{
    // Derives the read-out once, then feeds each group in turn; every Show and Draw call repeats
    // the shown() check.
    const TCursorReadout cursor = CursorReadoutOf(mouse, image, bitmap, onClick, colour);
    const TReadoutValues v = ComputeReadoutValues(cursor, LayoutSettings.ImageCorrections);
    // Set for this call only, so a click fills the read-outs even with "continously" unticked; it
    // is cleared again at the end so later mouse moves follow the checkbox.
    ForceDisplay = onClick;
    ShowPixelCoords(2, cursor.U, cursor.V);
    ShowImageCoords(LayoutSettings.DecimalsImage, v.X, v.Y, v.X0, v.Y0, v.DX, v.DY, v.T, v.A);
    ShowColorValues(v.R, v.G, v.B);
    // The grid shows the image's own values and the table its colour columns, also under a channel view.
    const TmcmImage* own = image && image->Picture && !image->Picture->IsEmpty() ? image->Picture.get() : nullptr;
    DrawPixelValues(own, mouse.CursorPixel.x(), mouse.CursorPixel.y());
    ShowObjectCoords(cursor.ObjectPoint, LayoutSettings.DecimalsObject, v.M);
    ShowDistances(0, v.S, v.SImage, v.SObject);
    // A profile is sampled from the last click pixel to the cursor pixel, and only while tracking,
    // with a bitmap, and with both coordinates of the click pixel non-negative.
    if ((onClick || CheckBox1->isChecked()) && mouse.Tracking && bitmap && cursor.LastClickPixel.x() >= 0 &&
        cursor.LastClickPixel.y() >= 0) {
        const std::vector<TProfileSample> samples = SampleColorProfile(*bitmap, cursor.LastClickPixel, mouse.CursorPixel);
        DrawColorProfiles(samples, static_cast<int>(samples.size()));
        // A click's profile also goes to an open table window (not while following the mouse).
        TTableDiagForm* table = TableDiagWindow();
        // The table is filled only while the read-outs are shown, the box is unticked and the
        // table window is visible.
        if (shown() && !CheckBox1->isChecked() && table && table->isVisible()) {
            const auto format = own ? own->ImageFormat() : IF_NONE;
            // The channel count passed is 3 for RGB24, 1 for GREY8, and 0 for anything else,
            // including when own is null.
            ShowProfileTable(*table, samples, format == IF_RGB24 ? 3 : format == IF_GREY8 ? 1 : 0);
        }
    }
    ForceDisplay = false;
}

void TFrameCoord1::Image1Click()
{
    CursorOption = NextCursorOption(CursorOption);
    // Option 0 gives the arrow cursor; any other option uses screen cursor 10 plus the option, so
    // option 2 uses cursor 12.
    const QCursor cursor = CursorOption == 0 ? QCursor(Qt::ArrowCursor) : ScreenCursor(10 + CursorOption);
    Image1->setCursor(cursor);
    // The cursor is set on every project image whose window is a TChildForm1 with an image
    // control; other records are skipped.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* record = ProjectImages.Object(i);
        if (auto* window = record ? dynamic_cast<TChildForm1*>(record->Window) : nullptr) {
            if (window->ImageCtrl1)
                window->ImageCtrl1->viewport()->setCursor(cursor);
        }
    }
}

void TFrameCoord1::TrackBar1Change()
{
    // Only the five read-out boxes change font; the profile box and the settings box keep theirs.
    for (QWidget* box : {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(GroupBox2),
                         static_cast<QWidget*>(GroupBox3), static_cast<QWidget*>(GroupBox4),
                         static_cast<QWidget*>(GroupBox5)}) {
        QFont font = box->font();
        font.setPointSize(TrackBar1->value());
        box->setFont(font);
    }
}

// The Close button and the title row's close button both come here.
void TFrameCoord1::CloseFrame()
{
    Host().ShowFrame(this, false);
    Host().RefreshViews();
    ImageWindowHost().UpdateQuickHelp(1);
}
