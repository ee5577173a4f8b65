/*
 * Gives every docked frame its shared behaviour (wrapping a foreign widget, the title row, closing
 * from the dock), holds the slot table, and keeps one process-wide registry of frame, dialog,
 * image-window and tree-panel factories looked up by name. Registering a name again replaces its
 * factory. The Find functions return pointers into the registry, so a pointer is good only until
 * the registry next changes. RunRegisteredDialog uses the host's shared instance for a kept
 * dialog; otherwise it makes a fresh dialog that lives only for that run.
 */
#include "FrameRegistry.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QToolButton>

#include "CommandContracts.h"
#include "FrameParts.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "Settings.h"

// The interfaces' virtual destructors are defined here once, out of line.
TMainServices::~TMainServices() = default;
TImageWindowProvider::~TImageWindowProvider() = default;

TFrame::TFrame(TMainServices& host, QWidget* parent) : QWidget(parent), host_(host) {}
TFrame::~TFrame() = default;

void TFrame::WrapWidget(QWidget* content, const QString& title)
{
    // The layout is parented to the frame, so it becomes the frame's layout; zero margins let the
    // content fill the frame edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setWindowTitle(title);
}

void TFrame::CloseFromDock()
{
    // The frame's own close, as the user would press it.
    if (QAbstractButton* close = FindFrameClose(*this)) {
        // The button was tagged by MarkFrameClose in AddTitleRow, so clicking it runs the same
        // handler the user's click would, including any question that keeps the frame open.
        close->click();
        return;
    }
    // Without one: cleaned up and hidden; a command frame also ends its command.
    CleanUpFrame();
    Host().ShowFrame(this, false);
    // Only a command frame (Tag 0) resets the mode, so closing an information frame leaves a
    // running measurement and the image windows' modes alone.
    if (Tag == 0)
        Host().SetNormalMode();
    Host().RefreshViews();
}

TFrame::TTitleRow TFrame::AddTitleRow(QBoxLayout& layout, const QString& helpKeyword)
{
    auto* row = new QHBoxLayout;
    TTitleRow title{new QLabel(this), new QToolButton(this), new QToolButton(this)};
    title.Help->setText(QStringLiteral("?"));
    title.Help->setToolTip(QStringLiteral("Help"));
    title.Close->setText(QStringLiteral("x"));
    title.Close->setToolTip(QStringLiteral("Close"));
    // These object names are what style sheets and lookups elsewhere match on, so renaming them
    // breaks those matches.
    title.Panel->setObjectName(QStringLiteral("Panel2"));
    title.Help->setObjectName(QStringLiteral("spFrameHelp"));
    title.Close->setObjectName(QStringLiteral("spCloseFrame"));
    // This mark is what lets CloseFromDock find and click this button.
    MarkFrameClose(title.Close);
    // Without a keyword the frame wires its own help (quick help instead of the manual).
    if (!helpKeyword.isEmpty())
        connect(title.Help, &QToolButton::clicked, this,
                [this, helpKeyword] { Host().OpenManualAt(ApplicationSettings.ManualFile, helpKeyword); });
    // Stretch 1 gives the caption panel all spare width and keeps "?" and "x" packed at the right.
    row->addWidget(title.Panel, 1);
    row->addWidget(title.Help);
    row->addWidget(title.Close);
    layout.addLayout(row);
    return title;
}

// Entries are in creation order and their count must equal FrameSlotCount; each Tag follows the
// TFrame rule (1 stays when a command starts, 0 is hidden).
const std::array<TFrameSlot, FrameSlotCount> FrameSlots{{
    {"FrameCoord1", FrameDock::Right, 1},
    {"FrameImageScale", FrameDock::Right, 1},
    {"FrameObjectMeas", FrameDock::Right, 0},
    {"FramePointCloud", FrameDock::Right, 0},
    {"FramePolygons", FrameDock::Right, 0},
    {"FrameImageMeas", FrameDock::Right, 0},
    {"FrameEdgeMeas", FrameDock::Right, 0},
    {"FrameInterior", FrameDock::Right, 0},
    {"FrameImageToImage", FrameDock::Right, 0},
    {"FrameImageTrans", FrameDock::Right, 0},
    {"FrameResect", FrameDock::Right, 0},
    {"FrameRelOri", FrameDock::Right, 0},
    {"FrameZoomImages", FrameDock::Right, 1},
    {"Frame3DGraphics", FrameDock::Right, 1},
    {"FrameExercise", FrameDock::Right, 1},
    {"FrameImageInfo", FrameDock::Right, 1},
    {"FrameObjectInfo", FrameDock::Right, 1},
    {"FrameGCPMeas", FrameDock::Right, 0},
    {"FramePoints", FrameDock::Bottom, 1},
    {"FrameContrast", FrameDock::Bottom, 1},
    {"FrameResiduals", FrameDock::Bottom, 1},
    {"FrameHelp", FrameDock::Bottom, 1},
}};

// A linear, case-sensitive search over the slot names; for example "FrameHelp" gives 21 and
// "framehelp" gives -1.
int FrameSlotIndex(const QString& name)
{
    for (int i = 0; i < FrameSlotCount; ++i)
        if (name == QLatin1String(FrameSlots[static_cast<size_t>(i)].Name))
            return i;
    return -1;
}

namespace {
struct Registry {
    QHash<QString, FrameFactory> frames;
    QHash<QString, DialogFactory> dialogs;
    QSet<QString> keptDialogs;
    ImageWindowFactory imageWindows;
    TreePanelFactory treePanel;
};
// A function-local static is built on first use, so registrations made during other files' static
// initialisation do not depend on initialisation order.
Registry& registry()
{
    static Registry r;
    return r;
}
}  // namespace

void RegisterFrame(const QString& name, FrameFactory factory)
{
    registry().frames.insert(name, std::move(factory));
}

// The kept set is updated in both branches, so registering a name again without keptForRun also
// removes its kept mark.
void RegisterDialog(const QString& name, DialogFactory factory, bool keptForRun)
{
    registry().dialogs.insert(name, std::move(factory));
    if (keptForRun)
        registry().keptDialogs.insert(name);
    else
        registry().keptDialogs.remove(name);
}

void RegisterImageWindows(ImageWindowFactory factory)
{
    registry().imageWindows = std::move(factory);
}

const FrameFactory* FindFrameFactory(const QString& name)
{
    const auto it = registry().frames.constFind(name);
    return it == registry().frames.cend() ? nullptr : &it.value();
}

const DialogFactory* FindDialogFactory(const QString& name)
{
    const auto it = registry().dialogs.constFind(name);
    return it == registry().dialogs.cend() ? nullptr : &it.value();
}

int RunRegisteredDialog(TMainServices& host, QWidget* parent, const char* name, int page)
{
    const QString key = QLatin1String(name);
    const DialogFactory* factory = FindDialogFactory(key);
    if (!factory)
        return NoRegisteredDialog;
    // A dialog kept for the run is the host's one instance, so its state carries over between uses.
    if (QDialog* kept = registry().keptDialogs.contains(key) ? host.SharedDialog(key) : nullptr) {
        if (page >= 0)
            SetDialogPage(*kept, page);
        return RunModal(*kept);
    }
    // This path is also taken for a kept name when the host keeps no shared instance (SharedDialog
    // returns nil); the dialog made here is deleted when the function returns.
    std::unique_ptr<QDialog> dialog((*factory)(host, parent));
    if (!dialog)
        return NoRegisteredDialog;
    if (page >= 0)
        SetDialogPage(*dialog, page);
    return RunModal(*dialog);
}

// An empty std::function counts as not registered.
const ImageWindowFactory* FindImageWindowFactory()
{
    return registry().imageWindows ? &registry().imageWindows : nullptr;
}

void RegisterTreePanel(TreePanelFactory factory)
{
    registry().treePanel = std::move(factory);
}

const TreePanelFactory* FindTreePanelFactory()
{
    return registry().treePanel ? &registry().treePanel : nullptr;
}

// "TChildForm1" counts as registered as soon as any image-window factory is.
bool IsRegistered(const QString& name)
{
    return FindFrameFactory(name) || FindDialogFactory(name) ||
           (name == QLatin1String("TChildForm1") && FindImageWindowFactory());
}

QStringList RegisteredFrameNames()
{
    // Sorting makes the order independent of the hash's internal order.
    QStringList names = registry().frames.keys();
    names.sort();
    return names;
}

QStringList RegisteredDialogNames()
{
    QStringList names = registry().dialogs.keys();
    names.sort();
    return names;
}

void ClearRegistry()
{
    // Assigning a fresh Registry drops every factory and kept mark; pointers returned earlier by
    // the Find functions dangle afterwards.
    registry() = Registry{};
}
