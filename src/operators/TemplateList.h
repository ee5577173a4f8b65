#pragma once
// The templates and weight images of template matching, loaded from image files. Two lists exist
// for the whole run, each made by the first load that needs it: TemplateList (settings key
// "TM_Templates") and WeightList ("TM_Weights"). The settings refer to their current template and
// weight image by pointer; clearing a list drops those references.

#include "KeyedList.h"
#include "PixelAccess.h"

#include <memory>

class TTemplateList : public TKeyedList<TTemplateRecord> {
public:
    // Frees every record and empties the list; settings pointing into it lose their reference.
    void ClearTemplates();
    // Full paths in list order.
    QStringList Files() const;
};

extern std::unique_ptr<TTemplateList> TemplateList;
extern std::unique_ptr<TTemplateList> WeightList;

// Loads the image file as a template into the list (0 templates, 1 weight images; the list is made
// when missing) under its file name without folder. With a record of that list the record is loaded
// again in place; with nil a new record is appended. Nil when the file is missing or unreadable, or
// the record is not one of the list's: nothing is added then.
TTemplateRecord* LoadTemplate(const QString& fileName, TTemplateRecord* record, int list);

// The list of a selector (nil while not made).
TTemplateList* TemplateListOf(int list);

// Makes the parameter and project files read and write the lists.
void InstallTemplateLists();
// Frees both lists (start state).
void ResetTemplateLists();
