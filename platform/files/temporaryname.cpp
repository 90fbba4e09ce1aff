/*
 * Makes and recognises names for files that are still being written: a fixed prefix, ten random
 * base-36 characters and a three-character code derived from them by a keyed hash. isTemporaryName
 * recomputes that code, so a name that only looks similar is rejected. A process-wide atomic flag
 * is also kept, set and read through its own two functions.
 */
#include "platform/files/temporaryname.h"

#include <QRandomGenerator>
#include <atomic>
#include <cstdint>

namespace platform::files {

namespace {

constexpr QByteArrayView kPrefix = ".zorb~";
constexpr int kRandomLength = 10;
constexpr int kCheckLength = 3;
// Lower-case only: on FAT a name differing in case is the same file.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// sizeof counts the closing NUL, hence the minus one: 36 characters, one base-36 digit each.
constexpr int kLetterCount = sizeof kLetters - 1;

std::atomic<bool> namedOnly{false};

// FNV-1a over the random part, keyed so that the code is ours alone, written in base 36.
QByteArray checkCode(QByteArrayView random) {
    std::uint32_t hash = 2166136261u;
    // The key is hashed first, so the code depends on it as well as on the random part.
    for (const char c : QByteArrayView("zorb-temporary:")) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    for (const char c : random) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    QByteArray code(kCheckLength, '0');
    // Base 36, least significant digit first; only hash mod 46656 (36^3) reaches the code, so a
    // random suffix matches about once in 46656 names.
    for (int i = 0; i < kCheckLength; ++i) {
        code[i] = kLetters[hash % kLetterCount];
        hash /= kLetterCount;
    }
    return code;
}

} // namespace

QByteArray newTemporaryName() {
    QByteArray random(kRandomLength, '0');
    for (char& c : random)
        c = kLetters[QRandomGenerator::global()->bounded(kLetterCount)];
    return kPrefix.toByteArray() + random + checkCode(random);
}

bool isTemporaryName(QByteArrayView name) {
    // The length is checked first (6 + 10 + 3 = 19), so the slices below stay inside the name.
    if (name.size() != kPrefix.size() + kRandomLength + kCheckLength || !name.startsWith(kPrefix))
        return false;
    const QByteArrayView random = name.sliced(kPrefix.size(), kRandomLength);
    for (const char c : random) {
        if (!QByteArrayView(kLetters).contains(c))
            return false;
    }
    // The remainder is exactly the three code bytes.
    return name.sliced(kPrefix.size() + kRandomLength) == checkCode(random);
}

void setNamedNewFilesOnly(bool on) {
    namedOnly = on;
}

bool namedNewFilesOnly() {
    return namedOnly;
}

} // namespace platform::files
