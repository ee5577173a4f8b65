#pragma once
// The bottom-docked help frame: the quick help of the running mode or command, with buttons for the
// manual, the web site and the teaching document.

#include "CommandContracts.h"
#include "FrameRegistry.h"
#include "QuickHelp.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTextBrowser;
class QToolButton;

class TFrameHelp : public TFrame, public TQuickHelpView {
    Q_OBJECT
public:
    TFrameHelp(TMainServices& host, QWidget* parent);
    void InitFrame() override;

    void ShowQuickHelpTopic(int topic, const QString& keyword) override;
    void UpdateQuickHelpTopic(int topic, const QString& keyword) override;
    void LoadQuickHelp(int topic, const QString& keyword);
    // The topic shown last; -1 before the first.
    int ShownTopic() const { return topic_; }
    // The frame's dock is shown.
    bool IsShown() const;

    void spCloseFrameClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    QString ManualKeyword;
    QLabel* Panel2 = nullptr;
    QToolButton* spCloseFrame = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* LabelQuickhelp = nullptr;
    QTextBrowser* RichEdit1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TQuickHelpCache cache_;
    int topic_ = -1;
};
