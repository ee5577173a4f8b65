#pragma once
// Something kept for the whole run (a docked frame, a dialog made once, the state behind them) that
// holds records, images, bodies or models of the open project. When the project closes, before its
// records are freed, the main window has each let go of them, so that nothing kept points into a
// closed project. Within a project, every body, image, camera or stereo model is announced before it
// is freed to every holder alive (each joins while it lives), so that none keeps a pointer to it.

class TBodyRecord;
class TCameraRecord;
class TImageRecord;
class TModelRecord;

// A record of the project about to be freed: exactly one pointer is set. It is still there: a holder
// compares with it (and finds it in its lists to take it out), but keeps nothing of it.
struct TFreedRecord {
    const TBodyRecord* Body = nullptr;
    const TImageRecord* Image = nullptr;
    const TCameraRecord* Camera = nullptr;
    const TModelRecord* Model = nullptr;

    // The held pointer is the freed record (nil never is).
    bool Is(const void* held) const
    {
        return held && (held == Body || held == Image || held == Camera || held == Model);
    }
    // Clears the held pointer when it is the freed record; whether it did.
    template <class Record>
    bool Drop(Record*& held) const
    {
        if (!Is(held))
            return false;
        held = nullptr;
        return true;
    }
};

class TProjectBound {
public:
    TProjectBound();
    virtual ~TProjectBound();
    TProjectBound(const TProjectBound&) = delete;
    TProjectBound& operator=(const TProjectBound&) = delete;

    // Forgets every record, image, body and model of the project (and whatever derives from them)
    // without touching them: they are about to be freed.
    virtual void DropProject() = 0;
    // Forgets the one record about to be freed, wherever it is held, and shows none where it was
    // shown; what the holder keeps of other records stays.
    virtual void ForgetRecord(const TFreedRecord& freed) = 0;
};

// The one walk every forget step of a record kind ends with: the hooks of the libraries' own lists
// first, then every holder alive. Runs before the record is freed.
void ForgetRecordEverywhere(const TFreedRecord& freed);
// A library whose global lists hold records (the stereo models) adds its hook once, for the run.
void AddRecordForgetHook(void (*hook)(const TFreedRecord& freed));
