#pragma once
// Runs a built program as a user runs it from a shell, and checks the command-line behaviour
// every program shares.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform::testing {

struct ProgramRun {
    int exitCode = -1; // -1: did not start or did not end in time
    QString out;       // standard output
    QString err;       // standard error
};

// The environment of a batch run: no display, no desktop session, no Qt platform chosen.
QProcessEnvironment BatchEnvironment();

ProgramRun RunProgram(const QString& executable, const QStringList& args,
                      const QProcessEnvironment& environment = BatchEnvironment());

// --help and -h print the usage on stdout and exit 0, --version prints "<name> <version>", an
// unknown option and a stray argument exit non-zero with the fault and the usage on stderr; none
// of them needs a display or prints anything of Qt's.
void ExpectSharedCommandLine(const QString& executable, const QString& name,
                             const QString& version);

// A batch run without a display or a desktop session: it exits 0, prints nothing (nothing of Qt's
// either) and writes `output`.
void ExpectSilentBatchRun(const QString& executable, const QStringList& args,
                          const QString& output);

} // namespace platform::testing
