#pragma once
// The rules behind the project tree's popup commands and Delete coordinates, free of widgets: the
// delete questions and how their answers decide, the names new, copied, pasted and duplicated
// entries get, duplicating, copying and pasting images and objects, sorting, and building a stereo
// model from selected images. The handlers only gather the selected records, ask and refresh.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum class TreeNodeKind : std::uint8_t;
class TBodyRecord;
class TBodyStructure;
class TImageListStructure;
class TImageRecord;
class TModelListStructure;
class TModelRecord;

// ---- Deleting with questions -------------------------------------------------------------------

// What the answers so far decide for the next item.
enum class DeleteDecision { Keep, Delete, All };

// The decisions of one deleting run. Each item asks (unless All was answered) and goes or stays by
// its own answer: Yes deletes it, All deletes it and every later item without asking, Abort keeps it
// and ends the run, and No or a box closed without an answer keep it. An earlier Yes never carries
// over to an item whose question was closed.
class TDeleteDecisions {
public:
    // Whether the item goes. ask shows the question and returns the modal result (mrYes, mrNo,
    // mrAll, mrAbort, anything else for a closed box). After Abort nothing goes and nothing is asked.
    bool Decide(const std::function<int()>& ask);
    bool Aborted() const { return aborted_; }
    DeleteDecision Decision() const { return decision_; }

private:
    DeleteDecision decision_ = DeleteDecision::Keep;
    bool aborted_ = false;
};

// Whether the tree's Delete removes something at a node of this kind: a camera, an image, its
// bitmap or camera link, an object, a stereo model or a model's image. The group nodes and the
// detail lines offer nothing to delete.
bool IsDeletableTreeNode(TreeNodeKind kind);

QString DeleteObjectQuestion(const QString& name);  // also for stereo models
QString DeleteImageQuestion(int imageNumber);
QString DeleteBitmapQuestion(int imageNumber);
QString DeleteCoordinatesQuestion(int imageNumber);

// The tree's Delete for the selected images (in selection order; visited from the last to the first).
// ask(image) shows DeleteImageQuestion; beforeDelete(image) runs for each image that goes, before its
// window and record are freed (the handler detaches it from the stereo models there). Images not in
// the list are skipped. Returns the number deleted.
int DeleteImagesAsked(TImageListStructure& images, const std::vector<TImageRecord*>& selected,
                      TDeleteDecisions& decisions, const std::function<int(const TImageRecord&)>& ask,
                      const std::function<void(TImageRecord*)>& beforeDelete);

// Delete coordinates of the Images menu, over the chosen images in order: an image with a point list
// asks DeleteCoordinatesQuestion (unless All was answered) and, when it goes, loses its points and its
// residual statistics are recomputed. visit(image) runs for each image reached (it becomes the
// current image). Abort ends at once. Returns the number of images emptied.
int DeleteImageCoordinatesAsked(const std::vector<TImageRecord*>& chosen,
                                const std::function<int(const TImageRecord&)>& ask,
                                const std::function<void(TImageRecord*)>& visit = {});

// ---- Names ---------------------------------------------------------------------------------------

// stem + n for the first n from 1 that taken() refuses.
QString FirstFreeNumberedName(const QString& stem, const std::function<bool(const QString&)>& taken);
// stem + counter for the counter increased (at least once) until taken() refuses the name; counter
// keeps the number used. The New commands and Build stereo model name their entries so.
QString NextCounterName(const QString& stem, int& counter, const std::function<bool(const QString&)>& taken);
// The name a copied object has on the clipboard.
QString ClipboardObjectName(const QString& name);
// The name a clipboard object is pasted under: its clipboard name followed directly by the first n
// from 1 that the list does not hold ("Copy of Object1" pastes as "Copy of Object11", then "...12").
QString PastedObjectName(const TBodyStructure& objects, const QString& clipboardName);

// ---- Duplicate, copy and paste -----------------------------------------------------------------

// Duplicates of the selected images (visited from the last to the first): each a new image under the
// first free number with a copy of its source (file, picture, points, orientation). Returns the new
// records in the order made. Numbers stay unique.
std::vector<TImageRecord*> DuplicateImages(TImageListStructure& images, const std::vector<TImageRecord*>& selected);
// Duplicates of the selected objects (visited from the last to the first) under "Object" + the first
// free n, each a copy of its source. Returns the new bodies in the order made.
std::vector<TBodyRecord*> DuplicateObjects(TBodyStructure& objects, const std::vector<TBodyRecord*>& selected);
// The clipboards' Copy: the clipboard is emptied, then gets a copy of every selected entry (visited
// from the last to the first); images keep their numbers there, objects are named ClipboardObjectName
// (forced even when present) and are active.
void CopyImagesToClipboard(TImageListStructure& clipboard, const std::vector<TImageRecord*>& selected);
void CopyObjectsToClipboard(TBodyStructure& clipboard, const std::vector<TBodyRecord*>& selected);
// Paste: a copy of every clipboard entry in list order, images under the first free number, objects
// under PastedObjectName. The clipboard keeps its entries. Returns the new records.
std::vector<TImageRecord*> PasteImages(TImageListStructure& images, const TImageListStructure& clipboard);
std::vector<TBodyRecord*> PasteObjects(TBodyStructure& objects, const TBodyStructure& clipboard);

// ---- Sorting -------------------------------------------------------------------------------------

// Images by ascending number; objects by name compared character by character with case (so
// "object2" comes after "Object3"). Entries with equal keys keep their order; records, active flags
// and memory totals are not touched.
void SortImagesByNumber(TImageListStructure& images);
void SortObjectsByName(TBodyStructure& objects);

// ---- Stereo model from images ------------------------------------------------------------------

struct StereoImagePair {
    int Left = -1;   // index into the tree order; -1 with fewer than two selected
    int Right = -1;
};
// The first two selected images in tree order.
StereoImagePair PickStereoImages(const std::vector<bool>& selectedInTreeOrder);
// A new model of the two images under "Model" + the model counter (increased until the name is
// free), added to the list; the counter is the new stereo-model number of both images. Nil for a
// missing image.
TModelRecord* BuildStereoModel(TModelListStructure& models, TImageRecord* left, TImageRecord* right,
                               int& modelCounter);
