#pragma once
// Exterior orientations from a text file of any layout: each line cut into tokens at blanks, a
// meaning assigned to each column, a row parsed in the chosen units, and the values of a row given to
// one image or, synchronized, to every image whose number occurs in the image-number column.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct ExteriorOrientation;
class TImageRecord;

// What a column holds. icNone: a column added for a wider file, ignored like "<empty>".
enum ImportColumnKind : std::uint8_t { icImageNumber, icX0, icY0, icZ0, icOmega, icPhi, icKappa, icEmpty, icNone };

// "Image number", "X0", "Y0", "Z0", "Omega", "Phi", "Kappa", "<empty>".
const QStringList& ImportColumnNames();
// The assignment text of a kind; empty for icNone.
QString ImportColumnName(ImportColumnKind kind);
// The kind of an assignment text; icNone for any other text.
ImportColumnKind ImportColumnOfName(const QString& name);

// The lines of the file as rows of tokens. A line is trimmed and cut at blanks (a run of blanks is one
// separator); tabs, commas and the like stay inside a token. Tokens are views into the kept lines.
class TOrientationTokenGrid {
public:
    void Clear();
    void AddLine(const QString& line);
    // Every line of the file (comments and empty lines included); the file status (0 read).
    int ReadFile(const QString& name);
    int RowCount() const { return static_cast<int>(lines_.size()); }
    // The most tokens of any line.
    int ColumnCount() const { return columns_; }
    int TokenCount(int row) const;
    // Empty outside the row's tokens.
    QStringView Cell(int row, int column) const;

private:
    std::vector<QString> lines_;
    std::vector<std::uint32_t> first_{0};                            // first token of each row, one more entry
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tokens_;  // start and length in the row's line
    int columns_ = 0;
};

// Units of the coordinate and angle columns. An unticked switch reads the plain values (mm, rad).
struct ImportUnits {
    bool PositionOn = false;
    int PositionUnit = 1;  // length unit index, 0..8
    bool AngleOn = false;
    int AngleUnit = 0;     // angle unit index: 0 rad, 1 degree, 2 gon, 3 dms, 4 mm/m
};

// Millimetres per unit of the position column; 1 while the switch is off.
double ImportPositionFactor(const ImportUnits& units);
// A number of a position column in mm.
bool ParseImportPosition(QStringView cell, const ImportUnits& units, double& value);
// A number of an angle column in radians; a cell that is no plain number (degree, minute or second
// signs included) does not read. In "dms" the number is packed degrees.minutes seconds (12.3030 is
// 12 degrees 30 minutes 30 seconds); "mm/m" is a slope.
bool ParseImportAngle(QStringView cell, const ImportUnits& units, double& value);
// Packed D.MMSS degrees into radians; false when the minutes or seconds reach 60.
bool PackedDmsToRadians(double packed, double& value);

// The values of one parsed row in the order of the exterior orientation block.
struct ImportedOrientation {
    std::array<double, 7> Values{1, 0, 0, 0, 0, 0, 0};  // scale, X0, Y0, Z0, omega, phi, kappa
    QString ImageText;                                  // the row's image-number cell
};

// Parses the row into out (scale 1, the rest 0, then each assigned column that reads; a later column
// of the same kind wins). A coordinate or angle cell that does not read in its unit makes the row
// invalid, the image-number column (any text) valid again. out is written also for a row that fails.
bool ParseImportRow(const TOrientationTokenGrid& grid, int row, const std::vector<ImportColumnKind>& columns,
                    const ImportUnits& units, ImportedOrientation& out);

// The first seven values of the block := the imported ones, and the rotation matrix rebuilt from the
// angles in the block's rotation order.
void ApplyImportedOrientation(const ImportedOrientation& imported, ExteriorOrientation& exterior);

// Rows of the image-number column by their cell text, for the synchronized matching.
class TImportNumberIndex {
public:
    void Build(const TOrientationTokenGrid& grid, int column);
    void Clear();
    int Column() const { return column_; }
    // The rows whose cell equals the text exactly, in file order; nil when none.
    const std::vector<int>* Rows(const QString& text) const;

private:
    int column_ = -1;
    QHash<QString, std::vector<int>> rows_;
};

// The dialog's state without widgets.
class TImportOrientState {
public:
    TOrientationTokenGrid Grid;
    std::vector<ImportColumnKind> Columns;  // one per grid column
    ImportUnits Units;
    ImportedOrientation Imported;
    bool HasImported = false;  // a row was parsed successfully
    std::vector<TImageRecord*> Images;
    TImageRecord* Current = nullptr;

    // The grid from the file; the first seven columns assigned in order, further ones none. Status.
    int ReadInputFile(const QString& name);
    void SetColumn(int column, ImportColumnKind kind);
    // The first column assigned "Image number"; -1 when none.
    int ImageNumberColumn() const;
    // Parses the row into Imported; false when the row is invalid, which leaves Imported as it was.
    bool ParseRow(int row);

    // Indices into Images of the images whose number text occurs in the image-number column, in list
    // order; empty without such a column.
    std::vector<int> SynchronizedImages();
    // Whether the row's image-number cell names an image of the list (drawn red when synchronized).
    bool IsMatchingCell(int row, int column);
    // Each selected image gets the values of its last valid matching row. The number of images changed.
    int AcceptSynchronized(const std::vector<TImageRecord*>& selected);
    // The current image gets the last parsed row; marked modified. False without an image or a valid row.
    bool AcceptCurrent();

private:
    const TImportNumberIndex& index();
    TImportNumberIndex index_;
    bool indexValid_ = false;
    QSet<QString> imageTexts_;
};
