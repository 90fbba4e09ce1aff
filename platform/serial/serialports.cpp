/*
 * Lists the system's serial ports and puts any list of port paths in a fixed order. Each path maps
 * to a key of kind rank, number and path, and tuples compare member by member, so /dev/ttyS2 sorts
 * before /dev/ttyS10 and both before /dev/ttyUSB0.
 */
#include "platform/serial/serialports.h"

#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <tuple>

namespace platform {

namespace {

// (kind, number, path): kinds in the order of the list, unknown kinds last.
std::tuple<int, long, QString> OrderKey(const QString& path) {
    static const QRegularExpression pattern(QStringLiteral("^/dev/tty(S|USB|ACM)(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return {3, 0, path};
    const QString kind = match.captured(1);
    const int rank = kind == QLatin1String("S") ? 0 : kind == QLatin1String("USB") ? 1 : 2;
    // The number compares as a number, so 10 follows 2; the path breaks ties such as ttyS01
    // against ttyS1.
    return {rank, match.captured(2).toLong(), path};
}

} // namespace

QStringList SortSerialPorts(QStringList paths) {
    std::sort(paths.begin(), paths.end(),
              [](const QString& a, const QString& b) { return OrderKey(a) < OrderKey(b); });
    return paths;
}

QStringList ListSerialPorts() {
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        // Rank 3 means the path did not match the pattern, so it is left out.
        if (std::get<0>(OrderKey(path)) < 3)
            paths << path;
    }
    paths.removeDuplicates();
    return SortSerialPorts(paths);
}

} // namespace platform
