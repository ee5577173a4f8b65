#pragma once
// Sample files of the foreign formats, written from known synthetic cameras and orientations.
#include <QString>

inline QString ImportSample(const QString& name)
{
    return QStringLiteral(TEVO_TEST_DATA_DIR "/import/") + name;
}
