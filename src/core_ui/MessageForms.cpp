#include "MessageForms.h"
#include "FrameParts.h"

#include "Services.h"
#include "Settings.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

std::array<bool, 3> ShowAgainFlags = {false, true, true};
int ShowAgainMessage = 0;

namespace {
QString& helpKeyword()
{
    static QString keyword;
    return keyword;
}

constexpr int kButtonWidth = 97;
constexpr int kButtonHeight = 29;
constexpr int kButtonGap = 24;
constexpr int kButtonStripHeight = 41;
constexpr int kMinimumWidth = 300;
constexpr int kMinimumHeight = 160;
constexpr int kBuiltWidth = 436;
constexpr int kBuiltHeight = 214;

struct ButtonKindInfo {
    MessageButton kind;
    const char* caption;
    int result;
};
// The fixed order in which the buttons of a set appear.
constexpr ButtonKindInfo kButtonOrder[] = {
    {MessageButton::OK, "OK", mrOK},
    {MessageButton::Yes, "Yes", mrYes},
    {MessageButton::YesToAll, "Yes to all", mrYesToAll},
    {MessageButton::No, "No", mrNo},
    {MessageButton::NoToAll, "No to all", mrNoToAll},
    {MessageButton::All, "All", mrAll},
    {MessageButton::Retry, "New Pt.Num.", mrRetry},
    {MessageButton::Ignore, "Ignore", mrIgnore},
    {MessageButton::Cancel, "Abort", mrCancel},
    {MessageButton::Abort, "Abort", mrAbort},
    {MessageButton::Help, "Help", mrNone},
};

// Lines at carriage returns; a trailing one adds no empty line, a line feed after one stays.
QStringList splitAtCarriageReturns(QString text)
{
    QStringList lines;
    do {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'));
        if (cr < 0) {
            lines << text;
            text.clear();
        } else {
            lines << text.left(cr);
            text.remove(0, cr + 1);
        }
    } while (!text.isEmpty());
    return lines;
}

QRect screenArea(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QLabel* makeIcon(QWidget* parent, QStyle::StandardPixmap pixmap)
{
    auto* label = new QLabel(parent);
    label->setFixedWidth(50);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(32, 32));
    label->hide();
    return label;
}

QWidget* makeStrip(QWidget* parent, int width, int height)
{
    auto* strip = new QWidget(parent);
    if (width > 0)
        strip->setFixedWidth(width);
    if (height > 0)
        strip->setFixedHeight(height);
    return strip;
}

QString manualFileName()
{
    return ApplicationSettings.ManualFile;
}

// The underlined letter of a caption ("&Yes" gives Y), upper case; null without one.
QChar captionMnemonic(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;  // "&&" is a plain ampersand
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}
}  // namespace

void CentreOverMainWindow(QWidget& window)
{
    QWidget* over = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) {
            over = top;
            break;
        }
    if (!over)
        over = QApplication::activeWindow();
    if (over && over != &window && over->isVisible())
        window.move(over->frameGeometry().center() - window.rect().center());
}

const QString& CurrentHelpKeyword()
{
    return helpKeyword();
}

TMessageForm1::TMessageForm1(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    resize(kBuiltWidth, kBuiltHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    Panel1 = makeStrip(this, 0, 17);
    Image1 = makeIcon(this, QStyle::SP_MessageBoxInformation);
    Image2 = makeIcon(this, QStyle::SP_MessageBoxCritical);
    Image3 = makeIcon(this, QStyle::SP_MessageBoxQuestion);
    Image4 = makeIcon(this, QStyle::SP_MessageBoxWarning);
    Panel3 = makeStrip(this, 25, 0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    Memo1->setPalette(palette);
    Memo1->setMinimumWidth(20);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    Memo1->setFont(font);
    // The keyboard belongs to the buttons; the text can still be clicked into and copied.
    Memo1->setFocusPolicy(Qt::ClickFocus);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the lines wrap
    Panel5 = makeStrip(this, 25, 0);
    Panel4 = makeStrip(this, 0, 29);
    CheckBox1 = new QCheckBox(QStringLiteral("Do not show this message again"), Panel4);
    CheckBox1->hide();
    Panel2 = makeStrip(this, 0, kButtonStripHeight);

    auto* panel4Layout = new QHBoxLayout(Panel4);
    panel4Layout->setContentsMargins(kButtonGap, 0, 0, 0);
    panel4Layout->addWidget(CheckBox1);
    panel4Layout->addStretch();

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    for (QWidget* icon : {Image1, Image2, Image3, Image4})
        middle->addWidget(icon);
    middle->addWidget(Panel3);
    middle->addWidget(Memo1, 1);
    middle->addWidget(Panel5);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addLayout(middle, 1);
    layout->addWidget(Panel4);
    layout->addWidget(Panel2);
}

TMessageForm1::~TMessageForm1() = default;

QPushButton* TMessageForm1::Button(int index) const
{
    return index >= 0 && index < ButtonCount() ? buttons_[static_cast<size_t>(index)].widget.get() : nullptr;
}

int TMessageForm1::ButtonResult(int index) const
{
    return index >= 0 && index < ButtonCount() ? buttons_[static_cast<size_t>(index)].result : mrNone;
}

QPushButton* TMessageForm1::AddMessageButton(MessageButton kind, const QString& caption, int result, int helpContext)
{
    return addButton(static_cast<int>(kind), caption, result, helpContext);
}

QPushButton* TMessageForm1::addButton(int kindBit, QString caption, int result, int helpContext)
{
    if (!caption.contains(QLatin1Char('&')))
        caption.prepend(QLatin1Char('&'));
    if (kindBit >= 0 && (CustomCaptionButtons & (1u << kindBit)) != 0)
        caption = CustomButtonCaption;
    if (!caption.isEmpty())
        caption[0] = caption[0].toUpper();

    const int index = ButtonCount();
    auto button = std::make_unique<QPushButton>(caption, Panel2);
    button->setGeometry(index * (kButtonWidth + kButtonGap) + kButtonGap, (kButtonStripHeight - kButtonHeight) / 2,
                        kButtonWidth, kButtonHeight);
    // Return presses the focused button (DialogReturnKey); the letters are the box's own (keyPressEvent),
    // so that a letter shared by two buttons never presses either by chance.
    button->setShortcut(QKeySequence());
    button->show();
    QPushButton* raw = button.get();
    connect(raw, &QPushButton::clicked, this, [this, raw] { buttonClick(raw); });
    buttons_.push_back(
        ButtonEntry{std::move(button), kindBit, result, helpContext, QString(), captionMnemonic(caption)});
    return raw;
}

void TMessageForm1::buttonClick(const QPushButton* button)
{
    const auto entry = std::find_if(buttons_.begin(), buttons_.end(),
                                    [button](const ButtonEntry& e) { return e.widget.get() == button; });
    if (entry == buttons_.end())
        return;
    setResult(entry->result);
    if (entry->result != mrNone) {
        done(entry->result);
        return;
    }
    // Help and "Error codes" keep the box open; a numeric topic opens the error's description.
    const QString topic = entry->helpContext != 0 ? QString::number(entry->helpContext) : entry->helpKeyword;
    Services().OpenManualAt(manualFileName(), topic);
}

void TMessageForm1::chooseDefaultButton(std::optional<MessageButton> wanted)
{
    // The named button when the call has it, else the first that closes the box (OK or Yes).
    defaultIndex_ = -1;
    for (int i = 0; i < ButtonCount() && wanted; ++i)
        if (buttons_[size_t(i)].kindBit == int(*wanted) && buttons_[size_t(i)].result != mrNone)
            defaultIndex_ = i;
    for (int i = 0; i < ButtonCount() && defaultIndex_ < 0; ++i)
        if (buttons_[size_t(i)].result != mrNone)
            defaultIndex_ = i;
    if (QPushButton* button = Button(defaultIndex_)) {
        button->setDefault(true);
        button->setFocus();
    }
}

int TMessageForm1::escapeButtonIndex() const
{
    for (const MessageButton kind : {MessageButton::Cancel, MessageButton::Abort, MessageButton::No})
        for (int i = 0; i < ButtonCount(); ++i)
            if (buttons_[size_t(i)].kindBit == int(kind))
                return i;
    int closing = -1;
    for (int i = 0; i < ButtonCount(); ++i) {
        if (buttons_[size_t(i)].result == mrNone)
            continue;
        if (closing >= 0)
            return -1;  // several, none of them a refusal
        closing = i;
    }
    return closing;
}

bool TMessageForm1::pressMnemonic(QChar letter)
{
    std::vector<int> matches;
    for (int i = 0; i < ButtonCount(); ++i)
        if (!buttons_[size_t(i)].mnemonic.isNull() && buttons_[size_t(i)].mnemonic == letter &&
            buttons_[size_t(i)].widget->isEnabled())
            matches.push_back(i);
    if (matches.empty())
        return false;
    if (matches.size() == 1) {
        Button(matches.front())->click();
        return true;
    }
    // Shared by several ("&Yes" and "&Yes to all"): the focus moves to the next of them.
    int next = matches.front();
    for (size_t k = 0; k < matches.size(); ++k)
        if (Button(matches[k])->hasFocus() || focusWidget() == Button(matches[k]))
            next = matches[(k + 1) % matches.size()];
    Button(next)->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void TMessageForm1::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        event->accept();
        if (QPushButton* button = Button(escapeButtonIndex()))
            button->click();
        else
            done(mrCancel);
        return;
    }
    const int key = event->key();
    const bool letter = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    if (letter && (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier || modifiers == Qt::ShiftModifier) &&
        pressMnemonic(QChar(key).toUpper())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int TMessageForm1::Execute(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext,
                           std::optional<MessageButton> defaultButton)
{
    running_ = true;
    // Taken over by this call, so that a message raised meanwhile does not claim it.
    showAgainIndex_ = ShowAgainMessage;
    ShowAgainMessage = 0;

    for (QLabel* icon : {Image1, Image2, Image3, Image4})
        icon->hide();
    Memo1->clear();
    buttons_.clear();

    switch (kind) {
    case MessageKind::Warning:
        Image4->show();
        setWindowTitle(QStringLiteral("Warning"));
        break;
    case MessageKind::Error:
        Image2->show();
        setWindowTitle(QStringLiteral("Error"));
        break;
    case MessageKind::Information:
        Image1->show();
        setWindowTitle(QStringLiteral("Information"));
        break;
    case MessageKind::Confirmation:
        Image3->show();
        setWindowTitle(QStringLiteral("Confirmation"));
        break;
    }

    lines_ = splitAtCarriageReturns(text);
    Memo1->setPlainText(lines_.join(QLatin1Char('\n')));

    for (const ButtonKindInfo& info : kButtonOrder) {
        if (!HasButton(buttons, info.kind))
            continue;
        AddMessageButton(info.kind, QString::fromLatin1(info.caption), info.result, helpContext);
        if (info.kind == MessageButton::Help)
            buttons_.back().helpKeyword = helpKeyword();
    }
    if (kind == MessageKind::Warning || kind == MessageKind::Error) {
        addButton(-1, QStringLiteral("Error codes"), mrNone, 0);
        buttons_.back().helpKeyword = QStringLiteral("Fehler");
    }
    chooseDefaultButton(defaultButton);

    fitToButtonsAndText();
    CentreOverMainWindow(*this);

    const int result = RunModal(*this);

    buttons_.clear();
    defaultIndex_ = -1;
    ShowAgainMessage = 0;
    showAgainIndex_ = 0;
    running_ = false;
    return result;
}

void TMessageForm1::fitToButtonsAndText()
{
    // As wide as the buttons need, at least the minimum width.
    const QRect screen = screenArea(*this);
    const int n = ButtonCount();
    const int width = std::min(std::max((n + 2) * kButtonGap + n * kButtonWidth, kMinimumWidth), screen.width());
    // As built, taller when the lines folded to that width need it: a question whose last lines hide
    // behind a scroll bar is answered unread.
    const int margin = int(std::ceil(Memo1->document()->documentMargin()));
    const int frame = 2 * Memo1->frameWidth();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Memo1);
    const int besideText = 50 + Panel3->width() + Panel5->width();
    QTextDocument wrapped;
    wrapped.setDefaultFont(Memo1->font());
    wrapped.setDocumentMargin(margin);
    wrapped.setPlainText(lines_.join(QLatin1Char('\n')));
    // Room for a scroll bar is kept, so that one appearing never wraps a line the height did not count.
    wrapped.setTextWidth(std::max(20, width - besideText - frame - bar));
    const int textHeight = std::max(40, int(std::ceil(wrapped.size().height())) + frame + 2);
    const int height = Panel1->height() + textHeight + Panel4->height() + kButtonStripHeight;
    resize(width, std::clamp(height, kBuiltHeight, std::max(kBuiltHeight, screen.height() * 8 / 10)));
}

void TMessageForm1::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    CheckBox1->setChecked(false);
    CheckBox1->setVisible(showAgainIndex_ != 0);
    QDialog::showEvent(event);
    if (QPushButton* button = Button(defaultIndex_))
        button->setFocus();
}

void TMessageForm1::done(int result)
{
    if (showAgainIndex_ >= 0 && showAgainIndex_ < static_cast<int>(ShowAgainFlags.size()))
        ShowAgainFlags[static_cast<size_t>(showAgainIndex_)] = !CheckBox1->isChecked();
    CustomCaptionButtons = 0;
    CustomButtonCaption.clear();
    ShowAgainMessage = 0;
    showAgainIndex_ = 0;
    CheckBox1->hide();
    QDialog::done(result);
}

void TMessageForm1::reject()
{
    done(mrCancel);
}

namespace {
int showMessageBox(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext,
                   std::optional<MessageButton> defaultButton)
{
    TMessageForm1& shared = MessageForm1();
    if (!shared.Running())
        return shared.Execute(text, kind, buttons, helpContext, defaultButton);
    // A message raised while another is open (a Help button reporting a missing manual) gets a box
    // of its own, so the open one keeps its buttons.
    TMessageForm1 nested;
    return nested.Execute(text, kind, buttons, helpContext, defaultButton);
}
}  // namespace

void ShowReadError(int status, const QString& file)
{
    ShowMessageBox(QStringLiteral("Error %1 reading file\r%2").arg(status).arg(file), MessageKind::Error,
                   ButtonSet({MessageButton::OK}), 0);
}

int ShowMessageBox(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext)
{
    return showMessageBox(text, kind, buttons, helpContext, std::nullopt);
}

int ShowMessageBox(const QString& text, MessageKind kind, MessageButtons buttons, MessageButton defaultButton,
                   int helpContext)
{
    return showMessageBox(text, kind, buttons, helpContext, defaultButton);
}

int ShowMessageBoxHelp(const QString& text, MessageKind kind, MessageButtons buttons, const QString& keyword)
{
    helpKeyword() = keyword;
    return showMessageBox(text, kind, buttons, 0, std::nullopt);
}

int ShowMessageBoxHelp(const QString& text, MessageKind kind, MessageButtons buttons, MessageButton defaultButton,
                       const QString& keyword)
{
    helpKeyword() = keyword;
    return showMessageBox(text, kind, buttons, 0, defaultButton);
}

TMessageForm::TMessageForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Confirmation"));
    LabelMessage = new QLabel(this);
    LabelMessage->setWordWrap(true);
    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    LabelValue1 = new QLabel(this);
    EditValue1 = new QLineEdit(this);
    LabelValue2 = new QLabel(this);
    EditValue2 = new QLineEdit(this);
    EditValue1->setFixedWidth(405);
    EditValue2->setFixedWidth(405);
    // Underlined letters as in the message box; the form presses them itself (keyPressEvent).
    BitBtn1 = new QPushButton(QStringLiteral("&Yes"), this);
    BitBtn2 = new QPushButton(QStringLiteral("&No"), this);
    BitBtn1->setDefault(true);
    for (QLineEdit* edit : {EditValue1, EditValue2})
        edit->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        for (QWidget* w : {static_cast<QWidget*>(LabelValue1), static_cast<QWidget*>(EditValue1),
                           static_cast<QWidget*>(LabelValue2), static_cast<QWidget*>(EditValue2)})
            w->setVisible(true);
        done(result1_);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(result2_); });

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(LabelMessage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LabelValue1);
    layout->addWidget(EditValue1);
    layout->addWidget(LabelValue2);
    layout->addWidget(EditValue2);
    layout->addStretch();
    layout->addLayout(buttons);
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::StartQuestion()
{
    // Mends a value typed into an earlier question turning up in the next one (a file name in the
    // prefix of Save all images): the kept form starts every question empty.
    setWindowTitle(QStringLiteral("Confirmation"));
    for (QLabel* label : {LabelMessage, LabelValue1, LabelValue2})
        label->clear();
    for (QLineEdit* edit : {EditValue1, EditValue2})
        edit->clear();
    for (QWidget* row : {static_cast<QWidget*>(LabelValue1), static_cast<QWidget*>(EditValue1),
                         static_cast<QWidget*>(LabelValue2), static_cast<QWidget*>(EditValue2)})
        row->setVisible(true);
    ButtonMode = 4;
}

void TMessageForm::showEvent(QShowEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::showEvent(event);
        return;
    }
    if (ButtonMode == 3) {
        BitBtn1->setText(QStringLiteral("&OK"));
        result1_ = mrOK;
        BitBtn2->setText(QStringLiteral("&Abort"));
        result2_ = mrAbort;
    } else if (ButtonMode == 4) {
        BitBtn1->setText(QStringLiteral("&Yes"));
        result1_ = mrYes;
        BitBtn2->setText(QStringLiteral("&No"));
        result2_ = mrNo;
    }
    for (QPushButton* button : {BitBtn1, BitBtn2})
        button->setShortcut(QKeySequence());
    QDialog::showEvent(event);
    // The value is typed at once; Return still answers with the first button, Alt with the letters.
    // isVisibleTo: the form itself is still being shown.
    if (EditValue1->isVisibleTo(this))
        EditValue1->setFocus();
    else if (EditValue2->isVisibleTo(this))
        EditValue2->setFocus();
    else
        BitBtn1->setFocus();  // no value to type: the first button
}

QPushButton* TMessageForm::mnemonicButton(QChar letter) const
{
    for (QPushButton* button : {BitBtn1, BitBtn2})
        if (!letter.isNull() && button->isVisible() && button->isEnabled() && captionMnemonic(button->text()) == letter)
            return button;
    return nullptr;
}

namespace {
// A letter or digit key with no modifier but Shift or Alt; null otherwise.
QChar mnemonicKey(const QKeyEvent& event, bool withAlt)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    const bool letter = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    const bool allowed = withAlt ? modifiers == Qt::AltModifier
                                 : (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier
                                    || modifiers == Qt::AltModifier);
    return letter && allowed ? QChar(key).toUpper() : QChar();
}
}  // namespace

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // Letters reach the form from the buttons; the edits keep theirs (eventFilter).
    if (QPushButton* button = mnemonicButton(mnemonicKey(*event, false))) {
        event->accept();
        button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TMessageForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == EditValue1 || watched == EditValue2)
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        if (QPushButton* button = mnemonicButton(mnemonicKey(*static_cast<QKeyEvent*>(event), true))) {
            // The override asks for the key press, which presses the button instead of typing.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMessageForm::done(int result)
{
    ButtonMode = 4;
    QDialog::done(result);
}

void TMessageForm::reject()
{
    done(mrCancel);
}

TMessageWindow::TMessageWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setFixedSize(250, 99);
    Panel1 = new QWidget(this);
    Label1 = new QLabel(Panel1);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setFixedSize(229, 45);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abort"), Panel1);
    BitBtn1->setFixedSize(101, 29);
    BitBtn1->setEnabled(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        aborted_ = true;
        close();
    });

    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Label1, 0, Qt::AlignHCenter);
    panelLayout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
}

TMessageWindow::~TMessageWindow() = default;

void TMessageWindow::ShowWaitMessage(const QString& text)
{
    aborted_ = false;
    lastPoll_.invalidate();
    // Lines end at carriage returns, as in the message box: a label breaks only at line feeds and
    // showed the callers' two lines as one.
    Label1->setText(splitAtCarriageReturns(text).join(QLatin1Char('\n')));
    if (!isVisible()) {
        // Modality takes effect at a show: the window of a run the user may stop takes all input.
        setWindowModality(abortAllowed_ ? Qt::ApplicationModal : Qt::NonModal);
        BitBtn1->setEnabled(abortAllowed_);
        if (abortAllowed_)
            closePopups();
    }
    CentreOverMainWindow(*this);
    show();
    raise();
    repaint();
    // A window appears on screen only through the event loop; input stays queued, so no second
    // command starts while the caller works.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMessageWindow::AllowAbort()
{
    // Mends an open reading a huge file that could not be stopped: its abort button is enabled.
    abortAllowed_ = true;
    BitBtn1->setEnabled(true);
    if (isVisible() && windowModality() != Qt::ApplicationModal) {
        // Modality takes effect at a show: shown again, the window takes all input.
        hide();
        abortAllowed_ = true;
        BitBtn1->setEnabled(true);
        setWindowModality(Qt::ApplicationModal);
        closePopups();
        show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TMessageWindow::closePopups()
{
    // A pop-up left open (a menu, the completion list of a file dialog's name field) holds the mouse:
    // the first click, meant for the abort button, would only close it.
    for (int left = 16; left > 0; --left) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            popup->hide();
    }
}

void TMessageWindow::closeEvent(QCloseEvent* event)
{
    // Closed by its title bar, the window of a run the user may stop stops it, as its button does:
    // hidden, it could stop nothing.
    if (abortAllowed_)
        aborted_ = true;
    QWidget::closeEvent(event);
}

void TMessageWindow::hideEvent(QHideEvent* event)
{
    // The caller's hide ends the run; a window hidden by the window system (minimised) is still its.
    if (!event->spontaneous()) {
        abortAllowed_ = false;
        BitBtn1->setEnabled(false);
    }
    QWidget::hideEvent(event);
}

bool TMessageWindow::Aborted()
{
    constexpr qint64 kPollInterval = 40;  // ms; keeps polling from tight loops cheap
    if (!aborted_ && isVisible() && (!lastPoll_.isValid() || lastPoll_.elapsed() >= kPollInterval)) {
        lastPoll_.start();
        // Only the abort button can take the input of a run that allows it: the window is modal.
        QCoreApplication::processEvents(abortAllowed_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    return aborted_;
}

namespace {
struct KeptForms {
    std::unique_ptr<TMessageForm1> messageForm1;
    std::unique_ptr<TMessageForm> messageForm;
    std::unique_ptr<TMessageWindow> messageWindow;
};
KeptForms& keptForms()
{
    static KeptForms forms;
    return forms;
}
// Widgets must go before the application object does.
void registerCleanup()
{
    static const bool registered = [] {
        qAddPostRoutine(ResetMessageForms);
        return true;
    }();
    (void)registered;
}
template <class Form>
Form& kept(std::unique_ptr<Form>& slot)
{
    if (!slot) {
        registerCleanup();
        slot = std::make_unique<Form>();
    }
    return *slot;
}
}  // namespace

TMessageForm1& MessageForm1()
{
    return kept(keptForms().messageForm1);
}

TMessageForm& MessageForm()
{
    TMessageForm& form = kept(keptForms().messageForm);
    form.StartQuestion();
    return form;
}

TMessageWindow& MessageWindow()
{
    return kept(keptForms().messageWindow);
}

void ResetMessageForms()
{
    KeptForms& forms = keptForms();
    forms.messageForm1.reset();
    forms.messageForm.reset();
    forms.messageWindow.reset();
    ShowAgainFlags = {false, true, true};
    ShowAgainMessage = 0;
    helpKeyword().clear();
}

void ShowErrorStatus(QLabel* label, int status)
{
    if (!label)
        return;
    label->setText(status != 0 ? QStringLiteral("Error=") + QString::number(status) : QString());
    label->setVisible(status != 0);
}
