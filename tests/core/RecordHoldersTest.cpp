// Every way a body, image or camera of the project is freed tells every holder alive first, and the
// program's own links (current records, selection, copies, textures, cameras of the images) go.
#include <gtest/gtest.h>

#include "ProgramState.h"
#include "ProjectBound.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace {

// A holder as the kept frames and dialogs are: it joins while it lives.
class KeptHolder : public TProjectBound {
public:
    const void* Held = nullptr;
    const void* Other = nullptr;  // another record of the same kind, which stays
    int Told = 0;
    void DropProject() override { Held = Other = nullptr; }
    void ForgetRecord(const TFreedRecord& freed) override
    {
        ++Told;
        freed.Drop(Held);
        freed.Drop(Other);
    }
};

std::unique_ptr<TImageRecord> holderImageNumbered(int number, TCameraRecord* camera = nullptr)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->Camera = camera;
    return image;
}

std::unique_ptr<TCameraRecord> holderCameraNamed(const QString& name)
{
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = name;
    return camera;
}

// The record that goes, the one of its kind that stays, the way it goes, and what of the program's
// own state must no longer name it afterwards.
struct HolderCase {
    const char* Name;
    std::function<std::pair<const void*, const void*>()> Make;
    std::function<void()> Delete;
    std::function<bool(const void* gone)> ProgramStillHolds;
};

void PrintTo(const HolderCase& c, std::ostream* os)
{
    *os << c.Name;
}

bool selectionHoldsRecord(const void* gone)
{
    for (int i = 0; i < SelectedObjects.Count(); ++i)
        if (SelectedObjects.Object(i) == gone)
            return true;
    return false;
}

bool imagesHoldRecord(const void* gone)
{
    for (TImageListStructure* list : {&ProjectImages, &ImageClipboard})
        for (int i = 0; i < list->Count(); ++i)
            if (list->Object(i)->Source == gone || list->Object(i)->Camera == gone)
                return true;
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        if (ProjectObjects.Object(i)->BodyTexture == gone)
            return true;
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        if (ProjectCameras.Object(i)->Source == gone)
            return true;
    return CurrentImage == gone || CurrentCamera == gone;
}

// Two images of the project (1 and 2) copied into the clipboard, each copy's Source its original,
// an object textured with image 1; image 1 current.
std::pair<const void*, const void*> twoHeldImages()
{
    AddImageRecord(ProjectImages, holderImageNumbered(1), false);
    AddImageRecord(ProjectImages, holderImageNumbered(2), false);
    for (int number : {1, 2}) {
        auto copy = std::make_unique<TImageRecord>();
        CopyImageRecord(*GetImageRecord(ProjectImages, number), copy.get());
        copy->ImageNumber = number + 10;
        AddImageRecord(ImageClipboard, std::move(copy), false);
    }
    ProjectObjects.NewBody(QStringLiteral("Textured"))->BodyTexture = GetImageRecord(ProjectImages, 1);
    CurrentImage = GetImageRecord(ProjectImages, 1);
    return {GetImageRecord(ProjectImages, 1), GetImageRecord(ProjectImages, 2)};
}

// Cameras A and B and a copy of A, image 1 (and a clipboard image) taken with A; A current.
std::pair<const void*, const void*> twoHeldCameras()
{
    TCameraRecord* a = AddProjectCamera(holderCameraNamed(QStringLiteral("A")));
    TCameraRecord* b = AddProjectCamera(holderCameraNamed(QStringLiteral("B")));
    auto copy = holderCameraNamed(QString());
    CopyCameraRecord(*a, copy.get());
    copy->Camera = QStringLiteral("Copy of A");
    AddProjectCamera(std::move(copy));
    AddImageRecord(ProjectImages, holderImageNumbered(1, a), false);
    AddImageRecord(ImageClipboard, holderImageNumbered(2, a), false);
    CurrentCamera = a;
    return {a, b};
}

const HolderCase holderCases[] = {
    {"ObjectDeletedFromTheProject",
     [] {
         TBodyRecord* a = ProjectObjects.NewBody(QStringLiteral("A"));
         TBodyRecord* b = ProjectObjects.NewBody(QStringLiteral("B"));
         SelectedObjects.AddBodyReference(a, QString(), false);
         SelectedObjects.AddBodyReference(b, QString(), false);
         CurrentObject = a;
         return std::pair<const void*, const void*>{a, b};
     },
     [] { DeleteProjectObject(0); },
     [](const void* gone) { return CurrentObject == gone || selectionHoldsRecord(gone); }},
    {"ImageDeletedFromTheProject", twoHeldImages, [] { DeleteImageRecord(ProjectImages, 0); }, imagesHoldRecord},
    {"ImageListCleared",
     [] { return std::pair<const void*, const void*>{twoHeldImages().first, GetImageRecord(ImageClipboard, 11)}; },
     [] { ClearImageList(ProjectImages); }, imagesHoldRecord},
    {"ImageReplacedByOneOfItsNumber", twoHeldImages, [] { AddImageRecord(ProjectImages, holderImageNumbered(1), true); },
     imagesHoldRecord},
    {"CameraDeletedFromTheProject", twoHeldCameras, [] { DeleteProjectCamera(0); }, imagesHoldRecord},
    {"CameraReplacedByOneOfItsName", twoHeldCameras, [] { AddProjectCamera(holderCameraNamed(QStringLiteral("A"))); },
     imagesHoldRecord},
};

class RecordHolders : public ::testing::TestWithParam<HolderCase> {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

}  // namespace

TEST_P(RecordHolders, EveryHolderAliveLetsGoOfTheFreedRecordOnly)
{
    const HolderCase& c = GetParam();
    const auto [gone, stays] = c.Make();
    KeptHolder holder;
    holder.Held = gone;
    holder.Other = stays;
    // A holder that has gone before is told nothing (under AddressSanitizer a call would fail).
    std::optional<KeptHolder> left(std::in_place);
    left->Held = gone;
    left.reset();
    ASSERT_TRUE(c.ProgramStillHolds(gone));

    c.Delete();
    EXPECT_GE(holder.Told, 1);
    EXPECT_EQ(holder.Held, nullptr);
    EXPECT_EQ(holder.Other, stays);
    EXPECT_FALSE(c.ProgramStillHolds(gone));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, RecordHolders, ::testing::ValuesIn(holderCases),
                         [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.Name); });
