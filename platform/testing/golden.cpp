/*
 * Test helpers that run a program as a separate process, in a temporary home directory with a
 * built-up environment, and check the file it writes. expectWorkbookReadAlike requires a written
 * workbook to hold no comma-decimal numbers and to read the same through two readers.
 * expectGoldenOutput compares the output with a stored golden file; for kinds other than Plain it
 * first masks the printing date and time on the first line. With ZORB_WRITE_GOLDEN=1 it rewrites
 * the golden file instead of comparing.
 */
#include "platform/testing/golden.h"

#include "platform/testing/readers.h"
#include "platform/testing/testsupport.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace platform::testing {

namespace {

// The environment of a user of the comma locale (or of `locale`), with nothing else of this one's.
QProcessEnvironment commandLineEnvironment(const QString& home,
                                           const QString& locale = QStringLiteral("ru_RU.UTF-8")) {
    // Only the sanitizer options and TZ are carried over; everything else of the outer
    // environment, PATH included, is left out.
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    // HOME and XDG_RUNTIME_DIR both point at the temporary directory, so settings and runtime
    // files the program writes land there.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS"),
                                QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("TZ")}) {
        if (outer.contains(name))
            env.insert(name, outer.value(name));
    }
    return env;
}

QByteArray workbookText(const QString& path) {
    QByteArray text;
    for (const QStringList& row : workbookRows(path))
        text += row.join(QLatin1Char('\t')).toUtf8() + '\n';
    return text;
}

// The first line's date and time written as their formats; `printedOn` gets the date found.
QByteArray withoutPrintingMoment(QByteArray report, QDate& printedOn) {
    qsizetype end = report.indexOf('\n');
    // Without a newline, the whole report counts as the first line.
    if (end < 0)
        end = report.size();
    // Latin-1 maps each byte to one character and back, so other bytes of the line survive
    // toLatin1 unchanged.
    QString first = QString::fromLatin1(report.left(end));
    static const QRegularExpression date(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}"));
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    const QRegularExpressionMatch found = date.match(first);
    // Only the first date sets printedOn; with none found it is invalid, so the date check in
    // expectGoldenOutput fails. Every date and time on the line is replaced.
    printedOn = QDate::fromString(found.captured(), QStringLiteral("dd.MM.yyyy"));
    first.replace(date, QStringLiteral("dd.MM.yyyy")).replace(time, QStringLiteral("hh:mm:ss"));
    return report.replace(0, end, first.toLatin1());
}

// The 1-based number of the first line where the two differ.
int firstDifferentLine(const QByteArray& a, const QByteArray& b) {
    const QList<QByteArray> left = a.split('\n');
    const QList<QByteArray> right = b.split('\n');
    qsizetype i = 0;
    while (i < left.size() && i < right.size() && left[i] == right[i])
        ++i;
    // When one text is a prefix of the other, this is the line just past the shorter one.
    return int(i) + 1;
}

// Runs the program as a user would; false, and a test failure, when it does not exit 0.
bool runAsUser(const QString& program, const QStringList& arguments, const QString& home,
               const QString& locale = QStringLiteral("ru_RU.UTF-8")) {
    QProcess process;
    process.setProcessEnvironment(commandLineEnvironment(home, locale));
    process.start(program, arguments);
    // Gives up after 120 seconds; a timeout counts as failure.
    const bool finished = process.waitForFinished(120000);
    const bool ok =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    EXPECT_TRUE(ok) << program.toStdString() << " "
                    << arguments.join(QLatin1Char(' ')).toStdString()
                    << " failed: " << process.readAllStandardError().toStdString();
    return ok;
}

} // namespace

void expectWorkbookReadAlike(const QString& program, const QStringList& arguments,
                             const QString& output) {
    const QTemporaryDir home;
    // The test's own LC_ALL is used when set, so the check can run in other locales; golden runs
    // always use the default locale.
    const QString locale = qEnvironmentVariable("LC_ALL", QStringLiteral("ru_RU.UTF-8"));
    ASSERT_TRUE(runAsUser(program, arguments, home.path(), locale));
    EXPECT_EQ(workbookNumbersWithComma(output), "") << "in " << locale.toStdString();
    const std::vector<QStringList> rows = workbookRows(output);
    // No rows means the workbook is empty or could not be read.
    ASSERT_FALSE(rows.empty()) << output.toStdString();
    EXPECT_EQ(workbookRowsByLibreOffice(output), rows) << "in " << locale.toStdString();
}

void expectGoldenOutput(const QString& program, const QStringList& arguments, const QString& output,
                        const QString& golden, GoldenOutput kind) {
    // Only the exact value 1 switches to writing.
    const bool writing = qEnvironmentVariableIntValue("ZORB_WRITE_GOLDEN") == 1;
    const QByteArray expected = readFile(golden);
    // While writing, a missing golden file is allowed, since it is about to be created.
    ASSERT_TRUE(writing || !expected.isEmpty())
        << golden.toStdString() << " is missing: write it with ZORB_WRITE_GOLDEN=1";

    const QTemporaryDir home;
    // Dates taken before and after the run, so a run that crosses midnight accepts either one.
    const QDate before = QDate::currentDate();
    const bool ran = runAsUser(program, arguments, home.path());
    const QDate after = QDate::currentDate();
    ASSERT_TRUE(ran);

    // A workbook is compared as the text of its cells, any other kind as raw bytes.
    QByteArray actual = kind == GoldenOutput::Workbook ? workbookText(output) : readFile(output);
    if (kind != GoldenOutput::Plain) {
        QDate printedOn;
        actual = withoutPrintingMoment(actual, printedOn);
        EXPECT_TRUE(printedOn == before || printedOn == after)
            << "the report is dated " << printedOn.toString(Qt::ISODate).toStdString();
    }
    if (writing) {
        ASSERT_TRUE(writeFile(golden, actual)) << golden.toStdString();
        // Reports only golden files whose content changed, and returns without comparing.
        if (actual != expected)
            std::printf("(written anew: %s)\n", qPrintable(golden));
        return;
    }
    EXPECT_TRUE(actual == expected)
        << output.toStdString() << " differs from " << golden.toStdString() << " from line "
        << firstDifferentLine(actual, expected);
}

} // namespace platform::testing
