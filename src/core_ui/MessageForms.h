#pragma once
// The program's message box, the two-value question form and the non-modal wait window.
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "ModalRun.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

enum class MessageKind : std::uint8_t { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };

// Bit n of a button set stands for the button kind of value n.
enum class MessageButton : std::uint8_t {
    Yes = 0,
    No = 1,
    OK = 2,
    Cancel = 3,
    Abort = 4,
    Retry = 5,  // captioned "New Pt.Num."
    Ignore = 6,
    All = 7,
    NoToAll = 8,
    YesToAll = 9,
    Help = 10,
};
using MessageButtons = std::uint16_t;

constexpr MessageButtons ButtonBit(MessageButton button)
{
    return static_cast<MessageButtons>(1u << static_cast<unsigned>(button));
}
constexpr MessageButtons ButtonSet(std::initializer_list<MessageButton> buttons)
{
    MessageButtons set = 0;
    for (MessageButton button : buttons)
        set = static_cast<MessageButtons>(set | ButtonBit(button));
    return set;
}
constexpr bool HasButton(MessageButtons set, MessageButton button)
{
    return (set & ButtonBit(button)) != 0;
}

// Shows the message box modally and returns the result of the button that closed it (ModalResult
// numbers; 2 when closed by the title bar). helpContext is the error code the Help button opens.
//
// Keys: Return presses the default button (it has the focus, so Space presses it too), a button's
// underlined letter presses it (alone or with Alt; a letter that several buttons share moves the
// focus between them), and Esc presses Cancel, else Abort, else No, else the only closing button,
// else closes the box as its title bar does.
int ShowMessageBox(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext = 0);
// "Error n reading file", a line break and the file, with OK.
void ShowReadError(int status, const QString& file);
// Keeps helpKeyword as the Help button's topic (for this and later calls), then shows the box.
int ShowMessageBoxHelp(const QString& text, MessageKind kind, MessageButtons buttons, const QString& helpKeyword);
// The same with the default button named; without it the first closing button (OK or Yes) is the
// default. A question with Yes and No names its default through ReturnAnswer.
int ShowMessageBox(const QString& text, MessageKind kind, MessageButtons buttons, MessageButton defaultButton,
                   int helpContext = 0);
int ShowMessageBoxHelp(const QString& text, MessageKind kind, MessageButtons buttons, MessageButton defaultButton,
                       const QString& helpKeyword);

// What a question's Yes does decides what Return answers.
enum class QuestionYes : std::uint8_t {
    // Yes keeps the work the user has just asked for in that window (Save, OK, Assign, Create there):
    // Return answers Yes, and where No keeps nothing the caller says so in the status bar.
    KeepsRequestedWork,
    // Yes replaces or deletes data made elsewhere (control points, measured points, another image's
    // orientation, a file), which the question names: Return answers No.
    ReplacesOtherData,
};
constexpr MessageButton ReturnAnswer(QuestionYes yes)
{
    return yes == QuestionYes::KeepsRequestedWork ? MessageButton::Yes : MessageButton::No;
}

// A red status label: "Error=" and the code for a failure, hidden for a success (0), so that a
// success never reads as an error.
void ShowErrorStatus(QLabel* label, int status);

// Suppressible messages: a caller shows message n (1 or 2) only while ShowAgainFlags[n] is set and
// sets ShowAgainMessage to n right before the call; ticking the box clears the flag.
extern std::array<bool, 3> ShowAgainFlags;
extern int ShowAgainMessage;
// The Help button's topic when a call has no help context; set by ShowMessageBoxHelp.
const QString& CurrentHelpKeyword();

class TMessageForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm1(QWidget* parent = nullptr);
    ~TMessageForm1() override;

    // The body of ShowMessageBox on this form.
    int Execute(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext,
                std::optional<MessageButton> defaultButton = std::nullopt);
    // Makes and places one button of the current call.
    QPushButton* AddMessageButton(MessageButton kind, const QString& caption, int result, int helpContext);
    bool Running() const { return running_; }

    // For the next call only: this caption replaces the standard one on the buttons in the set.
    QString CustomButtonCaption;
    MessageButtons CustomCaptionButtons = 0;

    // The buttons of the running call, left to right, and the message's lines.
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    QPushButton* Button(int index) const;
    int ButtonResult(int index) const;
    // The button that Return presses in the running call (-1 when no button closes the box).
    int DefaultButtonIndex() const { return defaultIndex_; }
    const QStringList& MessageLines() const { return lines_; }

    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;  // Information
    QLabel* Image2 = nullptr;  // Error
    QLabel* Image3 = nullptr;  // Confirmation
    QLabel* Image4 = nullptr;  // Warning
    QWidget* Panel3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QWidget* Panel5 = nullptr;
    QWidget* Panel4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QWidget* Panel2 = nullptr;

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ButtonEntry {
        std::unique_ptr<QPushButton> widget;
        int kindBit = -1;  // -1 for "Error codes"
        int result = 0;
        int helpContext = 0;
        QString helpKeyword;
        QChar mnemonic;  // upper case; null when the caption has none
    };
    QPushButton* addButton(int kindBit, QString caption, int result, int helpContext);
    void buttonClick(const QPushButton* button);
    void chooseDefaultButton(std::optional<MessageButton> wanted);
    int escapeButtonIndex() const;
    bool pressMnemonic(QChar letter);
    void fitToButtonsAndText();

    std::vector<ButtonEntry> buttons_;
    QStringList lines_;
    int defaultIndex_ = -1;
    int showAgainIndex_ = 0;  // the suppressible message of the running call
    bool running_ = false;
};

// A modal question with up to two text values.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* parent = nullptr);
    ~TMessageForm() override;

    // Empties the message, the labels and the values, shows both value rows and sets Yes and No; the
    // kept form's MessageForm() does it for every question.
    void StartQuestion();

    QLabel* LabelMessage = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LabelValue1 = nullptr;
    QLineEdit* EditValue1 = nullptr;
    QLabel* LabelValue2 = nullptr;
    QLineEdit* EditValue2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    std::uint8_t ButtonMode = 4;  // 3: OK and Abort; 4: Yes and No

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // A button's underlined letter presses it: alone while the focus is on a button, with Alt from
    // the edits too (a plain letter there is typed into the value).
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The shown button whose underlined letter this is; nil for none.
    QPushButton* mnemonicButton(QChar letter) const;

    int result1_ = mrYes;
    int result2_ = mrNo;
};

// A non-modal note that a process is running, with an abort flag that long operations poll. Its
// abort button is disabled as built; only a run that lets the user stop it enables it (AllowAbort).
class TMessageWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMessageWindow(QWidget* parent = nullptr);
    ~TMessageWindow() override;

    // Clears the abort flag, shows the text, paints it at once and returns; the caller hides the
    // window.
    void ShowWaitMessage(const QString& text);
    // The run that the window shows now or next can be stopped by the user, until the caller hides
    // the window: the abort button is enabled, the window takes the input of the whole program while
    // it is shown (pop-ups left open are closed, no other window takes a click or key), Aborted hands
    // the button its click, and a close by the title bar counts as the button's click.
    void AllowAbort();
    // The abort flag. Pending painting and timers are handled first (at most every few
    // milliseconds), so that the note and the progress bar stay drawn while the caller works; input
    // waits until the caller is done, except a click on the abort button of a run that allows it.
    bool Aborted();
    void SetAborted(bool aborted) { aborted_ = aborted; }

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // abort

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static void closePopups();

    bool aborted_ = false;
    bool abortAllowed_ = false;
    QElapsedTimer lastPoll_;
};

// The instances kept for the whole run (made on first use).
TMessageForm1& MessageForm1();
TMessageForm& MessageForm();
TMessageWindow& MessageWindow();
// Destroys the kept forms and restores the suppression flags and the help keyword (tests).
void ResetMessageForms();
