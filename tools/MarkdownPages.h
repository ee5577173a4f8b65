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

// A formula ($...$ within a paragraph, or the lines between two lines holding only "$$") and a
// figure ("![Caption](figures/name.png)" on a line of its own), with the place they were written.
struct MarkdownFormula {
    QString Tex;
    bool Display = false;
    QString Where;  // "file:line"
};
struct MarkdownFigure {
    QString Caption;
    QString Path;  // absolute
    QString Where;
};

// The Markdown with its marks, formulas and figures replaced by markers, and what they stand for.
struct MarkdownSources {
    QString Text;
    std::vector<QStringList> Anchors;
    std::vector<MarkdownFormula> Formulas;
    std::vector<MarkdownFigure> Figures;
};

// Takes the formulas and figures out of one file's text (fileName names it in messages; a figure's
// path is looked up relative to each of folders in turn), leaving markers that LayOutMarkdown turns into the formula or the
// picture. A formula in a notation that is not understood, a formula left open, or a figure whose
// file is missing gives a message "file:line: what" in errors.
QString ExtractFormulasAndFigures(const QString& text, const QString& fileName, const QStringList& folders,
                                  MarkdownSources& sources, QStringList& errors);

// The files read one after the other (UTF-8) with their marks replaced, as MarkAnchors does, and
// their formulas and figures taken out. A link "[text](#Keyword)" must name a keyword of the files.
// Returns false with the reasons in error (one a line) when a file cannot be read, names nothing
// with marks, or holds a formula, figure or link that is wrong. Figures are looked up beside the file,
// then in figureFolders (the figures the build makes).
bool ReadMarkedMarkdown(const QFileInfoList& files, MarkdownSources& sources, QString& error,
                        const QStringList& figureFolders = {});
QString ReadMarkedMarkdown(const QFileInfoList& files, std::vector<QStringList>& anchors, QString& error);

// Reads the marked Markdown into doc, laid out for the device on pages of that size (in the device's
// pixels): ruled tables, room above headings, each level-1 heading but the first on a new page. A
// page's foot parts nothing that belongs together: no heading, figure or paragraph ending in a colon
// from the block after it, no list of a third of a page or less, no table row of half a page or less
// (a table's header and first row go on together). Returns the place of each of the markers (-1
// where one was lost).
std::vector<int> LayOutMarkdown(QTextDocument& doc, const QString& markdown, int markers, QPaintDevice& device,
                                const QSizeF& page);
// The same with formulas (vector drawings in the text, display formulas centred with their \tag at
// the right) and figures (scaled to the text width at most, their caption below), and table header
// rows repeated on each page a table runs over.
std::vector<int> LayOutMarkdown(QTextDocument& doc, const MarkdownSources& sources, QPaintDevice& device,
                                const QSizeF& page);

// How a table is set so that no piece of a cell that cannot be broken (a number above all) is broken
// across lines: as written, in a smaller font, turned (the header a column of its own, each column of
// the table a row) or cut into tables of fewer columns, in that order of preference. A table of
// several rows that is cut repeats its first column in each part, so that the rows can be told.
struct TableFit {
    double FontScale = 1;                 // of the table's text, at least kSmallestTableFont when not cut
    bool Turned = false;
    std::vector<std::vector<int>> Parts;  // the columns of each table it is cut into; empty: not cut
};
// The smallest font a table is set in before it is turned or cut, as part of the document's.
constexpr double kSmallestTableFont = 0.8;

// cells[row][column]: the widest piece of the cell that cannot be broken, at the document's font;
// row 0 is the header. overhead: what a column takes besides its text (padding and rule), available:
// the table's width, all in the same units.
TableFit FitTable(const std::vector<std::vector<double>>& cells, double overhead, double available);

// The document's font, device and page size.
void StyleDocument(QTextDocument& doc, QPaintDevice& device, const QSizeF& page);

// Lays the whole document out again and returns its page count.
int LayOutDocument(QTextDocument& doc);

// The y of the line that holds the position, in document coordinates.
double LineTop(const QTextDocument& doc, int position);
