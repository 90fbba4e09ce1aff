// The main window's views over a table of 100,000 ЗОРБЕЛ.03 rows (three basic rows to one
// individual row, varied R and dates): switching tabs, sorting by R and by the date, scrolling,
// and deleting 1,000 selected rows with the pack. Goals: a tab switch or a sort under 0.2 s, the
// delete with the pack under 1 s.

#include "benchtable.h"
#include "comload/core/measurementtable.h"
#include "comload/forms/measurementmodel.h"
#include "comload/forms/tform1.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;

// The table file, written once per run.
const QString& viewsTable() {
    static const QString path = comload::bench::writeTable(QStringLiteral("views.db"), kRows, 4);
    return path;
}

// The user who answers every question of the window "Да" (deleting rows asks first) and picks
// no file.
class AnsweringYes final : public platform::ui::Dialogs {
public:
    platform::ui::Button message(QWidget*, const platform::ui::Message&) override {
        return platform::ui::Button::Yes;
    }
    std::optional<QString> openFile(QWidget*, const platform::ui::FileRequest&) override {
        return std::nullopt;
    }
    std::optional<platform::ui::SaveChoice> saveFile(QWidget*,
                                                     const platform::ui::FileRequest&) override {
        return std::nullopt;
    }
    bool openDocument(const QString&) override { return false; }
    bool printerSetup(QWidget*, QPrinter&) override { return false; }
};

comload::TForm1& openWindow() {
    comload::bench::ensureApplication();
    static AnsweringYes user;
    platform::ui::install(&user);
    static comload::TForm1* form = [] {
        auto* f = new comload::TForm1;
        f->resize(1400, 800);
        f->show();
        if (!f->Open_DB(viewsTable()))
            std::abort();
        QApplication::processEvents();
        return f;
    }();
    return *form;
}

int columnOfField(comload::MeasurementModel& model, int field) {
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.columns()[static_cast<std::size_t>(c)].field == field)
            return c;
    }
    return -1;
}

void BM_Views_TabSwitch100k(benchmark::State& state) {
    comload::TForm1& form = openWindow();
    int tab = 0;
    for (auto _ : state) {
        tab = 1 - tab;
        form.PageControl1->setCurrentIndex(tab);
        form.DBGridPro[tab]->viewport()->repaint();
    }
}
BENCHMARK(BM_Views_TabSwitch100k)->Unit(benchmark::kMillisecond);

void sortBench(benchmark::State& state, int field) {
    comload::TForm1& form = openWindow();
    form.PageControl1->setCurrentIndex(0);
    comload::MeasurementModel& model = form.model(1);
    const int column = columnOfField(model, field);
    for (auto _ : state) {
        model.titleClicked(column);
        form.DBGridPro[0]->viewport()->repaint();
    }
    model.clearSort();
}

void BM_Views_SortByR100k(benchmark::State& state) {
    sortBench(state, comload::column::R);
}
BENCHMARK(BM_Views_SortByR100k)->Unit(benchmark::kMillisecond);

void BM_Views_SortByDate100k(benchmark::State& state) {
    sortBench(state, comload::column::DATE);
}
BENCHMARK(BM_Views_SortByDate100k)->Unit(benchmark::kMillisecond);

// One page down and a repaint, as the scroll bar moves.
void BM_Views_ScrollPage100k(benchmark::State& state) {
    comload::TForm1& form = openWindow();
    form.PageControl1->setCurrentIndex(0);
    QTableView& grid = *form.DBGridPro[0];
    QScrollBar* bar = grid.verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(
            bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        grid.viewport()->repaint();
    }
}
BENCHMARK(BM_Views_ScrollPage100k)->Unit(benchmark::kMillisecond);

// 1,000 rows selected across the basic tab, deleted and packed, until the window shows the
// written table; the table is copied afresh between the measured deletions.
void BM_Views_Delete1000WithPack100k(benchmark::State& state) {
    comload::TForm1& form = openWindow();
    const QString copy = comload::bench::benchFolder().filePath("delete.db");
    for (auto _ : state) {
        state.PauseTiming();
        form.setModified(false); // no save question between the runs
        form.Close_DB();
        QFile::remove(copy);
        QFile::copy(viewsTable(), copy);
        if (!form.Open_DB(copy))
            std::abort();
        form.PageControl1->setCurrentIndex(0);
        QTableView& grid = *form.DBGridPro[0];
        QItemSelection selection;
        for (int i = 0; i < 1000; ++i) {
            const QModelIndex at = grid.model()->index(i * 70, 0);
            selection.select(at, at);
        }
        grid.selectionModel()->select(selection,
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        state.ResumeTiming();
        form.N36Click();
        // The deletion is written off the window's thread: the run ends when the table is
        // written and the grids show it.
        while (form.writing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    form.setModified(false);
    form.Close_DB();
    form.Open_DB(viewsTable());
}
BENCHMARK(BM_Views_Delete1000WithPack100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
