// The image simulation file: blocks rendered with their own camera, orientation and mesh, files
// found beside the simulation file, comments, persistence of values, errors.

#include <gtest/gtest.h>

#include "CameraImports.h"
#include "CameraRecord.h"
#include "ImageRecord.h"
#include "ImageSimulationFile.h"
#include "ProgramState.h"
#include "StlFile.h"
#include "SyntheticRenderer.h"
#include "SyntheticScene.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A folder "scene" with camera, orientation and mesh files, and a project image list holding the
// texture image "texture.png" (its picture loaded).
struct SimFileScene {
    SimFileScene()
    {
        ResetProgramState();
        QDir(folder.path()).mkpath(QStringLiteral("scene"));
        TCameraRecord camera;
        camera.Camera = QStringLiteral("1");
        camera.Interior = synthscene::Camera(0, 0, 0, 0, 0, 0, 80, 60).Interior;
        int status = -1;
        WriteIorCamera(folder.file(QStringLiteral("scene/camera.ior")), &camera, false, status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(folder.write(QStringLiteral("scene/pose.eor"), "1 1 20.0 -10.0 950.0 0.02 -0.01 0.1 0\r\n"));
        EXPECT_TRUE(folder.write(QStringLiteral("scene/pose2.eor"), "1 1 -30.0 15.0 900.0 0 0 0 0\r\n"));
        TBodyRecord plane;
        synthscene::AddRectangle(plane.Triangles, -400, -300, 400, 300, 0);
        EXPECT_EQ(WriteStlFile(folder.file(QStringLiteral("scene/plane.stl")), plane, StlTriangles, nullptr), 0);

        auto texture = std::make_unique<TImageRecord>();
        texture->ImageNumber = 1;
        texture->ImageFile = folder.file(QStringLiteral("texture.png"));
        texture->Orientation = synthscene::Camera(0, 0, 1000);
        texture->Picture = std::make_unique<TmcmImage>(synthscene::CoordinatePicture(360, 240));
        AddImageRecord(textures, std::move(texture), false);
    }
    ~SimFileScene() { ClearImageList(textures); }

    QString write(const char* text) const
    {
        EXPECT_TRUE(folder.write(QStringLiteral("scene/simulation.txt"), QByteArray(text)));
        return folder.file(QStringLiteral("scene/simulation.txt"));
    }

    TempFolder folder;
    TImageListStructure textures;
};

// A sink that keeps every image: what a caller without a writer would hold.
TSimulatedImageSink keepAll(std::vector<TSimulatedImage>& images)
{
    return [&images](TSimulatedImage& image) {
        images.push_back(std::move(image));
        return 0;
    };
}

constexpr const char* kSimFileBlock =
    "NewImage = First\r\n"
    "IntOri=camera.ior\r\n"
    "ExtOri = pose.eor\r\n"
    "Triangles = plane.stl\r\n"
    "TextureImage = texture.png\r\n";

}  // namespace

TEST(ImageSimulationFile, BlocksRenderWithTheirOwnCameraOrientationAndMesh)
{
    SimFileScene scene;
    // The current folder is elsewhere: the names are found beside the file.
    const QString old = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());
    const QString file = scene.write((std::string(kSimFileBlock) +
                                      "# ENDIMAGE in a comment renders nothing\r\n"
                                      "  EndImage  \r\n"
                                      "NewImage = Second\r\n"
                                      "ExtOri = pose2.eor\r\n"
                                      "Unknown = 3\r\n"
                                      "ENDIMAGE\r\n")
                                         .c_str());
    TRenderJob job;
    std::vector<TSimulatedImage> images;
    const int status = ReadImageSimulationFile(file, job, scene.textures, keepAll(images));
    QDir::setCurrent(old);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].Name, QStringLiteral("First"));
    EXPECT_EQ(images[1].Name, QStringLiteral("Second"));
    // The second block keeps camera, mesh and texture of the first.
    for (const TSimulatedImage& s : images) {
        ASSERT_TRUE(s.Image && s.Image->Picture);
        EXPECT_EQ(s.Image->Picture->Width(), 80);
        EXPECT_EQ(s.Image->Picture->Height(), 60);
    }
    EXPECT_EQ(images[0].Image->Orientation.Exterior.X0, 20.0);
    EXPECT_EQ(images[1].Image->Orientation.Exterior.X0, -30.0);

    // The same as the renderer gives for that camera, orientation, mesh and texture.
    TRenderJob direct;
    direct.Target = synthscene::Camera(20, -10, 950, 0.02, -0.01, 0.1, 80, 60);
    direct.Width = 80;
    direct.Height = 60;
    synthscene::AddRectangle(direct.Mesh, -400, -300, 400, 300, 0);
    direct.TexturePicture = scene.textures.Object(0)->Picture.get();
    direct.Texture = scene.textures.Object(0)->Orientation;
    const auto expected = RenderSyntheticImage(direct);
    ASSERT_TRUE(expected);
    const TmcmImage& a = *images[0].Image->Picture;
    const TmcmImage& b = *expected->Picture;
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 3 * 80; ++x)
            differing += std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]) > 1;
    EXPECT_EQ(differing, 0);
}

TEST(ImageSimulationFile, ErrorsAndEmptyFiles)
{
    SimFileScene scene;
    TRenderJob job;
    std::vector<TSimulatedImage> images;
    // No ENDIMAGE: nothing rendered, no error.
    EXPECT_EQ(ReadImageSimulationFile(scene.write(kSimFileBlock), job, scene.textures, keepAll(images)), 0);
    EXPECT_TRUE(images.empty());
    // A texture that is no project image.
    const QString other = scene.write((std::string(kSimFileBlock) + "TextureImage = other.png\r\nENDIMAGE\r\n").c_str());
    EXPECT_EQ(ReadImageSimulationFile(other, job, scene.textures, keepAll(images)), RenderNoTexture);
    EXPECT_TRUE(images.empty());
    const QString notLoaded = QStringLiteral(" is not loaded; it must be an image of the project with its picture "
                                             "loaded (open it in an image window)");
    EXPECT_EQ(RenderStatusText(RenderNoTexture, job), QStringLiteral("Error 2013: the texture image other.png") + notLoaded);
    // The project's image whose picture is not loaded: the same words.
    std::unique_ptr<TmcmImage> picture = std::move(scene.textures.Object(0)->Picture);
    const QString unloaded = scene.write((std::string(kSimFileBlock) + "ENDIMAGE\r\n").c_str());
    EXPECT_EQ(ReadImageSimulationFile(unloaded, job, scene.textures, keepAll(images)), RenderNoTexture);
    EXPECT_EQ(RenderStatusText(RenderNoTexture, job), QStringLiteral("Error 2013: the texture image texture.png") + notLoaded);
    scene.textures.Object(0)->Picture = std::move(picture);
    EXPECT_TRUE(images.empty());
    // A missing camera file stops at the first block.
    const QString missing = scene.write(
        (std::string(kSimFileBlock) + "IntOri = none.ior\r\nENDIMAGE\r\nIntOri = camera.ior\r\nENDIMAGE\r\n").c_str());
    EXPECT_EQ(ReadImageSimulationFile(missing, job, scene.textures, keepAll(images)), 2);
    EXPECT_TRUE(images.empty());
    // The file itself missing.
    EXPECT_EQ(ReadImageSimulationFile(scene.folder.file(QStringLiteral("nothing.txt")), job, scene.textures, keepAll(images)), 2);
}

// A size beyond the rendering limits (20000 pixels a side, 300 MB of picture data: the scene's texture
// is in colour, 4 bytes counted a pixel) is refused before rendering, and the message names the size
// and the limit.
TEST(ImageSimulationFile, RenderSizeBeyondTheLimitsIsRefusedAndTheMessageSaysTheLimit)
{
    SimFileScene scene;
    struct Case {
        int width, height;
        const char* message;  // empty: rendered
    };
    const Case cases[] = {
        {80, 60, ""},
        {20001, 10, "Error 5002: the image of 20001 x 10 pixels is larger than 20000 pixels a side"},
        {30000, 20000, "Error 5002: the image of 30000 x 20000 pixels is larger than 20000 pixels a side"},
        {8700, 8700, "Error 5002: the image of 8700 x 8700 pixels needs more than the limit of 300 MB of picture data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TCameraRecord camera;
        camera.Camera = QStringLiteral("1");
        camera.Interior = synthscene::Camera(0, 0, 0, 0, 0, 0, 80, 60).Interior;
        camera.Interior.Sx = c.width;
        camera.Interior.Sy = c.height;
        int status = -1;
        WriteIorCamera(scene.folder.file(QStringLiteral("scene/camera.ior")), &camera, false, status);
        ASSERT_EQ(status, 0);
        TRenderJob job;
        std::vector<TSimulatedImage> images;
        const QString file = scene.write((std::string(kSimFileBlock) + "ENDIMAGE\r\n").c_str());
        const bool refused = *c.message != 0;
        const int read = ReadImageSimulationFile(file, job, scene.textures, keepAll(images));
        EXPECT_EQ(read, refused ? RenderTooLarge : 0);
        EXPECT_EQ(images.empty(), refused);
        if (refused)
            EXPECT_EQ(RenderStatusText(read, job), QString::fromLatin1(c.message));
    }
    // The renderer itself makes no picture of such a size.
    TRenderJob direct;
    direct.Target = synthscene::Camera(0, 0, 950, 0, 0, 0, 80, 60);
    direct.Width = 40000;
    direct.Height = 40000;
    synthscene::AddRectangle(direct.Mesh, -400, -300, 400, 300, 0);
    direct.TexturePicture = scene.textures.Object(0)->Picture.get();
    direct.Texture = scene.textures.Object(0)->Orientation;
    int result = 0;
    EXPECT_EQ(RenderSyntheticImage(direct, nullptr, nullptr, &result), nullptr);
    EXPECT_EQ(result, RenderTooLarge);
    // A failure to find memory names the size too; other codes stand alone.
    EXPECT_EQ(RenderStatusText(RenderNoPicture, direct),
              QStringLiteral("Error 5003: not enough memory for an image of 40000 x 40000 pixels"));
    EXPECT_EQ(RenderStatusText(2, direct), QStringLiteral("Error 2"));
    EXPECT_EQ(RenderStatusText(RenderNoTexture, direct),
              QStringLiteral("Error 2013: no texture image is named (TextureImage=)"));
    EXPECT_EQ(RenderStatusText(RenderNoTriangles, direct),
              QStringLiteral("Error 2014: there are no triangles to render"));
}

// Every image goes to disk the moment it is made and leaves no picture behind: at the k-th image the
// folder holds the k - 1 before it. Names of the file are made safe, never replace a file and take
// "_2", "_3" when taken; the images join a list under free numbers, and a discarded run takes its
// files back.
TEST(ImageSimulationFile, EachImageIsWrittenAndReleasedAsItIsMade)
{
    SimFileScene scene;
    const QString out = scene.folder.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(scene.folder.write(QStringLiteral("out/Second.png"), "not to be replaced"));
    const QString file = scene.write((std::string(kSimFileBlock) +
                                      "ENDIMAGE\r\n"
                                      "ENDIMAGE\r\n"
                                      "NewImage = Second\r\nExtOri = pose2.eor\r\nENDIMAGE\r\n"
                                      "NewImage = ../up/Third.bmp\r\nENDIMAGE\r\n")
                                         .c_str());
    const auto imagesIn = [&out] {
        return QDir(out).entryList({QStringLiteral("*.png"), QStringLiteral("*.bmp")}, QDir::Files).size() - 1;
    };
    TSimulatedImageWriter writer(out, QStringLiteral("Simulate images"));
    std::vector<std::vector<uint8_t>> rendered;
    int calls = 0;
    TRenderJob job;
    const int status = ReadImageSimulationFile(file, job, scene.textures, [&](TSimulatedImage& image) {
        EXPECT_EQ(imagesIn(), calls) << "the images before are on disk already";
        EXPECT_EQ(writer.Images().size(), size_t(calls));
        ++calls;
        const TmcmImage& picture = *image.Image->Picture;
        std::vector<uint8_t> bytes;
        for (int y = 0; y < picture.Height(); ++y)
            bytes.insert(bytes.end(), picture.ScanLine(y), picture.ScanLine(y) + 3 * picture.Width());
        rendered.push_back(std::move(bytes));
        return writer.Write(image);
    });
    ASSERT_EQ(status, 0);
    ASSERT_EQ(calls, 4);
    EXPECT_EQ(imagesIn(), 4);
    const QStringList names = {QStringLiteral("First.png"), QStringLiteral("First_2.png"),
                               QStringLiteral("Second_2.png"), QStringLiteral("_._up_Third.bmp")};
    ASSERT_EQ(writer.Images().size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const TImageRecord& image = *writer.Images()[k].Image;
        EXPECT_FALSE(image.Picture) << "the picture is released once written";
        EXPECT_EQ(QFileInfo(image.ImageFile).fileName(), names[qsizetype(k)]);
        EXPECT_EQ(QFileInfo(image.ImageFile).absolutePath(), QFileInfo(out).absoluteFilePath());
        EXPECT_EQ(image.Orientation.Interior.Sx, 80);
        TmcmImage back;
        ASSERT_EQ(back.LoadFromFile(image.ImageFile), 0);
        ASSERT_EQ(back.Width(), 80);
        ASSERT_EQ(back.Height(), 60);
        std::vector<uint8_t> bytes;
        for (int y = 0; y < back.Height(); ++y)
            bytes.insert(bytes.end(), back.ScanLine(y), back.ScanLine(y) + 3 * back.Width());
        EXPECT_TRUE(bytes == rendered[k]) << "written without loss";
    }
    EXPECT_EQ(scene.folder.read(QStringLiteral("out/Second.png")), QByteArray("not to be replaced"));

    // The images join a list after its own numbers, without pictures.
    TImageListStructure list;
    auto first = std::make_unique<TImageRecord>();
    first->ImageNumber = 2;
    AddImageRecord(list, std::move(first), false);
    EXPECT_EQ(writer.AddTo(list), 4);
    EXPECT_TRUE(writer.Images().empty());
    std::vector<int> numbers;
    for (int i = 0; i < list.Count(); ++i)
        numbers.push_back(list.Object(i)->ImageNumber);
    EXPECT_EQ(numbers, (std::vector<int>{2, 1, 3, 4, 5}));
    EXPECT_TRUE(list.Object(1)->Modified);
    ClearImageList(list);

    // A discarded run removes what it wrote, and only that.
    TSimulatedImageWriter discarded(out, QStringLiteral("Simulate images"));
    TRenderJob again;
    ASSERT_EQ(ReadImageSimulationFile(file, again, scene.textures,
                                      [&discarded](TSimulatedImage& image) { return discarded.Write(image); }),
              0);
    EXPECT_EQ(imagesIn(), 8);
    discarded.Discard();
    EXPECT_EQ(imagesIn(), 4);
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("First.png"))));
}
