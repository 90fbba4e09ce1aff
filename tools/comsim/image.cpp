#include "tools/comsim/image.h"

namespace comsim {

namespace {

void PutWord(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}
void PutByte(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
}

// Second, minute, hour and day, month, year since 2000 of the i-th measurement: a minute apart.
void PutTime(QByteArray& out, int i) {
    PutByte(out, (i * 7) % 60);
    PutByte(out, i % 60);
    PutByte(out, 8 + (i / 60) % 12);
}
void PutDate(QByteArray& out, int i) {
    PutByte(out, 1 + (i / 720) % 28);
    PutByte(out, 1 + (i / 20160) % 12);
    PutByte(out, 24);
}

int Strength(int i) {
    return 150 + (i * 37) % 400;
} // tenths of MPa

QByteArray Record47(int i, bool individual) {
    QByteArray out;
    const int r = Strength(i);
    PutWord(out, r);
    PutByte(out, i % 5);                           // direction
    PutByte(out, 95 + i % 10);                     // Kc in hundredths
    PutByte(out, individual ? 1 + i % 9 : i % 12); // product or dependency number
    PutByte(out, individual ? i % 21 : i % 10);    // material or its individual name
    PutByte(out, 30 + (i * 11) % 120);             // V in tenths of a per cent
    PutWord(out, individual ? 120 + i % 50 : 0);   // S_T in hundredths (individual only)
    PutByte(out, i % 24);                          // class code, 0 for none
    PutByte(out, ((i % 2) << 7) | (i % 3));        // hardening and age
    PutTime(out, i);
    PutDate(out, i);
    for (int k = 0; k < 15; ++k)
        PutWord(out, k == 7 && i % 4 == 0 ? 0 : r - 20 + (i + k * 13) % 40);
    return out;
}

QByteArray Record9(int i, bool individual) {
    QByteArray out;
    PutWord(out, Strength(i));
    PutByte(out, i % 5);
    PutByte(out, 95 + i % 10);
    PutByte(out, individual ? 1 + i % 9 : i % 12);
    PutByte(out, individual ? i % 21 : i % 10);
    PutByte(out, 30 + (i * 11) % 120);
    PutByte(out, individual ? 50 + i % 100 : 0);
    PutByte(out, 0);
    return out;
}

QByteArray Record30(int i) {
    QByteArray out;
    const int r = 10 * Strength(i); // hundredths of MPa
    for (int k = 0; k < 10; ++k)
        PutWord(out, k == 5 && i % 3 == 0 ? 0 : r - 200 + (i + k * 17) % 400);
    PutByte(out, (i % 5) | (((9 - i % 10) & 0x0F) << 4)); // direction, dependency code
    PutWord(out, 95 + i % 10);
    PutWord(out, r);
    PutDate(out, i);
    PutByte(out, 8 + (i / 60) % 12);
    PutByte(out, i % 60);
    return out;
}

QByteArray Record(std::uint8_t code, int i, bool individual) {
    switch (code) {
    case 1:
        return Record9(i, individual);
    case 5:
        return Record30(i);
    default:
        return Record47(i, individual);
    }
}

} // namespace

QByteArray GenerateImage(std::uint8_t code, const SectionCounts& counts) {
    QByteArray image;
    for (int section = 0; section < 3; ++section) {
        PutWord(image, counts[section]);
        for (int i = 0; i < counts[section]; ++i)
            image += section == 2 ? Record30(i) : Record(code, i, section == 1);
    }
    return image;
}

QByteArray EncodeBytes(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        out.append(static_cast<char>('0' + (value & 0x0F)));
        out.append(static_cast<char>('0' + (value >> 4)));
    }
    return out;
}

QByteArray IdentificationAnswer(std::uint8_t checkByte, char generationDigit,
                                const std::array<std::uint8_t, 3>& version) {
    QByteArray bytes;
    bytes.append(static_cast<char>(checkByte));
    QByteArray answer = EncodeBytes(bytes);
    answer.append(generationDigit);
    QByteArray versionBytes;
    for (const std::uint8_t v : version)
        versionBytes.append(static_cast<char>(v));
    return answer + EncodeBytes(versionBytes);
}

} // namespace comsim
