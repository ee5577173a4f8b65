/*
 * Checks the table that maps numeric status codes to user-facing texts and manual keywords. The
 * first test walks every row of StatusTable and compares each with the StatusText lookup. The
 * second pins selected Status constants to fixed numbers and texts. The third checks how
 * StatusManualKeyword builds a help keyword from a code.
 */
#include "StatusCodes.h"

#include <QString>

#include <gtest/gtest.h>

#include <set>

TEST(StatusCodes, EachCodeHasOneRowWithItsTextAndPlace)
{
    // Holds the codes met so far; insert reports false in .second when a code is already present,
    // which flags a duplicate row.
    std::set<int> seen;
    for (const TStatusEntry& entry : StatusTable()) {
        EXPECT_TRUE(seen.insert(entry.Code).second) << "code " << entry.Code << " twice";
        // A blank or whitespace-only text fails here, so every row must carry a visible message.
        EXPECT_FALSE(StatusText(entry.Code).trimmed().isEmpty()) << entry.Code;
        // The lookup must return exactly the row's own Latin-1 text, so no code resolves to
        // another row's text.
        EXPECT_EQ(StatusText(entry.Code), QString::fromLatin1(entry.Text)) << entry.Code;
    }
    // A code with no row yields an empty text, not a placeholder.
    EXPECT_TRUE(StatusText(4711).isEmpty());
}

// The numbers are stored in files and named in the manual, the texts stand in the batch report:
// a row that moves or renames one of them breaks what users and files rely on.
TEST(StatusCodes, NumbersAndTextsStayAsUsersKnowThem)
{
    const struct {
        int code;
        int number;
        const char* text;
    } cases[] = {
        {Status::Ok, 0, "No error"},
        {Status::NothingRead, -1, "Nothing computed"},
        {Status::FileNotFound, 2, "File not found"},
        {Status::ReadError, 100, "Read error"},
        {Status::WriteError, 101, "Write error"},
        {Status::Cancelled, 1000, "Cancelled by the user"},
        {Status::FieldUnreadable, 1004, "Field unreadable"},
        {Status::VeryLargeImageData, -1008, "Very large image data"},
        {Status::SingularMatrix, 2001, "Singular matrix"},
        {Status::IterationLimit, -2002, "Iteration limit reached"},
        {Status::DegenerateGeometry, 2010, "Degenerate geometry"},
        {Status::NoStartValues, 2011, "No point computed"},
        {Status::Diverged, 2012, "Computation diverged"},
        {Status::NoImages, 2018, "Not enough images"},
        {Status::AccuracyBelowLimit, -3005, "Sigma 0 above the permitted maximum"},
        {Status::NoTemplate, 3004, "Missing structuring picture"},
        {Status::BadParameter, 5002, "Invalid filter parameter"},
        {Status::NoPicture, 5003, "Missing picture"},
        {Status::AccessDateUnreadable, 9005, "Unreadable access date"},
        {Status::DownloadFailed, 9010, "Download failed"},
    };
    for (const auto& c : cases) {
        // Compares the enum constant with the literal, so renumbering a Status value fails here
        // even when its text still matches.
        EXPECT_EQ(c.code, c.number);
        EXPECT_EQ(StatusText(c.code), QString::fromLatin1(c.text)) << c.number;
    }
}

TEST(StatusCodes, TheManualPlaceFollowsTheHelpRule)
{
    EXPECT_EQ(StatusManualKeyword(2010), QStringLiteral("Fehler_2010"));
    // A negative code keeps its minus sign after the underscore.
    EXPECT_EQ(StatusManualKeyword(-2002), QStringLiteral("Fehler_-2002"));
    // Ok (0) gives the bare prefix with no underscore and no number.
    EXPECT_EQ(StatusManualKeyword(Status::Ok), QStringLiteral("Fehler"));
}
