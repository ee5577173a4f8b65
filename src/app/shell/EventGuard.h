#pragma once
// The program's last guard: an exception that reaches the event loop would end the program and take
// the unsaved project with it; it is logged and shown as an error message instead, and the program goes on.
#include <QApplication>
#include <functional>

// Runs one event delivery; an exception escaping it is logged and shown (once at a time: one that
// escapes while its message is up is only logged). Returns the delivery's result, false after an exception.
bool DeliverGuarded(const std::function<bool()>& deliver);

class TevoApplication : public QApplication {
public:
    TevoApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
