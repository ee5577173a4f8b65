#pragma once
// Quick help: the help file's paragraphs (a small rich-text reader of our own: bold, italic,
// underline and colour; other control words are skipped), the section of a topic, and the text the
// help frame shows. Headings are matched on the plain text of a paragraph.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One run of equally formatted text. Colour is 0x00BBGGRR; HasColor false: the default colour.
struct TRichRun {
    QString Text;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool HasColor = false;
    std::uint32_t Color = 0;
};

struct TRichParagraph {
    std::vector<TRichRun> Runs;
    QString PlainText() const;
};

// The paragraphs of a rich-text document. Data that does not start with "{\rtf" is read as plain
// text, one paragraph per line (UTF-8 when valid, else Windows-1252).
std::vector<TRichParagraph> ReadRichText(const QByteArray& data);

// "Menu_" + keyword for topic 18, else the topic's mode name; empty for a topic outside 0..38.
QString QuickHelpSectionName(int topic, const QString& keyword);

// The welcome topic (F1, Help > Help window), with or without a project.
inline constexpr int QuickHelpWelcomeTopic = 2;

// A menu path as the user reads it: the levels joined by " > " ("Measure:Image coordinates:" gives
// "Measure > Image coordinates").
QString QuickHelpMenuKeyword(const QString& menuItemPath);

// Where a section lies in the paragraphs: heading index (-1 when not found) and the half-open range
// [First, End) of its text, empty lines at its end left out.
struct TQuickHelpSection {
    int Heading = -1;
    int First = 0;
    int End = 0;
};
TQuickHelpSection FindQuickHelpSection(const std::vector<TRichParagraph>& paragraphs, const QString& name);

// The help file read once per change of its time stamp or size.
class TQuickHelpCache {
public:
    // The file's paragraphs; status 0, 2 file not found, or the open status when it cannot be read.
    const std::vector<TRichParagraph>& Paragraphs(const QString& fileName, int& status);
    int Loads() const { return loads_; }

private:
    QString file_;
    QDateTime time_;
    qint64 size_ = -1;
    std::vector<TRichParagraph> paragraphs_;
    int loads_ = 0;
};

// What the help frame's text area shows for a topic: the section's paragraphs, or one of the three
// messages as a single paragraph. fileRead (when given) tells whether the file was read: false for
// "Help file not found: " and "File could not be loaded: ".
std::vector<TRichParagraph> LoadQuickHelp(TQuickHelpCache& cache, const QString& fileName, int topic,
                                          const QString& keyword, bool* fileRead = nullptr);

// The paragraphs as HTML for a rich-text view (text escaped).
QString QuickHelpHtml(const std::vector<TRichParagraph>& paragraphs);
