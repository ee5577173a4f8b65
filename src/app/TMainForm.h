#pragma once
#include <QMainWindow>

// The main window. For now it only carries the title; menus, frames and the project tree follow.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // A project file named on the command line; opened once projects can be read.
    void SetStartProject(const QString& fileName) { startProject_ = fileName; }
    const QString& StartProject() const { return startProject_; }

private:
    QString startProject_;
};

inline constexpr const char* kProgramTitle = "Tevo 2.5";
