#pragma once
// The point filter dialog: four pages (image points, object points, triangles, images), each with its
// list of images or objects, its criteria rows, an action, and Execute (count, confirm, apply).
// It ends with OK once an action was applied, so that callers refresh what they show. During a count
// Esc and "Close" abort the count and keep the dialog open. A caller may name the page by the
// dynamic property "Tag" (0 to 3) before showing it.

#include "FilterEngine.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TFilterPointsForm : public QDialog {
    Q_OBJECT
public:
    enum Page { ImagePointsPage = 0, ObjectPointsPage = 1, TrianglesPage = 2, ImagesPage = 3 };

    explicit TFilterPointsForm(QWidget* parent = nullptr);
    ~TFilterPointsForm() override;

    struct Row {
        QComboBox* Combinator = nullptr;  // nil for the switch "Identical points"
        QCheckBox* Box = nullptr;
        QLineEdit* From = nullptr;  // nil for switches
        QLineEdit* To = nullptr;
        QLineEdit* NewValue = nullptr;  // nil when the row has none
    };

    QTabWidget* PageControl1 = nullptr;
    std::array<QListWidget*, 4> Lists{};
    std::array<std::vector<Row>, 4> Rows;
    std::array<QComboBox*, 4> Actions{};
    std::array<QPushButton*, 4> ExecuteButtons{};
    std::array<QPushButton*, 4> NoFilterButtons{};
    QComboBox* ComboBox26 = nullptr;  // reference axis of the normal angle
    QPushButton* CloseButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* AbortButton = nullptr;

    void SetPage(int page);
    // Execute of a page: read, count, ask, apply. True when an action was applied.
    bool ExecutePage(int page);
    void NoFilter(int page);
    void SelectAll();
    void ToggleSelection();
    void SelectNumbers();
    void UpdateExecuteButtons();
    // Refills the four lists from the project (entries refer to their records).
    void FillLists();
    bool Applied() const { return applied_; }
    // Milliseconds between two progress updates of a count; each update lets the dialog answer.
    int ProgressInterval = 100;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage(int page, const QString& listCaption, const std::vector<QString>& rowTexts,
                   const std::vector<bool>& newValues, const QStringList& actions);
    void presetEdits();
    bool readPage(int page, FilterCriteria& criteria);
    bool progress(long long done, long long total);
    void finishRun();
    QString helpKeyword(int page) const;

    bool applied_ = false;
    bool abort_ = false;
    bool counting_ = false;  // a count is running: Esc and Close abort it, Execute waits
};

