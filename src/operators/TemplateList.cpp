/*
 * Keeps two global lists of template records, one for templates and one for weight images, and
 * hands them to the parameter and project file code through a host object installed once.
 * LoadTemplate reads an image file, makes the list on first need, and either appends a new record
 * or reloads a given record in place. Before a list is emptied, the settings' current template and
 * weight pointers into it are cleared so they no longer point at freed records. ResetTemplateLists
 * frees both lists back to the start state.
 */
#include "TemplateList.h"

#include "AlgorithmBlock.h"
#include "AlgorithmParameters.h"

#include <QFileInfo>

std::unique_ptr<TTemplateList> TemplateList;
std::unique_ptr<TTemplateList> WeightList;

namespace {

// Any selector other than TemplateListWeights falls to TemplateList, so the public functions check
// the selector before calling this.
std::unique_ptr<TTemplateList>& ListSlot(int list)
{
    return list == TemplateListWeights ? WeightList : TemplateList;
}

// Forwards the host calls to the two lists; every call except LoadTemplate answers empty, nil or
// false for a list not yet made, and none of them makes one.
class TTemplateListHost final : public TTemplateHost {
public:
    bool ListExists(int list) const override { return TemplateListOf(list) != nullptr; }
    QStringList TemplateFiles(int list) const override
    {
        const TTemplateList* l = TemplateListOf(list);
        return l ? l->Files() : QStringList();
    }
    TTemplateRecord* LoadTemplate(const QString& fileName, int list) override
    {
        // A nil record, so a load through the host always appends a new record.
        return ::LoadTemplate(fileName, nullptr, list);
    }
    TTemplateRecord* Template(int list, int index) const override
    {
        const TTemplateList* l = TemplateListOf(list);
        // The index is checked before Object, so an out-of-range index gives nil.
        return l && l->IsValidIndex(index) ? l->Object(index) : nullptr;
    }
    bool DeleteTemplate(int list, int index) override
    {
        TTemplateList* l = TemplateListOf(list);
        return l && l->IsValidIndex(index) && l->Delete(index);
    }
};

}  // namespace

void TTemplateList::ClearTemplates()
{
    // Runs before Clear frees the records; only pointers are compared, against both the current
    // template and the current weight, whichever list this is.
    for (int i = 0; i < Count(); ++i) {
        const TTemplateRecord* r = Object(i);
        if (AlgorithmSettings.CurrentTemplate == r) {
            AlgorithmSettings.CurrentTemplate = nullptr;
            AlgorithmSettings.TM_CurrentTemplate = -1;
        }
        if (AlgorithmSettings.CurrentWeight == r) {
            AlgorithmSettings.CurrentWeight = nullptr;
            AlgorithmSettings.TM_CurrentWeight = -1;
        }
    }
    Clear();
}

QStringList TTemplateList::Files() const
{
    QStringList files;
    for (int i = 0; i < Count(); ++i)
        files << Object(i)->TemplateFile;
    return files;
}

TTemplateList* TemplateListOf(int list)
{
    if (list != TemplateListTemplates && list != TemplateListWeights)
        return nullptr;
    return ListSlot(list).get();
}

TTemplateRecord* LoadTemplate(const QString& fileName, TTemplateRecord* record, int list)
{
    if (list != TemplateListTemplates && list != TemplateListWeights)
        return nullptr;
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile())
        return nullptr;
    auto image = std::make_unique<TmcmImage>();
    if (image->LoadFromFile(fileName) != 0 || image->IsEmpty())
        return nullptr;
    std::unique_ptr<TTemplateList>& slot = ListSlot(list);
    // Checked before the list is made, so a record passed with no list yet, or one not in the
    // list, gives nil and leaves no empty list behind.
    if (record && (!slot || slot->IndexOfObject(record) < 0))
        return nullptr;
    if (!slot)
        slot = std::make_unique<TTemplateList>();
    std::unique_ptr<TTemplateRecord> fresh;
    TTemplateRecord* target = record;
    if (!target) {
        fresh = std::make_unique<TTemplateRecord>();
        target = fresh.get();
    }
    target->TemplateName = info.fileName();
    target->TemplateFile = info.absoluteFilePath();
    target->TemplateWidth = image->Width();
    target->TemplateHeight = image->Height();
    // Integer halves: a 31 x 21 template gets the centre (15, 10).
    target->CenterX = target->TemplateWidth / 2;
    target->CenterY = target->TemplateHeight / 2;
    target->TemplateImage = std::move(image);
    // A new record takes the index Add returns; a reloaded record keeps its place and only its key
    // is renamed to the new file name.
    if (fresh)
        target->TemplateIndex = slot->Add(target->TemplateName, std::move(fresh));
    else
        slot->SetKey(slot->IndexOfObject(target), target->TemplateName);
    return target;
}

void InstallTemplateLists()
{
    // Static, so the pointer handed to the template host stays valid for the whole run.
    static TTemplateListHost host;
    InstallTemplateHost(&host);
}

void ResetTemplateLists()
{
    // ClearTemplates first drops the settings' pointers; reset then frees the list itself, so the
    // next load makes a new one.
    for (std::unique_ptr<TTemplateList>* slot : {&TemplateList, &WeightList})
        if (*slot) {
            (*slot)->ClearTemplates();
            slot->reset();
        }
}
