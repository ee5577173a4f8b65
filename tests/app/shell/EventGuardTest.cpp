// The last guard of the event loop: an escaping exception is shown and logged, and the program goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <stdexcept>

#include "AppTestSupport.h"
#include "EventGuard.h"

namespace {

class ThrowingReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::length_error("vector::reserve");
        return QObject::event(e);
    }
};

}  // namespace

TEST(EventGuard, AnExceptionFromAnEventHandlerIsShownAndDeliveryGoesOn)
{
    AppEnvironment env;
    DialogScript dialogs;
    ThrowingReceiver receiver;
    QEvent event(QEvent::User);
    EXPECT_FALSE(DeliverGuarded([&] { return QCoreApplication::sendEvent(&receiver, &event); }));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("Unexpected error"))) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("vector::reserve")));

    // The next delivery runs normally and its result is handed on.
    EXPECT_TRUE(DeliverGuarded([] { return true; }));
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST(EventGuard, AnExceptionWhileTheMessageIsUpIsOnlyLogged)
{
    AppEnvironment env;
    DialogScript dialogs;
    int inner = -1;
    dialogs.Then([&](QDialog&) { inner = DeliverGuarded([]() -> bool { throw 42; }); });
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("first"); }));
    EXPECT_EQ(inner, 0);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(QStringLiteral("first")));
}
