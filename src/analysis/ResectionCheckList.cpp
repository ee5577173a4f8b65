/*
 * Keeps an ordered list of text items with ticks and builds, on demand, a hash from each text to
 * its first index plus a link from each item to the next item of the same text. Clear and Add mark
 * the index stale; IndexOf, NextOf and TransferChecks rebuild it before reading, so a lookup after
 * an edit never sees old positions. Tick changes leave the index valid, because it depends only on
 * the texts.
 */
#include "ResectionCheckList.h"

void TResectionCheckList::Clear()
{
    items_.clear();
    indexed_ = false;
}

void TResectionCheckList::Add(const QString& text, bool checked)
{
    items_.push_back({text, checked});
    indexed_ = false;
}

int TResectionCheckList::CheckedCount() const
{
    int count = 0;
    for (const Item& item : items_)
        count += item.Checked ? 1 : 0;
    return count;
}

// Example: texts A, B, A give first_ A→0 and B→1, with next_ = [2, -1, -1].
void TResectionCheckList::buildIndex() const
{
    if (indexed_)
        return;
    first_.clear();
    first_.reserve(qsizetype(items_.size()));
    next_.assign(items_.size(), -1);
    // Walk backwards so that each text ends up pointing at its first item, chained forwards.
    for (int i = int(items_.size()) - 1; i >= 0; --i) {
        auto it = first_.find(items_[size_t(i)].Text);
        if (it != first_.end()) {
            next_[size_t(i)] = it.value();
            it.value() = i;
        } else {
            first_.insert(items_[size_t(i)].Text, i);
        }
    }
    indexed_ = true;
}

int TResectionCheckList::IndexOf(const QString& text) const
{
    buildIndex();
    return first_.value(text, -1);
}

int TResectionCheckList::NextOf(int index) const
{
    buildIndex();
    // The index is not range-checked; it must be a valid item index.
    return next_[size_t(index)];
}

void TResectionCheckList::SetAll(int mode)
{
    for (Item& item : items_)
        item.Checked = mode == 0 ? false : mode == 1 ? true : !item.Checked;
}

void TResectionCheckList::SetMarks(const std::vector<bool>& marks)
{
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i].Checked = i < marks.size() && marks[i];
}

void TransferChecks(TResectionCheckList& source, TResectionCheckList& target)
{
    target.SetAll(0);
    target.buildIndex();
    // Each ticked source text ticks every target item of that text by following the chain. Only
    // ticks change, so neither list's index goes stale.
    for (TResectionCheckList::Item& item : source.items_) {
        if (!item.Checked)
            continue;
        int index = target.first_.value(item.Text, -1);
        if (index < 0) {
            item.Checked = false;
            continue;
        }
        for (; index >= 0; index = target.next_[size_t(index)])
            target.items_[size_t(index)].Checked = true;
    }
}
