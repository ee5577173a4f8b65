#pragma once
// The page of each named destination of a PDF the manual tool makes, in a small text file beside it
// (Tevomanual.EN.pdf -> Tevomanual.EN.pages), for the readers that open a document at a page number
// but not at a named destination. One line per destination: the name, "=", the page counted from 1.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// The pages file of a PDF: its name with ".pdf" replaced by ".pages".
QString ManualPagesFile(const QString& pdf);
// The file's text: one "name=page" line per destination, ended by CR LF, UTF-8.
QByteArray ManualPagesText(const std::vector<std::pair<QString, int>>& pages);
// The page of the destination (its name compared exactly); 0 when the file is missing or
// unreadable, the destination is not listed or its page does not read as a number from 1.
int ManualPageOf(const QString& pagesFile, const QString& destination);
