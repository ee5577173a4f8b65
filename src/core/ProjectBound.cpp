#include "ProjectBound.h"

#include <algorithm>
#include <vector>

namespace {

struct Holders {
    std::vector<TProjectBound*> bound;
    std::vector<void (*)(const TFreedRecord&)> hooks;
};

// Never freed: a holder kept in a static may leave after the other statics have gone.
Holders& holders()
{
    static Holders* all = new Holders;
    return *all;
}

}  // namespace

TProjectBound::TProjectBound()
{
    holders().bound.push_back(this);
}

TProjectBound::~TProjectBound()
{
    std::erase(holders().bound, this);
}

void ForgetRecordEverywhere(const TFreedRecord& freed)
{
    if (!freed.Body && !freed.Image && !freed.Camera && !freed.Model)
        return;
    for (void (*hook)(const TFreedRecord&) : holders().hooks)
        hook(freed);
    // A holder may make or free others while it forgets: each is asked once, and only while it lives.
    const std::vector<TProjectBound*> snapshot = holders().bound;
    for (TProjectBound* holder : snapshot)
        if (std::find(holders().bound.begin(), holders().bound.end(), holder) != holders().bound.end())
            holder->ForgetRecord(freed);
}

void AddRecordForgetHook(void (*hook)(const TFreedRecord& freed))
{
    if (hook && std::find(holders().hooks.begin(), holders().hooks.end(), hook) == holders().hooks.end())
        holders().hooks.push_back(hook);
}
