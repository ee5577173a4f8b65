#pragma once
// The input file of the outside bundle adjustment program: cameras with a state and ten interior
// parameters (flag and value each), the exterior orientations of the ticked images and the ticked
// points of a control-point and a new-point object. The text is single-byte Windows-1252 with CR LF
// line ends; every number carries the program's decimal character. Also the states the dialog sets
// and the start of the adjustment program on a saved file.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class TBodyRecord;
class TCameraListStructure;
class TCameraRecord;
class TImageListStructure;
class TImageRecord;

inline constexpr int AxOriParameterCount = 10;
// "ck", "xh", "yh", "A1", "A2", "A3", "B1", "B2", "C1", "C2".
extern const std::array<QString, AxOriParameterCount> AxOriParameterNames;

struct TAxOriCameraRecord {
    int State = 0;
    int Number = 0;
    std::array<int, AxOriParameterCount> Flags{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<double, AxOriParameterCount> Values{};  // base units
};

// The camera's name as a whole number when it is one, else its position in the list from 0.
int AxOriCameraNumber(const TCameraRecord& camera, int position);
// One record per camera of the list, in list order (flags 1, values 0, state 0).
std::vector<TAxOriCameraRecord> MakeAxOriCameraRecords(const TCameraListStructure& cameras);

// ck, xh, yh, A1..A3, B1, B2, C1, C2 of the camera in base units.
std::array<double, AxOriParameterCount> AxOriCameraValues(const TCameraRecord& camera);
// The value edits' texts of "take from camera": ck, xh, yh with 4 decimals and the unit's name, the
// distortion terms in the 14-character exponent form; all in the length unit.
std::array<QString, AxOriParameterCount> AxOriCameraValueTexts(const TCameraRecord& camera, int lengthUnit);
// The record's value as its edit shows it: the file's exponent form, in the length unit.
QString AxOriValueText(double value, int lengthUnit);
// Where a store stopped: the row (-1 when all read) and whether its flag, not its value, did not read.
struct TAxOriStoreStop {
    int Row = -1;
    bool Flag = false;
};
// Store: state := state, then row by row value (`readValue`: the row's value in base units, false
// when it does not read) and flag (an integer); the first row that does not read ends the store,
// rows before it are stored.
TAxOriStoreStop StoreAxOriParameters(TAxOriCameraRecord& record, int state,
                                     const std::array<QString, AxOriParameterCount>& flags,
                                     const std::function<bool(int row, double& value)>& readValue);

// The code of every point of the body whose row is listed := code (the object points themselves).
// Rows outside the list are passed over; the number changed.
int SetAxOriPointCodes(TBodyRecord& body, const std::vector<int>& rows, int code);

// One ticked object (nil: none chosen) with a tick per point row.
struct TAxOriPointSource {
    const TBodyRecord* Body = nullptr;
    std::vector<bool> Ticked;  // by row of Body's points; missing rows count as not ticked
};

struct TAxOriInputData {
    QString DateText;     // the current date in the system's short format
    QString ProjectFile;
    const TCameraListStructure* Cameras = nullptr;
    std::vector<TAxOriCameraRecord>* CameraRecords = nullptr;  // one per camera; numbers are renewed
    std::vector<bool> CameraTicked;                            // by camera position
    std::vector<const TImageRecord*> Images;                   // ticked images in list order
    TAxOriPointSource ControlPoints;
    TAxOriPointSource NewPoints;
    double ObjectAccuracy = 0.0;  // base units; an unreadable edit gives 0
};

// The lines of the input file.
QStringList BuildAxOriLines(const TAxOriInputData& data);
// The lines as bytes: Windows-1252 (a character without a code there becomes "?"), each line ended
// by CR LF.
QByteArray EncodeAxOriText(const QStringList& lines);
// Writes the bytes through a temporary file; 0 or the file status.
int SaveAxOriFile(const QString& fileName, const QByteArray& bytes);

// ---- The adjustment program --------------------------------------------------------------------

// 0 when the program is an existing, executable file; 2 not found (also an empty name), 5 not
// executable (a folder too).
int CheckAdjustmentProgram(const QString& program);

struct TAdjustmentLaunch {
    QString Program;
    QStringList Arguments;  // the input file alone
    QString OutputFile;     // "AxOri.txt" in the report folder
};
// The launch on the saved input file (no argument before any save); the output goes to "AxOri.txt"
// of the report folder (the per-user data folder without a project).
TAdjustmentLaunch MakeAdjustmentLaunch(const QString& program, const QString& inputFile);

// Starts the program detached with its standard output in the output file, which is made first by
// the rules of every written file: a link, device, pipe, folder or read-only file in its place is
// refused and the program is not started. 0 when it started; the output file's status (3, 5, 101)
// with the reason in message; AdjustmentNotStarted when the program did not start (the previous
// output then stays). Tests replace the starter (the output file is made all the same); an empty
// starter restores the real one.
inline constexpr int AdjustmentNotStarted = -1;
using AdjustmentStarter = std::function<bool(const TAdjustmentLaunch&)>;
int StartAdjustment(const TAdjustmentLaunch& launch, QString* message = nullptr);
void SetAdjustmentStarter(AdjustmentStarter starter);
