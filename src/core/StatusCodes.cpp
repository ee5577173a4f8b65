/*
 * Pairs every status code with the English text the user reads for it, in the order of the
 * manual's error chapter, and answers two lookups by code. StatusText searches the table for the
 * text shown beside a code. StatusManualKeyword builds the manual destination from the number
 * alone, so it needs no table row and also serves a code the table lacks.
 */
#include "StatusCodes.h"

#include <QString>

namespace {

// The batch report shows these texts beside the code; the manual describes each code at its
// destination.
constexpr TStatusEntry kStatusTable[] = {
    {Status::Ok, "No error"},
    {Status::OrientationFileWithoutImage, "Orientation file without image"},
    {Status::FileNotFound, "File not found"},
    {Status::PathNotFound, "Path not found"},
    {Status::AccessDenied, "Access denied"},
    {Status::PictureSizeDiffers, "Picture size differs from the camera"},
    {Status::ReadError, "Read error"},
    {Status::WriteError, "Write error"},
    {Status::NothingRead, "Nothing computed"},
    {Status::EndOfTable, "End of table"},

    {Status::Cancelled, "Cancelled by the user"},
    {Status::NoTargetRecord, "No target record"},
    {Status::FieldUnreadable, "Field unreadable"},
    {Status::NoReader, "No reader for this file type"},
    {Status::ProjectLineRejected, "Project line rejected"},
    {Status::ContourFileError, "Contour file error"},
    {Status::VeryLargeImageData, "Very large image data"},

    {Status::SingularMatrix, "Singular matrix"},
    {Status::IterationLimit, "Iteration limit reached"},
    {Status::TooFewObservations, "Too few observations"},
    {Status::InvalidValue, "Invalid value"},
    {Status::NoRelativeOrientation, "No relative orientation"},
    {Status::DegenerateGeometry, "Degenerate geometry"},
    {Status::NoStartValues, "No point computed"},
    {Status::Diverged, "Computation diverged"},
    {Status::ImageNotFound, "Image not found"},
    {Status::NoTrianglesOrMemory, "No triangles or not enough memory"},
    {Status::NoIntersection, "No intersection"},
    {Status::MethodNotAvailable, "Method not available"},
    {Status::PolynomialOrderBelowOne, "Polynomial order below 1"},
    {Status::NoImages, "Not enough images"},
    {Status::NoObject, "No object"},
    {Status::TooManyPlanePoints, "Too many points for a plane"},

    {Status::OperatorNotAvailable, "Measuring operator not available"},
    {Status::WindowOutsidePicture, "No image or window outside the picture"},
    {Status::TemplateLeftImage, "Template left the image"},
    {Status::NoTemplate, "Missing structuring picture"},
    {Status::AccuracyBelowLimit, "Sigma 0 above the permitted maximum"},
    {Status::NoTarget, "No target in the window"},
    {Status::NoEdge, "No edge found"},
    {Status::ContourPointLimit, "Maximum number of contour points"},
    {Status::NoEdgeToFollow, "No edge to follow"},
    {Status::EndOfContour, "End of contour"},
    {Status::NoCodeType, "No code type"},
    {Status::CodeRingNotDecoded, "Code ring not decoded"},

    {Status::SimulationInputRefused, "Too few pairs or unreadable input"},
    {Status::NoObjectsToExport, "No objects to export"},
    {Status::ProjectOfAnotherUser, "Project belongs to another user"},
    {Status::SearchWindowTooSmall, "Search window too small"},

    {Status::PixelFormatRefused, "Operation not allowed for this image type"},
    {Status::BadParameter, "Invalid filter parameter"},
    {Status::NoPicture, "Missing picture"},
    {Status::ImageTooSmall, "Window larger than the image"},
    {Status::TemplateTooLarge, "Template larger than the image"},
    {Status::NoImageForMatching, "Missing image for matching"},
    {Status::BelowCorrelationThreshold, "Correlation threshold not reached"},

    {Status::AccessDateUnreadable, "Unreadable access date"},
    {Status::NoVersionList, "No version list"},
    {Status::NoTargetFile, "No target file"},
    {Status::DownloadFailed, "Download failed"},
};

}  // namespace

// The span views the static array itself, so its entries stay valid for the whole run and no row
// is copied.
std::span<const TStatusEntry> StatusTable()
{
    return kStatusTable;
}

QString StatusText(int code)
{
    // Linear search in table order: with a code listed twice only the first row's text would ever
    // be shown. The texts are plain ASCII literals, so reading them as Latin-1 reproduces them
    // exactly.
    for (const TStatusEntry& entry : kStatusTable)
        if (entry.Code == code)
            return QString::fromLatin1(entry.Text);
    // A code without a row gives a null QString, which callers see as empty.
    return QString();
}

QString StatusManualKeyword(int code)
{
    // Built from the number alone: 2001 gives "Fehler_2001", the warning -2002 gives
    // "Fehler_-2002" because QString::number keeps the minus sign, and 0 gives the chapter
    // "Fehler".
    return code == Status::Ok ? QStringLiteral("Fehler") : QStringLiteral("Fehler_") + QString::number(code);
}
