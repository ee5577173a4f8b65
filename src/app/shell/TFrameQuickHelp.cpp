/*
 * Builds the help frame: a title row with a close button, a quick-help text area, and buttons for
 * the manual, the web site and a teaching document. The quick-help text is HTML loaded through a
 * cache from the file in ApplicationSettings.QuickHelpFile by topic and keyword.
 * ShowQuickHelpTopic makes the host show the frame and loads a topic. UpdateQuickHelpTopic reloads
 * only while the frame is visible. The frame remembers the last topic in topic_, and the first
 * real showing loads the welcome topic while that value is still negative.
 */
#include "TFrameQuickHelp.h"
#include "FrameParts.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "CommandFramework.h"
#include "MainServices.h"
#include "ProgramState.h"
#include "Settings.h"
#include "UiHelpers.h"

TFrameHelp::TFrameHelp(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setObjectName(QStringLiteral("FrameHelp"));
    Tag = 1;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* title = new QHBoxLayout;
    Panel2 = new QLabel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    spCloseFrame = new QToolButton(this);
    spCloseFrame->setObjectName(QStringLiteral("spCloseFrame"));
    spCloseFrame->setText(QStringLiteral("x"));
    spCloseFrame->setAutoRaise(true);
    title->addWidget(Panel2, 1);
    title->addWidget(spCloseFrame);
    outer->addLayout(title);

    auto* body = new QHBoxLayout;
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* help = new QVBoxLayout(GroupBox1);
    LabelQuickhelp = new QLabel(GroupBox1);
    LabelQuickhelp->setObjectName(QStringLiteral("LabelQuickhelp"));
    RichEdit1 = new QTextBrowser(GroupBox1);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Links are not followed by the browser itself, so a click never replaces the help text.
    RichEdit1->setOpenLinks(false);
    help->addWidget(LabelQuickhelp);
    help->addWidget(RichEdit1, 1);
    body->addWidget(GroupBox1, 1);

    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* buttons = new QVBoxLayout(GroupBox2);
    Button1 = new QPushButton(GroupBox2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(GroupBox2);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(GroupBox2);
    Button3->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    body->addWidget(GroupBox2);
    outer->addLayout(body, 1);

    connect(spCloseFrame, &QToolButton::clicked, this, &TFrameHelp::spCloseFrameClick);
    connect(Button1, &QPushButton::clicked, this, &TFrameHelp::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrameHelp::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFrameHelp::Button3Click);
    InitFrame();
}

void TFrameHelp::InitFrame()
{
    Panel2->setText(QStringLiteral("Help"));
    GroupBox1->setTitle(QStringLiteral("Quick help"));
    GroupBox2->setTitle(QStringLiteral("Additional hints"));
    Button1->setText(QStringLiteral("Instruction manual"));
    Button2->setText(QStringLiteral("Web site"));
    Button3->setText(QStringLiteral("E-Learning"));
    spCloseFrame->setToolTip(QStringLiteral("Close"));
    // The teaching button works only when a teaching document is named, and its hint shows that
    // name.
    Button3->setEnabled(!TeachingDocument.isEmpty());
    Button3->setToolTip(TeachingDocument);
}

bool TFrameHelp::IsShown() const
{
    // The first dock-widget ancestor decides visibility, because the frame can be unhidden inside
    // a closed dock. Without a dock, the frame's own state counts.
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (qobject_cast<const QDockWidget*>(w))
            return !w->isHidden();
    return !isHidden();
}

void TFrameHelp::ShowQuickHelpTopic(int topic, const QString& keyword)
{
    LabelQuickhelp->clear();
    // The keyword is kept only for the manual button. The topic itself is loaded without a
    // keyword.
    ManualKeyword = keyword;
    Host().ShowFrame(this, true);
    LoadQuickHelp(topic, QString());
}

void TFrameHelp::UpdateQuickHelpTopic(int topic, const QString& keyword)
{
    if (!IsShown())
        return;
    LabelQuickhelp->clear();
    // Unlike ShowQuickHelpTopic, this passes the keyword to the loader and leaves ManualKeyword
    // unchanged.
    LoadQuickHelp(topic, keyword);
}

void TFrameHelp::showEvent(QShowEvent* event)
{
    // The base class handles the event first. A minimize or restore then loads nothing.
    TFrame::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    // A frame shown at start by the window layout greets with the welcome text instead of nothing.
    if (topic_ < 0)
        LoadQuickHelp(QuickHelpWelcomeTopic, QString());
}

void TFrameHelp::LoadQuickHelp(int topic, const QString& keyword)
{
    // The topic is recorded before reading, so a failed read still counts as loaded and showEvent
    // will not replace it with the welcome text.
    topic_ = topic;
    bool read = false;
    const QString file = ApplicationSettings.QuickHelpFile;
    // The HTML is always replaced, even when the read fails; the flag from the loader only decides
    // whether the buttons are refreshed.
    RichEdit1->setHtml(QuickHelpHtml(::LoadQuickHelp(cache_, file, topic, keyword, &read)));
    if (!read)
        return;  // a file missing or unreadable leaves the buttons as they were
    // The manual button follows the enabled state of the main window's "Handbuch1" action. It
    // stays enabled when no such action is found.
    const QAction* manual = window() ? window()->findChild<QAction*>(QStringLiteral("Handbuch1")) : nullptr;
    Button1->setEnabled(!manual || manual->isEnabled());
    Button3->setEnabled(!TeachingDocument.isEmpty());
    Button3->setToolTip(TeachingDocument);
}

void TFrameHelp::spCloseFrameClick()
{
    // Closing goes through the host, which hides the frame. IsShown then reports false, so later
    // updates skip the reload.
    Host().ShowFrame(this, false);
}

void TFrameHelp::Button1Click()
{
    // The manual opens at the keyword stored by the last ShowQuickHelpTopic.
    Host().OpenManualAt(ApplicationSettings.ManualFile, ManualKeyword);
}

void TFrameHelp::Button2Click()
{
    OpenWebSite();
}

void TFrameHelp::Button3Click()
{
    OpenTeachingDocument(TeachingDocument);
}
