/*
 * Reads a help file into paragraphs of formatted runs, finds one "[name]" section in them and
 * renders it as HTML. ReadRichText chooses between a small RTF parser and a plain-text reader that
 * tries UTF-8 and falls back to Windows-1252. TQuickHelpCache keeps the last file's paragraphs,
 * keyed by name, modification time and size, so repeated lookups skip the read. LoadQuickHelp ties
 * the cache, the section name and the section search together and answers every failure with a
 * single message paragraph. QuickHelpHtml then turns runs into paragraphs with bold, italic,
 * underline and colour markup.
 */
#include "QuickHelp.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>

#include "NameTables.h"
#include "StatusCodes.h"
#include "TextFiles.h"

namespace {

// Unicode of the Windows-1252 codes 0x80..0x9F; codes without a character keep their value.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0x80..0x9F go through the table, e.g. 0x80 becomes U+20AC; every other byte keeps its
// value as the code point, as in Latin-1.
QChar fromCp1252(unsigned char b)
{
    return (b >= 0x80 && b <= 0x9F) ? QChar(cp1252High[b - 0x80]) : QChar(char16_t(b));
}

// Returns -1 for any non-hex character, so the caller can drop a malformed \' escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ASCII letters only, because RTF control words are made of them; the locale plays no part.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Destinations whose text is not part of the document.
bool isSkippedDestination(const QByteArray& word)
{
    // Compared case-sensitively, and only for the first control word of a group, since controlWord
    // checks firstInGroup.
    static const char* const skipped[] = {"fonttbl", "stylesheet", "info", "pict", "header", "footer", "headerl",
                                          "headerr", "footerl", "footerr", "listtable", "listoverridetable",
                                          "rsidtbl", "generator", "themedata", "colorschememapping",
                                          "latentstyles", "datastore", "xmlnsstbl", "filetbl", "revtbl",
                                          "object", "fldinst", "footnote", "nonshppict", "shp", "bkmkstart",
                                          "bkmkend", "mmathPr", "pgdsctbl", "wgrffmtfilter"};
    for (const char* name : skipped)
        if (word == name)
            return true;
    return false;
}

// Formatting and parsing state of one RTF group; each '{' copies the current state and each '}'
// restores the outer one.
struct GroupState {
    bool Bold = false, Italic = false, Underline = false;
    int Color = 0;  // index into the colour table, 0 the default
    int UnicodeSkip = 1;
    // Inherited by nested groups through the copy, so everything inside a skipped destination is
    // dropped.
    bool Skip = false;
    // Cleared in each copy, so only the group that read \colortbl parses colour entries.
    bool ColorTable = false;
};

// Single pass over the raw bytes; it keeps a reference, so the data must outlive the reader.
class RtfReader {
public:
    explicit RtfReader(const QByteArray& data) : d_(data) {}

    std::vector<TRichParagraph> Read()
    {
        // The outer state under the document's own group; the size check on '}' never pops it, so
        // stray closing braces leave a state to read.
        stack_.push_back(GroupState{});
        int pendingSkip = 0;  // characters still to drop after a \u
        const qsizetype n = d_.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = d_[i];
            if (c == '{') {
                stack_.push_back(stack_.back());
                stack_.back().ColorTable = false;
                // Marks the next control word as the group's first, where destinations such as
                // \fonttbl or \* stand.
                groupStart_ = true;
                ++i;
                continue;
            }
            if (c == '}') {
                // A last colour entry whose ';' is missing is still kept when its group closes.
                if (stack_.back().ColorTable && hasComponent_)
                    finishColor();
                if (stack_.size() > 1)
                    stack_.pop_back();
                groupStart_ = false;
                ++i;
                continue;
            }
            if (c == '\\') {
                i = controlAt(i + 1, pendingSkip);
                continue;
            }
            groupStart_ = false;
            // Line breaks in the source are not text and do not use up pendingSkip; only \par and
            // its kin break paragraphs.
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (pendingSkip > 0) {
                --pendingSkip;
                ++i;
                continue;
            }
            // Inside the colour table, plain text matters only as the ';' that ends each entry.
            if (stack_.back().ColorTable) {
                if (c == ';')
                    finishColor();
                ++i;
                continue;
            }
            // Plain text up to the next control character goes in as one piece.
            qsizetype j = i;
            // pendingSkip is zero here, so the whole stretch up to a brace, backslash or line
            // break is text and goes in as one piece through the reused chunk_ buffer.
            while (j < n && d_[j] != '{' && d_[j] != '}' && d_[j] != '\\' && d_[j] != '\r' && d_[j] != '\n')
                ++j;
            chunk_.resize(j - i);
            for (qsizetype k = i; k < j; ++k)
                chunk_[k - i] = fromCp1252(static_cast<unsigned char>(d_[k]));
            append(chunk_);
            i = j;
        }
        endParagraph();
        // A document ends with \par and a closing brace: the empty paragraph after the last \par is
        // no paragraph of its own.
        if (!paragraphs_.empty() && paragraphs_.back().Runs.empty() && lastWasPar_)
            paragraphs_.pop_back();
        return std::move(paragraphs_);
    }

private:
    // Reads the control word or symbol starting at i (after the backslash); returns the next index.
    qsizetype controlAt(qsizetype i, int& pendingSkip)
    {
        const qsizetype n = d_.size();
        if (i >= n)
            return n;
        const char c = d_[i];
        // Read once and cleared at once, so only the first control word after '{' sees it.
        const bool firstInGroup = groupStart_;
        groupStart_ = false;
        if (!isLetter(c)) {
            switch (c) {
            case '\\':
            case '{':
            case '}':
                textChar(QChar(QLatin1Char(c)), pendingSkip);
                return i + 1;
            case '\'': {
                // \'hh needs two hex digits; a malformed or truncated escape adds nothing, but the
                // index still moves three bytes, clamped to n.
                if (i + 2 < n) {
                    const int hi = hexValue(d_[i + 1]);
                    const int lo = hexValue(d_[i + 2]);
                    if (hi >= 0 && lo >= 0)
                        textChar(fromCp1252(static_cast<unsigned char>(hi * 16 + lo)), pendingSkip);
                }
                return std::min(n, i + 3);
            }
            // \* marks an ignorable destination: the rest of this group is dropped.
            case '*':
                stack_.back().Skip = true;
                return i + 1;
            case '~': textChar(QChar(0x00A0), pendingSkip); return i + 1;
            case '_': textChar(QChar(0x2011), pendingSkip); return i + 1;
            case '\r':
            // A backslash before a line break acts as \par.
            case '\n': controlWord("par", false, 0, firstInGroup, pendingSkip); return i + 1;
            default: return i + 1;  // \- and other symbols: nothing to show
            }
        }
        qsizetype j = i;
        while (j < n && isLetter(d_[j]))
            ++j;
        const QByteArray word = d_.mid(i, j - i);
        bool hasParam = false;
        int param = 0;
        bool negative = false;
        if (j < n && d_[j] == '-' && j + 1 < n && d_[j + 1] >= '0' && d_[j + 1] <= '9') {
            negative = true;
            ++j;
        }
        qint64 value = 0;
        while (j < n && d_[j] >= '0' && d_[j] <= '9') {
            hasParam = true;
            // Once value reaches ten digits it stops growing, though further digits are still
            // consumed.
            if (value < 1000000000)
                value = value * 10 + (d_[j] - '0');
            ++j;
        }
        param = static_cast<int>(negative ? -value : value);
        // One space after a control word is its delimiter and is consumed, not shown.
        if (j < n && d_[j] == ' ')
            ++j;
        controlWord(word, hasParam, param, firstInGroup, pendingSkip);
        return j;
    }

    void controlWord(const QByteArray& word, bool hasParam, int param, bool firstInGroup, int& pendingSkip)
    {
        GroupState& s = stack_.back();
        // Skip is set on the state of the group the destination opens, so the outer state is
        // untouched once '}' pops it.
        if (firstInGroup && isSkippedDestination(word)) {
            s.Skip = true;
            return;
        }
        // A new table clears the earlier colours; Skip keeps its text out of the document.
        if (word == "colortbl") {
            s.ColorTable = true;
            s.Skip = true;
            colors_.clear();
            hasComponent_ = false;
            current_ = 0;
            return;
        }
        // Each of \red, \green and \blue sets one byte of current_, red lowest, e.g.
        // \red255\green128\blue0 gives 0x0080FF; any word here marks the entry as having a
        // component.
        if (s.ColorTable) {
            const int v = std::clamp(param, 0, 255);
            if (word == "red")
                current_ = (current_ & 0xFFFF00u) | std::uint32_t(v);
            else if (word == "green")
                current_ = (current_ & 0xFF00FFu) | (std::uint32_t(v) << 8);
            else if (word == "blue")
                current_ = (current_ & 0x00FFFFu) | (std::uint32_t(v) << 16);
            hasComponent_ = true;
            return;
        }
        if (s.Skip)
            return;
        // A toggle without a parameter, or with a non-zero one, turns on; "\b0" turns it off.
        const bool on = !hasParam || param != 0;
        // \line, \sect and \page start a new paragraph just as \par does.
        if (word == "par" || word == "line" || word == "sect" || word == "page") {
            endParagraph();
            lastWasPar_ = true;
        } else if (word == "tab") {
            textChar(QLatin1Char('\t'), pendingSkip);
        } else if (word == "b") {
            s.Bold = on;
        } else if (word == "i") {
            s.Italic = on;
        } else if (word == "ul") {
            s.Underline = on;
        } else if (word == "ulnone") {
            s.Underline = false;
        } else if (word == "plain") {
            s.Bold = s.Italic = s.Underline = false;
            s.Color = 0;
        } else if (word == "cf") {
            // \cf without a parameter selects colour 0, the default.
            s.Color = hasParam ? param : 0;
        } else if (word == "uc") {
            s.UnicodeSkip = std::max(0, param);
        } else if (word == "u" && hasParam) {
            const int code = param < 0 ? param + 65536 : param;
            append(QChar(char16_t(code)));
            pendingSkip = s.UnicodeSkip;
            return;
        } else if (word == "emdash") {
            textChar(QChar(0x2014), pendingSkip);
        } else if (word == "endash") {
            textChar(QChar(0x2013), pendingSkip);
        } else if (word == "bullet") {
            textChar(QChar(0x2022), pendingSkip);
        } else if (word == "lquote") {
            textChar(QChar(0x2018), pendingSkip);
        } else if (word == "rquote") {
            textChar(QChar(0x2019), pendingSkip);
        } else if (word == "ldblquote") {
            textChar(QChar(0x201C), pendingSkip);
        } else if (word == "rdblquote") {
            textChar(QChar(0x201D), pendingSkip);
        }
    }

    void textChar(QChar ch, int& pendingSkip)
    {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        append(ch);
    }

    // One entry per ';' or group end; a run's colour index is the entry's position.
    void finishColor()
    {
        colors_.push_back(hasComponent_ ? current_ : 0u);
        // The first entry is usually empty and stands for the default colour.
        colorDefault_.push_back(!hasComponent_);
        current_ = 0;
        hasComponent_ = false;
    }

    void append(QChar ch) { append(QStringView(&ch, 1)); }

    // Text joins the last run when bold, italic, underline and colour all match; otherwise it
    // starts a new run.
    void append(QStringView text)
    {
        const GroupState& s = stack_.back();
        if (s.Skip || s.ColorTable)
            return;
        lastWasPar_ = false;
        // An index of 0, one outside the table, or one naming an entry without components gives no
        // colour.
        const bool hasColor = s.Color > 0 && s.Color < static_cast<int>(colors_.size()) &&
                              !colorDefault_[static_cast<size_t>(s.Color)];
        const std::uint32_t color = hasColor ? colors_[static_cast<size_t>(s.Color)] : 0u;
        auto& runs = paragraph_.Runs;
        if (runs.empty() || runs.back().Bold != s.Bold || runs.back().Italic != s.Italic ||
            runs.back().Underline != s.Underline || runs.back().HasColor != hasColor || runs.back().Color != color)
            runs.push_back(TRichRun{QString(), s.Bold, s.Italic, s.Underline, hasColor, color});
        runs.back().Text.append(text);
    }

    // Moves the open paragraph into the list, even when empty, and starts a fresh one.
    void endParagraph()
    {
        paragraphs_.push_back(std::move(paragraph_));
        paragraph_ = TRichParagraph{};
    }

    const QByteArray& d_;
    std::vector<GroupState> stack_;
    std::vector<TRichParagraph> paragraphs_;
    TRichParagraph paragraph_;
    std::vector<std::uint32_t> colors_;
    std::vector<bool> colorDefault_;
    std::uint32_t current_ = 0;
    QString chunk_;
    bool hasComponent_ = false;
    bool groupStart_ = false;
    bool lastWasPar_ = false;
};

std::vector<TRichParagraph> readPlainText(const QByteArray& data)
{
    // The UTF-8 byte order mark is removed before decoding.
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence makes the whole text decode again as Windows-1252, byte by byte.
    if (utf8.hasError()) {
        text.clear();
        text.reserve(bytes.size());
        for (const char c : std::as_const(bytes))
            text.append(fromCp1252(static_cast<unsigned char>(c)));
    }
    // CRLF and lone CR both become LF; one trailing line end is then dropped so it adds no empty
    // paragraph.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    std::vector<TRichParagraph> paragraphs;
    // Only empty input gives no paragraphs; a lone "\n" gives one empty paragraph.
    if (text.isEmpty() && bytes.isEmpty())
        return paragraphs;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        TRichParagraph p;
        // Each line is one paragraph with one unformatted run; an empty line becomes a paragraph
        // without runs.
        if (!line.isEmpty())
            p.Runs.push_back(TRichRun{line});
        paragraphs.push_back(std::move(p));
    }
    return paragraphs;
}

// Empty after trimming blanks and control characters.
bool isEmptyLine(const QString& text)
{
    // Characters at or below space, which include control characters, and the no-break space count
    // as blank.
    for (const QChar ch : text)
        if (ch > QLatin1Char(' ') && ch != QChar(0x00A0))
            return false;
    return true;
}

// One paragraph with one unformatted run, used for the status messages.
std::vector<TRichParagraph> singleLine(const QString& text)
{
    TRichParagraph p;
    p.Runs.push_back(TRichRun{text});
    return {std::move(p)};
}

}  // namespace

// Joins the runs' text, dropping their formatting.
QString TRichParagraph::PlainText() const
{
    QString text;
    for (const TRichRun& run : Runs)
        text += run.Text;
    return text;
}

// Leading blanks and line ends are skipped; only text that then starts with "{\rtf" is parsed as
// RTF, anything else as plain text.
std::vector<TRichParagraph> ReadRichText(const QByteArray& data)
{
    qsizetype start = 0;
    while (start < data.size() && (data[start] == ' ' || data[start] == '\r' || data[start] == '\n' ||
                                   data[start] == '\t'))
        ++start;
    if (!data.mid(start, 5).startsWith("{\\rtf"))
        return readPlainText(data);
    return RtfReader(data).Read();
}

// A topic out of range gives an empty name, which LoadQuickHelp reports as no help available.
QString QuickHelpSectionName(int topic, const QString& keyword)
{
    if (topic < 0 || topic >= static_cast<int>(MeasureModeNames.size()))
        return {};
    // Topic 18 names its section from the keyword instead of the table.
    if (topic == 18)
        return QStringLiteral("Menu_") + keyword;
    return MeasureModeNames[static_cast<size_t>(topic)];
}

// Levels separated by ':' are joined with " > ", e.g. "File:Open:" gives "File > Open"; only
// trailing empty parts are dropped.
QString QuickHelpMenuKeyword(const QString& menuItemPath)
{
    QStringList levels = menuItemPath.split(QLatin1Char(':'));
    // The path ends with ":", which leaves an empty last part.
    while (!levels.isEmpty() && levels.last().isEmpty())
        levels.removeLast();
    return levels.join(QStringLiteral(" > "));
}

// The first paragraph whose trimmed text equals "[name]", ignoring case, is the heading; without
// one the default section comes back unchanged.
TQuickHelpSection FindQuickHelpSection(const std::vector<TRichParagraph>& paragraphs, const QString& name)
{
    TQuickHelpSection section;
    const QString heading = QLatin1Char('[') + name + QLatin1Char(']');
    const int n = static_cast<int>(paragraphs.size());
    int h = -1;
    for (int k = 0; k < n && h < 0; ++k)
        if (paragraphs[static_cast<size_t>(k)].PlainText().trimmed().compare(heading, Qt::CaseInsensitive) == 0)
            h = k;
    if (h < 0)
        return section;
    section.Heading = h;
    // A heading on the second-to-last line keeps that last line whatever it holds.
    int e = h + 1 >= n - 1 ? h + 2 : h + 1;
    // The '[' test uses untrimmed text, so only a bracket in the first column ends the section.
    while (e < n && !paragraphs[static_cast<size_t>(e)].PlainText().startsWith(QLatin1Char('[')))
        ++e;
    // The clamps cover a heading in the last paragraph: First and End both become n, an empty
    // section.
    section.First = std::min(h + 1, n);
    section.End = std::min(e, n);
    // Trailing blank paragraphs are cut, never past First.
    while (section.End > section.First && isEmptyLine(paragraphs[static_cast<size_t>(section.End - 1)].PlainText()))
        --section.End;
    return section;
}

// Returns the cached paragraphs when name, modification time and size all match the last load; on
// any failure status is non-zero and the previous paragraphs and cache key stay as they were.
const std::vector<TRichParagraph>& TQuickHelpCache::Paragraphs(const QString& fileName, int& status)
{
    status = 0;
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        status = Status::FileNotFound;
        return paragraphs_;
    }
    const QDateTime time = info.lastModified();
    if (fileName == file_ && time == time_ && info.size() == size_)
        return paragraphs_;
    QFile file;
    status = OpenRegularFile(fileName, file);
    if (status != 0)
        return paragraphs_;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        status = Status::ReadError;
        return paragraphs_;
    }
    paragraphs_ = ReadRichText(data);
    file_ = fileName;
    time_ = time;
    size_ = info.size();
    // loads_ counts only real reads, not cache hits.
    ++loads_;
    return paragraphs_;
}

// fileRead becomes true once the paragraphs are in hand, even if no section is then found.
std::vector<TRichParagraph> LoadQuickHelp(TQuickHelpCache& cache, const QString& fileName, int topic,
                                          const QString& keyword, bool* fileRead)
{
    if (fileRead)
        *fileRead = false;
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return singleLine(QStringLiteral("Help file not found: ") + fileName);
    int status = 0;
    const std::vector<TRichParagraph>& paragraphs = cache.Paragraphs(fileName, status);
    if (status != 0)
        return singleLine(QStringLiteral("File could not be loaded: ") + fileName);
    if (fileRead)
        *fileRead = true;
    const QString name = QuickHelpSectionName(topic, keyword);
    const TQuickHelpSection section = name.isEmpty() ? TQuickHelpSection{} : FindQuickHelpSection(paragraphs, name);
    if (section.Heading < 0)
        return singleLine(QStringLiteral("No quick help available for this function"));
    // Copies the section out of the cache, so a later reload leaves the result untouched.
    return {paragraphs.begin() + section.First, paragraphs.begin() + section.End};
}

// Each paragraph becomes one margin-free <p>; run text is escaped and each tab becomes four
// no-break spaces. Colour keeps red in the lowest byte and is written as #RRGGBB, e.g. 0x0080FF
// gives #ff8000; the span is innermost, bold outermost.
QString QuickHelpHtml(const std::vector<TRichParagraph>& paragraphs)
{
    QString html;
    for (const TRichParagraph& p : paragraphs) {
        html += QLatin1String("<p style=\"margin:0\">");
        for (const TRichRun& run : p.Runs) {
            QString text = run.Text.toHtmlEscaped();
            text.replace(QLatin1Char('\t'), QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;"));
            if (run.HasColor)
                text = QStringLiteral("<span style=\"color:#%1%2%3\">")
                           .arg(run.Color & 0xFF, 2, 16, QLatin1Char('0'))
                           .arg((run.Color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                           .arg((run.Color >> 16) & 0xFF, 2, 16, QLatin1Char('0')) +
                       text + QLatin1String("</span>");
            if (run.Underline)
                text = QLatin1String("<u>") + text + QLatin1String("</u>");
            if (run.Italic)
                text = QLatin1String("<i>") + text + QLatin1String("</i>");
            if (run.Bold)
                text = QLatin1String("<b>") + text + QLatin1String("</b>");
            html += text;
        }
        // A paragraph without runs gets a no-break space so its blank line still shows.
        if (p.Runs.empty())
            html += QLatin1String("&nbsp;");
        html += QLatin1String("</p>");
    }
    return html;
}
