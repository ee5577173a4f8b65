#pragma once
// The rules behind the shared interface helpers, free of widgets: list-view sort comparisons,
// selection by a typed number list, putting point arrays into a sorted list's order, where the
// manual is and how its reader is started, the file search and the program version text.

#include "ProgramCommands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

using PointNumberArray = std::vector<int>;
using TDateTime = double;

// ---- Sorting by a clicked column ---------------------------------------------------------------
// Column kinds (the absolute value of a column's Tag): 0 every pair equal, 1 whole numbers,
// 2 decimal numbers ("." or ","), 3 dates and times of the system format, 4 text without regard
// to case, 5 decimal numbers in the system's own format.

// -1, 0 or +1 for the order of two texts, multiplied by sign (+1 ascending, -1 descending, 0
// all equal). A text that does not read as the kind's value comes after every readable one in
// both directions; two such texts are equal. (Kind 5 never gets one: see SortConversionError.)
int CompareSortTexts(int kind, int sign, const QString& text1, const QString& text2);
// Kind 5 reads its texts with the system's conversion, which refuses a text that is no number: the
// conversion error of the first such text of a column that is sorted (two rows or more), reported
// instead of sorting; empty when the column sorts.
QString SortConversionError(int kind, const QStringList& texts);
// The conversion errors as the program reports them.
QString FloatConversionError(const QString& text);
QString IntegerConversionError(const QString& text);

// ---- Selection by a typed number list ----------------------------------------------------------

enum class NumberSelection { All, None, Numbers };
// "all" anywhere in the entry, in any case, wins over "none"; otherwise the numbers count.
NumberSelection NumberSelectionKind(const QString& numberText);
// For each entry whether it is marked: every entry, none, or for each number the first entry
// whose text is that number in decimal.
std::vector<bool> NumberSelectionMarks(const QString& numberText, const PointNumberArray& numbers,
                                       const QStringList& entries);

// ---- Point arrays in the order of a list's rows ------------------------------------------------

// For each row r (captions are point numbers) every array entry with that number is exchanged with
// entry r, so that the array ends in the order of the rows. A row beyond the array leaves it as it
// is. A caption that is no number stops the reordering at its row with the conversion error, which
// is returned (empty when every row was taken).
template <class Point>
QString ReorderPointsByRows(const QStringList& rowCaptions, std::vector<Point>& points)
{
    const int count = static_cast<int>(points.size());
    for (int r = 0; r < rowCaptions.size() && r < count; ++r) {
        bool ok = false;
        const int number = rowCaptions[r].trimmed().toInt(&ok);
        if (!ok)
            return IntegerConversionError(rowCaptions[r]);
        for (int i = 0; i < count; ++i) {
            if (points[static_cast<size_t>(i)].PointNumber == number)
                std::swap(points[static_cast<size_t>(i)], points[static_cast<size_t>(r)]);
        }
    }
    return {};
}

// ---- Manual ------------------------------------------------------------------------------------

// The named destination of a help keyword: empty stays empty, "#name" names "name", a whole
// number n names "Fehler_n", any other keyword itself.
QString ManualDestination(const QString& keyword);
// The arguments that open the document in that reader at the keyword's destination, in the form
// the reader understands: "--named-dest=" for evince and its forks, "document#destination" for
// okular, "+destination" after the document for xpdf, a file address with "#nameddest=" for web
// browsers, the "/A" open parameters for Acrobat; readers that open a document only at a page get
// the destination's page (from 1; 0 when unknown): mupdf after the document, qpdfview as
// "document#page", zathura as "--page=". Any other reader (xdg-open and the like), and a page reader
// without a page, gets the document alone.
QStringList ManualArguments(const QString& reader, const QString& keyword, const QString& document, int page = 0);
// The same for the reader a setting names (ProgramCommands.h): a bare program as above; a command
// line keeps its own arguments and gets the destination (or page) beside its document, as the reader
// it starts takes it: the program itself, or a reader named before the document (flatpak run
// org.gnome.Evince, env ... okular).
QStringList ManualCommandArguments(const TProgramCommand& command, const QString& keyword, const QString& document,
                                   int page);
// The first folder holding the file, or else the file without its first ".EN"; empty when neither
// exists. missingPath names where the file was expected.
QString LocateManualFile(const QString& fileName, const QStringList& folders, QString* missingPath = nullptr);

// True for an http or https address with a host.
bool IsWebAddress(const QString& address);
// The product web site.
QString ProductWebSite();

// ---- File search -------------------------------------------------------------------------------

struct FileFilterRecord {
    bool Active = false;     // the filter is applied
    QString Text;            // must occur in some line of the file (letter case ignored)
    TDateTime DateFrom = 0;  // earliest file time accepted
    TDateTime DateTo = 0;    // latest file time accepted
    QString Extension;       // typed in the filter dialog; not read by the search
};

struct TFileSearchRecord {
    TDateTime Time = 0;      // last modification
    std::int64_t Size = 0;
    bool ReadOnly = false;
    bool Hidden = false;
    QString Name;            // with its folder when the search was asked to give it
};
using FileSearchResults = std::vector<TFileSearchRecord>;

// Files of the folder matching the mask (letter case ignored), then each sub-folder in turn, depth first, in
// name order when recursing (symbolic links to folders are not followed, so a loop ends). Accepted
// files are appended to results. Returns the number of files examined: every file matching the
// mask, accepted by the filter or not. An empty folder name or one that cannot be listed gives 0.
int SearchFiles(const QString& folder, const QString& mask, FileSearchResults& results, bool recurse,
                bool clearFirst, bool withFolder, const FileFilterRecord& filter);

// ---- Version text ------------------------------------------------------------------------------

// The version stamp every program file of this program carries: the marker followed by four
// numbers separated by ".".
inline constexpr const char* FileVersionMarker = "TevoFileVersion=";
// The stamp of the file (empty: this program). Text, major and minor stay unchanged when the file
// carries no readable stamp; false then.
bool GetFileVersionText(const QString& file, int& major, int& minor, QString& text);
// The four 16-bit parts of a version text "a.b.c.d"; false when it is not one.
bool ParseFileVersion(const QString& text, std::array<std::uint16_t, 4>& parts);
