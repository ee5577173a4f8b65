/*
 * Tests TOutOfLine, a holder that stores a value only once it is written and otherwise reads as a
 * default, together with the image records built on it. Reading through operator-> on a const
 * holder or through get() leaves the holder unset, while edit() or operator-> on a non-const
 * holder stores a value. Copies carry their own values, so source and copy change independently.
 * AssignKeepingEmpty stores a value only when its bytes differ from the default's, and
 * SetImageRecordDefaults uses that rule for the saved exterior.
 */
#include "ImageRecord.h"
#include "Orientation.h"
#include "OutOfLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TransParameterSet ramp(double start)
{
    // Value-initialised and then filled, so ramp(1) gives 1, 2, 3 and so on.
    TransParameterSet block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = start + double(i);
    return block;
}

}  // namespace

TEST(OutOfLine, EmptyReadsAsDefaultWithoutAllocating)
{
    const TOutOfLine<InteriorOrientation> empty;
    EXPECT_FALSE(empty.IsSet());
    // Ck −20 and Px 1 are the defaults read through the empty holder.
    EXPECT_EQ(empty->Ck, -20.0);
    EXPECT_EQ(empty->Px, 1.0);
    EXPECT_TRUE(empty->RefPoints.empty());
    // Reading did not store anything: the holder is still unset.
    EXPECT_FALSE(empty.IsSet());
    TOutOfLine<InteriorOrientation> written;
    written->Ck = -35.0;
    EXPECT_TRUE(written.IsSet());
    EXPECT_EQ(written.get().Ck, -35.0);
}

TEST(OutOfLine, CopiesAreDeepAndIndependent)
{
    ImageParameterSet source;
    source.Interior2.edit().CameraName = QStringLiteral("second");
    source.Interior2->RefPoints.resize(3);
    source.PolynomialParX = ramp(1.0);
    source.SavedExterior->X0 = 12.5;

    // The copy holds its own values; PolynomialParY was never written in the source, so it stays
    // unset in the copy too.
    ImageParameterSet copy = source;  // what CopyImageRecord does
    EXPECT_EQ(copy.Interior2->CameraName, QStringLiteral("second"));
    EXPECT_EQ(copy.Interior2->RefPoints.size(), 3u);
    EXPECT_EQ(copy.PolynomialParX.get(), ramp(1.0));
    EXPECT_EQ(copy.SavedExterior->X0, 12.5);
    EXPECT_FALSE(copy.PolynomialParY.IsSet());

    // Changing either side leaves the other as it was.
    copy.Interior2->CameraName = QStringLiteral("changed");
    copy.PolynomialParX.edit()[0] = -1.0;
    source.SavedExterior->X0 = 0.0;
    EXPECT_EQ(source.Interior2->CameraName, QStringLiteral("second"));
    EXPECT_EQ(source.PolynomialParX.get()[0], 1.0);
    EXPECT_EQ(copy.SavedExterior->X0, 12.5);

    // Assigning an empty holder empties the target; assigning a set one over a set one copies the value.
    ImageParameterSet blank;
    // Assigning an all-unset record clears every holder; SavedExterior then reads the default X0
    // of 0.
    copy = blank;
    EXPECT_FALSE(copy.Interior2.IsSet());
    EXPECT_FALSE(copy.PolynomialParX.IsSet());
    EXPECT_EQ(copy.SavedExterior->X0, 0.0);
    copy.PolynomialParX = ramp(5.0);
    blank.PolynomialParX = ramp(9.0);
    copy = blank;
    EXPECT_EQ(copy.PolynomialParX.get(), ramp(9.0));
    // Changing blank afterwards does not reach copy, so the assignment copied the value rather
    // than sharing it.
    blank.PolynomialParX.edit()[3] = 0.0;
    EXPECT_EQ(copy.PolynomialParX.get(), ramp(9.0));

    ImageParameterSet moved = std::move(source);
    EXPECT_EQ(moved.Interior2->CameraName, QStringLiteral("second"));
}

TEST(OutOfLine, AssignKeepingEmptyStoresOnlyWhatDiffersFromTheDefault)
{
    struct Case {
        TransParameterSet value;
        bool stored;
        const char* what;
    };
    TransParameterSet negativeZero{};
    // −0.0 equals 0.0 under ==, but its sign bit differs, so it counts as differing from the
    // default and is stored.
    negativeZero[7] = -0.0;
    TransParameterSet nan{};
    nan[0] = std::nan("");
    const Case cases[] = {
        {TransParameterSet{}, false, "all zero"},
        {ramp(0.0), true, "values"},
        {negativeZero, true, "a negative zero keeps its sign"},
        {nan, true, "not a number"},
    };
    for (const Case& c : cases) {
        TOutOfLine<TransParameterSet> holder;
        holder.AssignKeepingEmpty(c.value);
        EXPECT_EQ(holder.IsSet(), c.stored) << c.what;
        // memcmp compares bytes, so NaN and the sign of zero are checked exactly. The unstored
        // all-zero case must also read back equal to what was assigned.
        EXPECT_EQ(std::memcmp(holder.get().data(), c.value.data(), sizeof(c.value)), 0) << c.what;
    }
    // A value already stored is overwritten, also by zeros.
    TOutOfLine<TransParameterSet> holder(ramp(2.0));
    // Once a value is stored, assigning the default still makes get() return the default.
    holder.AssignKeepingEmpty(TransParameterSet{});
    EXPECT_EQ(holder.get(), TransParameterSet{});
}

TEST(OutOfLine, ImageDefaultsSaveTheExteriorOnlyWhenItDiffers)
{
    TImageRecord image;
    EXPECT_FALSE(image.Orientation.SavedExterior.IsSet());
    // Unset, the saved exterior reads as a default exterior: coordinate system 2 and the same
    // projective block as a fresh exterior.
    EXPECT_EQ(image.Orientation.SavedExterior.get().CoordSystem, 2);
    EXPECT_EQ(image.Orientation.SavedExterior.get().ProjectivePar, image.Orientation.Exterior.ProjectivePar);

    // The blocks the initialisation keeps go into the saved exterior, a negative zero included.
    image.Orientation.Exterior.X0 = 4.0;
    image.Orientation.Exterior.Quaternion = {0.0, -0.0, 0.0, 0.0};
    // The reset sets X0 back to 0 but keeps the quaternion. Its −0.0 makes the saved copy differ
    // from the default, so the copy is stored.
    SetImageRecordDefaults(image);
    ASSERT_TRUE(image.Orientation.SavedExterior.IsSet());
    EXPECT_TRUE(std::signbit(image.Orientation.SavedExterior.get().Quaternion[1]));
    EXPECT_EQ(image.Orientation.SavedExterior.get().X0, 0.0);

    image.Orientation.Exterior.Quaternion = {};
    image.Orientation.Exterior.ProjectivePar2[13] = 3.0;
    // ProjectivePar2 also survives the reset, so a nonzero element keeps the saved exterior
    // stored. Clearing it leaves nothing that differs, and the holder goes back to unset.
    SetImageRecordDefaults(image);
    EXPECT_EQ(image.Orientation.SavedExterior.get().ProjectivePar2[13], 3.0);
    image.Orientation.Exterior.ProjectivePar2 = {};
    SetImageRecordDefaults(image);
    EXPECT_FALSE(image.Orientation.SavedExterior.IsSet());
}
