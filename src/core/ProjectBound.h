#pragma once
// Something kept for the whole run (a docked frame, a dialog made once, the state behind them) that
// holds records, images, bodies or models of the open project. When the project closes, before its
// records are freed, the main window has each let go of them, so that nothing kept points into a
// closed project.

class TProjectBound {
public:
    virtual ~TProjectBound() = default;
    // Forgets every record, image, body and model of the project (and whatever derives from them)
    // without touching them: they are about to be freed.
    virtual void DropProject() = 0;
};
