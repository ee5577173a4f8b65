#pragma once
// The measuring-operator block of the parameter and project files: AlgorithmSettings with the file
// names of the loaded template and weight images of template matching.
//
// The template and weight lists belong to the measuring windows, which install a TTemplateHost.
// With none installed neither list exists: nothing is written for them and listed files are not
// loaded.

#include <QString>
#include <QStringList>
#include <QtContainerFwd>

class TTemplateRecord;
class TTextFile;
class TParameterReader;

enum TTemplateListKind : int { TemplateListTemplates = 0, TemplateListWeights = 1 };

class TTemplateHost {
public:
    virtual ~TTemplateHost();
    // False while the list has not been created.
    virtual bool ListExists(int list) const;
    // Full paths of the list's images, in list order.
    virtual QStringList TemplateFiles(int list) const;
    // Loads the image file into the list (creating the list); nil when it cannot be read.
    virtual TTemplateRecord* LoadTemplate(const QString& fileName, int list);
    // Number of records in the list (0 when it does not exist) and the record at an index (nil
    // outside the list).
    virtual int TemplateCount(int list) const;
    virtual TTemplateRecord* Template(int list, int index) const;
    // Frees the record at the index and removes it from the list; False when there is none.
    virtual bool DeleteTemplate(int list, int index);
};

// The installed host (never null: a stand-in without lists when none is installed).
TTemplateHost& TemplateHost();
// nullptr restores the stand-in. The caller keeps ownership.
void InstallTemplateHost(TTemplateHost* host);

// Writes the block; with namesOnly the template and weight files are listed without folder (under
// their name in archiveNames, keyed by absolute path, when listed there).
void WriteAlgorithmParameters(TTextFile& file, bool namesOnly, const QHash<QString, QString>* archiveNames = nullptr);

// Applies the line when its key is the block's (true). File names of "TM_Templates" and "TM_Weights"
// that are relative are looked up in baseFolder first, then in the current folder. The line comes
// as its key in capitals (KeyOfLine) and its value (ValueOfLine).
bool ReadAlgorithmParameter(TParameterReader& reader, const QString& upperKey, const QString& value,
                            const QString& baseFolder);
// The key (in capitals) is one of the block's.
bool IsAlgorithmKey(const QString& upperKey);
