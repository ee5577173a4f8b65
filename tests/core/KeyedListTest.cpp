/*
 * Tests TKeyedList, a list that owns records stored under string keys, using only its public
 * calls. The first test checks that entries keep their insertion order, and that IndexOf and Find
 * return the first key equal up to letter case, even after Delete, SetKey, Insert and a later
 * duplicate. The second uses the Tracked counter to show that Delete, Clear and the list's
 * destruction free records, that Take gives ownership back, and that out-of-range indexes fail.
 * The third shows that an entry may hold no record.
 */
#include <gtest/gtest.h>

#include "KeyedList.h"

namespace {
// Counts live records so that the tests see what the list frees.
struct Tracked {
    // Shared by every Tracked object; the ownership test resets it to zero before it starts
    // counting.
    static int alive;
    int id;
    explicit Tracked(int i) : id(i) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

using List = TKeyedList<Tracked>;

// Lets tests pass plain UTF-8 literals; the list takes ownership of the new record.
void add(List& list, const char* key, int id)
{
    list.Add(QString::fromUtf8(key), std::make_unique<Tracked>(id));
}
}  // namespace

TEST(KeyedList, KeepsOrderAndFindsFirstMatchIgnoringCase)
{
    List list;
    add(list, "Alpha", 1);
    add(list, "beta", 2);
    add(list, "ALPHA", 3);
    add(list, "Straße", 4);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Key(2), QStringLiteral("ALPHA"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("alpha")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("BETA")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("STRASSE")), -1);  // letter case only, no spelling variants
    // Only the plain letters differ in case here, so this key matches entry 3.
    EXPECT_EQ(list.IndexOf(QStringLiteral("STRAßE")), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("gamma")), -1);
    EXPECT_EQ(list.Find(QStringLiteral("Beta"))->id, 2);
    EXPECT_EQ(list.Find(QStringLiteral("gamma")), nullptr);
    EXPECT_EQ(list.IndexOfObject(list.Object(2)), 2);

    // Removing the first "alpha" uncovers the later one.
    EXPECT_TRUE(list.Delete(0));
    // The entry that was at index 2 moves down to index 1 once index 0 is removed.
    EXPECT_EQ(list.IndexOf(QStringLiteral("Alpha")), 1);
    EXPECT_EQ(list.Object(1)->id, 3);
    // Renaming and inserting move keys around.
    list.SetKey(0, QStringLiteral("Gamma"));
    // Entry 0 held "beta" at this point, so renaming it leaves no "beta" key.
    EXPECT_EQ(list.IndexOf(QStringLiteral("beta")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("GAMMA")), 0);
    list.Insert(0, QStringLiteral("alpha"), std::make_unique<Tracked>(5));
    EXPECT_EQ(list.Find(QStringLiteral("alpha"))->id, 5);
    EXPECT_EQ(list.IndexOf(QStringLiteral("gamma")), 1);
    // Appending a duplicate after a lookup keeps the earlier one first.
    add(list, "GAMMA", 6);
    EXPECT_EQ(list.IndexOf(QStringLiteral("gamma")), 1);
}

TEST(KeyedList, OwnsAndFreesItsRecords)
{
    Tracked::alive = 0;
    {
        List list;
        add(list, "a", 1);
        add(list, "b", 2);
        add(list, "c", 3);
        EXPECT_EQ(Tracked::alive, 3);

        EXPECT_FALSE(list.Delete(-1));
        EXPECT_FALSE(list.Delete(3));
        EXPECT_EQ(list.Count(), 3);
        EXPECT_TRUE(list.Delete(1));
        EXPECT_EQ(Tracked::alive, 2);

        std::unique_ptr<Tracked> taken = list.Take(0);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->id, 1);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(list.IndexOf(QStringLiteral("a")), -1);
        EXPECT_EQ(Tracked::alive, 2);
        EXPECT_EQ(list.Take(5), nullptr);
        taken.reset();
        EXPECT_EQ(Tracked::alive, 1);

        add(list, "d", 4);
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        // Clear frees both remaining records, the one keyed "c" and the one keyed "d", so the
        // count falls from 2 to 0.
        EXPECT_EQ(Tracked::alive, 0);
        add(list, "e", 5);
        // The list stays usable after Clear.
        EXPECT_EQ(list.IndexOf(QStringLiteral("E")), 0);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(KeyedList, EntryWithoutRecordCanBeDeleted)
{
    List list;
    list.Add(QStringLiteral("empty"), nullptr);
    // A null from Find cannot tell a missing key from an entry with no record; IndexOf can.
    EXPECT_EQ(list.Find(QStringLiteral("EMPTY")), nullptr);
    EXPECT_EQ(list.IndexOf(QStringLiteral("EMPTY")), 0);
    EXPECT_TRUE(list.Delete(0));
    EXPECT_EQ(list.Count(), 0);
}
