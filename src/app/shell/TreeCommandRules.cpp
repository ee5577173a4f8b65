/*
 * Decides, with one running answer, which tree items are deleted after Yes, All, No or Abort
 * questions. It also deletes images or their image coordinates, makes free numbered names, and
 * duplicates, copies and pastes images and objects through separate clipboard lists. It re-sorts
 * image and object lists and builds a stereo model from two images. Most loops walk the selection
 * backwards. Image copies take numbers from one FreeImageNumbers per call, so no two copies of one
 * call share a number. TDeleteDecisions carries the user's All or Abort from one question to the
 * next, so it must live for the whole batch.
 */
#include "TreeCommandRules.h"

#include "ProjectTreeModel.h"

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "StereoModels.h"

#include <QChar>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

// ---- Deleting with questions -------------------------------------------------------------------

bool TDeleteDecisions::Decide(const std::function<int()>& ask)
{
    // Once aborted, every later call returns false without asking.
    if (aborted_)
        return false;
    if (decision_ == DeleteDecision::All)
        return true;
    // An All answer is kept, so later calls return true without asking; a missing ask counts as
    // No.
    const int answer = ask ? ask() : mrNo;
    switch (answer) {
    case mrYes: decision_ = DeleteDecision::Delete; break;
    case mrAll: decision_ = DeleteDecision::All; break;
    // Abort both stops later questions and keeps the current item.
    case mrAbort:
        aborted_ = true;
        decision_ = DeleteDecision::Keep;
        break;
    // Mends an item deleted after its question was closed unanswered: the earlier Yes deleted it too.
    default: decision_ = DeleteDecision::Keep; break;
    }
    return decision_ != DeleteDecision::Keep;
}

namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
}  // namespace

bool IsDeletableTreeNode(TreeNodeKind kind)
{
    switch (kind) {
    case TreeNodeKind::Camera:
    case TreeNodeKind::Image:
    case TreeNodeKind::ImageBitmap:
    case TreeNodeKind::ImageCamera:
    case TreeNodeKind::Object:
    case TreeNodeKind::Model:
    case TreeNodeKind::ModelImage: return true;
    default: return false;
    }
}

QString DeleteObjectQuestion(const QString& name)
{
    return QStringLiteral("Delete object  ") + quoted(name) + QStringLiteral(" ?");
}

QString DeleteImageQuestion(int imageNumber)
{
    return QStringLiteral("Delete image  ") + quoted(QString::number(imageNumber)) + QStringLiteral(" with all data?");
}

QString DeleteBitmapQuestion(int imageNumber)
{
    return QStringLiteral("Delete bitmap of image ") + quoted(QString::number(imageNumber)) + QStringLiteral(" ?");
}

QString DeleteCoordinatesQuestion(int imageNumber)
{
    return QStringLiteral("Delete all image coordinates?\rImage ") + QString::number(imageNumber);
}

// Selected images are handled from last to first: for A, B, C the questions come for C, B, then A.
// Images no longer in the list are skipped without a question, and the loop stops as soon as an
// Abort is answered.
int DeleteImagesAsked(TImageListStructure& images, const std::vector<TImageRecord*>& selected,
                      TDeleteDecisions& decisions, const std::function<int(const TImageRecord&)>& ask,
                      const std::function<void(TImageRecord*)>& beforeDelete)
{
    int deleted = 0;
    for (auto it = selected.rbegin(); it != selected.rend() && !decisions.Aborted(); ++it) {
        TImageRecord* image = *it;
        if (!image || images.IndexOfObject(image) < 0)
            continue;
        if (!decisions.Decide([&] { return ask ? ask(*image) : mrNo; }))
            continue;
        if (beforeDelete)
            beforeDelete(image);
        // The hook may have changed the list: look the image up again.
        const int index = images.IndexOfObject(image);
        if (index < 0)
            continue;
        DeleteImageRecord(images, index);
        ++deleted;
    }
    // The image memory is recomputed once at the end, and only if something was deleted.
    if (deleted > 0)
        UpdateImageMemory(images);
    return deleted;
}

int DeleteImageCoordinatesAsked(const std::vector<TImageRecord*>& chosen,
                                const std::function<int(const TImageRecord&)>& ask,
                                const std::function<void(TImageRecord*)>& visit)
{
    // Each call starts with fresh decisions, so an All from an earlier batch does not carry over.
    TDeleteDecisions decisions;
    int emptied = 0;
    for (TImageRecord* image : chosen) {
        if (!image)
            continue;
        // visit runs for every non-null image, even ones without points, before any question about
        // it.
        if (visit)
            visit(image);
        if (!image->ImagePoints)
            continue;
        const bool goes = decisions.Decide([&] { return ask ? ask(*image) : mrNo; });
        // Aborted is checked after Decide, so the image whose question got Abort keeps its
        // coordinates.
        if (decisions.Aborted())
            break;
        if (!goes)
            continue;
        // Residuals are recomputed right after the coordinates are cleared, so the image's RMS
        // matches its emptied points.
        ClearPointsXY(*image->ImagePoints);
        ComputeResidualRMS(*image);
        ++emptied;
    }
    return emptied;
}

// ---- Names ---------------------------------------------------------------------------------------

QString FirstFreeNumberedName(const QString& stem, const std::function<bool(const QString&)>& taken)
{
    // Counts up from 1: with "Copy of Box1" taken, the stem "Copy of Box" gives "Copy of Box2".
    // Without a taken test the result is always stem plus 1.
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!taken || !taken(name))
            return name;
    }
}

QString NextCounterName(const QString& stem, int& counter, const std::function<bool(const QString&)>& taken)
{
    // A negative counter starts again from 0, and the counter ends at the number used: with
    // counter 2 and "Model3" taken, the result is "Model4" and the counter is 4.
    counter = std::max(counter, 0);
    QString name;
    do {
        ++counter;
        name = stem + QString::number(counter);
    } while (taken && taken(name));
    return name;
}

QString ClipboardObjectName(const QString& name)
{
    return QStringLiteral("Copy of ") + name;
}

QString PastedObjectName(const TBodyStructure& objects, const QString& clipboardName)
{
    return FirstFreeNumberedName(clipboardName, [&](const QString& name) { return objects.IndexOf(name) >= 0; });
}

// ---- Duplicate, copy and paste -----------------------------------------------------------------

namespace {

// Hands out the first free image numbers of a list, one after the other, without a scan per number.
class FreeImageNumbers {
public:
    // Numbers of the list's current images are gathered once; next_ starts at 1.
    explicit FreeImageNumbers(const TImageListStructure& images)
    {
        used_.reserve(static_cast<size_t>(images.Count()) * 2);
        for (int i = 0; i < images.Count(); ++i)
            if (const TImageRecord* image = images.Object(i))
                used_.insert(image->ImageNumber);
    }
    // Each number handed out is marked used, so calls never repeat: with 1, 2 and 4 used, calls
    // give 3, then 5.
    int Next()
    {
        while (used_.count(next_))
            ++next_;
        used_.insert(next_);
        return next_;
    }

private:
    std::unordered_set<int> used_;
    int next_ = 1;
};

// The copy gets a fresh number from numbers; the returned pointer stays owned by the list.
TImageRecord* appendImageCopy(TImageListStructure& images, const TImageRecord& source, FreeImageNumbers& numbers)
{
    auto copy = std::make_unique<TImageRecord>();
    CopyImageRecord(source, copy.get());
    copy->ImageNumber = numbers.Next();
    TImageRecord* made = copy.get();
    AddImageRecord(images, std::move(copy), false);
    return made;
}

// If NewBody returns null, nothing is copied and null goes back to the caller.
TBodyRecord* newBodyCopy(TBodyStructure& objects, const TBodyRecord& source, const QString& name)
{
    TBodyRecord* body = objects.NewBody(name);
    if (body)
        CopyBodyRecord(source, body);
    return body;
}

}  // namespace

// Copies are made from the last selected image to the first and get increasing free numbers in
// that order.
std::vector<TImageRecord*> DuplicateImages(TImageListStructure& images, const std::vector<TImageRecord*>& selected)
{
    std::vector<TImageRecord*> made;
    made.reserve(selected.size());
    FreeImageNumbers numbers(images);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (*it)
            made.push_back(appendImageCopy(images, **it, numbers));
    return made;
}

std::vector<TBodyRecord*> DuplicateObjects(TBodyStructure& objects, const std::vector<TBodyRecord*>& selected)
{
    std::vector<TBodyRecord*> made;
    made.reserve(selected.size());
    const auto taken = [&](const QString& name) { return objects.IndexOf(name) >= 0; };
    // The first free number only grows while bodies are added, so the search goes on from there.
    int n = 0;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (!*it)
            continue;
        QString name;
        do
            name = QStringLiteral("Object") + QString::number(++n);
        while (taken(name));
        if (TBodyRecord* body = newBodyCopy(objects, **it, name))
            made.push_back(body);
    }
    return made;
}

// The clipboard is emptied first; each copy keeps its image's number, which also becomes its key,
// and its memory is added to the clipboard total.
void CopyImagesToClipboard(TImageListStructure& clipboard, const std::vector<TImageRecord*>& selected)
{
    ClearImageList(clipboard);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (!*it)
            continue;
        auto copy = std::make_unique<TImageRecord>();
        CopyImageRecord(**it, copy.get());
        copy->ImageNumber = (*it)->ImageNumber;
        // Added without the number check: the clipboard keeps one copy of every selected image.
        clipboard.ImageMemoryTotal += ComputeImageMemory(*copy);
        const QString key = QString::number(copy->ImageNumber);
        clipboard.Add(key, std::move(copy));
    }
}

// Each copy is stored under "Copy of " plus the object's Body name.
void CopyObjectsToClipboard(TBodyStructure& clipboard, const std::vector<TBodyRecord*>& selected)
{
    clipboard.Clear();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (!*it)
            continue;
        auto copy = std::make_unique<TBodyRecord>();
        CopyBodyRecord(**it, copy.get());
        clipboard.AddBody(copy, ClipboardObjectName((*it)->Body), true);
    }
}

// Pasted images follow clipboard order and get new free numbers, so pasting twice never repeats a
// number.
std::vector<TImageRecord*> PasteImages(TImageListStructure& images, const TImageListStructure& clipboard)
{
    std::vector<TImageRecord*> made;
    made.reserve(static_cast<size_t>(clipboard.Count()));
    FreeImageNumbers numbers(images);
    for (int i = 0; i < clipboard.Count(); ++i)
        if (const TImageRecord* source = clipboard.Object(i))
            made.push_back(appendImageCopy(images, *source, numbers));
    return made;
}

std::vector<TBodyRecord*> PasteObjects(TBodyStructure& objects, const TBodyStructure& clipboard)
{
    std::vector<TBodyRecord*> made;
    for (int i = 0; i < clipboard.Count(); ++i) {
        const TBodyRecord* source = clipboard.Object(i);
        if (!source)
            continue;
        // The paste name is worked out after the earlier pastes were added, so two pastes of one
        // key get different numbers.
        if (TBodyRecord* body = newBodyCopy(objects, *source, PastedObjectName(objects, clipboard.Key(i))))
            made.push_back(body);
    }
    return made;
}

// ---- Sorting -------------------------------------------------------------------------------------

void SortImagesByNumber(TImageListStructure& images)
{
    struct Entry {
        QString key;
        std::unique_ptr<TImageRecord> image;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(images.Count()));
    // Taken from the end, then reversed, so entries are in the original list order before sorting.
    while (images.Count() > 0) {
        const int last = images.Count() - 1;
        QString key = images.Key(last);
        entries.push_back(Entry{std::move(key), images.Take(last)});
    }
    std::reverse(entries.begin(), entries.end());
    // An entry without an image counts as number 0; the stable sort keeps equal numbers in their
    // old order.
    const auto number = [](const Entry& e) { return e.image ? e.image->ImageNumber : 0; };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return number(a) < number(b); });
    for (Entry& e : entries)
        images.Add(e.key, std::move(e.image));
}

void SortObjectsByName(TBodyStructure& objects)
{
    // A list that does not own its bodies is left unsorted.
    if (!objects.OwnsItsBodies())
        return;
    struct Entry {
        QString key;
        std::unique_ptr<TBodyRecord> body;
        bool active = true;
        bool listed = true;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(objects.Count()));
    while (objects.Count() > 0) {
        const int last = objects.Count() - 1;
        // BodyActive and Listed are saved before the body is re-added, and restored after AddBody.
        Entry e{objects.Key(last), objects.TakeBody(last)};
        if (e.body) {
            e.active = e.body->BodyActive;
            e.listed = e.body->Listed;
        }
        entries.push_back(std::move(e));
    }
    std::reverse(entries.begin(), entries.end());
    // Ordinal: character codes with case, so every capital comes before every small letter.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return QString::compare(a.key, b.key, Qt::CaseSensitive) < 0; });
    for (Entry& e : entries) {
        TBodyRecord* body = e.body.get();
        if (!body)
            continue;
        objects.AddBody(e.body, e.key, true);
        // Re-listing must not switch on a hidden object.
        body->BodyActive = e.active;
        body->Listed = e.listed;
    }
}

// ---- Stereo model from images ------------------------------------------------------------------

StereoImagePair PickStereoImages(const std::vector<bool>& selectedInTreeOrder)
{
    // Returns the tree indexes of the first two selected images; with fewer than two, a default
    // pair comes back, which the loop itself treats as empty because Left starts below zero.
    StereoImagePair pair;
    for (size_t i = 0; i < selectedInTreeOrder.size(); ++i) {
        if (!selectedInTreeOrder[i])
            continue;
        if (pair.Left < 0) {
            pair.Left = static_cast<int>(i);
        } else {
            pair.Right = static_cast<int>(i);
            return pair;
        }
    }
    return StereoImagePair{};
}

TModelRecord* BuildStereoModel(TModelListStructure& models, TImageRecord* left, TImageRecord* right,
                               int& modelCounter)
{
    // A missing image returns null and leaves the counter untouched.
    if (!left || !right)
        return nullptr;
    // A taken name is passed over: a reopened project's "Model1" would otherwise get a second model of its name.
    const QString name =
        NextCounterName(QStringLiteral("Model"), modelCounter, [&](const QString& n) { return models.IndexOf(n) >= 0; });
    auto model = std::make_unique<TModelRecord>();
    model->ModelName = name;
    model->LeftImage = left;
    model->RightImage = right;
    // Both images get the counter's value after naming, which is the number in the model's name:
    // counter 0 with "Model1" taken gives "Model2", and both images get 2.
    left->StereoModelNumber = right->StereoModelNumber = modelCounter;
    TModelRecord* made = model.get();
    models.Add(name, std::move(model));
    return made;
}
