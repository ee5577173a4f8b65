/*
 * Resets camera records and fills them with presets by camera type, copies one record into
 * another, and keeps the camera list keyed by each camera's name. InitCameraRecord first resets
 * the interior orientation through InitInteriorOrientation, then lets the type preset overwrite
 * some of those values. AddCamera removes any entry under the same key before adding the new
 * record.
 */
#include "CameraRecord.h"

#include "NameTables.h"

#include <QStringList>

#include <numbers>

namespace {
const QString formatMm = QStringLiteral("mm");
const QString formatPixel = QStringLiteral("pixel");

// Both axes get the same bounds, so the window is always square; for example, (-30, 30) gives a 60
// by 60 window.
void setFormatWindow(InteriorOrientation& io, double min, double max)
{
    io.FormatXmin = min;
    io.FormatXmax = max;
    io.FormatYmin = min;
    io.FormatYmax = max;
}
}  // namespace

void InitInteriorOrientation(InteriorOrientation& io)
{
    io.Model = 0;
    io.Ck = -20.0;
    io.Xh = io.Yh = 0.0;
    io.R0 = io.K0 = 0.0;
    io.A1 = io.A2 = io.A3 = io.A4 = io.A5 = io.A6 = io.A7 = 0.0;
    io.B1 = io.B2 = 0.0;
    io.C1 = io.C2 = io.C3 = 0.0;
    io.Px = io.Py = 1.0;
    io.Focal = 20.0;
    setFormatWindow(io, 0.0, 0.0);
    io.LensMapTable.clear();
    io.LensMap.clear();
}

void InitCameraRecord(TCameraRecord& camera, uint8_t cameraType)
{
    camera.Modified = true;
    camera.Picture.clear();
    camera.CameraFile.clear();
    InitInteriorOrientation(camera.Interior);
    camera.FiducialCount = 0;
    camera.Fiducials.clear();
    // Every new camera starts under the first type's name, whatever its type.
    camera.Camera = (QStringLiteral("<") + QString(CameraTypeNames[0])).left(21) + QStringLiteral(">");

    // A reference, so the preset values below are written into camera.Interior itself.
    InteriorOrientation& io = camera.Interior;
    camera.CameraType = cameraType;
    switch (cameraType) {
    case 0:  // digital camera
        camera.FormatName = formatMm;
        io.TransMode = 1;
        break;
    case 1:  // fiducials
        camera.FormatName = formatMm;
        io.TransMode = 3;
        break;
    case 2:  // reseau
        camera.FormatName = formatMm;
        io.TransMode = 3;
        io.Ck = -60.0;
        io.R0 = 35.0;
        setFormatWindow(io, -30.0, 30.0);
        // Only the count is set here: Fiducials stays empty, which the record allows.
        camera.FiducialCount = 121;
        camera.Fiducials.clear();
        break;
    case 3:  // panorama
        camera.FormatName = formatPixel;
        io.TransMode = 5;
        io.Pr = 1.0;
        io.Ps = 2.0 * std::numbers::pi;
        break;
    case 4:  // aerial image: a fiducial camera with the aerial format
        // Type 4 is stored as 1, so a later InitCameraRecord called with the stored type applies
        // the plain fiducial preset and not the aerial values.
        camera.CameraType = 1;
        camera.FormatName = formatMm;
        io.TransMode = 3;
        io.Ck = -305.0;
        io.R0 = 200.0;
        setFormatWindow(io, -115.0, 115.0);
        camera.FiducialCount = 4;
        camera.Fiducials.clear();
        break;
    case 5:  // map
        camera.FormatName = formatMm;
        io.TransMode = 3;
        io.Model = 5;  // no model
        break;
    case 6:  // spherical: format name and transformation stay
        break;
    case 7:  // projective
        camera.FormatName = formatPixel;
        io.TransMode = 8;
        break;
    default:
        break;
    }
}

bool CopyCameraRecord(const TCameraRecord& source, TCameraRecord* target)
{
    if (!target)
        return false;
    // A self-copy changes nothing but Source, which then points at the record itself.
    if (target == &source) {
        target->Source = &source;
        return true;
    }
    target->CameraType = source.CameraType;
    target->Camera = source.Camera;
    target->Interior = source.Interior;
    // Cut to the record's limit of 10 characters.
    target->FormatName = source.FormatName.left(10);
    target->Text = source.Text;  // shared, not duplicated
    target->Picture = source.Picture;
    target->FiducialCount = source.FiducialCount;
    // An empty source keeps the target's old marks, so FiducialCount can disagree with them.
    if (!source.Fiducials.empty())
        target->Fiducials = source.Fiducials;
    target->Source = &source;
    return true;
}

TCameraRecord* TCameraListStructure::AddCamera(std::unique_ptr<TCameraRecord> camera)
{
    if (!camera)
        return nullptr;
    const QString key = camera->Camera;
    const int existing = IndexOf(key);
    if (existing >= 0)
        Delete(existing);
    // Taken before the move; after it, camera is empty.
    TCameraRecord* added = camera.get();
    Add(key, std::move(camera));
    return added;
}

bool TCameraListStructure::DeleteCamera(int index)
{
    return Delete(index);
}
