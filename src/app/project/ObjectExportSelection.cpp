/*
 * Fills the shared object chooser with the names of ProjectObjects in list order and runs it
 * modally. The result becomes SelectedObjects, the current object and a bit set of data kinds.
 * List rows and project objects are matched by index.
 */
#include "ObjectExportSelection.h"

#include <QCheckBox>
#include <QListWidget>

#include "Bodies.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "SelectForms.h"

int SelectObjectsForExport(bool points, bool cloud, bool polygons, bool triangles, bool multiSelect, bool& activeOnly)
{
    if (ProjectObjects.Count() == 0)
        return 0;
    // Cleared only once there are objects, so a cancel leaves SelectedObjects empty.
    SelectedObjects.Clear();
    TObjectItemsForm& form = ObjectItemsForm();
    form.ListBox1->clear();
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        form.ListBox1->addItem(ProjectObjects.Object(i)->Body);
    form.ListBox1->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
    if (CurrentObject)
        if (const int row = ProjectObjects.IndexOfObject(CurrentObject); row >= 0)
            form.ListBox1->setCurrentRow(row);
    const std::pair<QCheckBox*, bool> kinds[] = {
        {form.CheckBox1, points}, {form.CheckBox2, cloud}, {form.CheckBox3, polygons}, {form.CheckBox4, triangles}};
    for (const auto& [box, enabled] : kinds)
        box->setEnabled(enabled);
    form.ActiveOnly = activeOnly;
    if (RunModal(form) != mrOK)
        return 0;
    int bits = 0;
    // Bit i belongs to kinds[i], and a disabled box counts as unticked. Example: points and
    // triangles ticked, with triangles disabled, gives 1.
    for (int i = 0; i < 4; ++i)
        if (kinds[i].first->isEnabled() && kinds[i].first->isChecked())
            bits |= 1 << i;
    activeOnly = form.ActiveOnly;
    // Rows and objects are paired by index, stopping at the shorter of the two.
    for (int row = 0; row < form.ListBox1->count() && row < ProjectObjects.Count(); ++row) {
        TBodyRecord* body = ProjectObjects.Object(row);
        if (form.ListBox1->item(row)->isSelected() && (!activeOnly || body->BodyActive))
            SelectedObjects.AddBodyReference(body, body->Body, true);
    }
    if (SelectedObjects.Count() > 0)
        CurrentObject = SelectedObjects.Object(0);
    // The object tree is refreshed only when the services object is the main window's.
    if (auto* host = dynamic_cast<TMainServices*>(&Services()))
        host->UpdateObjectTree();
    return bits;
}
