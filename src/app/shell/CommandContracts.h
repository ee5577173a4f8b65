#pragma once
// What the main window's commands hand to the frames and dialogs of other libraries. A registered
// frame or dialog implements the interface its command needs; the command finds it by dynamic_cast.

#include <QString>
#include <QStringList>

class TCameraRecord;

// The help frame: shows the quick help of a topic (a measuring-mode number) with its manual keyword.
class TQuickHelpView {
public:
    virtual ~TQuickHelpView();
    virtual void ShowQuickHelpTopic(int topic, const QString& keyword) = 0;
    // Shows the topic's section only while the frame is shown.
    virtual void UpdateQuickHelpTopic(int /*topic*/, const QString& /*keyword*/) {}
};

// The exercise frame: 0 assistant, 1 exercises.
class TExerciseView {
public:
    virtual ~TExerciseView();
    virtual void SetExerciseMode(int mode) = 0;
};

// The project preview: the project file chosen on OK.
class TProjectFileChooser {
public:
    virtual ~TProjectFileChooser();
    virtual QString ChosenProjectFile() const = 0;
};

// The camera browser: the camera files chosen on OK.
class TCameraFileChooser {
public:
    virtual ~TCameraFileChooser();
    virtual QStringList ChosenCameraFiles() const = 0;
};

// The camera editor: the camera it edits (set before it is shown).
class TCameraEditor {
public:
    virtual ~TCameraEditor();
    virtual void SetCamera(TCameraRecord* camera) = 0;
};

// Dialogs with pages open on the page held in their "Tag" property, as the editors read it.
class QDialog;
void SetDialogPage(QDialog& dialog, int page);

// The image scale frame: the principal distance it starts with.
class TImageScaleView {
public:
    virtual ~TImageScaleView();
    virtual void SetPrincipalDistance(double principalDistance) = 0;
};
