#include "ExampleProjects.h"

#include "Bodies.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QStringList>

#include <memory>

TBodyRecord* NewPointBody(const QString& name)
{
    TBodyRecord* body = ProjectObjects.NewBody(name);
    if (body && !body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    return body;
}

bool EditTextLines(const QString& path, const std::function<void(QString&)>& edit)
{
    TTextFile in;
    if (in.Open(path, tmRead) != tsOk)
        return false;
    QStringList lines;
    QString line;
    while (in.ReadLine(line))
        lines << line;
    in.Close();
    for (QString& l : lines)
        edit(l);
    TTextFile out;
    if (out.Open(path, tmRewrite) != tsOk)
        return false;
    for (const QString& l : lines)
        out.WriteLine(l);
    return out.Commit() == tsOk;
}

bool ReleaseForEveryone(const QString& path)
{
    return EditTextLines(path, [](QString& l) {
        if (l.startsWith(QStringLiteral("# Tevo ")))
            l.prepend(QLatin1Char('#'));
        if (!l.startsWith(QStringLiteral("AccessInfo=")))
            return;
        const QString value = DecodeAccessValue(l.mid(11));
        QString prefix;
        ScrambleText(QString::number(value.size()).leftJustified(4, QLatin1Char('*')), AccessKey(), prefix);
        l = QStringLiteral("AccessInfo=") + EncodeAccessValue(prefix + value);
    });
}
