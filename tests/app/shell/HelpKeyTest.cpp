// F1 in a window with a Help button opens that window's topic of the manual, through the same
// service as the button; a question's F1 is its Help button's as well.

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QtTest/QTest>

#include <memory>

#include "../core_ui/DialogTestSupport.h"
#include "AppTestSupport.h"
#include "FakeServices.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ProgramWindows.h"
#include "SignIn.h"

namespace {

// The main window's side of the windows' Help buttons, recording the topics asked for.
struct ManualHost : TDetachedMainServices {
    QStringList topics;
    void OpenManualAt(const QString&, const QString& topic) override { topics << topic; }
};

// F1 as the user presses it: into the widget with the focus.
void pressF1(QDialog& window)
{
    QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_F1);
}

}  // namespace

TEST(HelpKey, F1OpensTheHelpTopicOfEveryWindowWithAHelpButton)
{
    AppEnvironment environment;
    RegisterProgramWindows();
    FakeServices services;  // the windows that reach the manual without their host
    ManualHost host;
    struct Case {
        const char* window;
        const char* topic;
    };
    const Case cases[] = {
        {"TIntersectForm", "Messen_Vorwärtsschnitt"},
        {"TRotationForm", "Orientierung_Drehmatrizen"},
        {"TCurvesForm", "Grafik_Verzeichnungskurven"},
        {"TOpticsForm", "Kameras_Optik"},
        {"TAbsoluteOrientationForm", "Objekte_3D_Transformation"},
        {"TObjectCalculationForm", "Objekte_Berechnungen"},
        {"TCameraNewForm", "Kameras_Kameraliste"},
        {"TProjectForm", "Projekt_Eigenschaften"},
        {"TSimuImageCoordsForm", "Simulation_Bildkoordinaten"},
        {"TNoiseForm", "Simulation_Rauschen"},
        {"TStereoForm", "Messen_Stereo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const DialogFactory* factory = FindDialogFactory(QString::fromLatin1(c.window));
        ASSERT_TRUE(factory);
        std::unique_ptr<QDialog> window((*factory)(host, nullptr));
        ASSERT_TRUE(window);
        host.topics.clear();
        services.manualTopics.clear();
        {
            ScopedModalHook hook([&](QDialog& shown) {
                if (&shown == window.get())
                    pressF1(shown);
            });
            RunModal(*window);
        }
        EXPECT_EQ(host.topics + services.manualTopics, QStringList{QString::fromUtf8(c.topic)});
    }

    // The sign-in and a question with a Help button.
    services.manualTopics.clear();
    {
        ScopedModalHook hook([](QDialog& shown) {
            pressF1(shown);
            if (auto* signIn = qobject_cast<TRegistrationForm*>(&shown))
                signIn->BitBtn4->click();
        });
        EXPECT_FALSE(SignIn());
        ShowMessageBoxHelp(QStringLiteral("Overwrite point 7 ?"), MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           QStringLiteral("Messen_Vorwärtsschnitt"));
    }
    EXPECT_EQ(services.manualTopics,
              (QStringList{QStringLiteral("Hilfe_Registrierung"), QStringLiteral("Messen_Vorwärtsschnitt")}));
}
