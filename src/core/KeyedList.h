#pragma once
// Two small lookup helpers shared by the project's lists.
//
// TKeyedList<T>: a list of owned records keyed by text (camera name, image number in decimal, body
// name). Entries stay in insertion order; a lookup returns the first entry whose key equals the wanted
// one without regard to letter case. Lookups go through a hash of the case-folded keys; the hash is
// kept up to date on append and rebuilt lazily after any other change of the keys or the order.
//
// TPointNumberIndex<Record>: the index behind the point lists. The point lists keep their records in a
// plain std::vector that computations read and write directly, so the index cannot see every change.
// It answers "position of the FIRST record with this number" exactly as a scan from the front would,
// under this contract:
//   - changes made through the list functions keep the index right;
//   - a direct append or removal (the vector's length differs from the last lookup) is detected and
//     leads to a rebuild on the next lookup;
//   - any other direct change of numbers or order must be followed by Invalidate() (the lists expose
//     it as InvalidatePointIndex()): writing PointNumber in place, sorting or swapping records,
//     assigning another vector to the list's vector, or a removal and an append between two lookups.
// A stale hit (the indexed position no longer holds the number) is also caught and repaired; what
// can go unnoticed without Invalidate() is a miss, or a later record found instead of an earlier one
// with the same number.
// Short lists are scanned directly: no index is built below IndexThreshold records.
// The index is a cache filled by const lookups, so concurrent lookups on one list are not safe.

#include <QHash>
#include <QString>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

template <class T>
class TKeyedList {
public:
    TKeyedList() = default;
    TKeyedList(const TKeyedList&) = delete;
    TKeyedList& operator=(const TKeyedList&) = delete;
    TKeyedList(TKeyedList&&) noexcept = default;
    TKeyedList& operator=(TKeyedList&&) noexcept = default;
    virtual ~TKeyedList() = default;

    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }

    // Key and record of an entry; the index must be valid.
    const QString& Key(int index) const { return entries_[static_cast<size_t>(index)].key; }
    T* Object(int index) const { return entries_[static_cast<size_t>(index)].object.get(); }

    // Index of the first entry whose key matches without regard to letter case, or -1.
    int IndexOf(const QString& key) const
    {
        if (!indexValid_)
            rebuildIndex();
        const auto it = first_.constFind(foldedKey(key));
        return it == first_.constEnd() ? -1 : it.value();
    }
    // Record of the first matching entry, or nullptr.
    T* Find(const QString& key) const
    {
        const int index = IndexOf(key);
        return index < 0 ? nullptr : Object(index);
    }
    // Index of the entry holding exactly this record, or -1 (a scan: records are few).
    int IndexOfObject(const T* object) const
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].object.get() == object)
                return static_cast<int>(i);
        return -1;
    }

    // Appends an entry (no check for an existing key); returns its index.
    int Add(const QString& key, std::unique_ptr<T> object)
    {
        entries_.push_back(Entry{key, std::move(object)});
        const int index = Count() - 1;
        if (indexValid_) {
            const QString folded = foldedKey(key);
            if (!first_.contains(folded))
                first_.insert(folded, index);
        }
        return index;
    }
    // Inserts an entry before the index (clamped to 0..Count()).
    void Insert(int index, const QString& key, std::unique_ptr<T> object)
    {
        index = std::clamp(index, 0, Count());
        entries_.insert(entries_.begin() + index, Entry{key, std::move(object)});
        indexValid_ = false;
    }
    // Changes the key of an entry; the index must be valid.
    void SetKey(int index, const QString& key)
    {
        entries_[static_cast<size_t>(index)].key = key;
        indexValid_ = false;
    }
    // Removes the entry and frees its record; False when the index is invalid.
    bool Delete(int index)
    {
        if (!IsValidIndex(index))
            return false;
        Take(index);
        return true;
    }
    // Removes the entry and hands its record to the caller (nullptr for an invalid index or an
    // entry without a record).
    std::unique_ptr<T> Take(int index)
    {
        if (!IsValidIndex(index))
            return nullptr;
        std::unique_ptr<T> object = std::move(entries_[static_cast<size_t>(index)].object);
        entries_.erase(entries_.begin() + index);
        indexValid_ = false;
        return object;
    }
    // Removes and frees every entry.
    void Clear()
    {
        entries_.clear();
        first_.clear();
        indexValid_ = true;
    }

private:
    struct Entry {
        QString key;
        std::unique_ptr<T> object;
    };

    void rebuildIndex() const
    {
        first_.clear();
        first_.reserve(Count());
        for (int i = 0; i < Count(); ++i) {
            const QString folded = foldedKey(entries_[static_cast<size_t>(i)].key);
            if (!first_.contains(folded))
                first_.insert(folded, i);
        }
        indexValid_ = true;
    }

    std::vector<Entry> entries_;
    // Keys without letters (image numbers) fold to themselves: no case tables for them.
    static QString foldedKey(const QString& key)
    {
        for (QChar c : key)
            if (c.unicode() > 0x7F || (c.unicode() >= 'A' && c.unicode() <= 'Z') || (c.unicode() >= 'a' && c.unicode() <= 'z'))
                return key.toCaseFolded();
        return key;
    }

    mutable QHash<QString, int> first_;  // case-folded key -> index of its first entry
    mutable bool indexValid_ = true;
};

template <class Record>
class TPointNumberIndex {
public:
    static constexpr size_t IndexThreshold = 32;

    TPointNumberIndex() = default;
    // A copy starts without an index: it belongs to another vector.
    TPointNumberIndex(const TPointNumberIndex&) {}
    TPointNumberIndex& operator=(const TPointNumberIndex&)
    {
        Invalidate();
        return *this;
    }

    // Position of the first record with the number, or -1.
    int Find(const std::vector<Record>& points, int number) const
    {
        if (points.size() < IndexThreshold)
            return scan(points, number);
        if (!isCurrent(points))
            rebuild(points);
        int found = lookUp(number);
        if (found >= 0 && points[static_cast<size_t>(found)].PointNumber != number) {
            rebuild(points);
            found = lookUp(number);
        }
        return found;
    }

    // The list appended one record to points; keeps the index current without a rebuild.
    void NoteAppended(const std::vector<Record>& points)
    {
        if (!valid_ || points.size() != size_ + 1) {
            Invalidate();
            return;
        }
        first_.try_emplace(points.back().PointNumber, static_cast<int>(points.size() - 1));
        size_ = points.size();
        data_ = points.data();
    }

    // Removes the record at index from points and keeps the index current; false when there is none.
    bool EraseAt(std::vector<Record>& points, int index)
    {
        if (index < 0 || index >= static_cast<int>(points.size()))
            return false;
        const int number = points[static_cast<size_t>(index)].PointNumber;
        points.erase(points.begin() + index);
        NoteErased(points, static_cast<size_t>(index), number);
        return true;
    }

    // The list removed the record at index from points (number: the removed record's number); keeps
    // the index current without a rebuild.
    void NoteErased(const std::vector<Record>& points, size_t index, int number)
    {
        if (!valid_ || points.size() + 1 != size_) {
            Invalidate();
            return;
        }
        const int removed = static_cast<int>(index);
        for (auto& entry : first_)
            if (entry.second > removed)
                --entry.second;
        const auto it = first_.find(number);
        if (it != first_.end() && it->second == removed) {
            // The first of its number went: the next one, if any, takes over.
            const int next = scanFrom(points, index, number);
            if (next >= 0)
                it->second = next;
            else
                first_.erase(it);
        }
        size_ = points.size();
        data_ = points.data();
    }

    // Drops the index; the next lookup rebuilds it.
    void Invalidate()
    {
        valid_ = false;
    }

private:
    static int scanFrom(const std::vector<Record>& points, size_t start, int number)
    {
        for (size_t i = start; i < points.size(); ++i)
            if (points[i].PointNumber == number)
                return static_cast<int>(i);
        return -1;
    }
    static int scan(const std::vector<Record>& points, int number) { return scanFrom(points, 0, number); }
    bool isCurrent(const std::vector<Record>& points) const
    {
        return valid_ && size_ == points.size() && data_ == points.data();
    }
    int lookUp(int number) const
    {
        const auto it = first_.find(number);
        return it == first_.end() ? -1 : it->second;
    }
    void rebuild(const std::vector<Record>& points) const
    {
        first_.clear();
        first_.reserve(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            first_.try_emplace(points[i].PointNumber, static_cast<int>(i));
        size_ = points.size();
        data_ = points.data();
        valid_ = true;
    }

    mutable std::unordered_map<int, int> first_;  // point number -> position of its first record
    mutable size_t size_ = 0;
    mutable const Record* data_ = nullptr;
    mutable bool valid_ = false;
};
