#pragma once
// The program options dialog: a tree of 24 pages over private copies of the settings records.
// The rules live in OptionsModel; this form maps its controls to the copies and back.

#include "OptionsModel.h"
#include "Services.h"

#include <QCursor>
#include <QDialog>
#include <QIcon>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TColorPanel;

// The images of the Menu page's nodes: 2 for a visible menu item, 1 for a hidden one.
QIcon MenuNodeImage(int index);
// The cursor of a slot of the program's cursor table (the measuring marks are slots 11 to 13); the
// main program installs its table, without one the preview shows Qt's cross.
std::function<QCursor(int slot)>& OptionsCursorTable();

class TOptionsForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm1(TevoServices& services, QWidget* parent = nullptr);
    ~TOptionsForm1() override;

    // The caller's page request (absolute tree index; also taken from the dynamic property "Tag");
    // -1 after every showing. The dynamic property "AdjustmentFunction" (0..5) likewise chooses the
    // adjustment set that the 3D calculation page shows.
    int Tag = -1;
    QString HelpTopicSuffix;
    bool ButtonsEdited = false;

    void SelectOptionsPage(int index);
    // Every control from the copies; typed entries not yet stored are replaced.
    void ShowOptions();
    // Every control into the copies; False when a validated entry is invalid.
    bool ReadOptions();

    const TOptionsCopies& Copies() const { return copies_; }
    // The tree index of the page shown.
    int ShownPage() const { return shownNode_; }
    // The page widget of a tree index (its first child for a top node).
    QWidget* Page(int index) const;
    // The dialog's copy of the listed tool-bar buttons; nil while none is listed.
    const TExercise* EditedButtons() const { return editedButtons_.get(); }

public slots:
    void OkButtonClick();
    void BitBtn2Click();  // Abort
    void BitBtn3Click();  // Help
    void BitBtn4Click();  // Default
    void BitBtn1Click();  // Save

protected:
    void showEvent(QShowEvent* event) override;
    // Esc acts as Abort.
    void reject() override;
    // The title bar's close button cancels without restoring the layout settings.
    void closeEvent(QCloseEvent* event) override;

private:
    QFormLayout* group(QVBoxLayout* page, const QString& title);
    QVBoxLayout* newPage(int node);
    template <class F> QCheckBox* addCheck(QFormLayout* form, const QString& text, F field);
    template <class F> QSpinBox* addSpin(QFormLayout* form, const QString& label, int min, int max, F field, int step = 1);
    template <class F> QComboBox* addCombo(QFormLayout* form, const QString& label, const QStringList& items, F field);
    template <class F> TColorPanel* addColor(QFormLayout* form, const QString& label, F field);
    QLineEdit* addChain(QFormLayout* form, const QString& label, const char* name, QWidget* trailing = nullptr);
    QLineEdit* chainEdit(const char* name) const;

    void buildProgramPage();
    void buildGraphicsPage();
    void buildDisplayPage();
    void buildCursorPage();
    void buildFormatsPage();
    void buildMenuPage();
    void buildMeasuringPage();
    void buildFilterPage();
    void buildPointPage();
    void buildTemplatePage();
    void buildCorrelationPage();
    void buildInterestPage();
    void buildInteriorPage();
    void buildOrientationPage();
    void build3DCalculationPage();
    void buildRectificationPage();
    void buildSimulationPage();
    void build3DGraphicsPage();
    void buildObjectsPage();

    std::function<TChainInput(int)> chainInput() const;
    // The chain's result on the edits of [first, last]: the read ones unmarked, the failed one marked.
    bool markChainFailure(int index, int first = 0, int last = -1);
    void showAdjustmentSet(int index);
    bool readAdjustmentSet();
    void showTemplates();
    void showCorrelationTemplate();
    void showFontSample();
    void showChainEdit(std::size_t index);
    void changeUnit(const std::function<void()>& change);
    void showFilterGrid();
    void deleteTemplate();
    void loadTemplateFile(const QString& fileName);
    void fillMenuPage();
    void checkAll(bool invert);

    TevoServices& services_;
    TOptionsCopies copies_;
    std::unique_ptr<TExercise> editedButtons_;
    std::vector<std::function<void()>> shows_;
    std::vector<std::function<void()>> stores_;
    std::vector<QLineEdit*> chainEdits_;
    std::vector<QString> shownTexts_;  // what each chain edit was given to show
    std::vector<QCheckBox*> chainBoxes_;
    std::vector<QString> chainHints_;  // a chain edit's own hint, put before its range
    std::vector<std::function<void()>> unitShows_;  // labels naming the unit of a value
    int shownNode_ = 0;
    bool showingTemplates_ = false;  // the template lists are being refilled

    QTreeWidget* tree_ = nullptr;
    QStackedWidget* mainPages_ = nullptr;
    std::vector<QStackedWidget*> subPages_;
    std::vector<QWidget*> pages_;

    // Controls with behaviour of their own.
    QLineEdit* commentEdit_ = nullptr;
    QLineEdit* delimiterEdit_ = nullptr;
    QLineEdit* recipeEdit_ = nullptr;
    std::array<QRadioButton*, 7> algorithmButtons_{};
    QComboBox* patternColor_ = nullptr;
    QComboBox* searchColor_ = nullptr;
    QComboBox* correctionChoice_ = nullptr;
    std::vector<QCheckBox*> correctionBoxes_;
    QComboBox* adjustmentFunction_ = nullptr;
    QLabel* qualityLabel_ = nullptr;
    std::vector<std::function<void()>> adjustmentShows_;
    std::vector<std::function<void()>> adjustmentStores_;
    QTableWidget* filterGrid_ = nullptr;
    QSpinBox* filterSize_ = nullptr;
    QLineEdit* filterFactor_ = nullptr;
    QLineEdit* resetValue_ = nullptr;
    QRadioButton* templateRadio_ = nullptr;
    QRadioButton* weightRadio_ = nullptr;
    QListWidget* templateList_ = nullptr;
    QListWidget* weightList_ = nullptr;
    QLabel* templatePreview_ = nullptr;
    QLabel* weightPreview_ = nullptr;
    QLabel* templateSize_ = nullptr;
    QLabel* weightSize_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QComboBox* corrTemplate_ = nullptr;
    QLabel* corrPreview_ = nullptr;
    QSpinBox* corrRefX_ = nullptr;
    QSpinBox* corrRefY_ = nullptr;
    QListWidget* bodyList_ = nullptr;
    QTableWidget* imageList_ = nullptr;
    QTreeWidget* menuTree_ = nullptr;
    QListWidget* buttonList_ = nullptr;
    QLabel* colorMapPreview_ = nullptr;
    QLabel* cursorPreview_ = nullptr;
    QPushButton* fontSample_ = nullptr;
    std::map<QString, TColorPanel*> panels_;
    std::map<QString, QCheckBox*> showBoxes_;
    public:
    // Public for tests: the chain edit of an entry name.
    QLineEdit* ChainEdit(const char* name) const { return chainEdit(name); }
};
