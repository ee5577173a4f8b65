// The renderer: a textured plane seen from another camera matches its texture, first and nearest
// hits, nothing behind the camera, misses and hits outside the texture, threads and the index,
// exposure per pixel.

#include <gtest/gtest.h>

#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "PictureChecks.h"
#include "Rectification.h"
#include "RendererReference.h"
#include "ResampleReferences.h"
#include "Settings.h"
#include "SyntheticRenderer.h"
#include "SyntheticScene.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

// A plane at Z = 0 seen by a texture camera straight above it; the target camera looks obliquely.
struct RendererTestScene {
    RendererTestScene()
    {
        ResetRectificationThreads();
        texturePicture = synthscene::CoordinatePicture(360, 240);
        job.TexturePicture = &texturePicture;
        job.Texture = synthscene::Camera(0, 0, 1000);
        synthscene::AddRectangle(job.Mesh, -400, -300, 400, 300, 0);
        job.Target = synthscene::Camera(0, -25, 900, 0.05, -0.04, 0.2, 120, 80);
        job.Width = 120;
        job.Height = 80;
    }
    ~RendererTestScene() { ResetRectificationThreads(); }
    TmcmImage texturePicture;
    TRenderJob job;
};

}  // namespace

TEST(SyntheticRenderer, TexturedPlaneMatchesItsTexture)
{
    RendererTestScene scene;
    // Nearest neighbour takes the pixel whose centre (a whole position) is nearest, bilinear values
    // belong to the pixel positions themselves: each pixel shows the texture within half a pixel.
    struct Case {
        uint8_t method;
        double centre;
    };
    for (const Case c : {Case{0, 0.0}, Case{1, 0.0}}) {
        SCOPED_TRACE(int(c.method));
        FunctionSettings.ResamplingType = c.method;
        int status = -1;
        const auto image = RenderSyntheticImage(scene.job, nullptr, nullptr, &status);
        ASSERT_TRUE(image);
        EXPECT_EQ(status, 0);
        const TmcmImage& picture = *image->Picture;
        ASSERT_EQ(picture.Width(), 120);
        ASSERT_EQ(picture.Height(), 80);
        EXPECT_EQ(picture.ImageFormat(), IF_RGB24);
        int checked = 0;
        for (int r = 0; r < picture.Height(); ++r)
            for (int i = 0; i < picture.Width(); ++i) {
                ImagePointRecord pixel, image2;
                SetImagePointXY(pixel, i, r);
                ASSERT_TRUE(TransformPointAffineInverse(pixel, image2, scene.job.Target.ImageToPixel));
                // The ray meets Z = 0.
                const ExteriorOrientation& e = scene.job.Target.Exterior;
                const Matrix3x3& R = e.RotationMatrix;
                const double c0 = scene.job.Target.Interior.Ck;
                const double dx = R(1, 1) * image2.X + R(1, 2) * image2.Y + R(1, 3) * c0;
                const double dy = R(2, 1) * image2.X + R(2, 2) * image2.Y + R(2, 3) * c0;
                const double dz = R(3, 1) * image2.X + R(3, 2) * image2.Y + R(3, 3) * c0;
                ObjectPointRecord hit;
                const double k = -e.Z0 / dz;
                SetObjectPoint(1, hit, e.X0 + k * dx, e.Y0 + k * dy, 0.0);
                ImagePointRecord inTexture, t;
                ASSERT_TRUE(ProjectObjectPoint(scene.job.Texture, hit, inTexture, true, t));
                const uint8_t* bgr = picture.ScanLine(r) + 3 * i;
                // Near the texture's border the method may lack its pixels (white, tested below).
                if (t.X < 2 || t.X > 357 || t.Y < 2 || t.Y > 237)
                    continue;
                // Nor is the wrap of the bytes from 255 to 0 a ramp.
                if (std::fmod(t.X, 256.0) > 254 || std::fmod(t.Y, 256.0) > 254)
                    continue;
                // The texture's bytes hold column and row modulo 256.
                EXPECT_EQ(bgr[0], 77);
                EXPECT_LE(std::fabs(std::remainder(bgr[2] + c.centre - t.X, 256.0)), 0.5 + 1e-9) << i << "," << r;
                EXPECT_LE(std::fabs(std::remainder(bgr[1] + c.centre - t.Y, 256.0)), 0.5 + 1e-9) << i << "," << r;
                ++checked;
            }
        EXPECT_GT(checked, 120 * 80 * 8 / 10);
        // The created image keeps the target orientation.
        EXPECT_EQ(image->Orientation.Exterior.X0, scene.job.Target.Exterior.X0);
        EXPECT_EQ(image->Orientation.Exterior.Kappa, scene.job.Target.Exterior.Kappa);
    }
    FunctionSettings = FunctionParameters{};
}

TEST(SyntheticRenderer, ThreadsAndIndexGiveTheSamePixels)
{
    RendererTestScene scene;
    scene.job.ExposureOn = true;
    scene.job.Exposure.ShutterType = ShutterVertical;
    scene.job.Exposure.ExposureTime = 0.01;
    scene.job.Exposure.Motion = {1, 30, 10, 0, 0.01, 0, 0.02};
    SetRectificationThreads(1);
    const auto one = RenderSyntheticImage(scene.job);
    SetRectificationThreads(4);
    const auto four = RenderSyntheticImage(scene.job);
    const auto listSearch = RenderSyntheticImage(scene.job, nullptr, nullptr, nullptr, false);
    ASSERT_TRUE(one && four && listSearch);
    EXPECT_TRUE(SamePictureBytes(*one->Picture, *four->Picture));
    EXPECT_TRUE(SamePictureBytes(*one->Picture, *listSearch->Picture));
    // The motion shows: the still camera renders other pixels.
    scene.job.ExposureOn = false;
    const auto still = RenderSyntheticImage(scene.job);
    ASSERT_TRUE(still);
    EXPECT_FALSE(SamePictureBytes(*one->Picture, *still->Picture));
}

TEST(SyntheticRenderer, FirstHitInMeshOrderOrNearest)
{
    RendererTestScene scene;
    // The texture camera off to the side, so the two planes show different texture pixels.
    scene.job.Texture = synthscene::Camera(300, 0, 1200);
    scene.job.Target = synthscene::Camera(0, 0, 1000, 0, 0, 0, 120, 80);
    TriangleData far, nearer;
    synthscene::AddRectangle(far, -400, -300, 400, 300, 0);
    synthscene::AddRectangle(nearer, -100, -100, 100, 100, 200);
    const auto render = [&](std::initializer_list<const TriangleData*> meshes, bool nearest) {
        scene.job.Mesh = TriangleData{};
        for (const TriangleData* m : meshes)
            for (const TriangleRecord& t : m->Triangles)
                scene.job.Mesh.Triangles.push_back(t);
        scene.job.Mesh.TriangleCount = int(scene.job.Mesh.Triangles.size());
        scene.job.Check3D = nearest;
        return RenderSyntheticImage(scene.job);
    };
    const auto farOnly = render({&far}, false);
    const auto nearFirst = render({&nearer, &far}, false);
    const auto firstHit = render({&far, &nearer}, false);
    const auto nearestHit = render({&far, &nearer}, true);
    ASSERT_TRUE(farOnly && nearFirst && firstHit && nearestHit);
    EXPECT_TRUE(SamePictureBytes(*firstHit->Picture, *farOnly->Picture));    // behind the nearer surface
    EXPECT_TRUE(SamePictureBytes(*nearestHit->Picture, *nearFirst->Picture));
    EXPECT_FALSE(SamePictureBytes(*nearestHit->Picture, *firstHit->Picture));
}

TEST(SyntheticRenderer, GroundBehindTheCameraNeverShowsWhereRaysLookUp)
{
    RendererTestScene scene;
    // A camera 10 above the ground looking level: the ground runs on behind it, and the rays of the
    // upper half of the picture meet it there only when taken as whole lines.
    scene.job.Target = synthscene::Camera(0, 0, 10, std::numbers::pi / 2, 0, 0, 120, 80);
    const ImageParameterSet& target = scene.job.Target;
    for (bool useIndex : {true, false})
        for (bool nearest : {false, true}) {
            SCOPED_TRACE(testing::Message() << "index " << useIndex << ", nearest " << nearest);
            scene.job.Check3D = nearest;
            const auto image = RenderSyntheticImage(scene.job, nullptr, nullptr, nullptr, useIndex);
            ASSERT_TRUE(image);
            const TmcmImage& p = *image->Picture;
            int up = 0, ground = 0;
            for (int r = 0; r < p.Height(); ++r)
                for (int i = 0; i < p.Width(); ++i) {
                    ImagePointRecord pixel, measured;
                    SetImagePointXY(pixel, i, r);
                    ASSERT_TRUE(TransformPointAffineInverse(pixel, measured, target.ImageToPixel));
                    ObjectPointRecord onRay;
                    ASSERT_TRUE(ImageRayToObject(target, measured, onRay, 1000.0, 0));
                    const uint8_t* bgr = p.ScanLine(r) + 3 * i;
                    const bool black = bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0;
                    if (onRay.Z > target.Exterior.Z0) {
                        ++up;
                        EXPECT_TRUE(black) << i << "," << r;
                    } else if (!black) {
                        ++ground;
                    }
                }
            // Half the rays look up; the steeper half of those looking down meets the ground in front.
            EXPECT_GT(up, 120 * 80 * 4 / 10);
            EXPECT_GT(ground, 120 * 80 / 10);
        }
}

TEST(SyntheticRenderer, MissesStayBlackHitsOutsideTheTextureAreWhite)
{
    RendererTestScene scene;
    scene.job.Target = synthscene::Camera(0, 0, 1000, 0, 0, 0, 120, 80);
    scene.job.Mesh = TriangleData{};
    // Covers the left half of the view; the texture picture sees only its middle.
    synthscene::AddRectangle(scene.job.Mesh, -400, -300, 0, 300, 0);
    scene.job.Texture = synthscene::Camera(-100, 0, 300);
    for (TmcmImageFormat format : {IF_RGB24, IF_GREY8}) {
        SCOPED_TRACE(int(format));
        TmcmImage texture(360, 240, format);
        for (int y = 0; y < 240; ++y)
            std::memset(texture.ScanLine(y), 100, size_t(360 * texture.BytesPerPixel()));
        scene.job.TexturePicture = &texture;
        const auto image = RenderSyntheticImage(scene.job);
        ASSERT_TRUE(image);
        const TmcmImage& p = *image->Picture;
        EXPECT_EQ(p.ImageFormat(), format);
        const int bpp = p.BytesPerPixel();
        const auto at = [&](int i, int r) { return p.ScanLine(r) + bpp * i; };
        for (int b = 0; b < bpp; ++b) {
            EXPECT_EQ(at(100, 40)[b], 0);    // right half: no surface
            EXPECT_EQ(at(45, 40)[b], 100);   // seen by the texture picture
            EXPECT_EQ(at(2, 2)[b], 255);     // on the surface, outside the texture picture: white
        }
    }
}

// An 8-bit palette texture gives an 8-bit picture with the texture's palette. Its indices are never
// interpolated: through the palette the picture shows, at every resampling setting, what the texture's
// colours give by nearest neighbour (misses black and the outside white, palette entries 0 and 255).
TEST(SyntheticRenderer, PaletteTextureGivesAPalettePictureWithItsColours)
{
    RendererTestScene scene;
    scene.job.Target = synthscene::Camera(40, -20, 1000, 0.05, -0.04, 0.2, 120, 80);
    scene.job.Mesh = TriangleData{};
    synthscene::AddRectangle(scene.job.Mesh, -500, -300, 150, 300, 0);
    scene.job.Texture = synthscene::Camera(-60, 40, 500, 0, 0, 0.3);
    TmcmImage texture(360, 240, IF_PAL8);
    std::vector<std::uint32_t> palette(256);
    std::mt19937 rng(17);
    for (int k = 1; k < 255; ++k)
        palette[size_t(k)] = rng() & 0xFFFFFF;
    palette[0] = 0x000000;
    palette[255] = 0xFFFFFF;
    texture.SetPalette(palette);
    for (int y = 0; y < texture.Height(); ++y)
        for (int x = 0; x < texture.Width(); ++x)
            texture.ScanLine(y)[x] = std::uint8_t(1 + rng() % 254);
    const auto colours = CloneImage(&texture);
    ASSERT_TRUE(colours && colours->ConvertTo(IF_RGB24));

    scene.job.TexturePicture = colours.get();
    FunctionSettings.ResamplingType = 0;
    const auto nearest = RenderSyntheticImage(scene.job);
    ASSERT_TRUE(nearest);
    const TmcmImage& expected = *nearest->Picture;
    int black = 0, white = 0;
    for (int r = 0; r < expected.Height(); ++r)
        for (int i = 0; i < expected.Width(); ++i) {
            black += expected.Pixel(i, r) == 0x000000;
            white += expected.Pixel(i, r) == 0xFFFFFF;
        }
    ASSERT_GT(black, 0);
    ASSERT_GT(white, 0);
    ASSERT_LT(black + white, expected.Width() * expected.Height());

    scene.job.TexturePicture = &texture;
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        FunctionSettings.ResamplingType = method;
        const auto image = RenderSyntheticImage(scene.job);
        ASSERT_TRUE(image);
        const TmcmImage& picture = *image->Picture;
        ASSERT_EQ(picture.ImageFormat(), IF_PAL8);
        EXPECT_EQ(picture.Palette(), palette);
        int differing = 0;
        for (int r = 0; r < picture.Height(); ++r)
            for (int i = 0; i < picture.Width(); ++i)
                differing += picture.Pixel(i, r) != expected.Pixel(i, r);
        EXPECT_EQ(differing, 0);
    }
    FunctionSettings = FunctionParameters{};
}

// With "Texture image to object" each body samples its own texture, whatever the picture in the source
// view: every body shows its texture's colours (those of nearest resampling), and the result keeps the
// source's 8-bit format only where every body texture shares it (a palette one its palette).
TEST(SyntheticRenderer, BodyTexturesShowTheirOwnColoursWhateverTheSourceFormat)
{
    RendererTestScene scene;
    scene.job.Target = synthscene::Camera(40, -20, 1000, 0.05, -0.04, 0.2, 120, 80);
    const auto paletteOf = [](unsigned seed) {
        std::vector<std::uint32_t> palette(256);
        std::mt19937 rng(seed);
        for (std::uint32_t& c : palette)
            c = rng() & 0xFFFFFF;
        // Misses (0) and hits outside a texture (255) look alike in every format.
        palette[0] = 0x000000;
        palette[255] = 0xFFFFFF;
        return palette;
    };
    const auto palettePicture = [](const std::vector<std::uint32_t>& palette, unsigned seed) {
        auto picture = resampleref::RandomPicture(360, 240, IF_PAL8, seed);
        picture->SetPalette(palette);
        return picture;
    };
    const auto paletteA = paletteOf(21), paletteB = paletteOf(22);
    const auto grey = resampleref::RandomPicture(360, 240, IF_GREY8, 11);
    const auto otherGrey = resampleref::RandomPicture(360, 240, IF_GREY8, 12);
    const auto colour = resampleref::RandomPicture(360, 240, IF_RGB24, 13);
    const auto otherColour = resampleref::RandomPicture(360, 240, IF_RGB24, 14);
    const auto palette = palettePicture(paletteA, 15);
    const auto samePalette = palettePicture(paletteA, 16);
    const auto otherPalette = palettePicture(paletteB, 17);

    // A far plane and a nearer one in the middle of the view; the near one's texture has the source's
    // format (and palette), the far one's the format of the case.
    TImageRecord farTexture, nearTexture;
    farTexture.Orientation = synthscene::Camera(-30, 0, 900);
    nearTexture.Orientation = synthscene::Camera(20, 5, 700, 0, 0, -0.2);
    TBodyRecord farBody, nearBody;
    synthscene::AddRectangle(farBody.Triangles, -500, -300, 500, 300, 0);
    synthscene::AddRectangle(nearBody.Triangles, -60, -50, 90, 60, 150);
    farBody.BodyTexture = &farTexture;
    nearBody.BodyTexture = &nearTexture;
    scene.job.TextureBodies = {&farBody, &nearBody};
    FunctionSettings.ResamplingType = 0;
    const auto colourOf = [](const TmcmImage& picture) {
        auto copy = CloneImage(&picture);
        EXPECT_TRUE(copy && copy->ConvertTo(IF_RGB24));
        return copy;
    };

    struct Case {
        const char* name;
        const TmcmImage* source;
        const TmcmImage* far;
        TmcmImageFormat format;
    };
    const Case cases[] = {
        {"grey source, grey body", grey.get(), otherGrey.get(), IF_GREY8},
        {"grey source, palette body", grey.get(), otherPalette.get(), IF_RGB24},
        {"grey source, colour body", grey.get(), colour.get(), IF_RGB24},
        {"palette source, grey body", palette.get(), grey.get(), IF_RGB24},
        {"palette source, body of the same palette", palette.get(), samePalette.get(), IF_PAL8},
        {"palette source, body of another palette", palette.get(), otherPalette.get(), IF_RGB24},
        {"palette source, colour body", palette.get(), colour.get(), IF_RGB24},
        {"colour source, grey body", colour.get(), grey.get(), IF_RGB24},
        {"colour source, palette body", colour.get(), otherPalette.get(), IF_RGB24},
        {"colour source, colour body", colour.get(), otherColour.get(), IF_RGB24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The colours due: both bodies textured with colour copies of their pictures.
        farTexture.Picture = colourOf(*c.far);
        nearTexture.Picture = colourOf(*c.source);
        scene.job.TexturePicture = otherColour.get();
        const auto expected = RenderSyntheticImage(scene.job);
        ASSERT_TRUE(expected);

        farTexture.Picture = CloneImage(c.far);
        nearTexture.Picture = CloneImage(c.source);
        scene.job.TexturePicture = c.source;
        const auto image = RenderSyntheticImage(scene.job);
        ASSERT_TRUE(image);
        const TmcmImage& picture = *image->Picture;
        EXPECT_EQ(picture.ImageFormat(), c.format);
        int differing = 0, seen = 0;
        for (int r = 0; r < picture.Height(); ++r)
            for (int i = 0; i < picture.Width(); ++i) {
                differing += picture.Pixel(i, r) != expected->Picture->Pixel(i, r);
                seen += expected->Picture->Pixel(i, r) != 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(seen, picture.Width() * picture.Height() / 2);
    }
    FunctionSettings = FunctionParameters{};
}

TEST(SyntheticRenderer, NothingToRenderAndAbort)
{
    RendererTestScene scene;
    int status = 0;
    TRenderJob noTexture = scene.job;
    noTexture.TexturePicture = nullptr;
    EXPECT_FALSE(RenderSyntheticImage(noTexture, nullptr, nullptr, &status));
    EXPECT_EQ(status, RenderNoTexture);
    TRenderJob noMesh = scene.job;
    noMesh.Mesh = TriangleData{};
    EXPECT_FALSE(RenderSyntheticImage(noMesh, nullptr, nullptr, &status));
    EXPECT_EQ(status, RenderNoTriangles);
    const std::atomic<bool> abort{true};
    EXPECT_FALSE(RenderSyntheticImage(scene.job, nullptr, &abort, &status));
    EXPECT_EQ(status, RenderAborted);
}

TEST(SyntheticRenderer, PixelExposureOrientationOfTheJob)
{
    RendererTestScene scene;
    TRenderJob& job = scene.job;
    job.Exposure.Motion = {1, 12, -6, 3, 0.01, 0.02, -0.03};
    job.Exposure.ExposureTime = 0.02;
    const ExteriorOrientation& e0 = job.Target.Exterior;
    const auto x0At = [&](int i, int r) { return PixelExposureOrientation(job, i, r).X0; };

    job.ExposureOn = false;
    job.Exposure.ShutterType = ShutterHorizontal;
    EXPECT_EQ(x0At(119, 79), e0.X0);
    job.ExposureOn = true;
    job.Exposure.ShutterType = ShutterNone;
    EXPECT_EQ(x0At(119, 79), e0.X0);
    job.Exposure.ShutterType = ShutterHorizontal;
    EXPECT_EQ(x0At(0, 79), e0.X0);
    EXPECT_NEAR(x0At(119, 0), e0.X0 + 12.0 * 119 / 120, 1e-12);
    job.Exposure.ShutterType = ShutterVertical;
    EXPECT_EQ(x0At(119, 0), e0.X0);
    EXPECT_NEAR(x0At(0, 79), e0.X0 + 12.0 * 79 / 80, 1e-12);
    EXPECT_NEAR(PixelExposureOrientation(job, 0, 79).Kappa, e0.Kappa - 0.03 * 79 / 80, 1e-15);
    job.Exposure.ExposureTime = 0.0;
    EXPECT_EQ(x0At(0, 79), e0.X0);
}

TEST(SyntheticRenderer, RowSamplingEqualsThePerPixelLoop)
{
    // Byte for byte the plain per-pixel renderer: grey, colour and palette textures (the palette goes
    // pixel by pixel), every resampling and an unknown one, a plane the view and the texture camera
    // see only in part (misses stay black, hits outside the texture white), a moving exposure, odd
    // picture sizes whose pixels are not the camera's, bodies with textures of the picture's format,
    // of another format (pixel by pixel) and none, 1 and 3 threads and the search without the index.
    RendererTestScene scene;
    scene.job.Target = synthscene::Camera(40, -20, 1000, 0.05, -0.04, 0.2, 120, 80);
    scene.job.Width = 97;
    scene.job.Height = 61;
    scene.job.Mesh = TriangleData{};
    synthscene::AddRectangle(scene.job.Mesh, -500, -300, 150, 300, 0);
    scene.job.Texture = synthscene::Camera(-60, 40, 500, 0, 0, 0.3);
    const auto grey = resampleref::RandomPicture(360, 240, IF_GREY8, 3);
    const auto colour = resampleref::RandomPicture(360, 240, IF_RGB24, 4);
    const auto otherColour = resampleref::RandomPicture(360, 240, IF_RGB24, 6);
    const auto palette = resampleref::RandomPicture(360, 240, IF_PAL8, 5);
    // Bodies: a far plane and a nearer one in the middle of the view.
    TImageRecord farTexture, nearTexture;
    farTexture.Orientation = synthscene::Camera(-30, 0, 900);
    nearTexture.Orientation = synthscene::Camera(20, 5, 700, 0, 0, -0.2);
    TBodyRecord farBody, nearBody;
    synthscene::AddRectangle(farBody.Triangles, -500, -300, 500, 300, 0);
    synthscene::AddRectangle(nearBody.Triangles, -60, -50, 90, 60, 150);
    farBody.BodyTexture = &farTexture;
    nearBody.BodyTexture = &nearTexture;
    struct Case {
        const char* name;
        const TmcmImage* texture;
        bool bodies;
        const TmcmImage* farPicture;
        const TmcmImage* nearPicture;
    };
    const Case cases[] = {
        {"grey", grey.get(), false, nullptr, nullptr},
        {"colour", colour.get(), false, nullptr, nullptr},
        {"palette", palette.get(), false, nullptr, nullptr},
        {"bodies, two colour textures", colour.get(), true, colour.get(), otherColour.get()},
        {"bodies, colour and grey textures", colour.get(), true, colour.get(), grey.get()},
        {"bodies, grey and none", grey.get(), true, grey.get(), nullptr},
        {"bodies, colour and grey textures, grey source", grey.get(), true, colour.get(), grey.get()},
    };
    for (const Case& c : cases) {
        scene.job.TexturePicture = c.texture;
        scene.job.TextureBodies.clear();
        if (c.bodies) {
            farTexture.Picture.reset();
            nearTexture.Picture.reset();
            if (c.farPicture)
                farTexture.Picture = CloneImage(c.farPicture);
            if (c.nearPicture)
                nearTexture.Picture = CloneImage(c.nearPicture);
            scene.job.TextureBodies = {&farBody, &nearBody};
        }
        for (const bool moving : {false, true}) {
            scene.job.ExposureOn = moving;
            scene.job.Exposure.ShutterType = moving ? ShutterVertical : ShutterNone;
            scene.job.Exposure.ExposureTime = 0.01;
            scene.job.Exposure.Motion = {1, 30, 10, 0, 0.01, 0, 0.02};
            for (const int method : {0, 1, 2, 5}) {
                FunctionSettings.ResamplingType = method;
                const auto expected = renderref::RenderedPicture(scene.job);
                ASSERT_TRUE(expected);
                for (const int threads : {1, 3}) {
                    SetRectificationThreads(threads);
                    for (const bool useIndex : {true, false}) {
                        if (!useIndex && threads != 1)
                            continue;
                        const auto image = RenderSyntheticImage(scene.job, nullptr, nullptr, nullptr, useIndex);
                        ASSERT_TRUE(image);
                        ASSERT_TRUE(resampleref::SameBytes(*image->Picture, *expected))
                            << c.name << (moving ? ", moving" : "") << ", method " << method << ", " << threads
                            << " threads" << (useIndex ? "" : ", no index");
                    }
                }
            }
        }
    }
    FunctionSettings = FunctionParameters{};
}
