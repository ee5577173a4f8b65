#pragma once

#include <optional>

class QString;
class TBodyRecord;

// The questions of applying a transformation to an object's points.

// "Transform selected or all points?" with Selected, All and Abort: mrYes for the selected points,
// mrAll for all of them, any other answer stops.
int AskTransformScope();

// The object the transformed points go to, by name (created when none has it), and whether they
// replace points it already holds ("Overwrite existing coordinates?", Return No); nullptr when the
// user stops or no object can be made.
struct TTransformDestination {
    TBodyRecord* Body = nullptr;
    bool Overwrite = false;
    bool Created = false;
};
// chosen: the object of the row chosen, which the name alone cannot tell from another of its name.
std::optional<TTransformDestination> AskTransformDestination(const QString& name, TBodyRecord* chosen = nullptr);
