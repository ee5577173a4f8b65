#pragma once
// The file work of the Project > Import and Project > Export commands on chosen images, without
// dialogs: the commands ask their questions and hand the answers in.

#include <QString>

#include <functional>
#include <vector>

class TImageRecord;

// ---- Import > Image coordinates -----------------------------------------------------------------

// Layout code of the dialog's entry: 1 gives 0 (".pho"), 2 gives 8 (AICON), 3 gives 7 (Ax.Ori), any
// other the import options' FormatsImage.
int ImportCoordinateLayout(int filterIndex);

enum class OverwriteAnswer { Yes, No, All };
// Whether each image (list order) is read with replace: an image with points is asked until the
// answer All, which answers for the rest; an image without points takes the All given so far.
std::vector<bool> DecideOverwrite(const std::vector<TImageRecord*>& images,
                                  const std::function<OverwriteAnswer(TImageRecord&)>& ask);

// Reads the file's points into the images, each with its replace flag; the import options'
// FormatsImage 10 reads panorama points whatever the layout. Layouts that name the image are read
// once for all images of a flag; the others once per image. Returns 0 or the last failing status.
int ImportImageCoordinatesInto(const QString& fileName, const std::vector<TImageRecord*>& images,
                               const std::vector<bool>& replace, int layout);

// ---- Import > Orientations ----------------------------------------------------------------------

// Entries 1 (native orientation file) to 10 of the dialog, applied to each image from one reading
// of the file. Returns 0 or the last failing status (-1 for an entry without reader).
int ImportOrientationsInto(const QString& fileName, int filterIndex, const std::vector<TImageRecord*>& images);

// ---- Exports ------------------------------------------------------------------------------------

// The orientations of the images into one file (the first rewrites it, the rest append) in the
// layout of the dialog's entry (1 keyword block, 2 ".eor", 3 "EO + R"); inactive images are left
// out with activeOnly. 0 or the first failing status (the loop ends there).
int ExportOrientationsOf(const QString& fileName, int layout, const std::vector<TImageRecord*>& images,
                         bool activeOnly);
// The images' points into one file in the layout; 0 or the first failing status.
int ExportImageCoordinatesOf(const QString& fileName, int layout, const std::vector<TImageRecord*>& images,
                             bool activeOnly);
