#pragma once
// Markdown laid out on pages with Qt's text document, as the manual and the worksheets are printed:
// the manual's builder draws the pages, tests check the layout.

#include <QFileInfo>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

class QPaintDevice;
class QTextDocument;

// A line holding only "{#Keyword}" marks names the heading or paragraph below it. Each such line is
// replaced by marker n in front of the text of the next line, anchors[n] getting its keywords, so that
// the place can be found again after the Markdown is read. Marks that name nothing (at the end of
// the text) are left in unplaced.
QString MarkAnchors(const QString& text, std::vector<QStringList>& anchors, QStringList& unplaced);

// The files read one after the other (UTF-8) with their marks replaced, as MarkAnchors does. An
// empty result and the reason in error when a file cannot be read or names nothing with marks.
QString ReadMarkedMarkdown(const QFileInfoList& files, std::vector<QStringList>& anchors, QString& error);

// Reads the marked Markdown into doc, laid out for the device on pages of that size (in the device's
// pixels): ruled tables, room above headings, each level-1 heading but the first on a new page, no
// heading left alone at a page's foot. Returns the place of each of the markers (-1 where one was lost).
std::vector<int> LayOutMarkdown(QTextDocument& doc, const QString& markdown, int markers, QPaintDevice& device,
                                const QSizeF& page);

// The document's font, device and page size.
void StyleDocument(QTextDocument& doc, QPaintDevice& device, const QSizeF& page);

// Lays the whole document out again and returns its page count.
int LayOutDocument(QTextDocument& doc);

// The y of the line that holds the position, in document coordinates.
double LineTop(const QTextDocument& doc, int position);
