// Formulas in a small part of LaTeX's notation: parser, box layout after TeX's rules in simplified
// form, and drawing.

#include "MathFormula.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// ---- Nodes -----------------------------------------------------------------------------------------

// The classes of TeX's spacing table.
enum class Atom { Ord, Op, Bin, Rel, Open, Close, Punct };
// How a Char's glyphs are set: glyphs() turns Italic and Bold into the font's italic and bold
// flags, and Upright sets neither.
enum class Face { Italic, Upright, Bold };

// One item of the parsed formula tree. Which fields mean something depends on K, and layout reads
// them through build().
struct Node {
    // Row also serves as the empty node: a default Node is a Row with no Kids, which the parser
    // uses for an empty script base and for absent scripts.
    enum class Kind { Row, Char, Word, Frac, Sqrt, Scripts, Fenced, Matrix, Accent, Space, BigOp, Lines };
    Kind K = Kind::Row;
    // Spacing class read by buildRow. Scripts nodes copy their base's class, and groups keep the
    // default Ord.
    Atom Class = Atom::Ord;
    Face Style = Face::Italic;
    QString Text;        // Char, Word, BigOp: the text; Accent: the accent's name; Matrix: the fences
    QString Left, Right;  // Fenced: delimiters ("." none)
    double Mu = 0;        // Space: in 1/18 em
    std::vector<Node> Kids;                    // Row items; Frac num, den; Sqrt body; Scripts base, sup, sub
    std::vector<std::vector<Node>> Rows;       // Matrix and Lines: rows of cells (each a Row)
    // Set when any & split a cell. lines() then aligns the cells right and left in turn instead of
    // centring each line.
    bool Aligned = false;                      // Lines: & present
};

// Wraps items in a Row. It puts a Row around a single node so the node can carry a chosen class or
// stand where a Row is required.
Node row(std::vector<Node> items = {})
{
    Node n;
    n.K = Node::Kind::Row;
    n.Kids = std::move(items);
    return n;
}

// Name is the command after the backslash, and Text is the UTF-16 string drawn for it.
struct Symbol {
    const char* Name;
    const char16_t* Text;
    Atom Class;
    Face Style;
};

// Greek lower case is italic, upper case upright, as in print.
const Symbol kSymbols[] = {
    {"alpha", u"α", Atom::Ord, Face::Italic},     {"beta", u"β", Atom::Ord, Face::Italic},
    {"gamma", u"γ", Atom::Ord, Face::Italic},     {"delta", u"δ", Atom::Ord, Face::Italic},
    {"epsilon", u"ϵ", Atom::Ord, Face::Italic},   {"varepsilon", u"ε", Atom::Ord, Face::Italic},
    {"zeta", u"ζ", Atom::Ord, Face::Italic},      {"eta", u"η", Atom::Ord, Face::Italic},
    {"theta", u"θ", Atom::Ord, Face::Italic},     {"vartheta", u"ϑ", Atom::Ord, Face::Italic},
    {"iota", u"ι", Atom::Ord, Face::Italic},      {"kappa", u"κ", Atom::Ord, Face::Italic},
    {"lambda", u"λ", Atom::Ord, Face::Italic},    {"mu", u"μ", Atom::Ord, Face::Italic},
    {"nu", u"ν", Atom::Ord, Face::Italic},        {"xi", u"ξ", Atom::Ord, Face::Italic},
    {"pi", u"π", Atom::Ord, Face::Italic},        {"varpi", u"ϖ", Atom::Ord, Face::Italic},
    {"rho", u"ρ", Atom::Ord, Face::Italic},       {"varrho", u"ϱ", Atom::Ord, Face::Italic},
    {"sigma", u"σ", Atom::Ord, Face::Italic},     {"varsigma", u"ς", Atom::Ord, Face::Italic},
    {"tau", u"τ", Atom::Ord, Face::Italic},       {"upsilon", u"υ", Atom::Ord, Face::Italic},
    {"phi", u"ϕ", Atom::Ord, Face::Italic},       {"varphi", u"φ", Atom::Ord, Face::Italic},
    {"chi", u"χ", Atom::Ord, Face::Italic},       {"psi", u"ψ", Atom::Ord, Face::Italic},
    {"omega", u"ω", Atom::Ord, Face::Italic},     {"Gamma", u"Γ", Atom::Ord, Face::Upright},
    {"Delta", u"Δ", Atom::Ord, Face::Upright},    {"Theta", u"Θ", Atom::Ord, Face::Upright},
    {"Lambda", u"Λ", Atom::Ord, Face::Upright},   {"Xi", u"Ξ", Atom::Ord, Face::Upright},
    {"Pi", u"Π", Atom::Ord, Face::Upright},       {"Sigma", u"Σ", Atom::Ord, Face::Upright},
    {"Upsilon", u"Υ", Atom::Ord, Face::Upright},  {"Phi", u"Φ", Atom::Ord, Face::Upright},
    {"Psi", u"Ψ", Atom::Ord, Face::Upright},      {"Omega", u"Ω", Atom::Ord, Face::Upright},
    {"cdot", u"·", Atom::Bin, Face::Upright},     {"times", u"×", Atom::Bin, Face::Upright},
    {"pm", u"±", Atom::Bin, Face::Upright},       {"mp", u"∓", Atom::Bin, Face::Upright},
    {"div", u"÷", Atom::Bin, Face::Upright},      {"circ", u"∘", Atom::Bin, Face::Upright},
    {"approx", u"≈", Atom::Rel, Face::Upright},   {"le", u"≤", Atom::Rel, Face::Upright},
    {"leq", u"≤", Atom::Rel, Face::Upright},      {"ge", u"≥", Atom::Rel, Face::Upright},
    {"geq", u"≥", Atom::Rel, Face::Upright},      {"ne", u"≠", Atom::Rel, Face::Upright},
    {"neq", u"≠", Atom::Rel, Face::Upright},      {"equiv", u"≡", Atom::Rel, Face::Upright},
    {"sim", u"∼", Atom::Rel, Face::Upright},      {"propto", u"∝", Atom::Rel, Face::Upright},
    {"in", u"∈", Atom::Rel, Face::Upright},       {"to", u"→", Atom::Rel, Face::Upright},
    {"rightarrow", u"→", Atom::Rel, Face::Upright}, {"leftarrow", u"←", Atom::Rel, Face::Upright},
    {"Rightarrow", u"⇒", Atom::Rel, Face::Upright}, {"perp", u"⊥", Atom::Rel, Face::Upright},
    {"partial", u"∂", Atom::Ord, Face::Upright},  {"infty", u"∞", Atom::Ord, Face::Upright},
    {"nabla", u"∇", Atom::Ord, Face::Upright},    {"prime", u"′", Atom::Ord, Face::Upright},
    {"ldots", u"…", Atom::Ord, Face::Upright},    {"dots", u"…", Atom::Ord, Face::Upright},
    {"cdots", u"⋯", Atom::Ord, Face::Upright},    {"vdots", u"⋮", Atom::Ord, Face::Upright},
    {"ddots", u"⋱", Atom::Ord, Face::Upright},    {"top", u"⊤", Atom::Ord, Face::Upright},
    {"degree", u"°", Atom::Ord, Face::Upright},   {"{", u"{", Atom::Open, Face::Upright},
    {"}", u"}", Atom::Close, Face::Upright},      {"%", u"%", Atom::Ord, Face::Upright},
    {"$", u"$", Atom::Ord, Face::Upright},        {"_", u"_", Atom::Ord, Face::Upright},
    {"#", u"#", Atom::Ord, Face::Upright},        {"&", u"&", Atom::Ord, Face::Upright},
    {"|", u"‖", Atom::Ord, Face::Upright},
};

// These commands become upright words of class Op, so TeX's thin space stands between, for
// example, \sin and a following x.
const char* const kFunctions[] = {"sin", "cos", "tan", "cot", "arcsin", "arccos", "arctan", "sinh", "cosh",
                                  "tanh", "exp", "ln", "log", "lg", "det", "min", "max", "lim", "arg", "sgn"};

// Linear search in table order: the first entry whose Name equals the command wins, and the result
// is null when none does.
const Symbol* findSymbol(const QString& name)
{
    for (const Symbol& s : kSymbols)
        if (name == QLatin1String(s.Name))
            return &s;
    return nullptr;
}

// ---- Parser ----------------------------------------------------------------------------------------

class Parser {
public:
    // display allows \\, & outside environments, and \tag.
    Parser(const QString& tex, bool display) : s_(tex), display_(display) {}

    // Parses the whole input in one call. On success out gets the tree and tag gets the trimmed
    // \tag text, which is empty without one. On failure only error is set, and out keeps its old
    // value.
    bool parse(Node& out, QString& tag, QString& error)
    {
        // Top level: no environment and not inside a group.
        Node result = parseLines(QString(), false);
        // parseLines stops at a character it does not take. Anything left over is reported here,
        // unless an earlier error already stands.
        if (error_.isEmpty() && pos_ < s_.size())
            fail(QStringLiteral("unexpected \"%1\"").arg(s_[pos_]));
        if (!error_.isEmpty()) {
            error = error_;
            return false;
        }
        out = std::move(result);
        tag = tag_;
        return true;
    }

private:
    // Keeps only the first message. Later failures, often consequences of the first, never
    // overwrite it.
    void fail(const QString& message)
    {
        if (error_.isEmpty())
            error_ = message;
    }
    void skipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    bool atEnd() { return pos_ >= s_.size(); }
    // The command name after a backslash at pos_ (letters, or one other character).
    QString peekCommand(qsizetype at) const
    {
        // Empty when at is not a backslash, or when the backslash is the last character.
        if (at >= s_.size() || s_[at] != QLatin1Char('\\') || at + 1 >= s_.size())
            return QString();
        qsizetype end = at + 1;
        // A non-letter after the backslash is a one-character command, such as \, \{ or \\.
        if (!s_[end].isLetter())
            return QString(s_[end]);
        // Only ASCII letters extend the name, so "\alphaβ" reads as \alpha followed by β.
        while (end < s_.size() && s_[end].isLetter() && s_[end].unicode() < 128)
            ++end;
        return s_.mid(at + 1, end - at - 1);
    }
    QString takeCommand()
    {
        const QString name = peekCommand(pos_);
        // Steps past the backslash and the name. With an empty name this moves one character, past
        // the backslash alone.
        pos_ += 1 + name.size();
        return name;
    }
    // A { } group's raw text (for \text, \begin, \tag).
    QString rawGroup(const QString& what)
    {
        skipBlanks();
        if (atEnd() || s_[pos_] != QLatin1Char('{')) {
            fail(QStringLiteral("%1 needs {...}").arg(what));
            return QString();
        }
        // The group ends at the first "}", so braces do not nest here: "\text{a{b}}" yields "a{b",
        // which \text then rejects.
        const qsizetype close = s_.indexOf(QLatin1Char('}'), pos_);
        if (close < 0) {
            fail(QStringLiteral("%1: missing }").arg(what));
            return QString();
        }
        const QString text = s_.mid(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        return text;
    }

    // Rows separated by \\ and cells by &, up to the end, a closing "}" (not taken) or \end{env}.
    Node parseLines(const QString& environment, bool inGroup)
    {
        // Starts with one row. Each row is a list of cells, one per & section, and each cell is
        // the Row that parseRow returns.
        std::vector<std::vector<Node>> rows(1);
        bool aligned = false;
        for (;;) {
            // parseRow stops at &, \\, }, \end, \right or the end, and the checks below tell which
            // of these it met.
            rows.back().push_back(parseRow(inGroup));
            if (!error_.isEmpty())
                return Node();
            skipBlanks();
            if (atEnd()) {
                if (!environment.isEmpty())
                    fail(QStringLiteral("\\begin{%1} without \\end{%1}").arg(environment));
                break;
            }
            // & opens a new cell in the same row and marks the lines as aligned.
            if (s_[pos_] == QLatin1Char('&')) {
                ++pos_;
                aligned = true;
                continue;
            }
            // The } is left for parseGroup to take. At top level or inside an environment nothing
            // here opened it.
            if (s_[pos_] == QLatin1Char('}')) {
                if (!inGroup || !environment.isEmpty())
                    fail(QStringLiteral("unmatched }"));
                break;
            }
            const QString command = peekCommand(pos_);
            if (command == QLatin1String("\\")) {
                takeCommand();
                rows.emplace_back();
                continue;
            }
            // \end is taken together with its name, which must match the environment this call was
            // opened for.
            if (command == QLatin1String("end")) {
                takeCommand();
                const QString name = rawGroup(QStringLiteral("\\end"));
                if (name != environment)
                    fail(environment.isEmpty() ? QStringLiteral("\\end{%1} without \\begin").arg(name)
                                               : QStringLiteral("\\begin{%1} ended by \\end{%2}").arg(environment, name));
                break;
            }
            // \right is not taken here: the \left branch of parseAtom checks for it and takes it
            // with its delimiter. It may end these lines only while a \left is open and no
            // environment is.
            if (command == QLatin1String("right")) {
                if (fences_ == 0 || !environment.isEmpty())
                    fail(QStringLiteral("\\right without \\left"));
                break;
            }
            fail(QStringLiteral("unexpected \"%1\"").arg(s_[pos_]));
            break;
        }
        // A trailing \\ makes no empty line.
        if (rows.size() > 1 && rows.back().size() == 1 && rows.back().front().Kids.empty())
            rows.pop_back();
        // A single cell outside an environment is returned bare, so plain formulas and groups get
        // no Lines wrapper. For example, "a+b" gives one Row.
        if (rows.size() == 1 && rows.front().size() == 1 && environment.isEmpty())
            return std::move(rows.front().front());
        // Several rows or cells outside an environment are allowed only at the top of a display
        // formula.
        if (environment.isEmpty() && !display_ && !inGroup) {
            fail(aligned ? QStringLiteral("& outside an environment") : QStringLiteral("\\\\ in a formula within the text"));
            return Node();
        }
        if (inGroup && environment.isEmpty()) {
            fail(aligned ? QStringLiteral("& inside { }") : QStringLiteral("\\\\ inside { }"));
            return Node();
        }
        // An environment's body reaches this point even when it holds a single cell, so
        // \begin{...} yields Lines.
        Node n;
        n.K = Node::Kind::Lines;
        n.Rows = std::move(rows);
        n.Aligned = aligned;
        return n;
    }

    // Items up to &, \\, }, \end, \right or the end.
    Node parseRow(bool inGroup)
    {
        // Each atom goes through attachScripts, which appends it to r, wrapped in Scripts if
        // scripts follow it.
        Node r = row();
        for (;;) {
            skipBlanks();
            if (atEnd() || !error_.isEmpty())
                break;
            const QChar c = s_[pos_];
            if (c == QLatin1Char('&') || c == QLatin1Char('}'))
                break;
            if (c == QLatin1Char('\\')) {
                const QString command = peekCommand(pos_);
                if (command == QLatin1String("\\") || command == QLatin1String("end") || command == QLatin1String("right"))
                    break;
            }
            if (c == QLatin1Char('^') || c == QLatin1Char('_') || c == QLatin1Char('\'')) {
                // A script with nothing before it stands on an empty base.
                attachScripts(r, Node());
                continue;
            }
            // parseAtom runs only while pos_ is before a character, because the loop breaks at the
            // end first.
            Node atom = parseAtom(inGroup);
            if (!error_.isEmpty())
                break;
            if (atom.K == Node::Kind::Row && atom.Kids.empty() && atom.Text == QLatin1String("tag"))
                continue;  // \tag was taken
            // Scripts and primes after the atom are taken here too, so the loop next sees the
            // character after them.
            attachScripts(r, std::move(atom));
        }
        return r;
    }

    // Takes the scripts that follow the atom (and primes) and appends the result to the row.
    void attachScripts(Node& r, Node atom)
    {
        // sup and sub stay default Nodes when absent. Their Text is then set to "none" below.
        Node sup, sub;
        bool hasSup = false, hasSub = false;
        // Primes may come before, between or after the scripts, and all of them are gathered here.
        QString primes;
        for (;;) {
            skipBlanks();
            if (atEnd())
                break;
            const QChar c = s_[pos_];
            if (c == QLatin1Char('\'')) {
                ++pos_;
                primes += QChar(0x2032);
                continue;
            }
            if (c != QLatin1Char('^') && c != QLatin1Char('_'))
                break;
            ++pos_;
            // has refers to the flag of the script being read, so one branch handles both ^ and _.
            // A second ^ or _ on the same atom fails.
            bool& has = c == QLatin1Char('^') ? hasSup : hasSub;
            if (has) {
                fail(c == QLatin1Char('^') ? QStringLiteral("double superscript") : QStringLiteral("double subscript"));
                return;
            }
            has = true;
            (c == QLatin1Char('^') ? sup : sub) = parseArgument(QString(c));
            if (!error_.isEmpty())
                return;
        }
        // Primes are drawn as a Char after the base, in the base's size, not as a script.
        if (!primes.isEmpty()) {
            // The fonts' primes stand raised already: they follow the base in its size, and the
            // scripts follow them (x'^2 is x′²).
            Node prime;
            prime.K = Node::Kind::Char;
            prime.Style = Face::Upright;
            // Each pair of primes becomes one double prime, so three primes give ″′.
            prime.Text = primes.replace(QString(2, QChar(0x2032)), QString(QChar(0x2033)));
            const Atom cls = atom.Class;
            // The wrapping Row takes the base's class, so f' is spaced like f.
            atom = row({std::move(atom), std::move(prime)});
            atom.Class = cls;
        }
        // Without scripts the atom, primes included, is appended as it is.
        if (!hasSup && !hasSub) {
            r.Kids.push_back(std::move(atom));
            return;
        }
        Node n;
        n.K = Node::Kind::Scripts;
        // Class copied from the base. firstClass in layout also reads the base directly.
        n.Class = atom.Class;
        n.Kids.push_back(std::move(atom));
        n.Kids.push_back(hasSup ? std::move(sup) : Node{});
        n.Kids.push_back(hasSub ? std::move(sub) : Node{});
        // A default Node is an empty Row, just like an empty group {}. The marker "none" therefore
        // tells scripts() which script is absent, and x^{} keeps an empty superscript.
        n.Kids[1].Text = hasSup ? n.Kids[1].Text : QStringLiteral("none");
        n.Kids[2].Text = hasSub ? n.Kids[2].Text : QStringLiteral("none");
        r.Kids.push_back(std::move(n));
    }

    // One argument: a { } group or a single character or command.
    Node parseArgument(const QString& what)
    {
        skipBlanks();
        if (atEnd()) {
            fail(QStringLiteral("%1 without its argument").arg(what));
            return Node();
        }
        // These characters end a row or start another script, so none of them can begin an
        // argument.
        const QChar c = s_[pos_];
        if (c == QLatin1Char('}') || c == QLatin1Char('&') || c == QLatin1Char('^') || c == QLatin1Char('_')) {
            fail(QStringLiteral("%1 without its argument").arg(what));
            return Node();
        }
        if (c.isDigit()) {  // x^23 raises the 2 only, as TeX does
            Node digit;
            digit.K = Node::Kind::Char;
            digit.Style = Face::Upright;
            digit.Text = QString(c);
            ++pos_;
            return digit;
        }
        // parseAtom takes exactly one atom: a letter, a number, a group, or a command with its own
        // arguments. So x^\frac12 raises the whole fraction.
        return parseAtom(false);
    }

    Node parseGroup()
    {
        ++pos_;  // {
        Node content = parseLines(QString(), true);
        if (!error_.isEmpty())
            return Node();
        if (atEnd() || s_[pos_] != QLatin1Char('}')) {
            fail(QStringLiteral("missing }"));
            return Node();
        }
        ++pos_;
        // A group's content is normally a Row already, and the result has class Ord whatever it
        // holds. So {+} is spaced as an ordinary symbol.
        if (content.K != Node::Kind::Row)
            content = row({std::move(content)});
        return content;
    }

    // Walks the whole subtree, matrix and line cells included.
    void setFace(Node& n, Face face)
    {
        // Only letters change face, unless bold is asked for. \mathrm{2x} makes x upright and
        // leaves 2 as it was, while \mathbf also thickens digits and symbols.
        if (n.K == Node::Kind::Char && (n.Text.front().isLetter() || face == Face::Bold))
            n.Style = face;
        for (Node& kid : n.Kids)
            setFace(kid, face);
        for (auto& cells : n.Rows)
            for (Node& cell : cells)
                setFace(cell, face);
    }

    // Returns the delimiter in the form delimiter() in layout draws it, with \| as ‖. On failure
    // the result is empty.
    QString takeDelimiter(const QString& what)
    {
        skipBlanks();
        if (atEnd()) {
            fail(QStringLiteral("%1 without a delimiter").arg(what));
            return QString();
        }
        const QChar c = s_[pos_];
        // "." stands for no delimiter.
        if (QStringLiteral("()[]|./").contains(c)) {
            ++pos_;
            return QString(c);
        }
        const QString command = peekCommand(pos_);
        if (command == QLatin1String("{") || command == QLatin1String("}") || command == QLatin1String("|")) {
            takeCommand();
            return command == QLatin1String("|") ? QStringLiteral("‖") : command;
        }
        fail(QStringLiteral("%1 with an unknown delimiter").arg(what));
        return QString();
    }

    // Parses one atom at pos_. Every caller guarantees that pos_ is before a character.
    Node parseAtom(bool inGroup)
    {
        Q_UNUSED(inGroup);
        const QChar c = s_[pos_];
        Node n;
        n.K = Node::Kind::Char;
        // Braces give a group, always a Row.
        if (c == QLatin1Char('{'))
            return parseGroup();
        if (c == QLatin1Char('$')) {
            fail(QStringLiteral("\"$\" inside a formula (write \\$)"));
            return n;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
            // A number with its decimal point is one piece.
            qsizetype end = pos_;
            // A point joins the number only when a digit follows it. So "3." is 3 followed by a
            // period, and ".5" is one number.
            while (end < s_.size() &&
                   (s_[end].isDigit() || (s_[end] == QLatin1Char('.') && end + 1 < s_.size() && s_[end + 1].isDigit())))
                ++end;
            n.Text = s_.mid(pos_, end - pos_);
            n.Style = Face::Upright;
            pos_ = end;
            return n;
        }
        // Each letter is its own italic atom, so "ab" becomes two Chars.
        if (c.isLetter()) {
            n.Text = QString(c);
            n.Style = Face::Italic;
            ++pos_;
            return n;
        }
        // Any other plain character becomes an upright Ord unless the switch gives it a class.
        // Non-ASCII characters pass through as they are.
        if (c != QLatin1Char('\\')) {
            ++pos_;
            n.Style = Face::Upright;
            n.Text = QString(c);
            switch (c.unicode()) {
            case '+': n.Class = Atom::Bin; break;
            // The hyphen is drawn as U+2212, the minus sign, and * as U+2217.
            case '-': n.Class = Atom::Bin; n.Text = QString(QChar(0x2212)); break;
            case '*': n.Class = Atom::Bin; n.Text = QString(QChar(0x2217)); break;
            case '=': case '<': case '>': case ':': n.Class = Atom::Rel; break;
            case ',': case ';': n.Class = Atom::Punct; break;
            case '(': case '[': n.Class = Atom::Open; break;
            case ')': case ']': n.Class = Atom::Close; break;
            case '.': case '/': case '|': case '!': case '?': break;
            default:
                // ASCII control characters and the listed signs fail. Every other character is
                // accepted.
                if (c.unicode() < 128 && !c.isPrint()) {
                    fail(QStringLiteral("unexpected character"));
                } else if (c.unicode() < 128 && QStringLiteral("\"#%~@`").contains(c)) {
                    fail(QStringLiteral("\"%1\" is not understood in a formula").arg(c));
                }
                break;
            }
            return n;
        }

        // Kept so that an unknown command leaves pos_ on its backslash.
        const qsizetype at = pos_;
        const QString name = takeCommand();
        // The name is empty both when the backslash is last and when a non-ASCII letter follows
        // it.
        if (name.isEmpty()) {
            fail(QStringLiteral("a lone \\ at the end"));
            return n;
        }
        // Table symbols are checked first, so a name listed there never reaches the commands
        // below.
        if (const Symbol* symbol = findSymbol(name)) {
            n.Text = QString::fromUtf16(symbol->Text);
            n.Class = symbol->Class;
            n.Style = symbol->Style;
            return n;
        }
        for (const char* function : kFunctions)
            if (name == QLatin1String(function)) {
                n.K = Node::Kind::Word;
                n.Text = name;
                n.Class = Atom::Op;
                n.Style = Face::Upright;
                return n;
            }
        // At a base of 16 px, \, is 3 × 16 / 18 ≈ 2.67 px wide and \quad is 16 px. \! is negative
        // and pulls its neighbours closer.
        if (name == QLatin1String(",") || name == QLatin1String(":") || name == QLatin1String(";") ||
            name == QLatin1String("!") || name == QLatin1String(" ") || name == QLatin1String("quad") ||
            name == QLatin1String("qquad")) {
            n.K = Node::Kind::Space;
            n.Mu = name == QLatin1String(",")   ? 3
                   : name == QLatin1String(":") ? 4
                   : name == QLatin1String(";") ? 5
                   : name == QLatin1String("!") ? -3
                   : name == QLatin1String(" ") ? 6
                   : name == QLatin1String("quad") ? 18
                                                   : 36;
            return n;
        }
        // Numerator first, then denominator. Each may be a single character, so \frac12 is one
        // half.
        if (name == QLatin1String("frac")) {
            n.K = Node::Kind::Frac;
            n.Kids.push_back(parseArgument(QStringLiteral("\\frac")));
            n.Kids.push_back(parseArgument(QStringLiteral("\\frac")));
            return n;
        }
        // An optional [index] is rejected before the argument is read.
        if (name == QLatin1String("sqrt")) {
            skipBlanks();
            if (!atEnd() && s_[pos_] == QLatin1Char('[')) {
                fail(QStringLiteral("\\sqrt[n] is not supported"));
                return n;
            }
            n.K = Node::Kind::Sqrt;
            n.Kids.push_back(parseArgument(QStringLiteral("\\sqrt")));
            return n;
        }
        // BigOp holds only the glyph. Limits come from scripts attached afterwards, which layout
        // stacks over and under it in display style.
        if (name == QLatin1String("sum") || name == QLatin1String("prod")) {
            n.K = Node::Kind::BigOp;
            n.Class = Atom::Op;
            n.Style = Face::Upright;
            n.Text = name == QLatin1String("sum") ? QStringLiteral("∑") : QStringLiteral("∏");
            return n;
        }
        // Returns the argument itself with its faces changed by setFace, not a new node.
        if (name == QLatin1String("mathrm") || name == QLatin1String("mathbf") || name == QLatin1String("mathit")) {
            Node content = parseArgument(QLatin1Char('\\') + name);
            setFace(content, name == QLatin1String("mathrm") ? Face::Upright
                             : name == QLatin1String("mathbf") ? Face::Bold
                                                               : Face::Italic);
            return content;
        }
        // The raw text is not parsed, and the spaces in it are kept and drawn.
        if (name == QLatin1String("text")) {
            n.K = Node::Kind::Word;
            n.Style = Face::Upright;
            n.Text = rawGroup(QStringLiteral("\\text"));
            if (n.Text.contains(QLatin1Char('\\')) || n.Text.contains(QLatin1Char('{')))
                fail(QStringLiteral("\\text{...} holds plain text only"));
            return n;
        }
        // The accent's name goes into Text and its one argument into Kids.
        if (name == QLatin1String("hat") || name == QLatin1String("bar") || name == QLatin1String("dot") ||
            name == QLatin1String("tilde") || name == QLatin1String("vec")) {
            n.K = Node::Kind::Accent;
            n.Text = name;
            n.Kids.push_back(parseArgument(QLatin1Char('\\') + name));
            return n;
        }
        if (name == QLatin1String("left")) {
            n.K = Node::Kind::Fenced;
            n.Class = Atom::Ord;
            n.Left = takeDelimiter(QStringLiteral("\\left"));
            if (!error_.isEmpty())
                return n;
            // fences_ counts the open \left commands, so that parseLines accepts a \right only
            // inside one.
            ++fences_;
            Node body = parseLines(QString(), true);
            --fences_;
            if (!error_.isEmpty())
                return n;
            // parseLines leaves pos_ on \right if it stopped there. Anything else means there is
            // no matching \right.
            if (peekCommand(pos_) != QLatin1String("right")) {
                fail(QStringLiteral("\\left without \\right"));
                return n;
            }
            takeCommand();
            n.Right = takeDelimiter(QStringLiteral("\\right"));
            // The body is stored as a Row.
            n.Kids.push_back(body.K == Node::Kind::Row ? std::move(body) : row({std::move(body)}));
            return n;
        }
        // The environment name is read raw, and then the body up to the matching \end.
        if (name == QLatin1String("begin")) {
            const QString environment = rawGroup(QStringLiteral("\\begin"));
            static const QStringList known{QStringLiteral("matrix"), QStringLiteral("pmatrix"), QStringLiteral("bmatrix"),
                                           QStringLiteral("vmatrix"), QStringLiteral("aligned")};
            if (!known.contains(environment)) {
                fail(QStringLiteral("unknown environment \"%1\"").arg(environment));
                return n;
            }
            Node body = parseLines(environment, true);
            if (!error_.isEmpty())
                return n;
            if (body.K != Node::Kind::Lines) {  // one cell
                Node lines;
                lines.K = Node::Kind::Lines;
                lines.Rows = {{std::move(body)}};
                body = std::move(lines);
            }
            // aligned has no fences and stays Lines. The matrix kinds become Matrix, with their
            // pair of fences in Text.
            if (environment == QLatin1String("aligned"))
                return body;
            body.K = Node::Kind::Matrix;
            // Text holds the left and right delimiters as two characters; plain matrix has none.
            body.Text = environment == QLatin1String("pmatrix")   ? QStringLiteral("()")
                        : environment == QLatin1String("bmatrix") ? QStringLiteral("[]")
                        : environment == QLatin1String("vmatrix") ? QStringLiteral("||")
                                                                  : QString();
            return body;
        }
        // The tag text is kept apart from the tree and given to the caller through parse().
        if (name == QLatin1String("tag")) {
            const QString tag = rawGroup(QStringLiteral("\\tag"));
            if (!display_)
                fail(QStringLiteral("\\tag in a formula within the text"));
            else if (!tag_.isEmpty())
                fail(QStringLiteral("\\tag given twice"));
            tag_ = tag.trimmed();
            // Marker node that parseRow recognises and drops.
            Node none = row();
            none.Text = QStringLiteral("tag");
            return none;
        }
        // Moves back to the backslash, so that the failure position is the command's start.
        pos_ = at;
        fail(QStringLiteral("unknown command \\%1").arg(name));
        return n;
    }

    // The formula source. pos_ indexes into it and only moves forward, except after an unknown
    // command.
    QString s_;
    bool display_ = false;
    qsizetype pos_ = 0;
    // Empty while parsing succeeds. Callers check it after each sub-parse and return early once it
    // is set.
    QString error_;
    QString tag_;
    // Raised and lowered around the body of each \left.
    int fences_ = 0;  // \left ... \right open around the place
};

// ---- Layout ----------------------------------------------------------------------------------------

// TeX's styles: display, text, script, scriptscript.
enum Style { Display = 0, Text = 1, Script = 2, ScriptScript = 3 };

// Scripts go down one style but never below ScriptScript. A superscript inside a superscript is
// ScriptScript, and so is any deeper one.
Style superStyle(Style s) { return s <= Text ? Script : ScriptScript; }
// The parts of a fraction go one style down: display fractions hold text-size parts, and text
// fractions hold script-size ones.
Style fractionStyle(Style s) { return s == Display ? Text : s == Text ? Script : ScriptScript; }

// Turns the parse tree into nested MathBox values measured in device pixels. Each builder returns
// a box with Width, Ascent, Descent and its children's offsets in At, relative to the box's own
// baseline at y = 0, with y growing downward.
class Layout {
public:
    Layout(const QFont& font, const QPaintDevice* device) : base_(font), device_(device)
    {
        // Without a device, 96 dpi is assumed.
        const double dpi = device ? device->logicalDpiY() : 96.0;
        // Point sizes are converted at dpi/72, so 12 pt at 96 dpi gives 16 px. A font sized in
        // pixels is used as it is.
        basePixels_ = base_.pointSizeF() > 0 ? base_.pointSizeF() * dpi / 72.0 : base_.pixelSize();
    }

    // Entry point and dispatcher. Every builder calls it back for its children, passing the style
    // each child should take.
    MathBox build(const Node& n, Style style)
    {
        switch (n.K) {
        case Node::Kind::Row: return buildRow(n.Kids, style, false);
        case Node::Kind::Char: return glyphs(n.Text, n.Style, style);
        // Words, meaning function names and \text, are always upright, whatever face the node
        // carries.
        case Node::Kind::Word: {
            MathBox b = glyphs(n.Text, Face::Upright, style);
            return b;
        }
        case Node::Kind::Space: {
            MathBox b;
            b.Kind = MathBox::Role::Space;
            // Converts mu to pixels: a \quad (18 mu) at an em of 16 px is 16 px wide, and in
            // Script style the em shrinks to 11.2 px.
            b.Width = n.Mu * em(style) / 18.0;
            return b;
        }
        case Node::Kind::Frac: return fraction(n, style);
        case Node::Kind::Sqrt: return root(n, style);
        case Node::Kind::Scripts: return scripts(n, style);
        case Node::Kind::Fenced: {
            MathBox body = build(n.Kids.front(), style);
            return fence(std::move(body), n.Left, n.Right, style);
        }
        case Node::Kind::Matrix: {
            // Matrix cells are set in text style, even inside a display formula.
            MathBox grid = lines(n, style == Display ? Text : style, true);
            if (n.Text.isEmpty())
                return grid;
            // The first and last characters of Text are the left and right fences.
            return fence(std::move(grid), n.Text.left(1), n.Text.right(1), style);
        }
        case Node::Kind::Lines: return lines(n, style, false);
        case Node::Kind::Accent: return accent(n, style);
        case Node::Kind::BigOp: return bigOperator(n, style);
        }
        return MathBox();
    }

private:
    // Display and Text share the full size. Script is 70 % of it and ScriptScript 50 %.
    double scale(Style s) const { return s <= Text ? 1.0 : s == Script ? 0.7 : 0.5; }
    double em(Style s) const { return basePixels_ * scale(s); }
    // The axis is where fraction bars, fences, matrices and big operators are centred, a quarter
    // em above the baseline.
    double axis(Style s) const { return 0.25 * em(s); }
    // Rule thickness comes from the text-size em, is at least 1 px, and is 15 % thinner in script
    // styles. At an em of 16 px it is max(1, 0.8) = 1 px.
    double rule(Style s) const { return std::max(1.0, 0.05 * em(Text)) * (s <= Text ? 1.0 : 0.85); }

    // The family is fixed here. Only the size of base_, in points or pixels, carries over, scaled
    // by the style and by extra.
    QFont font(Face face, Style s, double extra = 1.0) const
    {
        QFont f(QStringLiteral("DejaVu Serif"));
        if (base_.pointSizeF() > 0)
            f.setPointSizeF(base_.pointSizeF() * scale(s) * extra);
        else
            f.setPixelSize(std::max(1, int(std::lround(base_.pixelSize() * scale(s) * extra))));
        f.setItalic(face == Face::Italic);
        f.setBold(face == Face::Bold);
        return f;
    }

    // Measures with the device's metrics, so that the layout matches the drawing on that device.
    // extra enlarges the glyphs, as for big operators.
    MathBox glyphs(const QString& text, Face face, Style s, double extra = 1.0)
    {
        MathBox b;
        b.Kind = MathBox::Role::Glyphs;
        b.Text = text;
        b.Font = font(face, s, extra);
        const QFontMetricsF fm(b.Font, const_cast<QPaintDevice*>(device_));
        b.Width = fm.horizontalAdvance(text);
        const QRectF tight = fm.tightBoundingRect(text);
        // Heights of the glyphs themselves, but never below the x-height, so that scripts and
        // fractions keep their places over short letters.
        b.Ascent = std::max(-tight.top(), text.trimmed().isEmpty() ? 0.0 : fm.xHeight());
        // Descent is the ink below the baseline, and zero for glyphs that stay above it.
        b.Descent = std::max(0.0, tight.bottom());
        // The italic allowance keeps a slanted letter's top from running into the next item.
        if (face == Face::Italic)
            b.Width += 0.04 * em(s);  // room for the slant
        return b;
    }

    // For Scripts the spacing class comes from the base, so x^2 is spaced like x.
    static Atom firstClass(const Node& n) { return n.K == Node::Kind::Scripts ? n.Kids.front().Class : n.Class; }

    // The space between two neighbours in 1/18 em, after TeX's table (fractions and groups are Ord).
    static int spaceBetween(Atom left, Atom right, bool script)
    {
        // In script styles only the spaces passed with always = true remain, namely the thin
        // spaces beside Op. All other spaces become zero.
        auto mu = [script](int m, bool always = false) { return script && !always ? 0 : m; };
        // Example: Ord followed by Rel, as in "x=", gives 5 mu, which is 4.44 px at an em of 16
        // px. Op followed by Ord, as in \sin x, gives 3 mu.
        switch (left) {
        case Atom::Ord:
            if (right == Atom::Op) return mu(3, true);
            if (right == Atom::Bin) return mu(4);
            if (right == Atom::Rel) return mu(5);
            return 0;
        case Atom::Op:
            if (right == Atom::Ord || right == Atom::Op) return mu(3, true);
            if (right == Atom::Rel) return mu(5);
            return 0;
        case Atom::Bin:
            return mu(4);
        case Atom::Rel:
            if (right == Atom::Rel || right == Atom::Close || right == Atom::Punct) return 0;
            return mu(5);
        case Atom::Open:
            return 0;
        case Atom::Close:
            if (right == Atom::Op) return mu(3, true);
            if (right == Atom::Bin) return mu(4);
            if (right == Atom::Rel) return mu(5);
            return 0;
        case Atom::Punct:
            return mu(3);
        }
        return 0;
    }

    // leadingOrd: the row continues something before it (the right side of an & in aligned lines).
    MathBox buildRow(const std::vector<Node>& items, Style style, bool leadingOrd)
    {
        MathBox r;
        r.Kind = MathBox::Role::Row;
        // Binary operators with nothing to join become ordinary (a leading minus).
        std::vector<Atom> classes;
        // A Space item counts as Ord for the Bin check that follows.
        for (const Node& item : items)
            classes.push_back(item.K == Node::Kind::Space ? Atom::Ord : firstClass(item));
        // In "-x" the minus has nothing before it and becomes Ord, so no medium space follows it.
        // In "a+b" the + stays Bin. In "a+=" the + is followed by a Rel and becomes Ord.
        for (size_t i = 0; i < classes.size(); ++i) {
            if (classes[i] != Atom::Bin)
                continue;
            const bool before = i == 0 ? leadingOrd
                                       : (classes[i - 1] == Atom::Ord || classes[i - 1] == Atom::Close);
            const bool after = i + 1 < classes.size() && classes[i + 1] != Atom::Rel &&
                               classes[i + 1] != Atom::Close && classes[i + 1] != Atom::Punct;
            if (!before || !after)
                classes[i] = Atom::Ord;
        }
        double x = 0;
        // With leadingOrd the first item is spaced as if an Ord stood before it, so "&= b" in
        // aligned lines keeps its thick space before =.
        bool havePrevious = leadingOrd;
        Atom previous = Atom::Ord;
        for (size_t i = 0; i < items.size(); ++i) {
            const bool isSpace = items[i].K == Node::Kind::Space;
            // Space items get no table space before them and do not become the previous item. So
            // \, adds to the table's space between its neighbours and does not replace it.
            if (havePrevious && !isSpace)
                x += spaceBetween(previous, classes[i], style >= Script) * em(style) / 18.0;
            MathBox child = build(items[i], style);
            // Every child sits on the row's baseline, and the row's ascent and descent are the
            // largest among its items.
            r.At.emplace_back(x, 0);
            x += child.Width;
            r.Ascent = std::max(r.Ascent, child.Ascent);
            r.Descent = std::max(r.Descent, child.Descent);
            r.Children.push_back(std::move(child));
            if (!isSpace) {
                previous = classes[i];
                havePrevious = true;
            }
        }
        r.Width = x;
        return r;
    }

    MathBox fraction(const Node& n, Style style)
    {
        const Style inner = fractionStyle(style);
        MathBox num = build(n.Kids[0], inner);
        MathBox den = build(n.Kids[1], inner);
        const double t = rule(style);
        // The gap between the bar and each part is 3 rules in display style and 1.5 rules
        // otherwise.
        const double gap = style == Display ? 3 * t : t * 1.5;
        const double a = axis(style);
        const double pad = 0.12 * em(style);
        MathBox f;
        f.Kind = MathBox::Role::Fraction;
        f.Width = std::max(num.Width, den.Width) + 2 * pad;
        const double numShift = a + t / 2 + gap + num.Descent;  // baseline above ours
        const double denShift = -a + t / 2 + gap + den.Ascent;  // baseline below ours
        // With e = 16 px, t = 1 and a = 4 in display style, a numerator with no descent has its
        // baseline 4 + 0.5 + 3 = 7.5 px above the fraction's baseline.
        f.Ascent = numShift + num.Ascent;
        f.Descent = denShift + den.Descent;
        // The bar is centred on the axis and inset by pad/2 at each end, so it overhangs the wider
        // part by pad/2 on each side.
        f.Shape.addRect(QRectF(pad * 0.5, -a - t / 2, f.Width - pad, t));
        f.Filled = true;
        // Both parts are centred horizontally, and the negative y puts the numerator above.
        f.At = {QPointF((f.Width - num.Width) / 2, -numShift), QPointF((f.Width - den.Width) / 2, denShift)};
        f.Children.push_back(std::move(num));
        f.Children.push_back(std::move(den));
        return f;
    }

    MathBox root(const Node& n, Style style)
    {
        MathBox body = build(n.Kids[0], style);
        const double t = rule(style);
        // Room between the body's top and the overbar: a rule plus 0.2 em in display style, and
        // 2.5 rules otherwise.
        const double clearance = style == Display ? t + 0.2 * em(style) : 2.5 * t;
        // top is the overbar's centre line, with negative y above the baseline. bottom is where
        // the tip of the sign ends.
        const double top = -(body.Ascent + clearance + t / 2);
        const double bottom = body.Descent + t * 0.5;
        const double h = bottom - top;
        // The sign widens slowly with its height, 0.3 em plus 8 % of h, up to 0.6 em. With e = 16
        // and h = 20 it is min(9.6, 6.4) = 6.4 px.
        const double w = std::min(0.6 * em(style), 0.3 * em(style) + 0.08 * h);
        MathBox r;
        r.Kind = MathBox::Role::Root;
        QPainterPath sign;
        // An open path: a short rising stroke, the tick down to the tip at the bottom, the long
        // stroke up to the top, and then the overbar across the body.
        sign.moveTo(0, top + 0.62 * h);
        sign.lineTo(0.22 * w, top + 0.52 * h);
        sign.lineTo(0.5 * w, bottom);
        sign.lineTo(w, top);
        sign.lineTo(w + body.Width + 0.1 * em(style), top);
        r.Shape = sign;
        // PenWidth holds the rule thickness, which draw() uses when a shape is not filled.
        r.PenWidth = t;
        r.Width = w + body.Width + 0.15 * em(style);
        // The ascent reaches one rule above the overbar's centre line.
        r.Ascent = -top + t;
        r.Descent = std::max(body.Descent, bottom) + t / 2;
        r.At = {QPointF(w + 0.05 * em(style), 0)};
        r.Children.push_back(std::move(body));
        return r;
    }

    // Kids hold the base, the superscript and the subscript, in that order. The result always has
    // these three children with three offsets, the absent scripts as empty boxes.
    MathBox scripts(const Node& n, Style style)
    {
        // Limits are stacked only for \sum and \prod, and only in display style. In other styles
        // they become ordinary scripts.
        const bool limits = n.Kids[0].K == Node::Kind::BigOp && style == Display;
        MathBox base = build(n.Kids[0], style);
        // "none" in Text marks an absent script, as set by attachScripts.
        const bool hasSup = n.Kids[1].Text != QLatin1String("none");
        const bool hasSub = n.Kids[2].Text != QLatin1String("none");
        const Style small = superStyle(style);
        MathBox sup = hasSup ? build(n.Kids[1], small) : MathBox();
        MathBox sub = hasSub ? build(n.Kids[2], small) : MathBox();
        MathBox s;
        s.Kind = MathBox::Role::Scripts;
        const double e = em(style);
        if (limits) {
            const double gap = 0.15 * e;
            s.Width = std::max({base.Width, sup.Width, sub.Width});
            // Each limit clears the operator by 0.15 em, measured from the operator box's ascent
            // or descent.
            const double supShift = base.Ascent + gap + sup.Descent;
            const double subShift = base.Descent + gap + sub.Ascent;
            s.At = {QPointF((s.Width - base.Width) / 2, 0), QPointF((s.Width - sup.Width) / 2, -supShift),
                    QPointF((s.Width - sub.Width) / 2, subShift)};
            s.Ascent = hasSup ? supShift + sup.Ascent : base.Ascent;
            s.Descent = hasSub ? subShift + sub.Descent : base.Descent;
        } else {
            // Scripts on a plain glyph box are raised and dropped by fixed amounts only. On a
            // compound base, such as a fraction or a group, they also follow the base's own height
            // and depth.
            const bool simpleBase = base.Kind == MathBox::Role::Glyphs;
            const double xHeight = 0.5 * e;
            // Raised by the base's height less a drop, at least by a fixed amount of the style.
            double u = std::max(simpleBase ? 0.0 : base.Ascent - 0.25 * em(small),
                                (style == Display ? 0.42 : 0.38) * e);
            // The superscript's bottom stays at least an eighth of an em above the baseline: a
            // quarter of the x-height, which is taken as half an em.
            u = std::max(u, sup.Descent + 0.25 * xHeight);
            // The subscript drops further when a superscript is present.
            double v = std::max(simpleBase ? 0.0 : base.Descent + 0.1 * em(small), hasSup ? 0.25 * e : 0.18 * e);
            // The subscript's top stays at most 0.8 of the x-height above the baseline.
            v = std::max(v, sub.Ascent - 0.8 * xHeight);
            // Example: with u = 6, sup.Descent = 0, sub.Ascent = 5, v = 4 and one-pixel rules,
            // between = 6 − 1 = 5, which meets the clearance of 4, so nothing moves. With
            // sub.Ascent = 8, between is 2 and v grows by 2.
            if (hasSup && hasSub) {
                const double clearance = 4 * rule(style);
                const double between = (u - sup.Descent) - (sub.Ascent - v);
                if (between < clearance)
                    v += clearance - between;
            }
            // After an italic letter the superscript moves slightly right and the subscript
            // slightly left, following the slant.
            const bool italic = simpleBase && base.Font.italic();
            const double supX = base.Width + (italic ? 0.02 * e : 0.0);
            const double subX = base.Width - (italic ? 0.04 * e : 0.0);
            // The box ends at whichever script reaches farther, plus 0.05 em.
            s.Width = std::max(hasSup ? supX + sup.Width : base.Width, hasSub ? subX + sub.Width : base.Width) + 0.05 * e;
            s.At = {QPointF(0, 0), QPointF(supX, -u), QPointF(subX, v)};
            s.Ascent = std::max(base.Ascent, hasSup ? u + sup.Ascent : 0.0);
            s.Descent = std::max(base.Descent, hasSub ? v + sub.Descent : 0.0);
        }
        s.Children.push_back(std::move(base));
        s.Children.push_back(std::move(sup));
        s.Children.push_back(std::move(sub));
        return s;
    }

    MathBox bigOperator(const Node& n, Style style)
    {
        // The glyph is 45 % larger in display style and 10 % larger in every other style.
        MathBox op = glyphs(n.Text, Face::Upright, style, style == Display ? 1.45 : 1.1);
        op.Kind = MathBox::Role::Operator;
        // Centred on the axis.
        const double shift = (op.Ascent - op.Descent) / 2 - axis(style);
        // Example: Ascent 12, Descent 4 and an axis of 4 give shift = 0. Ascent 14 and Descent 2
        // give shift = 2, so the wrapper reports 12 and 4.
        op.Ascent -= shift;
        op.Descent += shift;
        // Drawn at the baseline moved down by the shift: a row inside keeps it.
        MathBox wrap;
        wrap.Kind = MathBox::Role::Row;
        wrap.Width = op.Width;
        wrap.Ascent = op.Ascent;
        wrap.Descent = op.Descent;
        wrap.At = {QPointF(0, shift)};
        // The glyph's own metrics are restored, because the shift is now carried by its offset
        // inside wrap.
        op.Ascent += shift;
        op.Descent -= shift;
        wrap.Children.push_back(std::move(op));
        return wrap;
    }

    // A delimiter of total height h centred on the axis, drawn as a shape; its width.
    double delimiter(const QString& d, double h, Style style, double x, QPainterPath& path, double& penWidth)
    {
        const double e = em(style);
        const double t = rule(style);
        const double a = axis(style);
        // The delimiter spans h, centred on the axis, which lies at y = −a.
        const double top = -a - h / 2;
        const double bottom = -a + h / 2;
        // No delimiter, "." or empty, leaves a blank of 0.1 em and draws nothing.
        if (d == QLatin1String(".") || d.isEmpty())
            return 0.1 * e;
        // penWidth is only ever raised here, so it ends as the largest pen used by the caller's
        // delimiters.
        penWidth = std::max(penWidth, t * 1.1);
        // Parentheses are closed crescents that are filled as they are. All other delimiters are
        // stroked into outlines by strokeOf, so the caller can fill every shape the same way.
        if (d == QLatin1String("(") || d == QLatin1String(")")) {
            const double w = std::min(0.5 * e, 0.3 * e + 0.04 * h);
            // The crescent gets thicker for taller delimiters, up to 0.16 em.
            const double thick = std::min(0.09 * e + 0.01 * h, 0.16 * e);
            const bool left = d == QLatin1String("(");
            const double outer = left ? x + 0.1 * w : x + 0.9 * w;
            const double end = left ? x + 0.85 * w : x + 0.15 * w;
            const double inner = left ? outer + thick : outer - thick;
            QPainterPath p;
            p.moveTo(end, top);
            p.cubicTo(outer, top + 0.25 * h, outer, bottom - 0.25 * h, end, bottom);
            p.cubicTo(inner, bottom - 0.27 * h, inner, top + 0.27 * h, end, top);
            p.closeSubpath();
            path.addPath(p);
            return w;
        }
        // Brackets: a vertical stem with short horizontal arms at the top and bottom, pointing
        // toward the body.
        if (d == QLatin1String("[") || d == QLatin1String("]")) {
            const double w = 0.33 * e;
            const bool left = d == QLatin1String("[");
            const double stem = left ? x + 0.3 * w : x + 0.7 * w;
            const double tip = left ? x + 0.9 * w : x + 0.1 * w;
            QPainterPath p;
            p.moveTo(tip, top);
            p.lineTo(stem, top);
            p.lineTo(stem, bottom);
            p.lineTo(tip, bottom);
            path.addPath(strokeOf(p, t * 1.1));
            return w;
        }
        // The single bar is 0.25 em wide with its stroke centred. The double bar is 0.4 em wide,
        // with strokes at 30 % and 70 % of its width.
        if (d == QLatin1String("|") || d == QStringLiteral("‖")) {
            const double w = d == QLatin1String("|") ? 0.25 * e : 0.4 * e;
            QPainterPath p;
            if (d == QLatin1String("|")) {
                p.moveTo(x + w / 2, top);
                p.lineTo(x + w / 2, bottom);
            } else {
                p.moveTo(x + 0.3 * w, top);
                p.lineTo(x + 0.3 * w, bottom);
                p.moveTo(x + 0.7 * w, top);
                p.lineTo(x + 0.7 * w, bottom);
            }
            path.addPath(strokeOf(p, t * 1.1));
            return w;
        }
        // Brace: a curve into the stem, down the stem, a point at the middle, and the mirror image
        // of this down to the bottom.
        if (d == QLatin1String("{") || d == QLatin1String("}")) {
            const double w = 0.45 * e;
            const bool left = d == QLatin1String("{");
            const double mid = (top + bottom) / 2;
            const double stem = left ? x + 0.5 * w : x + 0.5 * w;
            const double tip = left ? x + 0.1 * w : x + 0.9 * w;
            const double end = left ? x + 0.9 * w : x + 0.1 * w;
            QPainterPath p;
            p.moveTo(end, top);
            p.quadTo(stem, top, stem, top + 0.12 * h);
            p.lineTo(stem, mid - 0.12 * h);
            p.quadTo(stem, mid, tip, mid);
            p.quadTo(stem, mid, stem, mid + 0.12 * h);
            p.lineTo(stem, bottom - 0.12 * h);
            p.quadTo(stem, bottom, end, bottom);
            path.addPath(strokeOf(p, t * 1.2));
            return w;
        }
        // The slash leans across its full height, and its width grows with h.
        if (d == QLatin1String("/")) {
            const double w = 0.1 * e + 0.25 * h;
            QPainterPath p;
            p.moveTo(x + w, top);
            p.lineTo(x, bottom);
            path.addPath(strokeOf(p, t * 1.1));
            return w;
        }
        // Any other delimiter takes no room and draws nothing. takeDelimiter lets only the handled
        // ones through.
        return 0;
    }

    // Turns a centre line into the outline of a stroke of the given width, with flat ends and
    // mitred corners, so that it can be filled.
    static QPainterPath strokeOf(const QPainterPath& p, double width)
    {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setJoinStyle(Qt::MiterJoin);
        return stroker.createStroke(p);
    }

    // Surrounds body with a left and a right delimiter. The delimiter shapes go into f.Shape, and
    // the body is the box's only child.
    MathBox fence(MathBox body, const QString& left, const QString& right, Style style)
    {
        const double a = axis(style);
        // half is the reach above and below the axis needed to cover the body, at least half an
        // em. Ascent 12, descent 4, a = 4 and em 16 give max(8, 8, 8) = 8, so h = 17.6 px.
        const double half = std::max({body.Ascent - a, body.Descent + a, 0.5 * em(style)});
        const double h = 2 * half + 0.1 * em(style);
        MathBox f;
        f.Kind = MathBox::Role::Fence;
        f.Filled = true;
        double pen = 0;
        // 0.1 em is added to the body's width and the body starts halfway into it, leaving 0.05 em
        // between the body and each delimiter.
        double x = delimiter(left, h, style, 0, f.Shape, pen);
        f.At = {QPointF(x + 0.05 * em(style), 0)};
        x += body.Width + 0.1 * em(style);
        x += delimiter(right, h, style, x, f.Shape, pen);
        f.Width = x;
        // The box covers both the body and the delimiters, whichever reaches farther.
        f.Ascent = std::max(body.Ascent, a + h / 2);
        f.Descent = std::max(body.Descent, h / 2 - a);
        f.Children.push_back(std::move(body));
        return f;
    }

    // Matrix cells centred in their columns; aligned lines right and left in turn (the left side of
    // each & to its right, the right side to its left); lines without & centred.
    MathBox lines(const Node& n, Style style, bool matrix)
    {
        const double e = em(style);
        // Rows may hold different numbers of cells, and the fullest row sets the number of
        // columns.
        size_t columns = 0;
        for (const auto& cells : n.Rows)
            columns = std::max(columns, cells.size());
        std::vector<std::vector<MathBox>> boxes;
        std::vector<double> widths(columns, 0.0);
        for (const auto& cells : n.Rows) {
            boxes.emplace_back();
            for (size_t c = 0; c < cells.size(); ++c) {
                // In aligned lines each odd cell is the right side of an &, so its row is spaced
                // as if an Ord stood before it.
                const bool continues = !matrix && n.Aligned && c % 2 == 1;
                // Row cells are laid out directly through buildRow so that the leadingOrd flag can
                // be passed.
                MathBox b = cells[c].K == Node::Kind::Row ? buildRow(cells[c].Kids, style, continues) : build(cells[c], style);
                widths[c] = std::max(widths[c], b.Width);
                boxes.back().push_back(std::move(b));
            }
        }
        // Matrix columns stand 0.9 em apart. Aligned lines put 2 em between pairs, before columns
        // 2, 4 and so on, and nothing inside a pair, so "x &= 1 & y &= 2" reads as two equations
        // side by side.
        const double columnGap = matrix ? 0.9 * e : 0.0;
        const double pairGap = 2.0 * e;
        std::vector<double> left(columns, 0.0);
        double total = 0;
        // left[c] is each column's start, and total ends as the full width.
        for (size_t c = 0; c < columns; ++c) {
            if (c > 0)
                total += matrix ? columnGap : (c % 2 == 0 ? pairGap : 0.0);
            left[c] = total;
            total += widths[c];
        }
        MathBox g;
        g.Kind = matrix ? MathBox::Role::Matrix : MathBox::Role::Lines;
        g.Columns = int(columns);
        g.Width = total;
        // Baselines at least 1.2 em apart, with some room between a line's depth and the next height.
        const double strutAscent = 0.7 * e;
        const double strutDescent = 0.3 * e;
        // In aligned lines at an em of 16 px, two rows of short letters have baselines 0.3 + 0.45
        // + 0.7 = 1.45 em = 23.2 px apart.
        const double lineGap = matrix ? 0.25 * e : 0.45 * e;
        double y = 0;
        std::vector<double> baselines;
        // Each baseline follows the previous row's depth, the line gap and the row's own height.
        // Every row counts as at least 0.7 em high and 0.3 em deep.
        for (size_t r = 0; r < boxes.size(); ++r) {
            double ascent = strutAscent, descent = strutDescent;
            for (const MathBox& b : boxes[r]) {
                ascent = std::max(ascent, b.Ascent);
                descent = std::max(descent, b.Descent);
            }
            // The first baseline sits its row's height below the top, with y = 0 at the block's
            // top here.
            if (r == 0)
                y = ascent;
            else
                y += lineGap + ascent;
            baselines.push_back(y);
            y += descent;
        }
        const double height = y;
        // For example, a block 40 px tall on an axis of 4 px gives shift = 24, so the block's top
        // lies 24 px above the baseline and its bottom 16 px below.
        const double shift = height / 2 + axis(style);  // the middle on the axis
        for (size_t r = 0; r < boxes.size(); ++r) {
            for (size_t c = 0; c < boxes[r].size(); ++c) {
                MathBox& b = boxes[r][c];
                double x = left[c];
                // Matrix cells are centred in their columns, and lines without & are centred
                // across the full width. In aligned lines even cells end at their column's right
                // edge, and odd cells start at its left edge.
                if (matrix)
                    x += (widths[c] - b.Width) / 2;
                else if (!n.Aligned)
                    x = (total - b.Width) / 2;
                else if (c % 2 == 0)
                    x += widths[c] - b.Width;
                // Subtracting shift moves each baseline from top-based y into the formula's
                // baseline-based y.
                g.At.emplace_back(x, baselines[r] - shift);
                g.Children.push_back(std::move(b));
            }
            // Short rows are filled with empty cells, so that each row holds Columns children.
            for (size_t c = boxes[r].size(); c < columns; ++c) {
                g.At.emplace_back(left[c], baselines[r] - shift);
                g.Children.emplace_back();
            }
        }
        // Ascent and descent come from the centring, not from the rows' own heights.
        g.Ascent = shift;
        g.Descent = height - shift;
        return g;
    }

    MathBox accent(const Node& n, Style style)
    {
        MathBox body = build(n.Kids[0], style);
        const double e = em(style);
        const double t = rule(style);
        // Only an italic glyph base moves the mark to the right.
        const bool italic = body.Kind == MathBox::Role::Glyphs && body.Font.italic();
        const double skew = italic ? 0.08 * e : 0.0;  // over the slanted letter's top
        const double centre = body.Width / 2 + skew;
        // The mark's lower line lies 0.12 em above the body's top.
        const double base = -(body.Ascent + 0.12 * e);
        MathBox a;
        a.Kind = MathBox::Role::Accent;
        QPainterPath p;
        double markHeight = 0;
        const QString& kind = n.Text;
        // hat: a stroked caret 0.2 em high, 60 % as wide as the body but kept between 0.45 and 1.2
        // em.
        if (kind == QLatin1String("hat")) {
            const double w = std::min(std::max(0.45 * e, body.Width * 0.6), 1.2 * e);
            markHeight = 0.2 * e;
            p.moveTo(centre - w / 2, base);
            p.lineTo(centre, base - markHeight);
            p.lineTo(centre + w / 2, base);
            a.Shape = strokeOf(p, t);
        } else if (kind == QLatin1String("bar")) {
            // bar: a filled rule at least 0.4 em long.
            const double w = std::max(0.4 * e, body.Width * 0.85);
            markHeight = t;
            a.Shape.addRect(QRectF(centre - w / 2, base - t, w, t));
        } else if (kind == QLatin1String("dot")) {
            const double r = 0.07 * e;
            markHeight = 2 * r;
            a.Shape.addEllipse(QPointF(centre, base - r), r, r);
        } else if (kind == QLatin1String("tilde")) {
            const double w = std::max(0.45 * e, body.Width * 0.7);
            markHeight = 0.15 * e;
            p.moveTo(centre - w / 2, base);
            // The tilde is one cubic curve from left to right, with its control points above and
            // below its ends.
            p.cubicTo(centre - w / 4, base - 2 * markHeight, centre + w / 4, base + markHeight, centre + w / 2, base - markHeight);
            a.Shape = strokeOf(p, t);
        } else {  // vec
            const double w = std::max(0.5 * e, body.Width * 0.9);
            markHeight = 0.2 * e;
            p.moveTo(centre - w / 2, base - markHeight / 2);
            p.lineTo(centre + w / 2, base - markHeight / 2);
            // The arrowhead's two strokes meet at the right end of the shaft.
            p.moveTo(centre + w / 2 - 0.15 * e, base - markHeight);
            p.lineTo(centre + w / 2, base - markHeight / 2);
            p.lineTo(centre + w / 2 - 0.15 * e, base);
            a.Shape = strokeOf(p, t);
        }
        // Every accent shape is already a filled shape (bar, dot) or an outline from strokeOf, so
        // all of them are filled.
        a.Filled = true;
        a.Width = body.Width;
        // The box reaches one rule above the top of the mark.
        a.Ascent = -base + markHeight + t;
        a.Descent = body.Descent;
        // The body keeps its place, and the accent never widens the box, even when the mark
        // overhangs it.
        a.At = {QPointF(0, 0)};
        a.Children.push_back(std::move(body));
        return a;
    }

    QFont base_;
    const QPaintDevice* device_;
    double basePixels_ = 10;
};

// Draws box and then its children recursively, each child at origin plus its offset in At. At must
// hold one point per child.
void draw(QPainter& painter, const MathBox& box, const QPointF& origin)
{
    // Text is drawn with origin as its baseline point.
    if ((box.Kind == MathBox::Role::Glyphs || box.Kind == MathBox::Role::Operator) && !box.Text.isEmpty()) {
        painter.setFont(box.Font);
        painter.drawText(origin, box.Text);
    }
    if (!box.Shape.isEmpty()) {
        const QPainterPath shape = box.Shape.translated(origin);
        // Filled shapes take the pen's colour, so the formula follows the painter's colour.
        // Unfilled ones are stroked with PenWidth and round ends, inside save/restore so the
        // painter's pen and brush return afterwards.
        if (box.Filled) {
            painter.fillPath(shape, painter.pen().color());
        } else {
            QPen pen = painter.pen();
            pen.setWidthF(box.PenWidth);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.save();
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape);
            painter.restore();
        }
    }
    // Children are drawn after the parent, so they paint over its shapes.
    for (size_t i = 0; i < box.Children.size(); ++i)
        draw(painter, box.Children[i], origin + box.At[i]);
}

}  // namespace

// Only parses, with no fonts and no layout. Returns the first error, or an empty string when the
// formula parses.
QString CheckFormula(const QString& tex, bool display)
{
    Node node;
    QString tag, error;
    // The tree and the tag are discarded.
    Parser(tex, display).parse(node, tag, error);
    return error;
}

// Parses and lays out in one step. On failure error is set and formula is left untouched. display
// selects display style, which also allows \\, & and \tag.
bool LayOutFormula(const QString& tex, bool display, const QFont& font, const QPaintDevice* device,
                   MathFormula& formula, QString& error)
{
    Node node;
    QString tag;
    if (!Parser(tex, display).parse(node, tag, error))
        return false;
    Layout layout(font, device);
    // The box's coordinates are pixels on device, relative to the formula's baseline at y = 0.
    formula.Box = layout.build(node, display ? Display : Text);
    formula.Tag = tag;
    return true;
}

// Saves and restores the painter, so the antialiasing and the fonts set by draw() stay within this
// call.
void DrawFormula(QPainter& painter, const MathBox& box, const QPointF& origin)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, box, origin);
    painter.restore();
}
