/*
 * Maps 3D coordinates, object points and point-list bounds into and out of the view chosen by an
 * int plane code (vpXY, vpXZ, vpYZ and, in some helpers, vpElement). Each helper puts the two
 * in-plane axes first and the left-out axis third, so an XZ view reads X then Z and a YZ view
 * reads Y then Z. An unknown plane code leaves the output as it was, or clears Objectborders for
 * settings blocks. Floating-mark colours are also set here from a mode byte.
 */
#include "PlaneViews.h"

#include "ImagePoints.h"
#include "Settings.h"

#include <QFileInfo>

// The cast relies on TCoordinateListXYZ deriving from PointListSettings, and only that settings
// part is returned, as a copy.
PointListSettings PointListSettingsOf(const TCoordinateListXYZ& list)
{
    return static_cast<const PointListSettings&>(list);
}

// Only the PointListSettings base part of the list is overwritten; the rest of the list stays as
// it is.
void SetPointListSettings(TCoordinateListXYZ& list, const PointListSettings& s)
{
    static_cast<PointListSettings&>(list) = s;
}

// Example: v = (1,2,3) in vpYZ gives (2,3,1). For any other plane code, out keeps its previous
// value.
void OrderAxesByPlane(const Vector3& v, int plane, Vector3& out)
{
    switch (plane) {
    case vpXY: out = {v.X, v.Y, v.Z}; break;
    case vpXZ: out = {v.X, v.Z, v.Y}; break;
    case vpYZ: out = {v.Y, v.Z, v.X}; break;
    default: break;
    }
}

// The zero goes on the axis the plane leaves out, so (5,6) in vpXZ becomes (5,0,6).
void PlanePointTo3D(const Vector2& p, int plane, Vector3& out)
{
    switch (plane) {
    case vpXY: out = {p.X, p.Y, 0.0}; break;
    case vpXZ: out = {p.X, 0.0, p.Y}; break;
    case vpYZ: out = {0.0, p.X, p.Y}; break;
    default: break;
    }
}

void OrderAxesByPlaneOrElement(const Vector3& v, int plane, const ElementAdjustedPar& element, Vector3& out)
{
    if (plane != vpElement) {
        OrderAxesByPlane(v, plane, out);
        return;
    }
    // Z is dropped, the in-plane point goes through Matrix33Ax with the element's RotationMatrix,
    // and the result is shifted by the element's Centre.
    const Vector3 inPlane{v.X, v.Y, 0.0};
    Vector3 rotated;
    Matrix33Ax(element.RotationMatrix, inPlane, rotated);
    out = {element.Centre.X + rotated.X, element.Centre.Y + rotated.Y, element.Centre.Z + rotated.Z};
}

// Out keeps every other field of point. Example: vpYZ, point (1,2,3), value 9 gives (2,3,9). On an
// unknown plane, out is a plain copy with Z untouched.
void ObjectPointToPlane(const ObjectPointRecord& point, int plane, ObjectPointRecord& out, double value)
{
    out = point;
    switch (plane) {
    case vpXY: break;
    case vpXZ: out.Y = point.Z; break;
    case vpYZ:
        out.X = point.Y;
        out.Y = point.Z;
        break;
    default: return;
    }
    out.Z = value;
}

void ObjectPointToPlanePoint(const ObjectPointRecord& point, int plane, ImagePointRecord& out)
{
    switch (plane) {
    case vpXY:
    // vpElement reads X and Y directly, as vpXY does.
    case vpElement:
        out.X = point.X;
        out.Y = point.Y;
        break;
    case vpXZ:
        out.X = point.X;
        out.Y = point.Z;
        break;
    case vpYZ:
        out.X = point.Y;
        out.Y = point.Z;
        break;
    default: break;
    }
}

void PointListSettingsToPlane(const PointListSettings& block, int plane, PointListSettings& out)
{
    // Objectborders ends as 1 for the three axis planes and 0 for any other code, vpElement
    // included.
    out = block;
    out.Objectborders = 1;
    switch (plane) {
    case vpXY: break;
    case vpXZ:
        out.MinY = block.MinZ;
        out.MaxY = block.MaxZ;
        out.CloudMinPoint.Y = block.CloudMinPoint.Z;
        out.CloudMaxPoint.Y = block.CloudMaxPoint.Z;
        break;
    case vpYZ:
        // Every value is read from block, not from out, so overwriting MinY here does not spoil
        // the later reads.
        out.MinX = block.MinY;
        out.MaxX = block.MaxY;
        out.MinY = block.MinZ;
        out.MaxY = block.MaxZ;
        out.CloudMinPoint.X = block.CloudMinPoint.Y;
        out.CloudMaxPoint.X = block.CloudMaxPoint.Y;
        out.CloudMinPoint.Y = block.CloudMinPoint.Z;
        out.CloudMaxPoint.Y = block.CloudMaxPoint.Z;
        break;
    default: out.Objectborders = 0; break;
    }
}

void PointListSettingsFromPlane(const PointListSettings& block, int plane, PointListSettings& out)
{
    // In an XZ view the Y range holds Z, so it is copied back to MinZ and MaxZ; the cloud points
    // are taken from block unchanged.
    out = block;
    out.Objectborders = 1;
    switch (plane) {
    case vpXY: break;
    case vpXZ:
        out.MinZ = block.MinY;
        out.MaxZ = block.MaxY;
        break;
    case vpYZ:
        out.MinY = block.MinX;
        out.MaxY = block.MaxX;
        out.MinZ = block.MinY;
        out.MaxZ = block.MaxY;
        break;
    default: out.Objectborders = 0; break;
    }
}

void SetFloatingMarkColor(TFloatingMark& mark, uint8_t mode)
{
    mark.MarkColorMode = mode;
    // Only the low seven bits choose the colours, but the full mode, high bit included, is stored.
    // Codes above 4 leave both colours unchanged.
    switch (mode & 0x7F) {
    case 0:
        mark.MarkColor1 = ComposeColor(255, 255, 255);
        mark.MarkColor2 = mark.MarkColor1;
        break;
    case 1:
        mark.MarkColor1 = ComposeColor(0, 0, 0);
        mark.MarkColor2 = mark.MarkColor1;
        break;
    case 2:
        mark.MarkColor1 = ComposeColor(255, 0, 0);
        mark.MarkColor2 = ComposeColor(0, 255, 0);
        break;
    case 3:
        mark.MarkColor1 = ComposeColor(0, 255, 255);
        mark.MarkColor2 = ComposeColor(255, 0, 255);
        break;
    case 4:
        mark.MarkColor1 = LayoutSettings.CursorSymbol.Color;
        mark.MarkColor2 = mark.MarkColor1;
        break;
    default: break;
    }
}

int CheckLanguageFile(const TLanguage& language)
{
    // Only looked at: a missing language file leaves the built-in texts in place.
    (void)QFileInfo::exists(language.LanguageFile);
    return 0;
}
