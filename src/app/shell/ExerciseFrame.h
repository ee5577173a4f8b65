#pragma once
// The exercise and assistant frame: open an exercise file, pick an exercise, start it (a new
// project), run its steps by double click, open its worksheet and web page, and end it. While a
// project is open the list is locked and the chosen exercise's steps and Terminate are available.

#include "CommandContracts.h"
#include "Exercises.h"
#include "FrameRegistry.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class TFrameExercise : public TFrame, public TExerciseView {
    Q_OBJECT
public:
    TFrameExercise(TMainServices& host, QWidget* parent);
    ~TFrameExercise() override;

    void InitFrame() override;
    void SetExerciseMode(int mode) override { OpenExercises(mode); }
    // 0 assistant, 1 exercises: the program's file of that kind.
    void OpenExercises(int kind);
    int LoadExerciseFile(const QString& fileName);
    void RefreshExercise();
    void ResetStepSelection();
    // The project closes: the frame follows once it has gone.
    void DropProject() override;
    // Follows the open project while the frame is shown.
    void RefreshView() override;

    void ListBox1Click();
    void StringGrid1DblClick();
    void Button1Click();  // Start
    void Button2Click();  // Terminate
    void BitBtn1Click();  // Open
    void Label2Click();   // worksheet
    void Label4Click();   // web page
    void spCloseFrameClick();

    TExerciseRecord* CurrentExercise() const { return current_; }
    const TExerciseList& Exercises() const { return list_; }
    // Where the file chooser starts; the program folder at first.
    QString OpenFolder;

    QLabel* Panel2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* Panel4 = nullptr;  // "Close"

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QAction*> topMenus() const;
    QAction* menuItem(const QString& objectName) const;
    // Enabling of the list, Start, Terminate and the steps by the open project and the chosen exercise.
    void showEnabling();
    // The file name in Label3, shortened in its middle to the label's width.
    void showFileName();
    QString fileName_;

    TExerciseList list_;
    TExerciseRecord* current_ = nullptr;
    // The chosen exercise of a file loaded before the present one.
    std::unique_ptr<TExerciseRecord> kept_;
    int selectedRow_ = -1;
};

void RegisterExerciseFrame();
