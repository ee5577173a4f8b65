/*
 * Builds the pages file name beside a manual PDF, writes its text as name=page lines and looks up
 * one destination's page by scanning that file line by line.
 */
#include "ManualPages.h"

#include "TextFiles.h"

QString ManualPagesFile(const QString& pdf)
{
    QString name = pdf;
    // The test ignores case, so ".PDF" is cut too; a name without the suffix keeps it whole, so
    // "a.txt" gives "a.txt.pages".
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".pages");
}

QByteArray ManualPagesText(const std::vector<std::pair<QString, int>>& pages)
{
    QByteArray text;
    for (const auto& [name, page] : pages)
        text += name.toUtf8() + '=' + QByteArray::number(page) + "\r\n";
    return text;
}

int ManualPageOf(const QString& pagesFile, const QString& destination)
{
    if (destination.isEmpty())
        return 0;
    TTextFile file;
    if (file.Open(pagesFile, tmRead) != tsOk)
        return 0;
    QString line;
    while (file.ReadLine(line)) {
        // A name may hold "=": the page is what follows the last one.
        const qsizetype at = line.lastIndexOf(QLatin1Char('='));
        // A "=" at position 0 means an empty name; the first matching line decides, even when its
        // page is unreadable.
        if (at <= 0 || line.left(at) != destination)
            continue;
        bool ok = false;
        const int page = line.mid(at + 1).trimmed().toInt(&ok);
        return ok && page > 0 ? page : 0;
    }
    return 0;
}
