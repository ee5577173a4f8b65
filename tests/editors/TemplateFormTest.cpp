// The template creator: reading its inputs, drawing the patterns and saving the bitmap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "FakeServices.h"
#include "ImageRecord.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "StandardFilters.h"
#include "TemplateForm.h"
#include "TestSupport.h"

namespace {
// The program installs the filter list's edge filter at start; so does this test program.
const bool edgeFilterInstalled = [] {
    // The filter runs in place, the same image serving as source and destination, with the variant
    // and size the template code passes. The static initializer runs before any test, so every
    // CreateTemplateImage call finds it installed.
    SetTemplateEdgeFilter([](TmcmImage& image, int variant, int size) { return EdgeFilter(&image, &image, variant, size); });
    return true;
}();
}  // namespace

TEST(TemplateInputs, DefaultsCentreTheEllipseAtTheHalfSize)
{
    const TTemplateInputs inputs;
    // With default inputs the centre sits at half the 21-pixel default size, 10.5 on both axes,
    // and the ellipse's semi axes are 9 and 5.
    EXPECT_EQ(TemplatePatternCentre(inputs), QPointF(10.5, 10.5));
    EXPECT_EQ(TemplatePatternSizes(inputs), QPointF(9, 5));
    TTemplateInputs cross = inputs;
    cross.Pattern = 2;
    cross.Dx = 1.0;
    // For the cross (pattern 2), a Dx of 1 moves the centre to (11, 10) and shrinks each size by
    // one, to 8 and 4.
    EXPECT_EQ(TemplatePatternCentre(cross), QPointF(11, 10));
    EXPECT_EQ(TemplatePatternSizes(cross), QPointF(8, 4));
}

// "Kantenbild" gives the picture the filter list's "Simple edge filter" (first variant) makes of the same
// pattern, for grey and colour templates alike.
TEST(TemplateInputs, EdgeTemplateIsTheSimpleEdgeFilterOfThePattern)
{
    for (const bool rgb : {false, true}) {
        // Patterns 0, 2 and 5 are the ellipse, the cross and the rectangle, each checked in grey
        // and in colour.
        for (const int pattern : {0, 2, 5}) {
            TTemplateInputs inputs;
            inputs.Rgb = rgb;
            inputs.Pattern = pattern;
            int foreground = 0;
            const auto plain = CreateTemplateImage(inputs, foreground);
            ASSERT_TRUE(plain);
            // The expected picture has the plain template's size and format and receives the edge
            // filter's result for variant 0 and size 3. EdgeFilter must return 0 for the
            // comparison to go on.
            TmcmImage expected(plain->Width(), plain->Height(), plain->ImageFormat());
            ASSERT_EQ(EdgeFilter(plain.get(), &expected, 0, 3), 0);
            inputs.EdgeImage = true;
            const auto edges = CreateTemplateImage(inputs, foreground);
            ASSERT_TRUE(edges);
            ASSERT_EQ(edges->ImageFormat(), expected.ImageFormat());
            // Differing pixels are counted, so a failure reports how many there are instead of
            // stopping at the first.
            int differing = 0;
            for (int y = 0; y < edges->Height(); ++y)
                for (int x = 0; x < edges->Width(); ++x)
                    differing += edges->Pixel(x, y) != expected.Pixel(x, y);
            EXPECT_EQ(differing, 0) << "rgb " << rgb << " pattern " << pattern;
        }
    }
}

TEST(TemplateInputs, InvalidTextsStopTheReadingInOrder)
{
    struct Case {
        TTemplateTexts texts;
        int failed;
    };
    // Position 0 is the width, 4 the angle in degrees and 5 and 6 the pattern sizes. failed is the
    // index of the first text that does not read, or -1 when all do. Widths 4 and 2001 fail while
    // 2000 reads, angle 200 fails while 180 reads, and 0.5 and 1000 fail in the size fields.
    const Case cases[] = {
        {{"21", "21", "0", "0", "0", "9", "5"}, -1},
        {{"4", "21", "0", "0", "0", "9", "5"}, 0},
        {{"2001", "21", "0", "0", "0", "9", "5"}, 0},
        {{"2000", "5", "0", "0", "0", "9", "5"}, -1},
        {{"21", "21", "x", "0", "0", "9", "5"}, 2},
        {{"21", "21", "0", "0", "200", "9", "5"}, 4},
        {{"21", "21", "0", "0", "180", "9", "5"}, -1},
        {{"21", "21", "0", "0", "0", "0.5", "5"}, 5},
        {{"21", "21", "0", "0", "0", "9", "1000"}, 6},
    };
    for (const Case& c : cases) {
        TTemplateInputs inputs;
        EXPECT_EQ(ReadTemplateInputs(c.texts, inputs), c.failed) << c.texts.Width.toStdString();
    }
    TTemplateInputs inputs;
    // The read converts 45 degrees to 0.785398 radians (pi/4), and TemplateTextsOf writes the
    // angle back with two decimals.
    ReadTemplateInputs({"31", "21", "0", "0", "45", "9", "5"}, inputs);
    EXPECT_NEAR(inputs.Angle, 0.785398, 1e-6);
    EXPECT_EQ(TemplateTextsOf(inputs).AngleDegrees, "45.00");
}

TEST(TemplateInputs, EllipseImageHasForegroundAroundTheCentre)
{
    TTemplateInputs inputs;
    int foreground = 0;
    const auto image = CreateTemplateImage(inputs, foreground);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 21);
    EXPECT_GT(foreground, 100);  // about pi * 9 * 5
    EXPECT_LT(foreground, 180);
    // The pixel's low byte is 255 at the centre, inside the ellipse, and 0 at the corner, outside
    // it.
    EXPECT_EQ(image->Pixel(10, 10) & 0xFF, 255u);
    EXPECT_EQ(image->Pixel(0, 0) & 0xFF, 0u);

    inputs.EdgeImage = true;
    const auto edges = CreateTemplateImage(inputs, foreground);
    // Only the rim stays: flat inside and outside.
    EXPECT_EQ(edges->Pixel(10, 10) & 0xFF, 0u);
    EXPECT_EQ(edges->Pixel(0, 0) & 0xFF, 0u);
    int rim = 0;
    for (int y = 0; y < edges->Height(); ++y)
        for (int x = 0; x < edges->Width(); ++x)
            rim += (edges->Pixel(x, y) & 0xFF) != 0;
    // The rim must hold more than 20 pixels yet fewer than the foreground count, so the edge
    // picture keeps only a thin outline.
    EXPECT_GT(rim, 20);
    EXPECT_LT(rim, foreground);
}

// "ungerade" reaches the drawing: a rectangle of width x 10 lies on odd or even pattern sides, which
// moves it by half a pixel against the template's centre.
TEST(TemplateForm, OddSizeBoxReachesThePatternDrawing)
{
    ResetProgramState();
    TCreateTemplateForm form;
    // The box is found by object name and must start checked with its German caption.
    auto* odd = form.findChild<QCheckBox*>(QStringLiteral("OddSize"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->text(), QStringLiteral("ungerade"));
    EXPECT_TRUE(odd->isChecked());
    // The first combo box found is the pattern selector.
    form.findChild<QComboBox*>()->setCurrentIndex(5);  // rectangle
    form.findChild<QLineEdit*>(QStringLiteral("A"))->setText(QStringLiteral("10"));
    form.findChild<QLineEdit*>(QStringLiteral("B"))->setText(QStringLiteral("10"));
    // CreateClick reads every input and draws the template. It returns false when a text does not
    // read, as the 2001 width case in the next test shows.
    ASSERT_TRUE(form.CreateClick());
    EXPECT_TRUE(form.Inputs().OddSize);
    // Row y = 10 is sampled across all 21 columns before and after the flag changes, to catch the
    // half-pixel shift.
    std::vector<std::uint32_t> withOdd;
    for (int x = 0; x < 21; ++x)
        withOdd.push_back(form.TemplateImage()->Pixel(x, 10));
    odd->setChecked(false);
    ASSERT_TRUE(form.CreateClick());
    EXPECT_FALSE(form.Inputs().OddSize);
    EXPECT_FALSE(odd->isChecked()) << "the refresh keeps the box as read";
    std::vector<std::uint32_t> withoutOdd;
    for (int x = 0; x < 21; ++x)
        withoutOdd.push_back(form.TemplateImage()->Pixel(x, 10));
    EXPECT_NE(withOdd, withoutOdd);

    // The same as the drawing gives for the flag directly.
    TTemplateInputs inputs = form.Inputs();
    int foreground = 0;
    const auto direct = CreateTemplateImage(inputs, foreground);
    EXPECT_EQ(foreground, form.ForegroundCount());
    for (int x = 0; x < 21; ++x)
        EXPECT_EQ(direct->Pixel(x, 10), withoutOdd[size_t(x)]) << x;
}

TEST(TemplateForm, DefaultsSavedAsBitmapLoadBackUnchanged)
{
    ResetProgramState();
    TempFolder folder;
    const QString file = folder.file("target.bmp");
    TCreateTemplateForm form;
    // The centre read-out uses four decimals: 10.5000 for the default template.
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("CentreX"))->text(), "10.5000");
    form.findChild<QLineEdit*>(QStringLiteral("Width"))->setText(QStringLiteral("2001"));
    // A width of 2001 is not accepted, so nothing is drawn and the form holds no template.
    EXPECT_FALSE(form.CreateClick());
    EXPECT_EQ(form.TemplateImage(), nullptr);
    form.findChild<QLineEdit*>(QStringLiteral("Width"))->setText(QStringLiteral("21"));
    ASSERT_TRUE(form.CreateClick());
    // The label gives the foreground and background pixel counts. 441 is 21 × 21, so the two
    // numbers add up to the template's area.
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("Counts"))->text(),
              QStringLiteral("%1 px  %2 px").arg(form.ForegroundCount()).arg(441 - form.ForegroundCount()));

    // The hook runs for each modal dialog but answers only the file dialog, choosing the file and
    // accepting it. It is cleared right after so later dialogs open unanswered.
    SetModalHook([&file](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(file);
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
        }
    });
    form.SaveClick();
    SetModalHook({});
    // Saving closes the form as accepted and remembers the chosen file name.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SavedFileName(), file);

    TmcmImage loaded;
    // The bitmap is loaded back and must match the drawn template in size and in every pixel.
    ASSERT_EQ(loaded.LoadFromFile(file), 0);
    const TmcmImage& made = *form.TemplateImage();
    ASSERT_EQ(loaded.Width(), made.Width());
    ASSERT_EQ(loaded.Height(), made.Height());
    for (int y = 0; y < made.Height(); ++y)
        for (int x = 0; x < made.Width(); ++x)
            ASSERT_EQ(loaded.Pixel(x, y), made.Pixel(x, y)) << x << "," << y;
}

namespace {
// The main window's way of taking an image in: the wanted or next free number, the name, the list.
class ListingServices : public FakeServices {
public:
    // Keeps the base fake's handling first. It then gives the record the next free number (0 when
    // none is found) and its file name, and hands ownership to ProjectImages while returning the
    // same pointer.
    TImageRecord* AddImageToProject(TImageRecord* record, const QString& imageFile, int wanted) override
    {
        FakeServices::AddImageToProject(record, imageFile, wanted);
        record->ImageNumber = NextFreeImageNumber(ProjectImages, 0).value_or(0);
        record->ImageFile = imageFile;
        AddImageRecord(ProjectImages, std::unique_ptr<TImageRecord>(record), false);
        return record;
    }
};
}  // namespace

// "Help" opens the templates' topic; "Image object" hands the picture to the main window's adding of
// images (which opens its window as the settings say) as "Template 1", "Template 2" under the next free
// numbers, marks the project and has the project tree's images rebuilt each time.
TEST(TemplateForm, HelpAndImageObjectsJoinTheProjectTree)
{
    ResetProgramState();
    ListingServices services;
    // A current project is needed, since each added image marks it modified.
    CurrentProject = std::make_unique<TProjectParameters>();
    TCreateTemplateForm form;
    QPushButton* help = nullptr;
    // The Help button is looked up by its caption.
    for (QPushButton* button : form.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Help"))
            help = button;
    ASSERT_TRUE(help);
    help->click();
    // Clicking Help asks the services for exactly this one manual topic.
    EXPECT_EQ(services.manualTopics, QStringList{QStringLiteral("Extras_Einstellungen_Template matching")});

    auto* imageObject = form.findChild<QPushButton*>(QStringLiteral("ImageObject"));
    ASSERT_TRUE(imageObject);
    // The button stays disabled until a template has been drawn.
    EXPECT_FALSE(imageObject->isEnabled());
    ASSERT_TRUE(form.CreateClick());
    ASSERT_TRUE(imageObject->isEnabled());
    for (int n = 1; n <= 2; ++n) {
        // The flag is cleared before each click, so the check afterwards proves this click set it
        // again.
        CurrentProject->Modified = false;
        imageObject->click();
        ASSERT_EQ(ProjectImages.Count(), n);
        ASSERT_EQ(services.addedImageFiles.size(), n);
        // Names count up with each click: "Template 1", then "Template 2".
        EXPECT_EQ(services.addedImageFiles.last(), QStringLiteral("Template %1").arg(n));
        const TImageRecord* added = ProjectImages.Object(n - 1);
        EXPECT_EQ(added->ImageFile, QStringLiteral("Template %1").arg(n));
        ASSERT_TRUE(added->Picture);
        // The handed-over picture is marked modified and keeps the template's width of 21.
        EXPECT_TRUE(added->Picture->Modified());
        EXPECT_EQ(added->Picture->Width(), 21);
        if (n == 2)
            EXPECT_NE(added->ImageNumber, ProjectImages.Object(0)->ImageNumber);
        EXPECT_EQ(services.imageTreeUpdates, n);
        EXPECT_TRUE(CurrentProject->Modified);
    }
    // The project's images live in program-wide state, so it is reset for the tests that follow.
    ResetProgramState();
}

// Each pattern shows its inputs as whole rows: a hidden input takes its caption along, and the cone
// hides the offsets with their centre read-outs.
TEST(TemplateForm, PatternsShowTheirInputRowsWhole)
{
    ResetProgramState();
    TCreateTemplateForm form;
    // The form is shown because widgets of a hidden window never report themselves visible.
    form.show();
    auto* pattern = form.findChildren<QComboBox*>().first();
    const auto shown = [&form](const char* name) { return form.findChild<QWidget*>(QString::fromLatin1(name))->isVisible(); };
    // Returns the visibility of the first label with that caption, or false when no label has it.
    const auto captionShown = [&form](const QString& text) {
        for (QLabel* label : form.findChildren<QLabel*>())
            if (label->text() == text)
                return label->isVisible();
        return false;
    };
    struct Case {
        int pattern;
        bool sizes, offsets;
        const char* a;
    };
    // Patterns 3 and 4 hide both size inputs, so their caption text stays empty and goes
    // unchecked. Pattern 1 hides the offset row together with the centre read-outs and the angle.
    const Case cases[] = {
        {0, true, true, "Semi axis A"}, {1, true, false, "Pattern size x"}, {2, true, true, "Cross length"},
        {3, false, true, ""},           {4, false, true, ""},               {5, true, true, "Width x"},
    };
    for (const Case& c : cases) {
        pattern->setCurrentIndex(c.pattern);
        EXPECT_EQ(shown("A"), c.sizes) << c.pattern;
        EXPECT_EQ(shown("B"), c.sizes) << c.pattern;
        if (c.sizes)
            EXPECT_TRUE(captionShown(QString::fromLatin1(c.a))) << c.pattern;
        // The coordinates, the centre read-outs and the angle must all share the offsets'
        // visibility.
        for (const char* name : {"CoordinateX", "CoordinateY", "CentreX", "CentreY", "Angle"})
            EXPECT_EQ(shown(name), c.offsets) << c.pattern << " " << name;
        EXPECT_EQ(captionShown(QStringLiteral("Coordinate x")), c.offsets) << c.pattern;
        EXPECT_EQ(captionShown(QStringLiteral("Angle[°]")), c.offsets) << c.pattern;
    }
}

// A pasted picture replaces the template only: the pattern inputs and the counts of the last drawing stay.
TEST(TemplateForm, PasteReplacesThePictureAndKeepsInputsAndCounts)
{
    ResetProgramState();
    TCreateTemplateForm form;
    ASSERT_TRUE(form.CreateClick());
    auto* width = form.findChild<QLineEdit*>(QStringLiteral("Width"));
    auto* height = form.findChild<QLineEdit*>(QStringLiteral("Height"));
    auto* counts = form.findChild<QLabel*>(QStringLiteral("Counts"));
    const QString widthBefore = width->text();
    const QString heightBefore = height->text();
    const QString countsBefore = counts->text();
    // The foreground count of the drawing, kept to show that pasting does not recount it.
    const int foreground = form.ForegroundCount();
    ASSERT_GT(foreground, 0);

    // A white 7 × 5 picture differs in size from the 21 × 21 template, so the size checks show the
    // paste took over.
    QImage pasted(7, 5, QImage::Format_RGB32);
    pasted.fill(Qt::white);
    // The picture goes onto the application's clipboard before PasteClick runs.
    QApplication::clipboard()->setImage(pasted);
    form.PasteClick();
    ASSERT_TRUE(form.TemplateImage());
    EXPECT_EQ(form.TemplateImage()->Width(), 7);
    EXPECT_EQ(form.TemplateImage()->Height(), 5);
    EXPECT_EQ(width->text(), widthBefore);
    EXPECT_EQ(height->text(), heightBefore);
    EXPECT_EQ(form.ForegroundCount(), foreground);
    EXPECT_EQ(counts->text(), countsBefore);
}
