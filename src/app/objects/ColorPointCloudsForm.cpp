/*
 * Colours one object's point cloud from a set of project images, either for real or as a plan-view
 * preview drawn into a label. The constructor fills the object list and the multi-select image
 * list, preselects the current object and wires the buttons. Preview and Colorize both go through
 * run, which gathers the chosen object and the selected images, computes colours with progress and
 * abort through the host, and then either writes them into the cloud or paints the points that got
 * a colour top-down into the preview. Colorize closes the dialog whatever run returned.
 */
#include "ColorPointCloudsForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Bodies.h"
#include "CanvasDrawing.h"
#include "ColorPointClouds.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "ObjectRows.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "TmcmImage.h"

namespace {

// Keyword under which the manual opens for this dialog's Help button.
const QString kColorCloudHelp = QStringLiteral("Objekte_Punktwolke_Einfärben");

}  // namespace

TColorPointCloudsForm::TColorPointCloudsForm(TMainServices* host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Color point clouds"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;

    auto* objects = new QGroupBox(QStringLiteral("Objects"), this);
    auto* objectLayout = new QVBoxLayout(objects);
    ListBox1 = new QListWidget(objects);
    AddProjectObjectRows(ListBox1);
    // The current object, when there is one, is preselected so that Preview and OK work without a
    // choice.
    if (CurrentObject)
        ListBox1->setCurrentRow(RowOfObject(ListBox1, CurrentObject));
    objectLayout->addWidget(ListBox1);
    lists->addWidget(objects);

    auto* images = new QGroupBox(QStringLiteral("Images"), this);
    auto* imageLayout = new QVBoxLayout(images);
    ListBox2 = new QListWidget(images);
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows follow the ProjectImages order, so row i is mapped back to ProjectImages.Object(i) in
    // run.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ListBox2->addItem(ProjectImages.Key(i));
    imageLayout->addWidget(ListBox2);
    lists->addWidget(images);

    auto* preview = new QGroupBox(QStringLiteral("Preview"), this);
    auto* previewLayout = new QVBoxLayout(preview);
    PaintBox1 = new QLabel(preview);
    PaintBox1->setFixedSize(240, 240);
    previewLayout->addWidget(PaintBox1);
    lists->addWidget(preview);
    layout->addLayout(lists);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Preview"), this);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(Button1);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Preview(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Colorize(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kColorCloudHelp); });
}

// Shared by Preview and Colorize. It returns false when there is no object with a cloud, no usable
// image, or the run was aborted. In preview mode the cloud itself is left unchanged.
bool TColorPointCloudsForm::run(bool preview)
{
    // By the row's own object: by its name the first of two objects of one name came.
    TBodyRecord* body = ObjectOfRow(ListBox1->currentItem());
    if (!body || !body->PointCloud)
        return false;
    // List order, so that of equally placed images the earlier one in the list wins.
    std::vector<const TImageRecord*> images;
    for (int i = 0; i < ListBox2->count(); ++i) {
        if (!ListBox2->item(i)->isSelected())
            continue;
        // The row index doubles as the image index. Images without a picture, or with an empty
        // one, are skipped.
        const TImageRecord* image = ProjectImages.Object(i);
        if (image && image->Picture && !image->Picture->IsEmpty())
            images.push_back(image);
    }
    if (images.empty())
        return false;

    TPointCloud& cloud = *body->PointCloud;
    TCloudColoring coloring;
    // host_ may be null: then no progress bar shows and the callback never aborts.
    if (host_)
        host_->ShowProgressBar();
    // The callback reports the percentage and returns false to stop the computation once the user
    // has aborted.
    const bool done = ComputeCloudColors(cloud, images, coloring, [this](int percent) {
        if (!host_)
            return true;
        host_->SetProgressPosition(percent);
        return !host_->ProgressAborted();
    });
    if (host_)
        host_->HideProgressBar();
    if (!done)
        return false;

    if (!preview) {
        // The project is marked modified only when ApplyCloudColors reports at least one changed
        // point.
        if (ApplyCloudColors(coloring, cloud) > 0 && CurrentProject)
            CurrentProject->Modified = true;
        return true;
    }
    // The preview is drawn afresh at the label's size, on the layout background colour.
    PreviewImage = QImage(PaintBox1->size(), QImage::Format_RGB32);
    PreviewImage.fill(ColorToQColor(LayoutSettings.BackgroundColor));
    // The plan spans the object's box; the cloud's own while the object's is not made yet.
    const bool objectBox = std::isfinite(body->MaxPoint.X - body->MinPoint.X) && body->MaxPoint.X >= body->MinPoint.X
                           && std::isfinite(body->MaxPoint.Y - body->MinPoint.Y)
                           && body->MaxPoint.Y >= body->MinPoint.Y;
    const ObjectPointRecord& low = objectBox ? body->MinPoint : cloud.MinPoint;
    const ObjectPointRecord& high = objectBox ? body->MaxPoint : cloud.MaxPoint;
    const double dx = high.X - low.X, dy = high.Y - low.Y;
    // One scale for both axes keeps the plan undistorted. For example, a 240-pixel square over a
    // 10 by 20 box gives min(24, 12) = 12 pixels per unit. A zero span on one axis leaves the
    // other axis to set the scale; a zero span on both leaves s at 1e30, and the loop below then
    // draws nothing.
    const double s = std::min(dx > 0 ? PreviewImage.width() / dx : 1e30, dy > 0 ? PreviewImage.height() / dy : 1e30);
    // Only indices that exist both among the used cloud points and in the colouring result are
    // drawn.
    const int n = std::min(CloudPointsInUse(cloud), int(coloring.Found.size()));
    for (int i = 0; i < n && s < 1e30; ++i) {
        if (!coloring.Found[size_t(i)])
            continue;
        const PointCloudPoint& p = cloud.CloudPoints[size_t(i)];
        const int x = int(std::lround((p.X - low.X) * s));
        // Y is flipped so that larger Y is up. Points that land off the image are skipped by
        // valid(), as at y equal to the height, where p.Y equals the box minimum.
        const int y = PreviewImage.height() - int(std::lround((p.Y - low.Y) * s));
        if (PreviewImage.valid(x, y))
            PreviewImage.setPixelColor(x, y, ColorToQColor(coloring.Colors[size_t(i)]));
    }
    PaintBox1->setPixmap(QPixmap::fromImage(PreviewImage));
    return true;
}

bool TColorPointCloudsForm::Preview()
{
    return run(true);
}

void TColorPointCloudsForm::Colorize()
{
    run(false);
    // The dialog closes even when run found nothing to do or was aborted.
    accept();
}

// Makes the dialog openable by its class name through the dialog registry.
void RegisterColorPointCloudsForm()
{
    RegisterDialog(QStringLiteral("TColorPointCloudsForm"), [](TMainServices& host, QWidget* parent) -> QDialog* {
        return new TColorPointCloudsForm(&host, parent);
    });
}
