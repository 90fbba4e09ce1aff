#include "platform/testing/programrun.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace platform::testing {

namespace {
constexpr int kTimeoutMs = 60 * 1000;
} // namespace

QProcessEnvironment BatchEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

ProgramRun RunProgram(const QString& executable, const QStringList& args,
                      const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(executable, args);
    ProgramRun run;
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
    } else {
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void ExpectSharedCommandLine(const QString& executable, const QString& name,
                             const QString& version) {
    const QString usage = QStringLiteral("usage: ") + name + QLatin1Char(' ');
    for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const ProgramRun run = RunProgram(executable, {help});
        EXPECT_EQ(run.exitCode, 0) << help.toStdString();
        EXPECT_TRUE(run.out.startsWith(usage)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("--version"))) << run.out.toStdString();
        EXPECT_EQ(run.err, QString());
    }
    const ProgramRun shown = RunProgram(executable, {QStringLiteral("--version")});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.out, name + QLatin1Char(' ') + version + QLatin1Char('\n'));
    EXPECT_EQ(shown.err, QString());

    for (const QStringList& wrong : {QStringList{QStringLiteral("--bogus")},
                                     QStringList{QStringLiteral("a"), QStringLiteral("b")}}) {
        const ProgramRun run = RunProgram(executable, wrong);
        EXPECT_GT(run.exitCode, 0) << wrong.join(' ').toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.startsWith(name + QStringLiteral(": "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1Char('\n') + usage)) << run.err.toStdString();
    }
}

void ExpectSilentBatchRun(const QString& executable, const QStringList& args,
                          const QString& output) {
    const ProgramRun run = RunProgram(executable, args);
    EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    EXPECT_GT(QFileInfo(output).size(), 0) << output.toStdString();
}

} // namespace platform::testing
