#pragma once
// The status codes of the program: every computation, reader and writer returns one of them,
// 0 success, a positive code an error, a negative code a warning. The numbers are kept in stored
// files, the batch report and the manual's error chapter (destination "Fehler_" and the number),
// so a code never changes its number; a new code gets a row in StatusTable() and a page there.

#include <span>

class QString;

namespace Status {
inline constexpr int Ok = 0;

// Files and folders (the operating system's numbers).
inline constexpr int NothingRead = -1;  // nothing to read or write, a nil target, a line that does not parse
inline constexpr int EndOfTable = -99;  // a "---" line ended a table early
inline constexpr int OrientationFileWithoutImage = 1;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int AccessDenied = 5;
inline constexpr int PictureSizeDiffers = 9;  // the picture's pixels differ from its camera's
inline constexpr int ReadError = 100;         // also a file that ends too early
inline constexpr int WriteError = 101;

// Reading and writing the program's files, cancelling.
inline constexpr int Cancelled = 1000;
inline constexpr int NoTargetRecord = 1001;
inline constexpr int FieldUnreadable = 1004;  // missing, not a number, or outside its range
inline constexpr int NoReader = 1005;
inline constexpr int ProjectLineRejected = 1006;
inline constexpr int ContourFileError = 1007;
inline constexpr int VeryLargeImageData = -1008;

// Computations.
inline constexpr int SingularMatrix = 2001;
inline constexpr int IterationLimit = -2002;
inline constexpr int TooFewObservations = 2003;
inline constexpr int InvalidValue = 2004;
inline constexpr int NoRelativeOrientation = 2008;
inline constexpr int DegenerateGeometry = 2010;
inline constexpr int NoStartValues = 2011;
inline constexpr int Diverged = 2012;
inline constexpr int ImageNotFound = 2013;
inline constexpr int NoTrianglesOrMemory = 2014;
inline constexpr int NoIntersection = 2015;
inline constexpr int MethodNotAvailable = 2016;
inline constexpr int PolynomialOrderBelowOne = 2017;
inline constexpr int NoImages = 2018;
inline constexpr int NoObject = 2019;
inline constexpr int TooManyPlanePoints = 2020;

// Measuring operators.
inline constexpr int OperatorNotAvailable = 3000;
inline constexpr int WindowOutsidePicture = 3001;
inline constexpr int TemplateLeftImage = 3003;
inline constexpr int NoTemplate = 3004;  // nor a structuring picture
inline constexpr int AccuracyBelowLimit = -3005;  // sigma 0 above the configured maximum
inline constexpr int NoTarget = 3010;
inline constexpr int NoEdge = 3030;
inline constexpr int ContourPointLimit = 3042;
inline constexpr int NoEdgeToFollow = 3043;
inline constexpr int EndOfContour = 3044;
inline constexpr int NoCodeType = 3050;
inline constexpr int CodeRingNotDecoded = 3051;

// Projects, simulations, exports, correlation windows.
inline constexpr int SimulationInputRefused = 4002;
inline constexpr int NoObjectsToExport = 4003;
inline constexpr int ProjectOfAnotherUser = 4004;
inline constexpr int SearchWindowTooSmall = 4030;

// Image processing and matching.
inline constexpr int PixelFormatRefused = 5001;
inline constexpr int BadParameter = 5002;
inline constexpr int NoPicture = 5003;  // missing, empty, or more than memory holds
inline constexpr int ImageTooSmall = 5004;
inline constexpr int TemplateTooLarge = 5005;
inline constexpr int NoImageForMatching = 5006;
inline constexpr int BelowCorrelationThreshold = 5007;

// Access rights and the update check.
inline constexpr int AccessDateUnreadable = 9005;
inline constexpr int NoVersionList = 9008;
inline constexpr int NoTargetFile = 9009;
inline constexpr int DownloadFailed = 9010;
}  // namespace Status

struct TStatusEntry {
    int Code;
    const char* Text;  // what the user reads for the code, in English
};

// Every code the program returns, with its text, in the order of the manual's error chapter.
std::span<const TStatusEntry> StatusTable();
// The text of a code; empty for a code outside the table.
QString StatusText(int code);
// The manual's destination that describes the code: "Fehler_" and the number ("Fehler", the
// chapter, for 0).
QString StatusManualKeyword(int code);
