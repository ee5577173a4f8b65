#pragma once
// Whole projects of other programs (AICON, Ax.Ori, the Dresden bundle program, iWitness, Agisoft)
// read into the open project's lists in one step: cameras, images with their orientations, image
// coordinate file names, object points and image files.
//
// Each import writes a summary: a title line, then one line per step (count, label, the step's
// status in brackets), joined by CR alone. The error bits tell which steps failed. File names the
// import finds are resolved against the import file's folder; the process's current folder is
// never changed.

#include <QString>

#include <cstdint>

enum ProjectImportError : std::uint16_t {
    ImportErrorImageCoordinates = 0x08,
    ImportErrorObjects = 0x10,
    ImportErrorImageList = 0x20,
    ImportErrorCameras = 0x40,
    ImportErrorOrientations = 0x80,
};

// The file's name with another extension (".ior", ".eor", ".phc", ".obc", ".pin", ".xml").
QString ImportSiblingFile(const QString& fileName, const QString& extension);

// AICON: the given name with ".ior", ".eor", ".phc", ".obc", ".pin"; gon selects the DPA-Win angles.
// Every step runs whatever the earlier ones gave.
void ImportAiconProject(const QString& fileName, bool gon, std::uint16_t& errorBits, QString& summary);
// Ax.Ori and bundle protocols, iWitness text, Agisoft XML: a failed camera or orientation step ends
// the import with its bit set.
void ImportAxOriProject(const QString& fileName, std::uint16_t& errorBits, QString& summary);
void ImportBundleProject(const QString& fileName, std::uint16_t& errorBits, QString& summary);
void ImportIWitnessProject(const QString& fileName, std::uint16_t& errorBits, QString& summary, QString& title);
void ImportAgisoftProject(const QString& fileName, std::uint16_t& errorBits, QString& summary);

// The iWitness step that sets image files: the position table's k-th line names image k's file,
// found in the folder (the export's folder when empty). title := the export's first two lines
// joined by CR. Returns the number of images set.
int ImportIWitnessImageList(const QString& fileName, const QString& imageFolder, QString& title, int& status);
