#pragma once
// The point selection panel under the project tree without widgets: stepping through a point list,
// the panel's heights, the chip (point image) list of a point, and the names of exported chips.

#include <QString>

#include <vector>

class TCoordinateListXY;
class TCoordinateListXYZ;
class TPointImageList;
struct ImagePointRecord;
struct ObjectPointRecord;

enum PanelKind : int { PanelImagePoint = 0, PanelObjectPoint = 1 };
enum PanelNavigation : int { NavigateGiven = 0, NavigateFirst = 1, NavigateLast = 2, NavigatePrevious = 3, NavigateNext = 4 };

// The index a navigation reaches in a list of count entries from the index of the given number (-1
// when absent); -1 when none results.
int PanelTargetIndex(PanelKind kind, int count, int found, int navigation);

// The steps on a point list: the number shown (unchanged when nothing results); index and point of
// the entry reached (index -1 when none). The list's selected index follows.
int SelectPanelPointXY(TCoordinateListXY* list, int number, int navigation, ImagePointRecord& point, int& index);
int SelectPanelPointXYZ(TCoordinateListXYZ* list, int number, int navigation, ObjectPointRecord& point, int& index);

// The group box heights: 101 navigation only, 171 with the coordinates, 301 with the point images.
int PanelHeightAfterCoordinates(int height);  // SpeedButton6
int PanelHeightAfterImages(int height);       // sbShowPointImage

// The chip control's scale for the zoom track bar position 1..10.
double ChipScale(int position);

// The catch and chip-cutting modes of the image windows for a kind.
int CatchPointMode(PanelKind kind);   // 30 image point, 25 object point
int ChipCuttingMode(PanelKind kind);  // 36 image point, 35 object point

// The list positions of the chips of a point, in list order.
std::vector<int> ChipEntries(const TPointImageList* list, int number);
// The list position of the picture shown at that index among the point's chips; -1 when none.
int ChipEntryOfPicture(const TPointImageList* list, int number, int picture);

// A name part reduced to characters safe in a file name (no separators, no "..", no control codes).
QString SafeChipNamePart(const QString& part);
// "O=" + object + " P=" + point + " I=" + image + ".jpg" in the folder; empty when the path would
// not stay inside the folder.
QString ChipFilePath(const QString& folder, const QString& object, const QString& point, const QString& image);

// Writes every chip of the list into the folder: an image's chips with the image number as object part
// and "1" as image part (perObject false); an object's chips with its name and their position in the
// list from 1. 0 success (also for an empty list), else the first failing writer's status.
int ExportPointImages(const TPointImageList& list, const QString& objectPart, bool perObject, const QString& folder,
                      int& written);
