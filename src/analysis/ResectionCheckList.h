#pragma once
// A check list of point numbers as the orientation frames hold it: the item texts (point numbers in
// decimal) with a tick each, and transfers of ticks between two lists matched by text through a
// hash, so that lists of a million items are matched in linear time.

#include <QHash>
#include <QString>

#include <vector>

class TResectionCheckList {
public:
    struct Item {
        QString Text;
        bool Checked = false;
    };

    void Clear();
    void Add(const QString& text, bool checked);
    int Count() const { return int(items_.size()); }
    const Item& At(int index) const { return items_[size_t(index)]; }
    bool IsChecked(int index) const { return items_[size_t(index)].Checked; }
    void SetChecked(int index, bool checked) { items_[size_t(index)].Checked = checked; }
    int CheckedCount() const;
    // Index of the first item of the text; -1 when none.
    int IndexOf(const QString& text) const;
    // The next item after index with the same text; -1 when none.
    int NextOf(int index) const;

    // Mode 0 unticks every item, 1 ticks every item, any other value toggles each.
    void SetAll(int mode);
    // Ticks exactly the items whose mark is set (marks shorter than the list leave the rest unticked).
    void SetMarks(const std::vector<bool>& marks);

private:
    friend void TransferChecks(TResectionCheckList& source, TResectionCheckList& target);
    void buildIndex() const;

    std::vector<Item> items_;
    // Text -> first index; further items of the same text are chained through next_.
    mutable QHash<QString, int> first_;
    mutable std::vector<int> next_;
    mutable bool indexed_ = false;
};

// Unticks every target item, then ticks each target item whose text equals the text of a ticked
// source item; a ticked source item without a partner is unticked.
void TransferChecks(TResectionCheckList& source, TResectionCheckList& target);
