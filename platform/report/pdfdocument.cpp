#include "platform/report/pdfdocument.h"

#include "platform/report/streamedfile.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QRawFont>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <zlib.h>

namespace platform::report {

namespace {

// A number as PDF writes it: rounded to `decimals` decimals (at most 6), without trailing zeros.
// Whole numbers do the work: a page holds tens of thousands of them. What is not a number, or
// too large to be a coordinate, is written as 0.
void appendNumber(QByteArray& out, double value, int decimals = 2) {
    static constexpr long long kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const long long power = kPowers[std::clamp(decimals, 0, 6)];
    const double scaled = std::round(value * static_cast<double>(power));
    long long units = std::abs(scaled) < 1e15 ? static_cast<long long>(scaled) : 0;
    if (units < 0) {
        out.append('-');
        units = -units;
    }
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, units / power).ptr;
    out.append(digits, end - digits);
    long long fraction = units % power;
    if (fraction == 0)
        return;
    int places = std::clamp(decimals, 0, 6);
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    for (int i = places - 1; i >= 0; --i, fraction /= 10)
        digits[i] = static_cast<char>('0' + fraction % 10);
    out.append('.');
    out.append(digits, places);
}

QByteArray number(double value, int decimals = 2) {
    QByteArray out;
    appendNumber(out, value, decimals);
    return out;
}

// A glyph number as four hexadecimal digits.
void appendHex(QByteArray& out, quint16 value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char hex[4] = {kDigits[value >> 12], kDigits[(value >> 8) & 0xF],
                         kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
    out.append(hex, 4);
}

QByteArray reference(int object) {
    return QByteArray::number(object) + " 0 R";
}

// A PDF text string: UTF-16BE with its byte order mark, as hexadecimal.
QByteArray pdfText(const QString& text) {
    QByteArray utf16("\xFE\xFF", 2);
    for (const QChar ch : text) {
        utf16.append(static_cast<char>(ch.unicode() >> 8));
        utf16.append(static_cast<char>(ch.unicode() & 0xFF));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

// A PDF name from a font's name: letters and digits as they are, anything else as #xx.
QByteArray pdfName(const QString& text) {
    QByteArray name;
    for (const char c : text.toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            name.append(c);
        else if (c != ' ')
            name.append('#').append(QByteArray::number(static_cast<unsigned char>(c), 16)
                                        .rightJustified(2, '0')
                                        .toUpper());
    }
    return name;
}

QByteArray compressed(const QByteArray& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    // The fastest level: report pages repeat themselves so much that it loses little to the
    // default one, at a third of the time.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()),
                  Z_BEST_SPEED) != Z_OK)
        return {};
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// --- TrueType subsets -----------------------------------------------------------------------

quint16 u16(const QByteArray& table, qsizetype at) {
    if (at < 0 || at + 2 > table.size())
        return 0;
    return static_cast<quint16>((static_cast<unsigned char>(table[at]) << 8) |
                                static_cast<unsigned char>(table[at + 1]));
}

qint16 s16(const QByteArray& table, qsizetype at) {
    return static_cast<qint16>(u16(table, at));
}

quint32 u32(const QByteArray& table, qsizetype at) {
    return (quint32(u16(table, at)) << 16) | u16(table, at + 2);
}

void put16(QByteArray& table, qsizetype at, quint16 value) {
    if (at + 2 > table.size())
        return;
    table[at] = static_cast<char>(value >> 8);
    table[at + 1] = static_cast<char>(value & 0xFF);
}

void put32(QByteArray& table, qsizetype at, quint32 value) {
    put16(table, at, static_cast<quint16>(value >> 16));
    put16(table, at + 2, static_cast<quint16>(value & 0xFFFF));
}

void append16(QByteArray& out, quint16 value) {
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value & 0xFF));
}

void append32(QByteArray& out, quint32 value) {
    append16(out, static_cast<quint16>(value >> 16));
    append16(out, static_cast<quint16>(value & 0xFFFF));
}

quint32 checksum(const QByteArray& table) {
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) |
                   (at + i < table.size() ? static_cast<unsigned char>(table[at + i]) : 0u);
        sum += word;
    }
    return sum;
}

// The advance of `glyph` in font units, from the horizontal metrics of a font with `count` long
// entries (glyphs past them advance as the last one).
int advanceIn(const QByteArray& hmtx, int count, quint32 glyph) {
    if (count <= 0)
        return 0;
    return u16(hmtx, std::min<quint32>(glyph, static_cast<quint32>(count - 1)) * 4);
}

// The tables of a TrueType font that the subset is made from.
struct FontTables {
    QByteArray head, hhea, maxp, hmtx, loca, glyf, cvt, fpgm, prep, post, name, os2;

    explicit FontTables(const QRawFont& font)
        : head(font.fontTable("head")), hhea(font.fontTable("hhea")), maxp(font.fontTable("maxp")),
          hmtx(font.fontTable("hmtx")), loca(font.fontTable("loca")), glyf(font.fontTable("glyf")),
          cvt(font.fontTable("cvt ")), fpgm(font.fontTable("fpgm")), prep(font.fontTable("prep")),
          post(font.fontTable("post")), name(font.fontTable("name")), os2(font.fontTable("OS/2")) {}

    // TrueType outlines whose maker lets them be embedded: not with "restricted license" nor
    // "bitmaps only" in OS/2's fsType.
    bool usable() const {
        constexpr quint16 kRestricted = 0x0002, kBitmapsOnly = 0x0200;
        return head.size() >= 54 && hhea.size() >= 36 && maxp.size() >= 6 && !loca.isEmpty() &&
               !glyf.isEmpty() && !hmtx.isEmpty() && unitsPerEm() > 0 &&
               !(u16(os2, 8) & (kRestricted | kBitmapsOnly));
    }
    int unitsPerEm() const { return u16(head, 18); }
    int glyphCount() const { return u16(maxp, 4); }
    int metricsCount() const { return u16(hhea, 34); }

    // The outline of `glyph`, empty for a glyph without one or past the table.
    QByteArray outline(quint32 glyph) const {
        if (glyph >= static_cast<quint32>(glyphCount()))
            return {};
        const bool longOffsets = s16(head, 50) != 0;
        const qsizetype from = longOffsets ? u32(loca, glyph * 4) : 2 * u16(loca, glyph * 2);
        const qsizetype to =
            longOffsets ? u32(loca, (glyph + 1) * 4) : 2 * u16(loca, (glyph + 1) * 2);
        if (from >= to || to > glyf.size())
            return {};
        return glyf.mid(from, to - from);
    }
    int advance(quint32 glyph) const { return advanceIn(hmtx, metricsCount(), glyph); }
    int leftBearing(quint32 glyph) const {
        const quint32 count = static_cast<quint32>(metricsCount());
        if (glyph < count)
            return s16(hmtx, glyph * 4 + 2);
        return s16(hmtx, count * 4 + (glyph - count) * 2);
    }
};

// The glyph ids a composite outline uses, with where each is stored in the outline.
std::vector<std::pair<qsizetype, quint16>> components(const QByteArray& outline) {
    std::vector<std::pair<qsizetype, quint16>> found;
    if (outline.size() < 10 || s16(outline, 0) >= 0)
        return found;
    constexpr quint16 kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040,
                      kTwoByTwo = 0x0080;
    qsizetype at = 10;
    while (at + 4 <= outline.size()) {
        const quint16 flags = u16(outline, at);
        found.emplace_back(at + 2, u16(outline, at + 2));
        at += 4 + ((flags & kWords) ? 4 : 2);
        if (flags & kScale)
            at += 2;
        else if (flags & kXYScale)
            at += 4;
        else if (flags & kTwoByTwo)
            at += 8;
        if (!(flags & kMore))
            break;
    }
    return found;
}

} // namespace

// A font of the document: the glyphs used so far get the numbers 1, 2, ... in the order they
// are first used (0 is the font's "no glyph"), and the subset holds those glyphs and the parts
// they are composed of.
struct PdfDocument::Font {
    QRawFont raw;
    int type0 = 0; // its object; the descendant font, descriptor, file and map follow it
    QByteArray name;
    QByteArray resource;            // "/F1"
    std::vector<quint32> glyphs{0}; // the font's glyph of each number
    QHash<quint32, quint16> numbers;
    // The characters of the texts its glyphs were shaped from: those of the Basic Multilingual
    // Plane by code, the few others in a set.
    std::vector<bool> basicCharacters = std::vector<bool>(0x10000);
    std::set<char32_t> otherCharacters;
    // What the widths are read from: the horizontal metrics and the size of the em.
    QByteArray hmtx;
    int metricsCount = 0;
    double unitsPerEm = 0.0;

    // The advance of `glyph` in thousandths of the font size, as the document states it.
    int width(quint32 glyph) const {
        return static_cast<int>(
            std::lround(advanceIn(hmtx, metricsCount, glyph) * 1000.0 / unitsPerEm));
    }

    void addCharacters(const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar unit = text[i];
            if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                otherCharacters.insert(QChar::surrogateToUcs4(unit, text[i + 1]));
                ++i;
            } else {
                basicCharacters[unit.unicode()] = true;
            }
        }
    }
    std::vector<char32_t> characters() const {
        std::vector<char32_t> all;
        for (char32_t c = 0; c < basicCharacters.size(); ++c) {
            if (basicCharacters[c])
                all.push_back(c);
        }
        all.insert(all.end(), otherCharacters.begin(), otherCharacters.end());
        return all;
    }

    quint16 numberOf(quint32 glyph) {
        const auto found = numbers.constFind(glyph);
        if (found != numbers.constEnd())
            return *found;
        const auto next = static_cast<quint16>(glyphs.size());
        glyphs.push_back(glyph);
        numbers.insert(glyph, next);
        return next;
    }
};

PdfDocument::PdfDocument(StreamedFile& file, QSizeF pagePoints, double pixelsPerPoint)
    : file_(file), pagePoints_(pagePoints), pixelsPerPoint_(pixelsPerPoint) {
    file_.write(QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    catalog_ = newObject();
    pageTree_ = newObject();
    resources_ = newObject();
}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::embeds(const QRawFont& font) {
    return FontTables(font).usable();
}

int PdfDocument::newObject() {
    offsets_.push_back(-1);
    return static_cast<int>(offsets_.size());
}

void PdfDocument::beginObject(int number) {
    offsets_[static_cast<std::size_t>(number - 1)] = file_.written();
    file_.write(QByteArray::number(number) + " 0 obj\n");
}

void PdfDocument::writeStream(int number, const QByteArray& data, const QByteArray& dictionary) {
    // Should zlib fail (it can only run out of memory), the stream goes in as it is.
    const QByteArray packed = compressed(data);
    const bool plain = packed.isEmpty() && !data.isEmpty();
    const QByteArray& bytes = plain ? data : packed;
    beginObject(number);
    file_.write("<<\n/Length " + QByteArray::number(bytes.size()) +
                (plain ? "\n" : "\n/Filter /FlateDecode\n") + dictionary + ">>\nstream\n");
    file_.write(bytes);
    file_.write(QByteArray("\nendstream\nendobj\n"));
}

void PdfDocument::beginPage() {
    content_.clear();
    // Device pixels from the sheet's top-left corner, y downwards.
    const double scale = 1.0 / pixelsPerPoint_;
    content_ += number(scale, 6) + " 0 0 " + number(-scale, 6) + " 0 " +
                number(pagePoints_.height()) + " cm\n2 J 2 j\n";
}

void PdfDocument::endPage() {
    const int contents = newObject();
    writeStream(contents, content_);
    const int page = newObject();
    beginObject(page);
    file_.write("<<\n/Type /Page\n/Parent " + reference(pageTree_) + "\n/MediaBox [0 0 " +
                number(pagePoints_.width()) + ' ' + number(pagePoints_.height()) +
                "]\n/Resources " + reference(resources_) + "\n/Contents " + reference(contents) +
                "\n>>\nendobj\n");
    pages_.push_back(page);
    content_.clear();
}

void PdfDocument::drawLines(double width, const QList<QLineF>& lines) {
    appendNumber(content_, width);
    content_ += " w\n";
    for (const QLineF& line : lines) {
        appendNumber(content_, line.x1());
        content_ += ' ';
        appendNumber(content_, line.y1());
        content_ += " m ";
        appendNumber(content_, line.x2());
        content_ += ' ';
        appendNumber(content_, line.y2());
        content_ += " l\n";
    }
    content_ += "S\n";
}

PdfDocument::Font& PdfDocument::fontOf(const QRawFont& raw) {
    const QString key = raw.familyName() + u'\n' + raw.styleName() + u'\n' +
                        QString::number(raw.weight()) + u'\n' + QString::number(raw.style());
    if (Font* found = fontByKey_.value(key))
        return *found;
    auto font = std::make_unique<Font>();
    font->raw = raw;
    font->hmtx = raw.fontTable("hmtx");
    font->metricsCount = u16(raw.fontTable("hhea"), 34);
    font->unitsPerEm = u16(raw.fontTable("head"), 18);
    if (!embeds(raw))
        unembeddable_ = true;
    font->type0 = newObject();
    for (int i = 0; i < 4; ++i)
        newObject(); // the descendant font, its descriptor, the font file, the Unicode map
    font->resource = "/F" + QByteArray::number(fonts_.size() + 1);
    // A subset is named with six capitals of its own before the font's name.
    QByteArray tag = "ZRB";
    for (std::size_t n = fonts_.size(), i = 0; i < 3; ++i, n /= 26)
        tag += static_cast<char>('A' + n % 26);
    QString style = raw.styleName();
    style.remove(u' ');
    font->name = tag + '+' + pdfName(raw.familyName()) +
                 (style.isEmpty() ? QByteArray() : '-' + pdfName(style));
    Font* result = font.get();
    fonts_.push_back(std::move(font));
    fontByKey_.insert(key, result);
    return *result;
}

void PdfDocument::drawGlyphs(const QGlyphRun& run, const QString& text, const QRectF* clip) {
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qsizetype count = std::min(glyphs.size(), positions.size());
    if (count == 0)
        return;
    Font& font = fontOf(run.rawFont());
    font.addCharacters(text);
    const double size = run.rawFont().pixelSize();
    if (size <= 0.0)
        return;

    if (clip) {
        content_ += "q ";
        appendNumber(content_, clip->x());
        content_ += ' ';
        appendNumber(content_, clip->y());
        content_ += ' ';
        appendNumber(content_, clip->width());
        content_ += ' ';
        appendNumber(content_, clip->height());
        content_ += " re W n\n";
    }
    content_ += "BT\n" + font.resource + ' ';
    appendNumber(content_, size);
    content_ += " Tf\n";
    // Each line of glyphs is one TJ: the pen moves by each glyph's width, and where the layout
    // puts the next glyph elsewhere a number moves it there (in thousandths of the font size).
    bool open = false;
    double penX = 0.0;
    double lineY = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF at = positions[i];
        if (!open || std::abs(at.y() - lineY) > 0.01) {
            if (open)
                content_ += "] TJ\n";
            content_ += "1 0 0 -1 ";
            appendNumber(content_, at.x());
            content_ += ' ';
            appendNumber(content_, at.y());
            content_ += " Tm [";
            open = true;
            penX = at.x();
            lineY = at.y();
        } else {
            const double shift = std::round((penX - at.x()) * 1000.0 / size);
            if (shift != 0.0) {
                content_ += ' ';
                appendNumber(content_, shift, 0);
                content_ += ' ';
                penX -= shift * size / 1000.0;
            }
        }
        content_ += '<';
        appendHex(content_, font.numberOf(glyphs[i]));
        content_ += '>';
        penX += font.width(glyphs[i]) * size / 1000.0;
    }
    content_ += "] TJ\nET\n";
    if (clip)
        content_ += "Q\n";
}

void PdfDocument::writeFont(Font& font) {
    const FontTables tables(font.raw);
    const int cidFont = font.type0 + 1;
    const int descriptor = font.type0 + 2;
    const int fontFile = font.type0 + 3;
    const int unicodeMap = font.type0 + 4;
    const std::size_t shown = font.glyphs.size(); // the glyphs the pages use

    // The outlines, numbered as in the document; parts of composite glyphs get numbers after the
    // glyphs the pages use.
    std::vector<QByteArray> outlines;
    for (std::size_t n = 0; n < font.glyphs.size(); ++n) {
        QByteArray outline = tables.outline(font.glyphs[n]);
        for (const auto& [at, part] : components(outline))
            put16(outline, at, font.numberOf(part));
        outline.resize((outline.size() + 3) & ~qsizetype(3), '\0');
        outlines.push_back(outline);
    }
    const auto count = static_cast<quint16>(font.glyphs.size());
    QByteArray glyf, loca, hmtx;
    for (std::size_t n = 0; n < outlines.size(); ++n) {
        append32(loca, static_cast<quint32>(glyf.size()));
        glyf += outlines[n];
        append16(hmtx, static_cast<quint16>(tables.advance(font.glyphs[n])));
        append16(hmtx, static_cast<quint16>(tables.leftBearing(font.glyphs[n])));
    }
    append32(loca, static_cast<quint32>(glyf.size()));
    QByteArray head = tables.head;
    put32(head, 8, 0);  // the whole font's checksum, set below
    put16(head, 50, 1); // long offsets in loca
    QByteArray hhea = tables.hhea;
    put16(hhea, 34, count);
    QByteArray maxp = tables.maxp;
    put16(maxp, 4, count);
    // A post table of version 3: no glyph names.
    QByteArray post = tables.post.left(32);
    post.resize(32, '\0');
    put32(post, 0, 0x00030000);

    std::map<QByteArray, QByteArray> sfntTables = {{"head", head}, {"hhea", hhea}, {"maxp", maxp},
                                                   {"hmtx", hmtx}, {"loca", loca}, {"glyf", glyf},
                                                   {"post", post}};
    // What the font has of the rest that a reader may look for: the hinting programs, the names,
    // the metrics for Windows.
    const std::pair<const char*, const QByteArray*> asTheyAre[] = {{"cvt ", &tables.cvt},
                                                                   {"fpgm", &tables.fpgm},
                                                                   {"prep", &tables.prep},
                                                                   {"name", &tables.name},
                                                                   {"OS/2", &tables.os2}};
    for (const auto& [tag, table] : asTheyAre) {
        if (!table->isEmpty())
            sfntTables.emplace(tag, *table);
    }
    const auto tableCount = static_cast<quint16>(sfntTables.size());
    quint16 searchRange = 1;
    quint16 entrySelector = 0;
    while (searchRange * 2 <= tableCount) {
        searchRange *= 2;
        ++entrySelector;
    }
    QByteArray sfnt;
    append32(sfnt, 0x00010000);
    append16(sfnt, tableCount);
    append16(sfnt, static_cast<quint16>(searchRange * 16));
    append16(sfnt, entrySelector);
    append16(sfnt, static_cast<quint16>(tableCount * 16 - searchRange * 16));
    quint32 offset = 12 + 16 * tableCount;
    qsizetype headAt = 0;
    QByteArray body;
    for (const auto& [tag, table] : sfntTables) {
        if (tag == "head")
            headAt = offset;
        sfnt += tag;
        append32(sfnt, checksum(table));
        append32(sfnt, offset);
        append32(sfnt, static_cast<quint32>(table.size()));
        QByteArray padded = table;
        padded.resize((padded.size() + 3) & ~qsizetype(3), '\0');
        body += padded;
        offset += static_cast<quint32>(padded.size());
    }
    sfnt += body;
    put32(sfnt, headAt + 8, 0xB1B0AFBA - checksum(sfnt));

    // The characters back from the glyphs: of the characters the texts held, the first (lowest)
    // that the font sets with each glyph. A glyph that stands for several characters (a ligature
    // such as "ffi") is none of them: it is looked for among the ligatures Unicode encodes, then
    // in the whole Basic Multilingual Plane, and a ligature reads back as its letters.
    std::map<quint16, QString> textOf;
    const auto mapFrom = [&](const std::vector<char32_t>& candidates) {
        QString units;
        for (const char32_t c : candidates)
            units += QString::fromUcs4(&c, 1);
        const QList<quint32> shaped = font.raw.glyphIndexesForString(units);
        if (shaped.size() != static_cast<qsizetype>(candidates.size()))
            return;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const auto found = font.numbers.constFind(shaped[static_cast<qsizetype>(i)]);
            if (found == font.numbers.constEnd() || *found == 0 || textOf.count(*found))
                continue;
            const char32_t c = candidates[i];
            textOf.emplace(*found,
                           QChar::decompositionTag(c) == QChar::Compat && c >= 0xFB00 && c <= 0xFB4F
                               ? QChar::decomposition(c)
                               : QString::fromUcs4(&c, 1));
        }
    };
    const auto allMapped = [&] { return textOf.size() + 1 >= shown; };
    mapFrom(font.characters());
    for (const auto& [first, last] : {std::pair<char32_t, char32_t>{0xFB00, 0xFB4F},
                                      std::pair<char32_t, char32_t>{0x20, 0xFFFF}}) {
        if (allMapped())
            break;
        std::vector<char32_t> range;
        for (char32_t c = first; c <= last; ++c) {
            if (!QChar::isSurrogate(c))
                range.push_back(c);
        }
        mapFrom(range);
    }

    const double unitsPerEm = tables.unitsPerEm();
    const auto thousandths = [&](int units) { return number(units * 1000.0 / unitsPerEm, 0); };

    beginObject(font.type0);
    file_.write("<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" + font.name +
                "\n/Encoding /Identity-H\n/DescendantFonts [" + reference(cidFont) +
                "]\n/ToUnicode " + reference(unicodeMap) + "\n>>\nendobj\n");

    QByteArray widths = "[0 [";
    for (std::size_t n = 0; n < font.glyphs.size(); ++n) {
        if (n > 0)
            widths += ' ';
        widths += QByteArray::number(font.width(font.glyphs[n]));
    }
    widths += "]]";
    beginObject(cidFont);
    file_.write("<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont /" + font.name +
                "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n"
                "/FontDescriptor " +
                reference(descriptor) + "\n/DW 0\n/W " + widths +
                "\n/CIDToGIDMap /Identity\n>>\nendobj\n");

    const int ascent = s16(tables.hhea, 4);
    const int descent = s16(tables.hhea, 6);
    beginObject(descriptor);
    file_.write("<<\n/Type /FontDescriptor\n/FontName /" + font.name + "\n/Flags " +
                QByteArray::number(font.raw.style() == QFont::StyleNormal ? 32 : 32 + 64) +
                "\n/FontBBox [" + thousandths(s16(tables.head, 36)) + ' ' +
                thousandths(s16(tables.head, 38)) + ' ' + thousandths(s16(tables.head, 40)) + ' ' +
                thousandths(s16(tables.head, 42)) + "]\n/ItalicAngle " +
                number(static_cast<qint32>(u32(tables.post, 4)) / 65536.0) + "\n/Ascent " +
                thousandths(ascent) + "\n/Descent " + thousandths(descent) + "\n/CapHeight " +
                thousandths(ascent) + "\n/StemV 80\n/FontFile2 " + reference(fontFile) +
                "\n>>\nendobj\n");

    writeStream(fontFile, sfnt, "/Length1 " + QByteArray::number(sfnt.size()) + '\n');

    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint16, QString>> pairs(textOf.begin(), textOf.end());
    for (std::size_t from = 0; from < pairs.size(); from += 100) {
        const std::size_t to = std::min(pairs.size(), from + 100);
        map += QByteArray::number(to - from) + " beginbfchar\n";
        for (std::size_t i = from; i < to; ++i) {
            map += '<';
            appendHex(map, pairs[i].first);
            map += "> <";
            for (const QChar unit : pairs[i].second)
                appendHex(map, unit.unicode());
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    writeStream(unicodeMap, map);
}

void PdfDocument::finish(const PdfInfo& info) {
    for (const std::unique_ptr<Font>& font : fonts_)
        writeFont(*font);

    beginObject(resources_);
    QByteArray fonts;
    for (const std::unique_ptr<Font>& font : fonts_)
        fonts += font->resource + ' ' + reference(font->type0) + '\n';
    file_.write("<<\n/ProcSet [/PDF /Text]\n/Font <<\n" + fonts + ">>\n>>\nendobj\n");

    beginObject(pageTree_);
    QByteArray kids;
    for (std::size_t i = 0; i < pages_.size(); ++i)
        kids += (i % 10 == 0 ? "\n" : " ") + reference(pages_[i]);
    file_.write("<<\n/Type /Pages\n/Count " + QByteArray::number(pages_.size()) + "\n/Kids [" +
                kids + "]\n>>\nendobj\n");

    beginObject(catalog_);
    file_.write("<<\n/Type /Catalog\n/Pages " + reference(pageTree_) + "\n>>\nendobj\n");

    const int information = newObject();
    beginObject(information);
    file_.write("<<\n" + documentInformation(info) + ">>\nendobj\n");

    const qint64 xref = file_.written();
    QByteArray table =
        "xref\n0 " + QByteArray::number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets_)
        table +=
            QByteArray::number(std::max<qint64>(offset, 0)).rightJustified(10, '0') + " 00000 n \n";
    file_.write(table);
    file_.write("trailer\n<<\n/Size " + QByteArray::number(offsets_.size() + 1) + "\n/Root " +
                reference(catalog_) + "\n/Info " + reference(information) + "\n>>\nstartxref\n" +
                QByteArray::number(xref) + "\n%%EOF\n");
}

QByteArray documentInformation(const PdfInfo& info, const QString& producer) {
    QByteArray entries;
    const std::pair<const char*, QString> fields[] = {{"/Title ", info.title},
                                                      {"/Author ", info.author},
                                                      {"/Subject ", info.subject},
                                                      {"/Creator ", info.creator},
                                                      {"/Producer ", producer}};
    for (const auto& [key, value] : fields) {
        if (!value.isEmpty())
            entries += key + pdfText(value) + '\n';
    }
    return entries + "/CreationDate (D:" +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           "Z)\n";
}

} // namespace platform::report
