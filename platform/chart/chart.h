#pragma once
// The chart widget of the programs: a chart model painted on screen, printed with page margins
// and saved as a picture.

#include "platform/chart/chartmodel.h"

#include <QImage>
#include <QWidget>
#include <optional>

class QPrinter;

namespace platform::chart {

struct PrintOptions {
    double marginPercent = 4;  // on each side, in percent of the page's width and height
    bool proportional = false; // keep the widget's proportions instead of filling the page
};

// The picture format that a file name's extension names, among those a chart is written in:
// "JPEG" for .jpg and .jpeg, "PNG" for .png, and "BMP" for .bmp and for every other name.
const char* pictureFormatFor(const QString& path);

class Chart : public QWidget {
    Q_OBJECT
public:
    explicit Chart(QWidget* parent = nullptr);

    ChartModel& model() { return model_; }
    const ChartModel& model() const { return model_; }

    // The chart drawn on a picture of the given size (the widget's own size when empty).
    QImage picture(QSize size = {}) const;
    // Writes the chart at its current size as a picture file in the format its extension names
    // (pictureFormatFor); the file is written whole or not at all. False with a reason on failure.
    bool savePicture(const QString& path, QString* error = nullptr) const;
    // The same in the given format ("BMP", "PNG", "JPEG"), whatever the file's extension.
    bool savePicture(const QString& path, const char* format, QString* error = nullptr) const;

    // Paints the chart on one page of the printer, inside the margins. False when the printer
    // could not be started or finished (no such printer, an output file that cannot be written).
    [[nodiscard]] bool print(QPrinter& printer, const PrintOptions& options) const;
    // The chart on a landscape page in the print preview window of the dialogs service, modal;
    // the user prints it from there. False when the chart could not be painted on the printer.
    [[nodiscard]] bool printPreview(QWidget* parent, const PrintOptions& options) const;

    // Zoom by dragging: a drag to the right and down zooms into the rectangle it spans, a drag to
    // the left shows the whole chart again. Off unless set.
    bool zoomByDragging = false;
    void unzoom();

    QSize sizeHint() const override { return {600, 400}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void zoomInto(const QRectF& band);

    ChartModel model_;
    std::optional<QPoint> dragStart_;
    QPoint dragEnd_;
};

} // namespace platform::chart
