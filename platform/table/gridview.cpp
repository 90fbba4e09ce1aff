#include "platform/table/gridview.h"

#include "platform/table/gridevents.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QProxyStyle>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace platform::table {

namespace {

// Extra height of a row over its font's line when the look names none.
constexpr int kRowMargin = 8;

// The grid lines in a colour of their own; everything else as the application's style draws it.
class GridColourStyle : public QProxyStyle {
public:
    GridColourStyle(QColor colour, QObject* owner) : colour_(colour) { setParent(owner); }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Table_GridLineColor)
            return static_cast<int>(colour_.rgba());
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QColor colour_;
};

} // namespace

void setUpGrid(QTableView& view, const GridLook& look, QAbstractItemModel* model) {
    if (model)
        view.setModel(model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(look.selection);
    view.setEditTriggers(look.editTriggers);
    view.setShowGrid(true);
    view.setWordWrap(false);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    QHeaderView* titles = view.horizontalHeader();
    QHeaderView* rows = view.verticalHeader();
    if (look.font) {
        view.setFont(*look.font);
        titles->setFont(*look.font);
    }
    rows->setVisible(false); // no column of row numbers
    rows->setSectionResizeMode(look.fixedRowHeight ? QHeaderView::Fixed : QHeaderView::Interactive);
    rows->setDefaultSectionSize(look.rowHeight > 0 ? look.rowHeight
                                                   : view.fontMetrics().height() + kRowMargin);
    if (look.titleHeight > 0)
        titles->setFixedHeight(look.titleHeight);
    titles->setSectionsMovable(false);
    titles->setHighlightSections(false);
    if (look.sortMarks) {
        titles->setSectionsClickable(true);
        titles->setSortIndicatorShown(true);
    }
    if (look.gridColour.isValid())
        view.setStyle(new GridColourStyle(look.gridColour, &view));
    if (look.fitWidth)
        onResize(*view.viewport(), [&view] { fitColumnsToWidth(view); });
    if (look.growTitles) {
        const int least = look.titleHeight > 0 ? look.titleHeight : titles->sizeHint().height();
        const auto fit = [&view, titles, least] {
            const int wanted = std::max(least, wrappedTitleHeight(view));
            if (titles->height() != wanted)
                titles->setFixedHeight(wanted);
        };
        // Queued: a new height resizes the viewport, which may fit the widths again, and that
        // must not happen in the middle of a fitting that is resizing the sections.
        QObject::connect(titles, &QHeaderView::sectionResized, titles, fit, Qt::QueuedConnection);
        QObject::connect(titles, &QHeaderView::sectionCountChanged, titles, fit,
                         Qt::QueuedConnection);
    }
}

int wrappedTitleHeight(const QTableView& view) {
    const QAbstractItemModel* model = view.model();
    const QHeaderView* titles = view.horizontalHeader();
    if (!model)
        return 0;
    const int margin = titles->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles);
    // Room the sort mark takes beside the text, whether or not a column shows one now.
    const int mark =
        titles->isSortIndicatorShown()
            ? titles->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, titles) + margin
            : 0;
    const QFontMetrics metrics(titles->font());
    int height = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view.isColumnHidden(c))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int width = std::max(1, titles->sectionSize(c) - 2 * margin - mark);
        const QRect text = metrics.boundingRect(QRect(0, 0, width, 100000),
                                                Qt::AlignHCenter | Qt::TextWordWrap, title);
        height = std::max(height, text.height() + 2 * margin + 4);
    }
    return height;
}

void commitOpenEditor(QAbstractItemView& view) {
    const QModelIndex current = view.currentIndex();
    QWidget* editor = current.isValid() ? view.indexWidget(current) : nullptr;
    if (!editor)
        return;
    // commitData is the view's own (protected) slot, the one a finished edit goes through.
    QMetaObject::invokeMethod(&view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    view.closePersistentEditor(current);
}

void fitColumnsToWidth(QTableView& view) {
    const QAbstractItemModel* model = view.model();
    // A grid that was never laid out (the other page of a tab control, not yet shown) has no
    // width of its own: fitting it would squeeze the user's widths into a placeholder size. It is
    // fitted when it gets its size.
    if (!model || (!view.isVisible() && !view.testAttribute(Qt::WA_Resized)))
        return;
    QHeaderView* titles = view.horizontalHeader();
    const int available = view.viewport()->width();
    std::vector<int> shown;
    long long total = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!view.isColumnHidden(c)) {
            shown.push_back(c);
            total += std::max(1, titles->sectionSize(c));
        }
    }
    if (shown.empty() || available <= 0 || total == available)
        return;
    int used = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int c = shown[i];
        const int width =
            i + 1 == shown.size()
                ? available - used
                : static_cast<int>(std::max(1, titles->sectionSize(c)) * available / total);
        titles->resizeSection(c, std::max(titles->minimumSectionSize(), width));
        used += width;
    }
}

void equalColumnWidths(QTableView& view) {
    const int count = view.model() ? view.model()->columnCount() : 0;
    if (count == 0)
        return;
    const int width = view.viewport()->width() / count;
    for (int c = 0; c < count; ++c)
        view.horizontalHeader()->resizeSection(c, std::max(1, width));
}

int selectedRow(const QAbstractItemView& view) {
    const QItemSelectionModel* selection = view.selectionModel();
    if (!selection)
        return -1;
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid() || !selection->isRowSelected(current.row(), current.parent()))
        return -1;
    return current.row();
}

std::vector<int> selectedRows(const QAbstractItemView& view) {
    std::vector<int> rows;
    if (const QItemSelectionModel* selection = view.selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows())
            rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void showColumns(QTableView& view, const std::vector<bool>& shown) {
    for (int c = 0; c < static_cast<int>(shown.size()); ++c)
        view.setColumnHidden(c, !shown[c]);
}

std::vector<bool> shownColumns(const QTableView& view) {
    const int count = view.model() ? view.model()->columnCount() : 0;
    std::vector<bool> shown(count);
    for (int c = 0; c < count; ++c)
        shown[c] = !view.isColumnHidden(c);
    return shown;
}

} // namespace platform::table
