/*
 * Holds the two globals of the running command and the command rules that need no widgets.
 * CurrentPreconditionState takes a snapshot of the current image, object and model, and
 * PreconditionMessage checks the asked bits against it in a fixed order. Menu actions are climbed
 * through their holding menus to build a caption path and to test that each level is enabled.
 * LookUpTeachingDocument turns a path into "file" or "file#place", and SplitTeachingDocument takes
 * that string apart again.
 */
#include "CommandFramework.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "ProgramState.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TmcmImage.h"

std::uint8_t CommandMode = 0;
QString TeachingDocument;

QString PreconditionMessage(std::uint16_t bits, const TPreconditionState& s)
{
    const QString noImage = QStringLiteral("No image selected");
    const QString noModel = QStringLiteral("No model selected");
    // The window and camera bits also need an image, so their later messages always refer to an
    // existing image.
    if ((bits & (NeedImage | NeedImageWindow | NeedCamera)) && !s.Image)
        return noImage;
    // Mends a loaded picture told as not loaded: what is missing then is its window.
    if ((bits & NeedImageWindow) && !s.ImageWindow)
        return (s.Picture ? QStringLiteral("No image window open for image: ")
                          : QStringLiteral("No bitmap loaded for image: ")) +
               QString::number(s.ImageNumber);
    // The order decides the message: with NeedImagePoints and NeedCamera both asked and both
    // missing, only the points message is returned.
    if ((bits & NeedImagePoints) && !s.ImagePoints)
        return QStringLiteral("No image points existing");
    if ((bits & NeedCamera) && !s.Camera)
        return QStringLiteral("No camera assigned to image");
    if ((bits & NeedObject) && !s.Object)
        return QStringLiteral("No object selected");
    if ((bits & NeedObjectPoints) && !s.ObjectPoints)
        return QStringLiteral("No object points existing");
    // Asking for the model's images implies asking for a model, so a missing model reports that
    // first.
    if ((bits & (NeedModel | NeedModelImages)) && !s.Model)
        return noModel;
    if ((bits & NeedModelImages) && !s.ModelImages)
        return QStringLiteral("Current Model has no images assigned");
    return {};
}

TPreconditionState CurrentPreconditionState()
{
    TPreconditionState s;
    if (CurrentImage) {
        s.Image = true;
        s.ImageNumber = CurrentImage->ImageNumber;
        s.ImageWindow = CurrentImage->Window != nullptr;
        // A picture counts only when it exists and is not empty.
        s.Picture = CurrentImage->Picture && !CurrentImage->Picture->IsEmpty();
        s.ImagePoints = CurrentImage->ImagePoints != nullptr;
        s.Camera = CurrentImage->Camera != nullptr;
    }
    if (CurrentObject) {
        s.Object = true;
        s.ObjectPoints = CurrentObject->Points != nullptr;
    }
    if (CurrentModel) {
        s.Model = true;
        // Both the left and the right image must be set.
        s.ModelImages = CurrentModel->LeftImage && CurrentModel->RightImage;
    }
    return s;
}

QString MenuItemPath(const QAction* item, const QString& tail)
{
    // A null item ends the climb and leaves the path built so far.
    if (!item)
        return tail;
    QString caption;
    RemoveAmpersands(item->text(), caption);
    if (item->isSeparator())
        caption = QStringLiteral("-");
    // An empty caption stops the climb here, so the levels above it are left out.
    if (caption.isEmpty())
        return tail;
    // The tail follows its colon even when empty: "Open" in "&File" gives "Open:", then
    // "File:Open:" one level up.
    const QString path = caption + QLatin1Char(':') + tail;
    // The menu holding the item; its own action is the parent item (none for the menu bar).
    for (QObject* holder : item->associatedObjects()) {
        // The item's own menu is skipped, as a submenu's action is also tied to that submenu; the
        // first other menu found is the next level.
        if (const auto* menu = qobject_cast<const QMenu*>(holder))
            if (menu->menuAction() != item)
                return MenuItemPath(menu->menuAction(), path);
    }
    return path;
}

bool MenuItemChoosable(const QAction* item)
{
    if (!item || !item->isEnabled())
        return false;
    // Climbs the same holders as MenuItemPath; the first disabled level gives false, and reaching
    // the top gives true.
    for (QObject* holder : item->associatedObjects())
        if (const auto* menu = qobject_cast<const QMenu*>(holder))
            if (menu->menuAction() != item)
                return MenuItemChoosable(menu->menuAction());
    return true;
}

QString LookUpTeachingDocument(const QStringList& teachingList, const QString& path, const QString& baseFolder)
{
    const QString key = path.trimmed();
    if (key.isEmpty())
        return {};
    for (const QString& line : teachingList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" splits the line, so a document name may contain "="; the first
        // matching line decides even when its document is missing.
        if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.isEmpty())
            return {};
        auto resolve = [&baseFolder](const QString& name) {
            return QDir::isAbsolutePath(name) ? name : QDir(baseFolder).filePath(name);
        };
        // "document#destination": the place in the document (a file named with "#" stays whole).
        QString destination;
        const qsizetype hash = value.lastIndexOf(QLatin1Char('#'));
        // The value splits only when it is not itself a file and "#" is not its first character;
        // "guide.pdf#calib" gives document "guide.pdf" and place "calib".
        if (hash > 0 && !QFileInfo(resolve(value)).isFile()) {
            destination = value.mid(hash + 1).trimmed();
            value = value.left(hash).trimmed();
        }
        const QString file = resolve(value);
        if (!QFileInfo(file).isFile())
            return {};
        return destination.isEmpty() ? file : file + QLatin1Char('#') + destination;
    }
    return {};
}

void SplitTeachingDocument(const QString& document, QString& file, QString& destination)
{
    file = document;
    destination.clear();
    const qsizetype hash = document.lastIndexOf(QLatin1Char('#'));
    // Uses the same rule as the lookup, but on the path as given, without trimming either part.
    if (hash > 0 && !QFileInfo(document).isFile()) {
        file = document.left(hash);
        destination = document.mid(hash + 1);
    }
}
