#pragma once
// What the tools that make the example projects share: bodies of points, and the touches a written
// project file gets before it is shipped.

#include <QString>

#include <functional>

class TBodyRecord;

// A new project body with an empty point list.
TBodyRecord* NewPointBody(const QString& name);

// Rewrites the text file line by line through edit; false when it cannot be read or written.
bool EditTextLines(const QString& path, const std::function<void(QString&)>& edit);

// Releases the project file for every user: the identity gets the prefix of its length.
bool ReleaseForEveryone(const QString& path);
