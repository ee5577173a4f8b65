#pragma once
#include <QMainWindow>

// The main window. For now it only carries the title; menus, frames and the project tree follow.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // A project file named on the command line; opened when the window is first shown.
    void SetStartProject(const QString& fileName) { startProject_ = fileName; }
    const QString& StartProject() const { return startProject_; }

    // Checks the access lines, reads the project into the global lists and completes its images.
    // Returns 0 or the reader's status; a refusal or an error has been shown to the user.
    int OpenProject(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString startProject_;
    bool shownOnce_ = false;
};

inline constexpr const char* kProgramTitle = "Tevo 2.5";
