#include "platform/table/gridview.h"

#include "platform/table/gridevents.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QProxyStyle>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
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

// The width a column needs to show its title and every one of its cell texts whole, as the grid
// draws them (font, margins, the grid line).
int neededWidth(const QTableView& view, int column) {
    const QAbstractItemModel* model = view.model();
    int width = view.horizontalHeader()->sectionSizeHint(column);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font(); // the cells' font, which initFrom leaves as it was
    option.widget = &view;
    QSet<QString> measured; // a table repeats its texts; each is measured once
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex index = model->index(r, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (measured.contains(text))
            continue;
        measured.insert(text);
        width = std::max(width, view.itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return width + (view.showGrid() ? 1 : 0);
}

// Keeps a grid's columns fitted to their contents and its width (fitColumnsToContents) until the
// user sets a width by hand. A child of the grid, so it lives as long as the grid.
class ContentFit : public QObject {
public:
    explicit ContentFit(QTableView& view) : QObject(&view), view_(view) {
        view.viewport()->installEventFilter(this);
        // A width set while no fitting runs is the user's. Hiding and showing a column resize it
        // from or to nothing, which is not a width the user chose.
        QObject::connect(view.horizontalHeader(), &QHeaderView::sectionResized, this,
                         [this](int, int oldSize, int newSize) {
                             if (!fitting_ && oldSize > 0 && newSize > 0)
                                 byHand_ = true;
                         });
    }

    static ContentFit& of(QTableView& view) {
        for (QObject* child : view.children()) {
            if (auto* fit = dynamic_cast<ContentFit*>(child))
                return *fit;
        }
        return *new ContentFit(view);
    }

    void fit(std::vector<int> least) {
        least_ = std::move(least);
        needed_.clear(); // the texts may have changed: measured again
        byHand_ = false;
        apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && !byHand_ &&
            view_.viewport()->width() != fittedWidth_)
            apply();
        return false;
    }

private:
    void apply() {
        const QAbstractItemModel* model = view_.model();
        if (!model)
            return;
        std::vector<int> shown;
        std::vector<int> widths;
        int total = 0;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view_.isColumnHidden(c))
                continue;
            const int least = c < static_cast<int>(least_.size()) ? least_[c] : 0;
            shown.push_back(c);
            widths.push_back(std::max(measured(c), least));
            total += widths.back();
        }
        const int available = view_.viewport()->width();
        if (!shown.empty() && total < available) {
            // What the texts leave of the grid's width, in equal shares; the last column takes
            // what the division leaves over.
            const int count = static_cast<int>(shown.size());
            const int share = (available - total) / count;
            for (int& width : widths)
                width += share;
            widths.back() += available - total - share * count;
        }
        fitting_ = true;
        for (std::size_t i = 0; i < shown.size(); ++i)
            view_.horizontalHeader()->resizeSection(shown[i], widths[i]);
        fitting_ = false;
        fittedWidth_ = view_.viewport()->width();
    }

    // The width column `c` needs, measured once per fitting call: a new width of the grid only
    // shares the space anew.
    int measured(int c) {
        if (c >= static_cast<int>(needed_.size()))
            needed_.resize(c + 1, -1);
        if (needed_[c] < 0)
            needed_[c] = neededWidth(view_, c);
        return needed_[c];
    }

    QTableView& view_;
    std::vector<int> least_;
    std::vector<int> needed_; // by column, -1 while not measured
    bool byHand_ = false;
    bool fitting_ = false;
    int fittedWidth_ = -1;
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

void fitColumnsToContents(QTableView& view, const std::vector<int>& least) {
    ContentFit::of(view).fit(least);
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
