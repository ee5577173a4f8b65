/*
 * Keeps each row's object beside its text, as an integer in a custom item-data role, in list
 * widgets and combo boxes alike. Every read goes through objectRowLive, which looks the kept
 * pointer up among ProjectObjects and gives the object only while it is still there under the
 * row's text. RowOfObject searches the rows through that same check, so a stale row matches no
 * object.
 */
#include "ObjectRows.h"
#include "EditableCombo.h"

#include "Bodies.h"
#include "ProgramState.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// Offset from Qt::UserRole, so the kept value stays clear of Qt's own item roles.
constexpr int ObjectRowRole = Qt::UserRole + 71;

QVariant objectRowKeep(const TBodyRecord* body)
{
    // Stored as a plain integer, so the variant holds no reference to the object; a null body is
    // kept as 0.
    return QVariant::fromValue(reinterpret_cast<quintptr>(body));
}

// Compared with the project's live objects only, never followed: a kept object may be gone, and
// its place taken by a new one (which then carries another name than the row).
TBodyRecord* objectRowLive(const QVariant& kept, const QString& text)
{
    if (!kept.isValid())
        return nullptr;
    const auto* body = reinterpret_cast<const TBodyRecord*>(kept.value<quintptr>());
    // A kept 0 gives -1 without a lookup.
    const int index = body ? ProjectObjects.IndexOfObject(body) : -1;
    // Example: a row "A" kept with object X, after X was renamed "B", finds X but its key differs
    // from "A", so nullptr.
    return index >= 0 && ProjectObjects.Key(index) == text ? ProjectObjects.Object(index) : nullptr;
}

}  // namespace

QListWidgetItem* AddObjectRow(QListWidget* box, const QString& text, TBodyRecord* body)
{
    auto* item = new QListWidgetItem(text, box);
    item->setData(ObjectRowRole, objectRowKeep(body));
    return item;
}

void AddObjectRow(QComboBox* box, const QString& text, TBodyRecord* body)
{
    box->addItem(text);
    // count() - 1 is the row just added.
    box->setItemData(box->count() - 1, objectRowKeep(body), ObjectRowRole);
}

void AddProjectObjectRows(QListWidget* box)
{
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        AddObjectRow(box, ProjectObjects.Key(i), ProjectObjects.Object(i));
}

void AddProjectObjectRows(QComboBox* box)
{
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        AddObjectRow(box, ProjectObjects.Key(i), ProjectObjects.Object(i));
}

TBodyRecord* ObjectOfRow(const QListWidgetItem* item)
{
    return item ? objectRowLive(item->data(ObjectRowRole), item->text()) : nullptr;
}

TBodyRecord* ObjectOfRow(const QComboBox* box, int index)
{
    if (!box || index < 0 || index >= box->count())
        return nullptr;
    return objectRowLive(box->itemData(index, ObjectRowRole), box->itemText(index));
}

TBodyRecord* ObjectOfShownRow(const QComboBox* box)
{
    if (TypedSinceRowChosen(box))
        return nullptr;
    const int index = box ? box->currentIndex() : -1;
    // A null box gives -1, so currentText is never asked of it; a shown text "Body 1x" over the
    // row "Body 1" gives nullptr.
    return index >= 0 && box->currentText().trimmed() == box->itemText(index) ? ObjectOfRow(box, index) : nullptr;
}

int RowOfObject(const QListWidget* box, const TBodyRecord* body)
{
    // The first matching row wins; stale rows give nullptr and so never equal a non-null body.
    if (box && body)
        for (int row = 0; row < box->count(); ++row)
            if (ObjectOfRow(box->item(row)) == body)
                return row;
    return -1;
}

int RowOfObject(const QComboBox* box, const TBodyRecord* body)
{
    if (box && body)
        for (int row = 0; row < box->count(); ++row)
            if (ObjectOfRow(box, row) == body)
                return row;
    return -1;
}
