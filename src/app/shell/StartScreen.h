#pragma once
// Small forms made at start and kept for the whole run: the start screen, the hint message, the
// number-list dialog and the password prompt.

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

using PointNumberArray = std::vector<int>;

// The hint flag rule on closing a hint: an empty list first gets number + 1 entries; a number that
// is an index of the list and below 256 takes the state of "Don't show again".
void StoreHintFlag(std::vector<bool>& flags, int hintNumber, bool dontShowAgain);

// The start screen: product name, subtitle, usage notice and version; closes itself after
// StartScreenDelay ms or at the first click.
inline constexpr int StartScreenDelay = 5000;
inline constexpr int StartScreenWidth = 425;
inline constexpr int StartScreenHeight = 551;

class THelloForm : public QDialog {
    Q_OBJECT
public:
    explicit THelloForm(QWidget* parent = nullptr);
    ~THelloForm() override;

    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;   // the start picture
    QLabel* Label3 = nullptr;   // product name
    QLabel* Label2 = nullptr;   // subtitle
    QLabel* Label6 = nullptr;   // usage notice
    QLabel* Label7 = nullptr;   // "Version: " + version text
    QLabel* Panel2 = nullptr;   // opens the update dialog
    QTimer* Timer1 = nullptr;

    // Shown without blocking, centred on the window, the closing timer restarted.
    void ShowStartScreen(QWidget* mainWindow);
    // The about command: the timer stopped, shown modally until a click. The modal result.
    int ShowAbout();

    void FormClick();
    void Timer1Timer();
    // The update dialog, modal over this form, freed when it closes.
    void Panel2Click();

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

class THintMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit THintMessageForm(QWidget* parent = nullptr);
    ~THintMessageForm() override;

    QLabel* Panel1 = nullptr;          // the message
    QPushButton* BitBtn1 = nullptr;    // OK
    QCheckBox* CheckBox1 = nullptr;    // "Don't show again"
    int HintNumber = 0;

public slots:
    void done(int result) override;
};

class TDecodeNumbersForm : public QDialog {
    Q_OBJECT
public:
    explicit TDecodeNumbersForm(QWidget* parent = nullptr);
    ~TDecodeNumbersForm() override;

    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Cancel

    QString NumberText;        // the last entry, shown again next time
    PointNumberArray Numbers;  // decoded from it

    int BitBtn1Click();  // the status of reading the numbers

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The password prompt: OK closes it only for the password of the settings
// (ApplicationSettings.LoginPassword); any other entry is emptied and the prompt stays open.
class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget* parent = nullptr);
    ~TPasswordForm() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;      // shows "*" for every character
    QPushButton* BitBtn1 = nullptr;  // OK
    QPushButton* BitBtn2 = nullptr;  // Cancel

    void BitBtn1Click();

public slots:
    // Cancel and Esc: the result Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The instances kept for the whole run (made on first use).
THelloForm& HelloForm();
THintMessageForm& HintMessageForm();
TDecodeNumbersForm& DecodeNumbersForm();
TPasswordForm& PasswordForm();
// Destroys the kept forms (tests).
void ResetStartScreenForms();
