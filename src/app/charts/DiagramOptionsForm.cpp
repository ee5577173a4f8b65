/*
 * A three-tab dialog (General, Axes, Data) that edits a working copy of a chart's settings held in
 * state_. showEvent opens that copy from the target chart and fills every page. Switching the axis
 * radio or the series row first reads the visible page back into the copy. An axis switch is
 * refused while StoreAxis rejects one of the four number edits. Test reads the pages and applies
 * the copy to the chart, and Accept also stores the series style. DiagramOptionsFormFor keeps one
 * dialog per chart window, and ShowChartProperties sets its targets and runs it modally.
 */
#include "DiagramOptionsForm.h"
#include "EditText.h"
#include "FrameParts.h"
#include "DecimalSpinBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "CanvasDrawing.h"
#include "ChartAdapter.h"
#include "ModalRun.h"
#include "Services.h"
#include "Settings.h"

namespace {
// Keyword that the Help button passes, with the manual file from the settings, to OpenManualAt.
const QString kDiagramOptionsHelpKeyword = QStringLiteral("Grafik_Analyse_Diagrammeigenschaften");

// TColor packs red in bits 0–7, green in bits 8–15 and blue in bits 16–23. For example, 0xFF gives
// QColor(255, 0, 0) and 0xFF0000 gives pure blue.
QColor diagramOptionsQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The dynamic property holds the value that diagramOptionsColor reads back. The style sheet only
// shows that value, so a caller must set colours through this function for the two to agree.
void diagramOptionsSetColor(QPushButton* button, TColor color)
{
    button->setProperty("tevoColor", uint(color));
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(diagramOptionsQColor(color).name()));
}

// Returns 0 (black) for a button that never went through diagramOptionsSetColor, because an unset
// property converts to 0.
TColor diagramOptionsColor(const QPushButton* button)
{
    return TColor(button->property("tevoColor").toUInt());
}

// Starts at colour 0. The click handler opens the colour dialog on the current colour and repacks
// a valid choice into the TColor byte order. Cancelling the dialog gives an invalid colour and
// leaves the button as it was.
QPushButton* diagramOptionsColorButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFixedWidth(48);
    diagramOptionsSetColor(button, 0);
    // The lambda's context object is the button itself, so the connection ends when the button is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, button, [button] {
        const QColor chosen = QColorDialog::getColor(diagramOptionsQColor(diagramOptionsColor(button)), button);
        if (chosen.isValid())
            diagramOptionsSetColor(button, TColor(chosen.red()) | (TColor(chosen.green()) << 8) |
                                               (TColor(chosen.blue()) << 16));
    });
    return button;
}

// Pen styles drawn as a line, brush patterns as a small filled rectangle.
QComboBox* diagramOptionsPenCombo(QWidget* parent)
{
    // The combo position is what the records store (GridStyle, LineStyle), so the order of this
    // table is the meaning of those values. Positions 0 and 6 both draw a solid line.
    static const Qt::PenStyle styles[7] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    auto* combo = new QComboBox(parent);
    combo->setIconSize(QSize(48, 12));
    for (Qt::PenStyle style : styles) {
        QPixmap icon(48, 12);
        icon.fill(Qt::white);
        QPainter painter(&icon);
        painter.setPen(QPen(Qt::black, 1, style));
        painter.drawLine(2, 6, 46, 6);
        combo->addItem(QIcon(icon), QString());
    }
    return combo;
}

// Eight entries: a stored Pattern value n selects styles[n], with 0 solid and 1 no brush.
QComboBox* diagramOptionsBrushCombo(QWidget* parent)
{
    static const Qt::BrushStyle styles[8] = {Qt::SolidPattern, Qt::NoBrush,     Qt::HorPattern,   Qt::VerPattern,
                                             Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    auto* combo = new QComboBox(parent);
    combo->setIconSize(QSize(32, 12));
    for (Qt::BrushStyle style : styles) {
        QPixmap icon(32, 12);
        icon.fill(Qt::white);
        QPainter painter(&icon);
        painter.setPen(Qt::black);
        painter.setBrush(QBrush(Qt::black, style));
        painter.drawRect(1, 1, 29, 9);
        combo->addItem(QIcon(icon), QString());
    }
    return combo;
}

// The symbols as the program draws its points, at size 11 (radius 5) in the middle of the icon.
QPixmap diagramOptionsSymbolPicture(std::uint8_t style)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::white);
    TCanvas canvas(&picture);
    canvas.Brush.Style = bsClear;
    // Draws through the program's own point routine with centre (7, 7) and radius 5, so an
    // 11-pixel symbol fits the 16×16 pixmap with a one-pixel margin. The canvas brush is cleared
    // first.
    DrawPointSymbol(canvas, 7, 7, 0, 5, style);
    return picture;
}

QComboBox* diagramOptionsSymbolCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setIconSize(QSize(16, 16));
    // Style values 0–8 are added in order, so the combo index equals the stored SymbolStyle.
    for (std::uint8_t style = 0; style < 9; ++style)
        combo->addItem(QIcon(diagramOptionsSymbolPicture(style)), QString());
    return combo;
}
}  // namespace

// Only builds widgets and connections; no data is shown until showEvent opens the target chart.
TDiagramOptionsForm::TDiagramOptionsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Properties"));
    pages_ = new QTabWidget(this);

    auto* general = new QWidget;
    auto* generalForm = new QFormLayout(general);
    title_ = new QPlainTextEdit(general);
    background_ = diagramOptionsColorButton(general);
    legend_ = new QComboBox(general);
    legend_->addItems({QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Top"),
                       QStringLiteral("Bottom")});
    generalForm->addRow(QStringLiteral("Title"), title_);
    generalForm->addRow(QStringLiteral("Background color"), background_);
    generalForm->addRow(QStringLiteral("Legend"), legend_);
    pages_->addTab(general, QStringLiteral("General"));

    auto* axes = new QWidget;
    auto* axesLayout = new QHBoxLayout(axes);
    auto* selection = new QGroupBox(QStringLiteral("Selection"), axes);
    auto* selectionLayout = new QVBoxLayout(selection);
    // Button ids 0–3 are the indices into state_.Work.Axes and into CurrentAxisIndex. The
    // idClicked signal passes this id to chooseAxis.
    axisGroup_ = new QButtonGroup(this);
    const char* const axisNames[4] = {"Bottom axis (X)", "Top axis (X2)", "Left axis (Y)", "Right axis (Y2)"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(axisNames[i]), selection);
        axisGroup_->addButton(radio, i);
        selectionLayout->addWidget(radio);
    }
    auto* gridBox = new QGroupBox(QStringLiteral("Grid"), selection);
    auto* gridForm = new QFormLayout(gridBox);
    gridVisible_ = new QCheckBox(QStringLiteral("Visible"), gridBox);
    gridStyle_ = diagramOptionsPenCombo(gridBox);
    gridWidth_ = new QSpinBox(gridBox);
    gridWidth_->setRange(1, 32);
    gridColor_ = diagramOptionsColorButton(gridBox);
    gridForm->addRow(gridVisible_);
    gridForm->addRow(QStringLiteral("Style"), gridStyle_);
    gridForm->addRow(QStringLiteral("Width"), gridWidth_);
    gridForm->addRow(QStringLiteral("Color"), gridColor_);
    selectionLayout->addWidget(gridBox);
    axesLayout->addWidget(selection);

    auto* parameters = new QGroupBox(QStringLiteral("Parameters"), axes);
    auto* parametersForm = new QFormLayout(parameters);
    axisVisible_ = new QCheckBox(QStringLiteral("Visible"), parameters);
    axisTitle_ = new QLineEdit(parameters);
    automatic_ = new QCheckBox(QStringLiteral("Auto scaling"), parameters);
    minimum_ = new QLineEdit(parameters);
    maximum_ = new QLineEdit(parameters);
    increment_ = new QLineEdit(parameters);
    format_ = new QLineEdit(parameters);
    spacing_ = new QLineEdit(parameters);
    // Axis position as a percentage, 0–100 with two decimals, written to PositionPercent.
    position_ = new TDecimalSpinBox(parameters);
    position_->setRange(0, 100);
    position_->setDecimals(2);
    axisTitle_->setObjectName(QStringLiteral("AxisTitle"));
    minimum_->setObjectName(QStringLiteral("Minimum"));
    maximum_->setObjectName(QStringLiteral("Maximum"));
    increment_->setObjectName(QStringLiteral("Distance"));
    // Checked by default. Its state is copied into state_.ToParallelAxis when the dialog opens and
    // again on every axis read.
    toParallel_ = new QCheckBox(QStringLiteral("to parallel axis"), parameters);
    toParallel_->setChecked(true);
    auto* fromParallel = new QPushButton(QStringLiteral("from parallel axis"), parameters);
    parametersForm->addRow(axisVisible_);
    parametersForm->addRow(QStringLiteral("Axis title"), axisTitle_);
    parametersForm->addRow(automatic_);
    parametersForm->addRow(QStringLiteral("Minimum"), minimum_);
    parametersForm->addRow(QStringLiteral("Maximum"), maximum_);
    parametersForm->addRow(QStringLiteral("Distance"), increment_);
    parametersForm->addRow(QStringLiteral("Label format"), format_);
    parametersForm->addRow(QStringLiteral("Label spacing"), spacing_);
    parametersForm->addRow(QStringLiteral("Axis position"), position_);
    parametersForm->addRow(toParallel_);
    parametersForm->addRow(fromParallel);
    axesLayout->addWidget(parameters, 1);
    pages_->addTab(axes, QStringLiteral("Axes"));

    auto* data = new QWidget;
    auto* dataLayout = new QHBoxLayout(data);
    seriesList_ = new QListWidget(data);
    dataLayout->addWidget(seriesList_);
    auto* options = new QGroupBox(QStringLiteral("Options"), data);
    auto* optionsForm = new QFormLayout(options);
    curve_ = new QCheckBox(QStringLiteral("Curve"), options);
    lineColor_ = diagramOptionsColorButton(options);
    lineWidth_ = new QSpinBox(options);
    lineWidth_->setRange(1, 32);
    lineWidth_->setObjectName(QStringLiteral("LineWidth"));
    lineStyle_ = diagramOptionsPenCombo(options);
    symbol_ = new QCheckBox(QStringLiteral("Symbol"), options);
    symbolColor_ = diagramOptionsColorButton(options);
    symbolSize_ = new QSpinBox(options);
    symbolSize_->setRange(1, 255);
    symbolSize_->setObjectName(QStringLiteral("SymbolSize"));
    symbolStyle_ = diagramOptionsSymbolCombo(options);
    fillColor_ = diagramOptionsColorButton(options);
    pattern_ = diagramOptionsBrushCombo(options);
    optionsForm->addRow(curve_);
    optionsForm->addRow(QStringLiteral("Color"), lineColor_);
    optionsForm->addRow(QStringLiteral("Width"), lineWidth_);
    optionsForm->addRow(QStringLiteral("Style"), lineStyle_);
    optionsForm->addRow(symbol_);
    optionsForm->addRow(QStringLiteral("Color"), symbolColor_);
    optionsForm->addRow(QStringLiteral("Size"), symbolSize_);
    optionsForm->addRow(QStringLiteral("Style"), symbolStyle_);
    optionsForm->addRow(QStringLiteral("Fill color"), fillColor_);
    optionsForm->addRow(QStringLiteral("Pattern"), pattern_);
    dataLayout->addWidget(options, 1);
    pages_->addTab(data, QStringLiteral("Data"));

    auto* accept = new QPushButton(QStringLiteral("Accept"), this);
    auto* test = new QPushButton(QStringLiteral("Test"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {accept, test, close, help})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    connect(axisGroup_, &QButtonGroup::idClicked, this, &TDiagramOptionsForm::chooseAxis);
    // Copies from the parallel axis inside the state and redisplays the current axis. Edits on the
    // axis page that were not yet read are overwritten.
    connect(fromParallel, &QPushButton::clicked, this, [this] {
        state_.FromParallelAxis();
        ShowAxis(state_.CurrentAxisIndex);
    });
    connect(seriesList_, &QListWidget::currentRowChanged, this, &TDiagramOptionsForm::chooseSeriesRow);
    connect(accept, &QPushButton::clicked, this, &TDiagramOptionsForm::Accept);
    connect(test, &QPushButton::clicked, this, &TDiagramOptionsForm::Test);
    // Close only rejects: whatever Test already applied stays on the chart, and nothing else is
    // written.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, kDiagramOptionsHelpKeyword); });
}

void TDiagramOptionsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Without a target there is nothing to open. A minimize or restore must not reopen the working
    // copy, because that would discard edits not yet applied.
    if (!TargetChart || IsMinimizeOrRestore(event))
        return;
    // filling_ makes chooseSeriesRow ignore the currentRowChanged signals raised by clear, addItem
    // and setCurrentRow below. Without it, the page of the previous chart would be read into the
    // newly opened record.
    filling_ = true;
    state_.ToParallelAxis = toParallel_->isChecked();
    // The working copy is rebuilt from the chart on every show, so edits that were never applied
    // do not survive closing the dialog.
    state_.Open(ReadChartRecord(*TargetChart), ChartAxisIndex(*TargetChart, TargetAxis), QString());
    // The clicked series is found by the plottable itself: identifiers need not be unique.
    for (int i = 0; i < TargetChart->plottableCount(); ++i)
        if (TargetSeries && TargetChart->plottable(i) == TargetSeries && state_.Work.Series[std::size_t(i)].Active)
            state_.SelectedSeries = i;
    // The series loop above only changes SelectedSeries when TargetSeries is set and its series is
    // active. Otherwise the value Open chose stays.
    ShowGeneralAndAxis();
    seriesList_->clear();
    int selectedRow = -1;
    // SeriesRows maps each list row to an index into Work.Series. List row r shows series rows[r],
    // which is why selectedRow must be translated back.
    const std::vector<int> rows = state_.SeriesRows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ChartSeriesRecord& s = state_.Work.Series[std::size_t(rows[r])];
        seriesList_->addItem(s.Identifier.isEmpty() ? s.Title : s.Identifier);
        if (rows[r] == state_.SelectedSeries)
            selectedRow = int(r);
    }
    // selectedRow stays -1 when the selected series is not listed. Then no row is current and
    // ShowSeries(-1) returns early, leaving the Data page widgets unchanged.
    seriesList_->setCurrentRow(selectedRow);
    filling_ = false;
    // Called explicitly because filling_ suppressed the page update that setCurrentRow would
    // otherwise trigger.
    ShowSeries(selectedRow);
}

void TDiagramOptionsForm::ShowGeneralAndAxis()
{
    const ChartRecord& chart = state_.Work;
    SetEditLines(*title_, chart.TitleLines);
    diagramOptionsSetColor(background_, chart.Background);
    legend_->setCurrentIndex(LegendComboIndex(chart));
    ShowAxis(state_.CurrentAxisIndex);
}

void TDiagramOptionsForm::ShowAxis(int index)
{
    // An out-of-range index is ignored and keeps CurrentAxisIndex as it was.
    if (index < 0 || index >= int(state_.Work.Axes.size()))
        return;
    state_.CurrentAxisIndex = index;
    if (QAbstractButton* radio = axisGroup_->button(index))
        radio->setChecked(true);
    const ChartAxisRecord& axis = state_.Work.Axes[std::size_t(index)];
    axisVisible_->setChecked(axis.Visible);
    format_->setText(axis.ValueFormat);
    axisTitle_->setText(axis.Title);
    automatic_->setChecked(axis.Automatic);
    const ChartAxisTexts texts = ShowAxisTexts(axis);
    minimum_->setText(texts.Minimum);
    maximum_->setText(texts.Maximum);
    increment_->setText(texts.Increment);
    spacing_->setText(texts.LabelSpacing);
    // Clears the red marks that a rejected read left on these edits.
    for (QLineEdit* edit : {minimum_, maximum_, increment_, spacing_})
        edit->setStyleSheet(QString());
    position_->setValue(axis.PositionPercent);
    gridVisible_->setChecked(axis.GridVisible);
    gridStyle_->setCurrentIndex(axis.GridStyle);
    gridWidth_->setValue(axis.GridWidth);
    diagramOptionsSetColor(gridColor_, axis.GridColor);
}

ChartAxisTexts TDiagramOptionsForm::axisTexts() const
{
    return {minimum_->text(), maximum_->text(), increment_->text(), spacing_->text()};
}

void TDiagramOptionsForm::readAxisFields(ChartAxisRecord& axis) const
{
    axis.Visible = axisVisible_->isChecked();
    axis.Title = axisTitle_->text();
    axis.ValueFormat = format_->text();
    axis.Automatic = automatic_->isChecked();
    axis.PositionPercent = position_->value();
    axis.GridColor = diagramOptionsColor(gridColor_);
    axis.GridVisible = gridVisible_->isChecked();
    // currentIndex is -1 when nothing is chosen. Clamping to 0 keeps the cast to uint8 from
    // wrapping to 255.
    axis.GridStyle = std::uint8_t(std::max(0, gridStyle_->currentIndex()));
    axis.GridWidth = gridWidth_->value();
}

bool TDiagramOptionsForm::ReadGeneralAndAxis()
{
    ChartRecord& chart = state_.Work;
    // The title, background, legend and plain axis fields go into the working copy before
    // StoreAxis parses the number texts. When parsing fails, these fields are already stored even
    // though false is returned.
    chart.TitleLines = EditLines(*title_);
    chart.Background = diagramOptionsColor(background_);
    SetLegendFromCombo(chart, legend_->currentIndex());
    // Writes into the axis that is currently shown; the caller must not have changed
    // CurrentAxisIndex beforehand.
    readAxisFields(chart.Axes[std::size_t(state_.CurrentAxisIndex)]);
    state_.ToParallelAxis = toParallel_->isChecked();
    int invalid = -1;
    // invalid receives 0–3 for the first rejected text, in the order minimum, maximum, distance,
    // label spacing. Only that edit is marked, and all other marks are cleared.
    const bool ok = state_.StoreAxis(axisTexts(), &invalid);
    QLineEdit* const edits[4] = {minimum_, maximum_, increment_, spacing_};
    for (int i = 0; i < 4; ++i)
        edits[i]->setStyleSheet(i == invalid ? QStringLiteral("background-color: #ffc0c0") : QString());
    return ok;
}

void TDiagramOptionsForm::chooseAxis(int index)
{
    // A click on the already shown axis must not re-read it, which could mark errors without any
    // change of axis.
    if (index == state_.CurrentAxisIndex)
        return;
    if (!ReadGeneralAndAxis()) {
        // The radio group stays on the axis whose edit did not read.
        if (QAbstractButton* radio = axisGroup_->button(state_.CurrentAxisIndex))
            radio->setChecked(true);
        return;
    }
    // Shown only after the old axis was stored, so the page never mixes the fields of two axes.
    ShowAxis(index);
}

void TDiagramOptionsForm::ShowSeries(int row)
{
    // row is a list row, not a series index; it is mapped through SeriesRows. An out-of-range row,
    // including -1, leaves the page and SelectedSeries untouched.
    const std::vector<int> rows = state_.SeriesRows();
    if (row < 0 || row >= int(rows.size()))
        return;
    state_.SelectedSeries = rows[std::size_t(row)];
    const ChartSeriesPage page = ShowSeriesPage(state_.Work.Series[std::size_t(state_.SelectedSeries)]);
    curve_->setChecked(page.Curve);
    curve_->setEnabled(page.CurveEnabled);
    diagramOptionsSetColor(lineColor_, page.LineColor);
    lineWidth_->setValue(page.Width);
    lineWidth_->setEnabled(page.WidthEnabled);
    lineStyle_->setCurrentIndex(page.LineStyle);
    lineStyle_->setEnabled(page.LineStyleEnabled);
    symbol_->setChecked(page.Symbol);
    diagramOptionsSetColor(symbolColor_, page.SymbolColor);
    symbolSize_->setValue(page.Size);
    symbolStyle_->setCurrentIndex(page.SymbolStyle);
    diagramOptionsSetColor(fillColor_, page.FillColor);
    pattern_->setCurrentIndex(page.Pattern);
}

ChartSeriesPage TDiagramOptionsForm::seriesPage() const
{
    ChartSeriesPage page;
    page.Curve = curve_->isChecked();
    // The enabled state is read back, so the page carries what ShowSeries set from the previous
    // ShowSeriesPage.
    page.CurveEnabled = curve_->isEnabled();
    page.LineColor = diagramOptionsColor(lineColor_);
    page.Width = lineWidth_->value();
    page.LineStyle = std::uint8_t(std::max(0, lineStyle_->currentIndex()));
    page.Symbol = symbol_->isChecked();
    page.SymbolColor = diagramOptionsColor(symbolColor_);
    page.Size = symbolSize_->value();
    page.SymbolStyle = std::uint8_t(std::max(0, symbolStyle_->currentIndex()));
    page.FillColor = diagramOptionsColor(fillColor_);
    page.Pattern = std::uint8_t(std::max(0, pattern_->currentIndex()));
    return page;
}

bool TDiagramOptionsForm::ReadSeries()
{
    if (state_.SelectedSeries < 0 || !seriesRowChosen())
        return false;
    // The page is written into the series that SelectedSeries names, which is the series last
    // shown, not necessarily the row that is current now.
    ReadSeriesPage(seriesPage(), state_.Work.Series[std::size_t(state_.SelectedSeries)]);
    return true;
}

void TDiagramOptionsForm::chooseSeriesRow(int row)
{
    // Suppressed while showEvent refills the list; see filling_.
    if (filling_)
        return;
    // The old page must be read before ShowSeries changes SelectedSeries. Otherwise its edits
    // would be written into the newly chosen series, or lost.
    ReadSeries();
    ShowSeries(row);
    // The row the page edits is shown chosen, also when the list made it current on its own (focus).
    if (QListWidgetItem* item = seriesList_->item(row); item && !item->isSelected())
        item->setSelected(true);
}

bool TDiagramOptionsForm::seriesRowChosen() const
{
    // A row the user un-chose (a click below the rows, Ctrl+click) leaves the current row as it was.
    return seriesList_->count() == 0 || !seriesList_->selectedItems().isEmpty();
}

void TDiagramOptionsForm::StoreSeriesStyle()
{
    // The :: prefix calls the free function of that name, not this member. The guards match
    // ReadSeries.
    if (state_.SelectedSeries >= 0 && seriesRowChosen())
        ::StoreSeriesStyle(seriesPage(), state_.Work.Series[std::size_t(state_.SelectedSeries)]);
}

bool TDiagramOptionsForm::Test()
{
    // An axis edit that does not parse stops here, and nothing reaches the chart.
    if (!TargetChart || !ReadGeneralAndAxis())
        return false;
    // Without a selected series the general and axis settings still apply.
    ReadSeries();
    // The whole working copy is applied, including axes other than the one on screen that were
    // stored earlier.
    ApplyChartRecord(*TargetChart, state_.Work, true);
    return true;
}

bool TDiagramOptionsForm::Accept()
{
    // Accept does not close the dialog; only Close ends the modal run.
    if (!Test())
        return false;
    // Runs only after a successful Test, so the stored style matches what was just applied.
    StoreSeriesStyle();
    return true;
}

namespace {
// Name of the dynamic property on the chart's top-level window that holds its dialog.
const char* const kDiagramOptionsProperty = "tevoDiagramOptions";
}  // namespace

TDiagramOptionsForm& DiagramOptionsFormFor(QCustomPlot& chart)
{
    // One per window of the chart: a single dialog owned elsewhere opened behind the stay-on-top table window.
    QWidget* owner = chart.window();
    // qobject_cast gives null when the property was never set, which leads to creating the dialog
    // below.
    auto* form = qobject_cast<TDiagramOptionsForm*>(owner->property(kDiagramOptionsProperty).value<QObject*>());
    if (!form) {
        // Parented to the window, so the dialog and the property that points to it go away
        // together with that window.
        form = new TDiagramOptionsForm(owner);
        owner->setProperty(kDiagramOptionsProperty, QVariant::fromValue<QObject*>(form));
    }
    return *form;
}

void ShowChartProperties(QCustomPlot& chart, int page, int axisIndex, QCPAbstractPlottable* series)
{
    TDiagramOptionsForm& form = DiagramOptionsFormFor(chart);
    form.TargetChart = &chart;
    // An axis target is set only when the Axes page opens; for pages 0 and 2 the state's own axis
    // choice is used.
    form.TargetAxis = page == 1 ? ChartAxis(chart, axisIndex) : nullptr;
    // The series the caller names is shown first whichever page opens.
    form.TargetSeries = series;
    // Any page number is clamped into 0–2, so -1 opens General and 5 opens Data.
    form.Pages()->setCurrentIndex(std::clamp(page, 0, 2));
    // The guard tells whether the chart still exists after the modal run.
    QPointer<QCustomPlot> guard(&chart);
    RunModal(form);
    // Clearing the target makes a later show without new targets return early in showEvent.
    if (guard)
        form.TargetChart = nullptr;
}
