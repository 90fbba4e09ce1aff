#pragma once
// The diagram window "Диаграмма промежуточных значений": the impacts of one measurement as bars at
// their positions (red, blue for a marked impact) with their values, and the measurement's
// strength as a line through the same positions. The legend says what the colours mean. "Печать"
// prints it, "Экспорт" saves it as a picture.

#include "platform/chart/chart.h"
#include "usbload/core/measurementrecord.h"

#include <QDialog>
#include <QString>
#include <vector>

class QAction;
class QMenuBar;

namespace usbload {

// One impact of the diagram: its position (1 to 15), its value in MPa and whether it is marked.
struct DiagramImpact {
    int position = 0;
    double value = 0;
    bool marked = false;
};

// The impacts that are not 0, in position order.
std::vector<DiagramImpact> DiagramImpacts(const MeasurementRecord& record);

// The legend title of the mean line: "Среднее (35,2)" for a strength word of 352.
QString MeanTitle(const MeasurementRecord& record);

// The chart title: "Промежуточные значения  Измерение №" n " Дата " and the row's date text, n the
// number the table shows in the row's "№" column.
QString DiagramTitle(int measurement, const QString& dateText);

// The legend's entries for the colours of the bars, before the mean line's.
inline constexpr QStringView kOrdinaryImpactTitle = u"Удар";
inline constexpr QStringView kMarkedImpactTitle = u"Отмеченный удар";

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    // Steps 1 to 4 of a double click on a row: the chart of `record`, measurement number
    // `measurement` of the table, with its title; then the chart is shown and its title made
    // visible. The caller shows the window.
    void FillDiagram(const MeasurementRecord& record, int measurement, const QString& dateText);

    // Shows the window modally, centred on its parent.
    int ShowModal();

    void N1Click(); // "Печать"
    void N2Click(); // "Экспорт"

    platform::chart::Chart* Chart1 = nullptr;
    platform::chart::BarSeries* Series1 = nullptr;  // the impacts
    platform::chart::LineSeries* Series2 = nullptr; // the strength through the impacts' positions
    QMenuBar* MainMenu1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
};

// SavePictureDialog1: the filter and default extension of "Экспорт".
extern const QString kSavePictureFilter;
extern const QString kSavePictureDefaultExtension;

} // namespace usbload
