#include "InteriorOrientation.h"

#include "CameraRecord.h"
#include "ImageRecord.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "TextFiles.h"
#include "TmcmImage.h"
#include "Trans2D.h"
#include "Transform2D.h"

#include <QString>

#include <cmath>
#include <utility>

namespace {

// Marks measured per type before any estimate (types 0..8).
constexpr int precheckMinimum[9] = {0, 0, 0, 3, 2, 0, 0, 0, 4};

int precheckMinimumOf(uint8_t transMode)
{
    return transMode < 9 ? precheckMinimum[transMode] : 0;
}


double pixelShift(uint8_t pixelCorrection)
{
    switch (pixelCorrection) {
    case 1:
        return 0.5;
    case 2:
        return -0.5;
    default:
        return 0.0;
    }
}

ImagePointRecord mark(int number, double x, double y)
{
    ImagePointRecord p;
    SetImagePoint(number, 0, p, x, y);
    return p;
}

// Pixel -> image with the picture centre at (0, 0) and y upwards, and its inverse.
void directPixelTransformation(const InteriorOrientation& io, TransParameterSet& T1, TransParameterSet& T2)
{
    T1[0] = -io.Sx * io.Px / 2.0;
    T1[1] = io.Px;
    T1[2] = 0.0;
    T1[3] = io.Sy * io.Py / 2.0;
    T1[4] = 0.0;
    T1[5] = -io.Py;
    T2[0] = -T1[0] / T1[1];
    T2[1] = 1.0 / T1[1];
    T2[2] = 0.0;
    T2[3] = -T1[3] / T1[5];
    T2[4] = 0.0;
    T2[5] = 1.0 / T1[5];
}

// The estimation of ComputeInteriorTransformation; fileStatus receives the error of a protocol that
// could not be written, kept apart so that a computed orientation is not lost with it.
void interiorTransformation(TImageRecord& image, XYcoordinates& M, XYcoordinates& P, const QString& protocolName,
                            int level, int& status, double& sigma, TransParameterSet& T1, TransParameterSet& T2,
                            int& numTransPar, uint8_t type, int& count, int& fileStatus)
{
    GatherCommonPoints(M, P, count);
    const int n = count;
    status = 0;
    fileStatus = 0;

    TTextFile protocol;
    bool opened = false;
    if (level > 0) {
        const QString name = ProtocolFileName(protocolName);
        int openStatus = 0;
        OpenTextFile(protocol, name, level >= 2 ? tmAppend : tmRewrite, opened, openStatus);
        // Appending to a protocol not there yet failed silently: the requested protocol was never written.
        if (!opened && level >= 2 && openStatus == tsFileNotFound)
            OpenTextFile(protocol, name, tmRewrite, opened, openStatus);
    }
    if (opened) {
        protocol.WriteLine(QStringLiteral("Calculation of interior orientation"));
        protocol.WriteLine(QStringLiteral("==================================="));
        protocol.WriteLine(QStringLiteral("Image.No.: ") + QString::number(image.ImageNumber));
        protocol.WriteLine();
    }
    TTextFile* report = opened ? &protocol : nullptr;
    double secondSigma = 0.0;

    auto affine = [&]() {
        numTransPar = 6;
        if (n < 3) {
            status = Status::TooFewObservations;
            return;
        }
        AffineTransformation2D(M, P, nullptr, n, T1, sigma, report, opened, status);
        // The second fit only after the first: its status 0 would report a failed first fit as success.
        if (status == 0)
            AffineTransformation2D(P, M, nullptr, n, T2, secondSigma, report, opened, status);
    };

    const uint8_t pixelSystem = FunctionSettings.PixelSystem;
    switch (type) {
    case 0:
    case 3:
    case 5:
        affine();
        break;
    case 1:
        if (pixelSystem == 1) {
            numTransPar = 6;
            directPixelTransformation(image.Orientation.Interior, T1, T2);
        } else {
            affine();
        }
        break;
    case 2:
        numTransPar = 0;
        T1[0] = 0.0, T1[1] = 1.0, T1[2] = 0.0, T1[3] = 0.0, T1[4] = 0.0, T1[5] = 1.0;
        T2 = T1;
        if (opened) {
            protocol.WriteLine(QStringLiteral("Direct pixel transformation"));
            protocol.WriteLine();
            protocol.WriteLine();
        }
        break;
    case 4:
        numTransPar = 6;
        if (n < 2) {
            status = Status::TooFewObservations;
            break;
        }
        // Pixel rows count downwards and a similarity cannot mirror: fit against negated rows.
        for (int i = 0; i < n; ++i)
            P[i].Y = -P[i].Y;
        HelmertTransformation2D(M, P, nullptr, n, T1, sigma, report, opened, status);
        // The second fit only after the first: its status 0 would report a failed first fit as success.
        if (status == 0)
            HelmertTransformation2D(P, M, nullptr, n, T2, secondSigma, report, opened, status);
        // Back to true rows; the row residuals were taken in the negated rows too.
        for (int i = 0; i < n; ++i) {
            P[i].Y = -P[i].Y;
            P[i].SY = -P[i].SY;
        }
        // Turned back only when computed: the kept blocks of a failed fit would be corrupted.
        if (status == 0) {
            T2[3] = -T2[3];
            T2[4] = -T2[4];
            T2[5] = -T2[5];
            T1[2] = -T1[2];
            T1[5] = -T1[5];
        }
        break;
    case 8:
        numTransPar = 8;
        if (n < 4) {
            status = Status::TooFewObservations;
            break;
        }
        ProjectiveTransformation2D(M, P, nullptr, n, T1, sigma, report, opened, status);
        // The second fit only after the first: its status 0 would report a failed first fit as success.
        if (status == 0)
            ProjectiveTransformation2D(P, M, nullptr, n, T2, secondSigma, report, opened, status);
        break;
    default:
        break;
    }
    if (opened)
        fileStatus = protocol.Close();
}

}  // namespace

uint8_t GetDefaultInteriorTransformation(uint8_t cameraType)
{
    switch (cameraType & 0x7F) {
    case 0:
        return 1;
    case 1:
    case 2:
    case 4:
    case 5:
        return 3;
    case 3:
        return 5;
    case 6:
        return 1;
    case 7:
        return 8;
    default:
        return 1;
    }
}

uint8_t AssignCameraToImage(TCameraRecord* camera, TImageRecord* image)
{
    if (camera == nullptr || image == nullptr)
        return 0;
    const uint8_t type = camera->CameraType;
    const bool pixelCountsFixed = type == 0 || type == 3 || type == 6 || type == 7;
    if (image->Picture && !image->Picture->IsEmpty() && pixelCountsFixed
        && (image->Picture->Width() != camera->Interior.Sx || image->Picture->Height() != camera->Interior.Sy))
        return Status::PictureSizeDiffers;
    image->Orientation.Interior = camera->Interior;
    image->Camera = camera;
    int status = 0;
    ComputeInteriorOrientation(image, 0, status);
    return 0;
}

void SetCornerFiducials(TImageRecord& image, bool pixelOrientation)
{
    TCameraRecord* camera = image.Camera;
    if (camera == nullptr)
        return;
    camera->Fiducials.clear();
    camera->FiducialCount = 4;

    InteriorOrientation& io = image.Orientation.Interior;
    if (io.FormatXmin == 0.0 && io.FormatXmax == 0.0) {
        io.FormatXmax = 0.5 * io.Px * io.Sx;
        io.FormatXmin = -io.FormatXmax;
    }
    if (io.FormatYmin == 0.0 && io.FormatYmax == 0.0) {
        io.FormatYmax = 0.5 * io.Py * io.Sy;
        io.FormatYmin = -io.FormatYmax;
    }
    // Mends marks moved by half an image unit (0.5 mm, tens of pixels on a metric camera): the shift is half a pixel.
    const double dx = pixelShift(FunctionSettings.PixelCorrection) * io.Px;
    const double dy = pixelShift(FunctionSettings.PixelCorrection) * io.Py;
    const double xmin = io.FormatXmin, xmax = io.FormatXmax, ymin = io.FormatYmin, ymax = io.FormatYmax;
    XYcoordinates& marks = camera->Fiducials;
    // Only the AICON convention (1) moves the frame by half a pixel; any other setting is the standard.
    if (pixelOrientation) {
        marks = {mark(1001, xmin + dx, ymin + dy), mark(1002, xmax - dx, ymin + dy), mark(1003, xmin + dx, ymax - dy),
                 mark(1004, xmax - dx, ymax - dy)};
    } else if (FunctionSettings.PixelSystem == 1) {
        const double ex = dx + 0.5 * io.Px, ey = dy + 0.5 * io.Py;
        marks = {mark(1001, xmin - ex, ymax + ey), mark(1002, xmax - ex, ymax + ey), mark(1003, xmin - ex, ymin + ey),
                 mark(1004, xmax - ex, ymin + ey)};
    } else {
        marks = {mark(1001, xmin + dx, ymax - dy), mark(1002, xmax - dx, ymax - dy), mark(1003, xmin + dx, ymin + dy),
                 mark(1004, xmax - dx, ymin + dy)};
    }
    io.RefPoints = {mark(1001, 0, 0), mark(1002, io.Sx, 0), mark(1003, 0, io.Sy), mark(1004, io.Sx, io.Sy)};
}

void ComputeInteriorTransformation(TImageRecord& image, XYcoordinates& marks, XYcoordinates& measured,
                                   const QString& protocolName, int reportLevel, int& status, double& sigma,
                                   TransParameterSet& pixelToImage, TransParameterSet& imageToPixel,
                                   int& numTransPar, uint8_t transMode, int& count)
{
    int fileStatus = 0;
    interiorTransformation(image, marks, measured, protocolName, reportLevel, status, sigma, pixelToImage,
                           imageToPixel, numTransPar, transMode, count, fileStatus);
    if (fileStatus != 0 && status <= 0)
        status = fileStatus;
}

void ComputeInteriorOrientation(TImageRecord* image, int reportLevel, int& status)
{
    status = -1;
    // Without a camera there are no nominal marks to fit to.
    if (image == nullptr || image->Camera == nullptr)
        return;
    InteriorOrientation& io = image->Orientation.Interior;
    switch (io.TransMode) {
    case 0:
    case 1:
    case 5:
        SetCornerFiducials(*image, false);
        break;
    case 2:
        SetCornerFiducials(*image, true);
        break;
    default:
        break;
    }
    io.NumRefPoints = static_cast<int>(io.RefPoints.size());
    if (io.NumRefPoints < precheckMinimumOf(io.TransMode)) {
        status = Status::TooFewObservations;
        return;
    }
    const QString name = QStringLiteral("interior ") + QString::number(image->ImageNumber) + QStringLiteral(".txt");
    double sigma = 0.0;
    int fileStatus = 0;
    interiorTransformation(*image, image->Camera->Fiducials, io.RefPoints, name, reportLevel, status, sigma,
                           io.PixelToImagePar, io.ImageToPixelPar, io.NumTransPar, io.TransMode, io.NumRefPoints,
                           fileStatus);
    if (status == 0) {
        image->Orientation.ImageToPixel = io.ImageToPixelPar;
        io.PixelScaleX = std::fabs(io.PixelToImagePar[1]);
        io.PixelScaleY = std::fabs(io.PixelToImagePar[5]);
    }
    if (fileStatus != 0 && status <= 0)
        status = fileStatus;
}

void SetPixelTransformationFromImage(const TmcmImage* picture, InteriorOrientation& interior, TransParameterSet& block)
{
    if (picture != nullptr) {
        interior.Sx = picture->Width();
        interior.Sy = picture->Height();
    }
    block.fill(0.0);
    SetTransform2D(block, interior.Sx / 2.0, 1, 0, interior.Sy / 2.0, 0, -1, 0, 0);
}
