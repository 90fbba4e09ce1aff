/*
 * Turns the files the programs write into text, or rows of cells, by running outside tools, so
 * tests compare what other readers see. runTool runs a program for up to 60 s and fails the test
 * when the program fails. The Python readers pass a script through -c with the file as
 * sys.argv[1], and the script prints JSON that jsonRows turns into rows of strings.
 * containsInOrder then matches expected cells against such text in sequence.
 */
#include "platform/testing/readers.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace platform::testing {

namespace {

// Debian's python3, which has openpyxl; another python3 on PATH may lack it.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Rows of cells printed as a JSON array of arrays of texts.
std::vector<QStringList> jsonRows(const QString& json) {
    // Malformed or empty JSON, as after a failed tool, gives an empty array and so no rows. A cell
    // that is not a string becomes an empty string.
    const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
    std::vector<QStringList> result;
    for (const auto& row : rows) {
        QStringList cells;
        for (const auto& cell : row.toArray())
            cells.append(cell.toString());
        result.push_back(cells);
    }
    return result;
}

// Rows of cells that a python3 script reading sys.argv[1] prints as JSON.
std::vector<QStringList> pythonRows(const QString& script, const QString& path) {
    // The script is one -c argument, and the file follows it as sys.argv[1].
    return jsonRows(runTool(kPython, {QStringLiteral("-c"), script, path}));
}

} // namespace

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Any failure returns an empty string after the failure is added with the tool's stderr, so
    // callers go on with no rows instead of stopping.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& path) {
    // -raw keeps the text in content-stream order, and "-" writes to stdout. simplified then joins
    // lines and runs of spaces into single spaces.
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")})
        .simplified();
}

std::vector<QStringList> csvRows(const QString& path) {
    // The file is read as cp1251 with ';' separators. newline='' lets the csv module handle line
    // ends inside quoted fields.
    return pythonRows(QStringLiteral("import csv, json, sys\n"
                                     "with open(sys.argv[1], encoding='cp1251', newline='') as f:\n"
                                     "    print(json.dumps(list(csv.reader(f, delimiter=';'))))"),
                      path);
}

std::vector<QStringList> workbookRows(const QString& path) {
    // Each cell is written as its openpyxl data type, a colon and its value, for example "n:12.5"
    // or "s:total". Empty cells become "" and trailing empty cells are dropped.
    return pythonRows(QStringLiteral("import json, sys, openpyxl\n"
                                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "rows = []\n"
                                     "for r in ws.iter_rows():\n"
                                     "    cells = ['' if c.value is None else\n"
                                     "             c.data_type + ':' + str(c.value) for c in r]\n"
                                     "    while cells and cells[-1] == '': cells.pop()\n"
                                     "    rows.append(cells)\n"
                                     "print(json.dumps(rows))"),
                      path);
}

std::vector<QStringList> workbookRowsByLibreOffice(const QString& path) {
    // The separate profile keeps Calc away from the user's own profile; the whole folder is
    // removed with dir.
    QTemporaryDir dir; // Calc's profile and its copy of the workbook
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    runTool(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
             QStringLiteral("--convert-to"), QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
             QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), path});
    // The converted copy is named after the input's base name, for example report.xlsx becomes
    // out/report.xlsx. Whether that file exists is what decides success.
    const QString copy =
        dir.filePath(QStringLiteral("out/") + QFileInfo(path).completeBaseName() + ".xlsx");
    if (!QFileInfo::exists(copy)) {
        ADD_FAILURE() << "LibreOffice did not read " << path.toStdString();
        return {};
    }
    return workbookRows(copy);
}

std::string workbookNumbersWithComma(const QString& path) {
    // The regex finds decimal-comma numbers in <v> cell values and in width, ht and val
    // attributes; for example "<v>3,5" matches. Each hit becomes a line "part: match", and an
    // empty string means there were none.
    const std::vector<QStringList> found = pythonRows(
        QStringLiteral(
            "import json, re, sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "number = re.compile(r'(<v>|(?:width|ht|val)=\")(-?[0-9]+,[0-9]+)')\n"
            "bad = [[n + ': ' + m.group(0)] for n in z.namelist() if n.endswith('.xml')\n"
            "       for m in number.finditer(z.read(n).decode('utf-8'))]\n"
            "print(json.dumps(bad))"),
        path);
    QStringList texts;
    for (const QStringList& row : found)
        texts += row;
    return texts.join(QLatin1Char('\n')).toStdString();
}

std::vector<QStringList> dbfRows(const QString& path, bool deleted) {
    // %1 selects the deleted records or the live ones. The first row holds the field names.
    return pythonRows(QStringLiteral("import json, sys, dbfread\n"
                                     "t = dbfread.DBF(sys.argv[1], load=True)\n"
                                     "rows = [t.field_names]\n"
                                     "for r in (t.deleted if %1 else t.records):\n"
                                     "    rows.append(['' if v is None else str(v)\n"
                                     "                 for v in r.values()])\n"
                                     "print(json.dumps(rows))")
                          .arg(deleted ? "True" : "False"),
                      path);
}

std::vector<QStringList> xlsRowsByXlrd(const QString& path) {
    // A whole number prints as an integer, for example 3.0 gives "n:3", and any other number
    // prints through repr, for example "n:2.5". Cells that are neither number nor text become "".
    return pythonRows(
        QStringLiteral("import json, sys, xlrd\n"
                       "ws = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                       "def text(c):\n"
                       "    if c.ctype == xlrd.XL_CELL_NUMBER:\n"
                       "        v = c.value\n"
                       "        return 'n:' + (str(int(v)) if v == int(v) else repr(v))\n"
                       "    if c.ctype == xlrd.XL_CELL_TEXT: return 's:' + c.value\n"
                       "    return ''\n"
                       "rows = []\n"
                       "for r in range(ws.nrows):\n"
                       "    cells = [text(c) for c in ws.row(r)]\n"
                       "    while cells and cells[-1] == '': cells.pop()\n"
                       "    rows.append(cells)\n"
                       "print(json.dumps(rows))"),
        path);
}

std::vector<QStringList> xlsRowsByFreexl(const QString& path) {
    // In a process of its own (see freexlrows.cpp); runTool fails the test when libfreexl fails.
    return jsonRows(runTool(QStringLiteral(ZORB_FREEXL_ROWS), {path}));
}

// Each non-empty cell, whitespace simplified, must appear after the end of the cell matched before
// it. Example: with the text "a b c", the lines [[a],[c]] pass and [[c],[a]] fail at a.
bool containsInOrder(const QString& text, const std::vector<QStringList>& lines) {
    const QString flat = text.simplified();
    qsizetype from = 0;
    for (const QStringList& line : lines) {
        for (const QString& cell : line) {
            const QString wanted = cell.simplified();
            if (wanted.isEmpty())
                continue;
            const qsizetype at = flat.indexOf(wanted, from);
            if (at < 0) {
                ADD_FAILURE() << "missing after " << from << ": " << wanted.toStdString();
                return false;
            }
            from = at + wanted.size();
        }
    }
    return true;
}

} // namespace platform::testing
