#include "platform/dbf/table.h"

#include "platform/dbf/journal.h"
#include "platform/files/fileerror.h"
#include "platform/files/fileidentity.h"
#include "platform/files/inputfile.h"
#include "platform/files/safewrite.h"
#include "platform/text/cp1251.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <set>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#include <unistd.h>
#endif

namespace platform::dbf {

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr std::uint8_t kVersion = 0x03;        // dBase III/IV table without memo
constexpr std::uint8_t kLanguageCp1251 = 0xC9; // language driver: code page 1251
constexpr char kHeaderEnd = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr char kLive = ' ';
constexpr char kDeleted = '*';

// Header offsets.
constexpr int kUpdateYear = 1, kUpdateMonth = 2, kUpdateDay = 3;
constexpr int kRecordCountAt = 4, kHeaderLengthAt = 8, kRecordLengthAt = 10;
constexpr int kIndexFlagAt = 28, kLanguageAt = 29;
// What a change in place writes of the header: version, date, record count, header and record
// lengths (the journal's check that it fits the table covers the lengths too).
constexpr int kHeaderWrittenInPlace = 12;
// Descriptor offsets.
constexpr int kNameSize = 11, kTypeAt = 11, kWidthAt = 16, kDecimalsAt = 17;

constexpr int kMaxNumericWidth = 20;
constexpr int kMaxCharacterWidth = 254;
constexpr int kMaxFields = 255;

Status damaged(const QString& why) {
    return Status::fail(Status::Kind::Damaged,
                        QStringLiteral("Файл не является таблицей dBase: ") + why);
}

std::uint32_t readLE(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + i];
    return value;
}

void writeLE(char* out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool isKnownType(char type) {
    switch (static_cast<FieldType>(type)) {
    case FieldType::Character:
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::Logical:
        return true;
    }
    return false;
}

bool isNumeric(FieldType type) {
    return type == FieldType::Numeric || type == FieldType::Float;
}

void stampDate(char* header, QDate date) {
    header[kUpdateYear] = static_cast<char>(std::clamp(date.year() - 1900, 0, 255));
    header[kUpdateMonth] = static_cast<char>(date.month());
    header[kUpdateDay] = static_cast<char>(date.day());
}

// The field's bytes without the blanks (and NULs some writers pad with) on the given sides.
std::string_view trimmed(const char* bytes, int width, bool leading) {
    std::string_view view(bytes, static_cast<std::size_t>(width));
    while (!view.empty() && (view.back() == ' ' || view.back() == '\0'))
        view.remove_suffix(1);
    while (leading && !view.empty() && view.front() == ' ')
        view.remove_prefix(1);
    return view;
}

bool lockExclusively(QFile& file) {
#ifdef Q_OS_UNIX
    return ::flock(file.handle(), LOCK_EX | LOCK_NB) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// The largest table the program holds in memory.
constexpr qint64 kLargestTable = qint64(2) << 30;

Status inUse(const QString& path) {
    return Status::fail(Status::Kind::InUse,
                        QStringLiteral("Файл %1 открыт другой программой").arg(path));
}

} // namespace

Status readLayout(std::span<const std::uint8_t> file, std::uint64_t fileSize, Layout* layout) {
    if (file.size() > fileSize)
        file = file.first(static_cast<std::size_t>(fileSize));
    if (file.size() < static_cast<std::size_t>(kHeaderSize + kDescriptorSize + 1))
        return damaged(QStringLiteral("файл короче заголовка"));
    if (file[0] != kVersion)
        return damaged(QStringLiteral("неизвестная версия %1").arg(file[0]));
    Layout result;
    result.headerLength = static_cast<int>(readLE(file, kHeaderLengthAt, 2));
    result.recordLength = static_cast<int>(readLE(file, kRecordLengthAt, 2));
    result.recordCount = readLE(file, kRecordCountAt, 4);
    result.lastUpdate = QDate(1900 + file[kUpdateYear], file[kUpdateMonth], file[kUpdateDay]);
    const auto headerLength = static_cast<std::size_t>(result.headerLength);
    if (headerLength < static_cast<std::size_t>(kHeaderSize + kDescriptorSize + 1) ||
        headerLength > file.size())
        return damaged(
            QStringLiteral("длина заголовка %1 не согласуется с файлом").arg(headerLength));

    std::size_t at = kHeaderSize;
    int offset = 1; // after the deletion flag
    QSet<QString> names;
    while (at < headerLength && file[at] != static_cast<std::uint8_t>(kHeaderEnd)) {
        if (at + kDescriptorSize >= headerLength)
            return damaged(QStringLiteral("описание полей выходит за заголовок"));
        if (result.fields.size() == kMaxFields)
            return damaged(QStringLiteral("слишком много полей"));
        const auto descriptor = file.subspan(at, kDescriptorSize);
        QString name;
        for (int i = 0; i < kNameSize && descriptor[i] != 0; ++i) {
            if (descriptor[i] <= 0x20 || descriptor[i] >= 0x7F)
                return damaged(QStringLiteral("недопустимое имя поля"));
            name.append(QChar(descriptor[i]));
        }
        const char type = static_cast<char>(descriptor[kTypeAt]);
        const int width = descriptor[kWidthAt];
        const int decimals = descriptor[kDecimalsAt];
        if (name.isEmpty() || names.contains(name.toUpper()) || !isKnownType(type) || width == 0 ||
            (isNumeric(static_cast<FieldType>(type)) &&
             (width > kMaxNumericWidth || decimals >= width)))
            return damaged(
                QStringLiteral("недопустимое описание поля %1").arg(result.fields.size() + 1));
        names.insert(name.toUpper());
        result.fields.push_back(
            {name, static_cast<FieldType>(type), width,
             static_cast<FieldType>(type) == FieldType::Character ? 0 : decimals});
        result.offsets.push_back(offset);
        offset += width;
        at += kDescriptorSize;
    }
    if (at >= headerLength || result.fields.empty())
        return damaged(QStringLiteral("нет описания полей"));
    if (offset != result.recordLength)
        return damaged(
            QStringLiteral("длина записи %1 не равна сумме полей").arg(result.recordLength));
    const std::uint64_t recordsEnd =
        headerLength + static_cast<std::uint64_t>(result.recordCount) * result.recordLength;
    if (recordsEnd > fileSize)
        return damaged(
            QStringLiteral("число записей %1 больше, чем вмещает файл").arg(result.recordCount));
    *layout = std::move(result);
    return {};
}

Status checkFields(const std::vector<Field>& fields) {
    const auto invalid = [](const QString& text) {
        return Status::fail(Status::Kind::Invalid, text);
    };
    if (fields.empty() || fields.size() > kMaxFields)
        return invalid(QStringLiteral("Таблица должна иметь от 1 до %1 полей").arg(kMaxFields));
    QSet<QString> names;
    int recordLength = 1;
    for (const Field& field : fields) {
        const bool nameOk = !field.name.isEmpty() && field.name.size() < kNameSize &&
                            field.name.front().isLetter() &&
                            std::all_of(field.name.begin(), field.name.end(), [](QChar c) {
                                return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == '_');
                            });
        if (!nameOk || names.contains(field.name.toUpper()))
            return invalid(QStringLiteral("Недопустимое имя поля «%1»").arg(field.name));
        names.insert(field.name.toUpper());
        bool sizeOk = false;
        switch (field.type) {
        case FieldType::Character:
            sizeOk = field.width >= 1 && field.width <= kMaxCharacterWidth && field.decimals == 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            sizeOk = field.width >= 1 && field.width <= kMaxNumericWidth && field.decimals >= 0 &&
                     (field.decimals == 0 || field.decimals <= field.width - 2);
            break;
        case FieldType::Date:
            sizeOk = field.width == 8 && field.decimals == 0;
            break;
        case FieldType::Logical:
            sizeOk = field.width == 1 && field.decimals == 0;
            break;
        }
        if (!sizeOk)
            return invalid(QStringLiteral("Недопустимая ширина поля «%1»").arg(field.name));
        recordLength += field.width;
    }
    if (recordLength > 0xFFFF)
        return invalid(QStringLiteral("Запись длиннее 65535 байт"));
    return {};
}

QByteArray headerFor(const std::vector<Field>& fields, std::int64_t recordCount, QDate date) {
    const int headerLength = kHeaderSize + kDescriptorSize * static_cast<int>(fields.size()) + 1;
    int recordLength = 1;
    for (const Field& field : fields)
        recordLength += field.width;
    QByteArray header(headerLength, '\0');
    char* out = header.data();
    out[0] = static_cast<char>(kVersion);
    stampDate(out, date);
    writeLE(out + kRecordCountAt, static_cast<std::uint32_t>(recordCount), 4);
    writeLE(out + kHeaderLengthAt, static_cast<std::uint32_t>(headerLength), 2);
    writeLE(out + kRecordLengthAt, static_cast<std::uint32_t>(recordLength), 2);
    out[kIndexFlagAt] = 0;
    out[kLanguageAt] = static_cast<char>(kLanguageCp1251);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        char* descriptor = out + kHeaderSize + kDescriptorSize * i;
        const QByteArray name = fields[i].name.toLatin1().left(kNameSize - 1);
        std::copy(name.begin(), name.end(), descriptor);
        descriptor[kTypeAt] = static_cast<char>(fields[i].type);
        descriptor[kWidthAt] = static_cast<char>(fields[i].width);
        descriptor[kDecimalsAt] = static_cast<char>(fields[i].decimals);
    }
    out[headerLength - 1] = kHeaderEnd;
    return header;
}

Status encodeValue(const Field& field, const Value& value, char* out) {
    std::fill(out, out + field.width, ' ');
    if (std::holds_alternative<std::monostate>(value))
        return {};
    const auto doesNotFit = [&field](const QString& what) {
        return Status::fail(Status::Kind::Invalid,
                            QStringLiteral("Значение «%1» не помещается в поле %2 (%3)")
                                .arg(what, field.name)
                                .arg(field.width));
    };
    if (isNumeric(field.type)) {
        const double* number = std::get_if<double>(&value);
        if (!number)
            return Status::fail(Status::Kind::Invalid,
                                QStringLiteral("Поле %1 принимает только числа").arg(field.name));
        if (!std::isfinite(*number))
            return doesNotFit(QString::number(*number));
        char buffer[64];
        // Locale-independent: the file always has a point, whatever the user's locale.
        const double written = *number == 0.0 ? 0.0 : *number; // no "-0"
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, written,
                                          std::chars_format::fixed, field.decimals);
        const std::ptrdiff_t length =
            result.ec == std::errc() ? result.ptr - buffer : std::ptrdiff_t(sizeof buffer);
        if (length > field.width)
            return doesNotFit(QString::number(*number, 'f', field.decimals));
        std::copy(buffer, buffer + length, out + field.width - length);
        return {};
    }
    const QString* text = std::get_if<QString>(&value);
    if (!text)
        return Status::fail(Status::Kind::Invalid,
                            QStringLiteral("Поле %1 принимает только текст").arg(field.name));
    // A character 1251 lacks becomes "?" (never 0x1A, the end-of-file mark).
    const QByteArray bytes = platform::text::toCp1251(*text);
    if (bytes.size() > field.width)
        return doesNotFit(*text);
    std::copy(bytes.begin(), bytes.end(), out);
    return {};
}

namespace {

// The scopes of reading this thread holds, innermost first.
thread_local const Table::ReadScope* innermostScope = nullptr;

} // namespace

// A read of the table: shared with other reads, never while a change updates the table in
// memory; free inside a ReadScope of this thread, which holds the table already.
class Table::Reading {
public:
    explicit Reading(const Table& table) : lock_(table.readsLocked() ? nullptr : &table.lock_) {
        if (lock_)
            lock_->lock_shared();
    }
    ~Reading() {
        if (lock_)
            lock_->unlock_shared();
    }
    Q_DISABLE_COPY(Reading)

private:
    std::shared_mutex* lock_;
};

Table::ReadScope::ReadScope(const Table& table)
    : table_(table), outer_(innermostScope), locked_(!table.readsLocked()) {
    if (locked_)
        table_.lock_.lock_shared();
    innermostScope = this;
}

Table::ReadScope::~ReadScope() {
    innermostScope = outer_;
    if (locked_)
        table_.lock_.unlock_shared();
}

bool Table::readsLocked() const {
    for (const ReadScope* scope = innermostScope; scope; scope = scope->outer_) {
        if (&scope->table_ == this)
            return true;
    }
    return false;
}

Table::Table() = default;

Table::~Table() {
    close();
}

Status Table::create(const QString& path, const std::vector<Field>& fields,
                     const std::vector<Row>& rows, files::Place place) {
    if (Status checked = checkFields(fields); !checked)
        return checked;
    QByteArray contents =
        headerFor(fields, static_cast<std::int64_t>(rows.size()), QDate::currentDate());
    Table encoder;
    encoder.layout_.fields = fields;
    int offset = 1;
    for (const Field& field : fields) {
        encoder.layout_.offsets.push_back(offset);
        offset += field.width;
    }
    encoder.layout_.recordLength = offset;
    const qsizetype headerLength = contents.size();
    contents.resize(headerLength + static_cast<qsizetype>(rows.size()) * offset + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (Status encoded =
                encoder.encodeRow(rows[i], contents.data() + headerLength + i * offset);
            !encoded)
            return encoded;
    }
    contents.back() = kEndOfFile;

    // A table another program holds open is not replaced. Only a regular file is opened for
    // that look (a FIFO would wait for ever); anything else the write itself refuses.
    if (QFile existing(path); place == files::Place::Replace && existing.exists() &&
                              files::openRegularFile(existing, QIODevice::ReadOnly).isEmpty() &&
                              !lockExclusively(existing))
        return inUse(path);
    if (const files::WriteResult written = files::writeWhole(path, contents, place); !written)
        return Status::fail(Status::Kind::Io, written.message(path));
    return {};
}

Status Table::open(const QString& path) {
    close();
    // Another program may replace the table between our opening the file and locking it: its
    // lock then passes to the new file, and ours would be the old one's. A few tries, then the
    // table is left to that program.
    constexpr int kTries = 5;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        bool replacedMeanwhile = false;
        const Status opened = openOnce(path, &replacedMeanwhile);
        if (!replacedMeanwhile)
            return opened;
    }
    return Status::fail(Status::Kind::InUse,
                        QStringLiteral("Файл %1 все время заменяется другой программой: таблица "
                                       "не открыта")
                            .arg(path));
}

Status Table::openOnce(const QString& path, bool* replacedMeanwhile) {
    auto file = std::make_unique<QFile>(path);
    if (!file->exists())
        return Status::fail(Status::Kind::Io, QStringLiteral("Файл %1 не найден").arg(path));
    // A file the user may not change (its mode, a write-protected stick, a CD) opens read-only.
    int refused = 0;
    QString reason =
        files::openRegularFile(*file, QIODevice::ReadWrite | QIODevice::Unbuffered, &refused);
    const bool readOnly = refused == EACCES || refused == EPERM || refused == EROFS;
    int error = refused;
    if (readOnly)
        reason = files::openRegularFile(*file, QIODevice::ReadOnly | QIODevice::Unbuffered, &error);
    if (!reason.isEmpty()) {
        if (error == EACCES || error == EPERM)
            return Status::fail(Status::Kind::Io,
                                QStringLiteral("Нет доступа к файлу %1").arg(path));
        return Status::fail(Status::Kind::Io, files::readFailure(path, reason));
    }
    if (!lockExclusively(*file))
        return inUse(path);
    if (const auto locked = files::identityOf(file->handle());
        !locked || locked != files::identityAt(path)) {
        *replacedMeanwhile = true;
        return {};
    }
    // Every change needs a new file beside the table (the table written anew, or the journal of
    // a change in place): a folder that takes no new files (its mode, a write-protected medium)
    // leaves the table read-only however its own mode reads.
    const QString located = files::writeTarget(path);
    const bool folderTakesFiles =
        ::access(QFile::encodeName(QFileInfo(located).path()).constData(), W_OK | X_OK) == 0;
    const QString journalPath = journal::pathFor(located);
    QString readOnlyWhy;
    // What a kill left of a change in place is completed, or removed, before the table is read.
    // A table that cannot be written now shows what its file has, journal or not: which of the
    // two is the table the user last saw cannot be known without completing the change.
    switch (const journal::Recovery recovery =
                journal::recover(file->handle(), QFile::encodeName(QFileInfo(located).fileName()),
                                 journalPath, !readOnly && folderTakesFiles);
            recovery.found) {
    case journal::Found::Failed:
        return Status::fail(
            Status::Kind::Io,
            QStringLiteral("Не удалось завершить прерванное изменение таблицы %1: %2")
                .arg(path, files::reasonText(recovery.error)));
    case journal::Found::Foreign:
        readOnlyWhy = QStringLiteral("Таблица %1 открыта только для чтения: рядом с ней файл %2 "
                                     "незавершенного изменения, оставленный пользователем, "
                                     "который не может изменять таблицу")
                          .arg(path, QDir::toNativeSeparators(journalPath));
        break;
    case journal::Found::Nothing:
    case journal::Found::Completed:
    case journal::Found::Removed:
    case journal::Found::NotOurs:
    case journal::Found::Pending:
        break;
    }
    // The header first: a file that is no table is refused before its records are read.
    const auto fileSize = static_cast<std::uint64_t>(file->size());
    QByteArray data = file->read(kHeaderSize);
    if (data.size() == kHeaderSize) {
        const int headerLength = static_cast<unsigned char>(data[kHeaderLengthAt]) |
                                 static_cast<unsigned char>(data[kHeaderLengthAt + 1]) << 8;
        data += file->read(std::max(0, headerLength - kHeaderSize));
    }
    Layout layout;
    if (Status read = readLayout({reinterpret_cast<const std::uint8_t*>(data.constData()),
                                  static_cast<std::size_t>(data.size())},
                                 fileSize, &layout);
        !read)
        return read;
    // The whole table is held in memory: one far larger than any instrument's years of
    // measurements (a million rows take about 550 MB) is refused rather than let run the
    // machine out of memory.
    const qint64 recordsSize = layout.recordCount * layout.recordLength;
    if (layout.headerLength + recordsSize > kLargestTable)
        return Status::fail(Status::Kind::Invalid,
                            QStringLiteral("Таблица %1 больше %2 ГБ: такую таблицу программа "
                                           "не открывает")
                                .arg(path)
                                .arg(kLargestTable >> 30));
    // Read in place: one copy of the records in memory, also at the peak.
    try {
        data.resize(layout.headerLength + recordsSize);
    } catch (const std::bad_alloc&) {
        return Status::fail(
            Status::Kind::Io,
            files::readFailure(path, QStringLiteral("недостаточно памяти для таблицы")));
    }
    if (file->read(data.data() + layout.headerLength, recordsSize) != recordsSize)
        return Status::fail(
            Status::Kind::Io,
            QStringLiteral("Не удается прочитать файл %1: %2").arg(path, file->errorString()));
    const std::unique_lock lock(lock_);
    data_ = std::move(data);
    layout_ = std::move(layout);
    takeFile(std::move(file), path);
    readOnly_ = readOnly || !folderTakesFiles || !readOnlyWhy.isEmpty();
    readOnlyWhy_ = readOnlyWhy;
    // A change killed at the moment it put the table in place may have left its copy beside.
    if (!readOnly_)
        files::removeLeftoversBeside(path);
    return {};
}

// Makes `file` (open and locked) the table's file under the name `path`; the file held before
// is let go with its lock. The caller holds the lock of the members.
void Table::takeFile(std::unique_ptr<QFile> file, const QString& path) {
    file_ = std::move(file);
    path_ = path;
    const QString located = files::writeTarget(path);
    journalPath_ = journal::pathFor(located);
    tableName_ = QFile::encodeName(QFileInfo(located).fileName());
    held_.hold(path);
    readOnly_ =
        ::access(QFile::encodeName(QFileInfo(located).path()).constData(), W_OK | X_OK) != 0;
    readOnlyWhy_.clear();
}

void Table::close() {
    const std::unique_lock lock(lock_);
    file_.reset(); // closing the descriptor releases the lock
    path_.clear();
    journalPath_.clear();
    tableName_.clear();
    held_.release();
    data_.clear();
    layout_ = {};
    readOnly_ = false;
    readOnlyWhy_.clear();
}

bool Table::isOpen() const {
    const Reading reading(*this);
    return file_ != nullptr;
}

bool Table::isReadOnly() const {
    const Reading reading(*this);
    return readOnly_;
}

Status Table::checkWritable() const {
    const Reading reading(*this);
    if (!file_)
        return Status::fail(Status::Kind::Invalid, QStringLiteral("Таблица не открыта"));
    if (!readOnlyWhy_.isEmpty())
        return Status::fail(Status::Kind::ReadOnly, readOnlyWhy_);
    if (readOnly_)
        return Status::fail(Status::Kind::ReadOnly,
                            QStringLiteral("Таблица %1 открыта только для чтения").arg(path_));
    return {};
}

QString Table::path() const {
    const Reading reading(*this);
    return path_;
}

int Table::fieldIndex(const QString& name) const {
    for (std::size_t i = 0; i < layout_.fields.size(); ++i) {
        if (layout_.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::int64_t Table::rowCount() const {
    const Reading reading(*this);
    return layout_.recordCount;
}

QDate Table::lastUpdate() const {
    const Reading reading(*this);
    return layout_.lastUpdate;
}

bool Table::inRange(std::int64_t row, int field) const {
    return row >= 0 && row < layout_.recordCount && field >= 0 &&
           field < static_cast<int>(layout_.fields.size());
}

const char* Table::fieldBytes(std::int64_t row, int field) const {
    return data_.constData() + layout_.headerLength + row * layout_.recordLength +
           layout_.offsets[static_cast<std::size_t>(field)];
}

bool Table::isDeletedUnlocked(std::int64_t row) const {
    return row >= 0 && row < layout_.recordCount &&
           data_.constData()[layout_.headerLength + row * layout_.recordLength] == kDeleted;
}

bool Table::isDeleted(std::int64_t row) const {
    const Reading reading(*this);
    return isDeletedUnlocked(row);
}

QString Table::textUnlocked(std::int64_t row, int field) const {
    if (!inRange(row, field))
        return {};
    const Field& f = layout_.fields[static_cast<std::size_t>(field)];
    const std::string_view bytes = trimmed(fieldBytes(row, field), f.width, isNumeric(f.type));
    return platform::text::fromCp1251(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString Table::text(std::int64_t row, int field) const {
    const Reading reading(*this);
    return textUnlocked(row, field);
}

std::optional<double> Table::numberUnlocked(std::int64_t row, int field) const {
    if (!inRange(row, field))
        return std::nullopt;
    const Field& f = layout_.fields[static_cast<std::size_t>(field)];
    const std::string_view bytes = trimmed(fieldBytes(row, field), f.width, true);
    if (bytes.empty())
        return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (result.ec != std::errc() || result.ptr != bytes.data() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<double> Table::number(std::int64_t row, int field) const {
    const Reading reading(*this);
    return numberUnlocked(row, field);
}

Value Table::value(std::int64_t row, int field) const {
    const Reading reading(*this);
    if (!inRange(row, field))
        return {};
    if (isNumeric(layout_.fields[static_cast<std::size_t>(field)].type)) {
        if (const auto n = numberUnlocked(row, field))
            return *n;
        return {};
    }
    return textUnlocked(row, field);
}

Status Table::encodeRow(const Row& row, char* record) const {
    if (row.size() > layout_.fields.size())
        return Status::fail(Status::Kind::Invalid, QStringLiteral("Лишние значения в записи"));
    record[0] = kLive;
    for (std::size_t i = 0; i < layout_.fields.size(); ++i) {
        const Value empty;
        if (Status s = encodeValue(layout_.fields[i], i < row.size() ? row[i] : empty,
                                   record + layout_.offsets[i]);
            !s)
            return s;
    }
    return {};
}

// The header with this record count and today's date of last update.
QByteArray Table::headerWith(std::int64_t recordCount) const {
    QByteArray header = data_.left(kHeaderSize);
    writeLE(header.data() + kRecordCountAt, static_cast<std::uint32_t>(recordCount), 4);
    stampDate(header.data(), QDate::currentDate());
    return header;
}

// A change goes only to the file the table opened: the name may stand for another file by now.
Status Table::checkStillOpenAtPath() const {
    const auto open = files::identityOf(file_->handle());
    if (open && open == files::identityAt(path_))
        return {};
    return Status::fail(Status::Kind::Replaced,
                        QStringLiteral("Файл %1 заменен или удален другой программой: изменения "
                                       "в него не записаны")
                            .arg(path_));
}

// Writes a change of the records (`patches`, byte offset → new bytes) and of `appended` records
// after them, touching `records` records: in place when they are few, else the table anew. A
// table that a new file in its place would take from the users who share it (its group, its
// ACL) is appended to in place however many the rows; what only a new file can do (pack, many
// rows changed) is refused there.
Status Table::change(const Patches& patches, std::size_t records, const QByteArray& appended) {
    if (Status same = checkStillOpenAtPath(); !same)
        return same;
    const std::int64_t count = layout_.recordCount + appended.size() / layout_.recordLength;
    const QByteArray header = headerWith(count);
    bool inPlace = appended.isEmpty() && records <= kInPlaceRecords;
    bool onlyInPlace = false;
    if (!inPlace) {
        if (const QString reason = files::accessChangeReason(path_); !reason.isEmpty()) {
            if (!patches.empty())
                return Status::fail(Status::Kind::Io, files::writeFailure(path_, reason));
            inPlace = onlyInPlace = true;
        }
    }
    if (inPlace) {
        bool nameTaken = false;
        const Status written = writeInPlace(patches, header, appended, &nameTaken);
        // A file that has the journal's name and is none of ours stays; the table is then
        // written anew.
        if (!nameTaken || onlyInPlace)
            return written;
    }
    Patches whole = patches;
    whole[0] = header;
    return rewrite(whole, appended);
}

// The records first, the header (date, count) last. Appended records go past the end mark, which
// stays until they are all written, and a new mark after them; the first one's deletion flag
// then takes the old mark's place: a reader that goes by the end mark (as dbfread does) and one
// that goes by the header's count both find the old table or the new one.
Status Table::writeInPlace(const Patches& patches, const QByteArray& header,
                           const QByteArray& appended, bool* nameTaken) {
    std::vector<journal::Write> writes;
    for (const auto& [offset, bytes] : patches) {
        if (!writes.empty() && writes.back().offset + writes.back().bytes.size() == offset)
            writes.back().bytes += bytes;
        else
            writes.push_back({offset, bytes});
    }
    const std::int64_t end = data_.size();
    if (!appended.isEmpty()) {
        writes.push_back({end, QByteArray(1, kEndOfFile)});
        writes.push_back({end + 1, appended.mid(1) + kEndOfFile});
        writes.push_back({end, appended.left(1)});
    }
    writes.push_back({0, header.left(kHeaderWrittenInPlace)});
    const journal::Outcome outcome =
        journal::writeInPlace(file_->handle(), tableName_, journalPath_, writes);
    if (outcome.error != 0) {
        *nameTaken = outcome.journal && outcome.error == EEXIST;
        const QString reason = *nameTaken
                                   ? QStringLiteral("имя %1 рядом с ним занято другим файлом")
                                         .arg(QDir::toNativeSeparators(outcome.journalPath))
                                   : files::reasonText(outcome.error);
        if (!outcome.undone) {
            // Part of the change is in the file, and the journal that completes it at the next
            // open beside it: nothing more is written before then.
            const std::unique_lock lock(lock_);
            readOnly_ = true;
            readOnlyWhy_ = QStringLiteral("Изменение таблицы %1 не удалось ни записать, ни "
                                          "отменить: оно будет завершено, когда таблица "
                                          "откроется снова")
                               .arg(path_);
        }
        return Status::fail(Status::Kind::Io, files::writeFailure(path_, reason));
    }
    const std::unique_lock lock(lock_);
    for (const auto& [offset, bytes] : patches)
        std::copy(bytes.begin(), bytes.end(), data_.data() + offset);
    std::copy(header.begin(), header.end(), data_.data());
    data_.append(appended);
    layout_.recordCount += appended.size() / layout_.recordLength;
    layout_.lastUpdate = QDate::currentDate();
    return {};
}

// A change of many records writes the table anew beside its file and puts it in the file's place
// in one step. The new file is locked before its first byte is written (the replacement does
// that), so the lock passes to it with the name: after a kill, a power cut or a full disk at any
// moment every reader finds the old table or the new one, and the file stays the program's.
// `write` writes the whole file.
Status Table::replaceFile(const std::function<void(files::FileSink&)>& write) {
    files::Replacement replacement(path_, files::Replacement::Of::OwnInput);
    if (!replacement.status())
        return Status::fail(Status::Kind::Io, replacement.status().message(path_));
    write(replacement.sink());
    if (const files::WriteResult committed = replacement.commit(); !committed)
        return Status::fail(Status::Kind::Io, committed.message(path_));
    auto file = std::make_unique<QFile>(path_);
    if (!file->open(replacement.release(), QIODevice::ReadWrite | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle))
        return Status::fail(Status::Kind::Io, files::writeFailure(path_, file->errorString()));
    const std::unique_lock lock(lock_);
    takeFile(std::move(file), path_); // the old file's lock goes with its descriptor
    return {};
}

// The table as it is with `patches` (byte offset → new bytes, the header's among them) laid
// over it and `appended` records after it; in memory too once the file holds it.
Status Table::rewrite(const Patches& patches, const QByteArray& appended) {
    const Status written = replaceFile([&](files::FileSink& sink) {
        std::int64_t at = 0;
        for (const auto& [offset, bytes] : patches) {
            sink.write(data_.constData() + at, offset - at);
            sink.write(bytes);
            at = offset + bytes.size();
        }
        sink.write(data_.constData() + at, data_.size() - at);
        sink.write(appended);
        sink.write(&kEndOfFile, 1);
    });
    if (!written)
        return written;
    const std::unique_lock lock(lock_);
    for (const auto& [offset, bytes] : patches)
        std::copy(bytes.begin(), bytes.end(), data_.data() + offset);
    data_.append(appended);
    layout_.recordCount += appended.size() / layout_.recordLength;
    layout_.lastUpdate = QDate::currentDate();
    return {};
}

Status Table::append(const std::vector<Row>& rows) {
    if (Status writable = checkWritable(); !writable)
        return writable;
    if (rows.empty())
        return {};
    const std::int64_t count = layout_.recordCount + static_cast<std::int64_t>(rows.size());
    if (count > 0xFFFFFFFFLL)
        return Status::fail(Status::Kind::Invalid, QStringLiteral("Слишком много записей"));
    QByteArray block(static_cast<qsizetype>(rows.size()) * layout_.recordLength, '\0');
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (Status s = encodeRow(rows[i], block.data() + i * layout_.recordLength); !s)
            return s;
    }
    return change({}, rows.size(), block);
}

Status Table::setValue(std::int64_t row, int field, const Value& value) {
    return setValues({{row, field, value}});
}

Status Table::setValues(const std::vector<Change>& changes) {
    if (!isOpen())
        return checkWritable();
    Patches patches;
    std::set<std::int64_t> records;
    for (const Change& change : changes) {
        if (!inRange(change.row, change.field))
            return Status::fail(Status::Kind::Invalid,
                                QStringLiteral("Нет такого поля или записи"));
        const Field& f = layout_.fields[static_cast<std::size_t>(change.field)];
        QByteArray bytes(f.width, ' ');
        if (Status s = encodeValue(f, change.value, bytes.data()); !s)
            return s;
        patches[fieldBytes(change.row, change.field) - data_.constData()] = std::move(bytes);
        records.insert(change.row);
    }
    if (Status writable = checkWritable(); !writable)
        return writable;
    return change(patches, records.size());
}

Status Table::markDeleted(const std::vector<std::int64_t>& rows) {
    if (Status writable = checkWritable(); !writable)
        return writable;
    Patches patches;
    for (const std::int64_t row : rows) {
        if (row < 0 || row >= layout_.recordCount)
            return Status::fail(Status::Kind::Invalid,
                                QStringLiteral("Нет записи %1").arg(row + 1));
        patches[layout_.headerLength + row * layout_.recordLength] = QByteArray(1, kDeleted);
    }
    return change(patches, patches.size());
}

Status Table::pack() {
    return remove({});
}

Status Table::remove(const std::vector<std::int64_t>& rows) {
    if (Status writable = checkWritable(); !writable)
        return writable;
    std::vector<bool> removed(static_cast<std::size_t>(layout_.recordCount));
    for (const std::int64_t row : rows) {
        if (row < 0 || row >= layout_.recordCount)
            return Status::fail(Status::Kind::Invalid,
                                QStringLiteral("Нет записи %1").arg(row + 1));
        removed[static_cast<std::size_t>(row)] = true;
    }
    std::int64_t kept = 0;
    for (std::int64_t row = 0; row < layout_.recordCount; ++row)
        kept += !removed[static_cast<std::size_t>(row)] && !isDeletedUnlocked(row);
    if (kept == layout_.recordCount)
        return {};
    if (Status same = checkStillOpenAtPath(); !same)
        return same;
    // Only a new file leaves the rows out; one that would take the table from who shares it is
    // refused.
    if (const QString reason = files::accessChangeReason(path_); !reason.isEmpty())
        return Status::fail(Status::Kind::Io, files::writeFailure(path_, reason));
    QByteArray packed =
        headerWith(kept) + data_.mid(kHeaderSize, layout_.headerLength - kHeaderSize);
    packed.reserve(layout_.headerLength + kept * layout_.recordLength);
    for (std::int64_t row = 0; row < layout_.recordCount; ++row) {
        if (!removed[static_cast<std::size_t>(row)] && !isDeletedUnlocked(row))
            packed.append(data_.constData() + layout_.headerLength + row * layout_.recordLength,
                          layout_.recordLength);
    }
    const Status written = replaceFile([&](files::FileSink& sink) {
        sink.write(packed);
        sink.write(&kEndOfFile, 1);
    });
    if (!written)
        return written;
    const std::unique_lock lock(lock_);
    data_ = std::move(packed);
    layout_.recordCount = kept;
    layout_.lastUpdate = QDate::currentDate();
    return {};
}

Status Table::saveAs(const QString& path, files::Place place) {
    if (!isOpen())
        return checkWritable();
    // Our own file under its own name is a rewrite of the table; any other is an output, which
    // may not be a file the program reads.
    const auto own = files::identityOf(file_->handle());
    files::Replacement replacement(path,
                                   own && own == files::identityAt(path)
                                       ? files::Replacement::Of::OwnInput
                                       : files::Replacement::Of::Output,
                                   place);
    if (!replacement.status())
        return Status::fail(Status::Kind::Io, replacement.status().message(path));
    replacement.sink().write(data_);
    replacement.sink().write(&kEndOfFile, 1);
    if (const files::WriteResult committed = replacement.commit(); !committed)
        return Status::fail(Status::Kind::Io, committed.message(path));
    auto file = std::make_unique<QFile>(path);
    if (!file->open(replacement.release(), QIODevice::ReadWrite | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle))
        return Status::fail(Status::Kind::Io, files::writeFailure(path, file->errorString()));
    const std::unique_lock lock(lock_);
    takeFile(std::move(file), path);
    return {};
}

} // namespace platform::dbf
