/*
 * Carries out the create and append sessions declared in tablesessions.h: each run() calls
 * prepare, take and write in that order and returns the first outcome that is not Ok. prepare
 * checks the target before any download: a new table's name through checkNewTableName, or that the
 * open table may be changed. take fills the session's SessionImage from the caller's ImageSource.
 * write hands that image to createTableFromImage or appendImage and turns the TableOutcome into a
 * SessionOutcome. The Place that the create session's prepare chooses is stored and later decides
 * how its write takes the file.
 */
#include "comload/session/tablesessions.h"

#include "comload/core/imagelayout.h"
#include "comload/core/tablecommands.h"
#include "platform/files/inputfile.h"

namespace comload {

using platform::dbf::Status;
using platform::files::Place;
using Kind = SessionOutcome::Kind;

namespace {

// An Ok outcome keeps the append reports and the notice. Among failures, only Invalid and Replaced
// keep their own kind; every other failure kind becomes WriteFailed, carrying the table's error
// text as the message.
SessionOutcome outcomeOf(const TableOutcome& written) {
    if (written.ok())
        return {Kind::Ok, {}, written.reports, written.notice};
    const Kind kind = written.failure == Status::Kind::Invalid    ? Kind::Invalid
                      : written.failure == Status::Kind::Replaced ? Kind::Replaced
                                                                  : Kind::WriteFailed;
    return SessionOutcome::failed(kind, written.error);
}

// A missing source and a NotReceived without a message both get the same default text, so a
// NotReceived outcome always has something to show. Ok and Cancelled pass through unchanged.
SessionOutcome takeImage(const ImageSource& source, SessionImage& image) {
    if (!source)
        return SessionOutcome::failed(Kind::NotReceived, QStringLiteral("Данные не приняты"));
    SessionOutcome taken = source(image);
    if (taken.kind == Kind::NotReceived && taken.message.isEmpty())
        taken.message = QStringLiteral("Данные не приняты");
    return taken;
}

} // namespace

// The bytes are copied, and the ЗОРБЕЛ.03 layout is chosen from the image's version number. The
// tests show that an empty version gives Current.
SessionImage sessionImageOf(const InstrumentImage& image) {
    const auto bytes = image.bytes();
    return {{bytes.begin(), bytes.end()},
            int(image.InstrumentType),
            layoutForVersion(image.VersionNumber)};
}

NewTableName checkNewTableName(const QString& path, const ReplaceQuestion& replace,
                               const platform::dbf::Table* held) {
    const auto refused = [](const QString& why) {
        return NewTableName{std::nullopt, SessionOutcome::failed(Kind::Refused, why)};
    };
    const auto asked = [&] {
        if (replace(path))
            return NewTableName{Place::Replace, {}};
        return NewTableName{std::nullopt, SessionOutcome::failed(Kind::Cancelled, {})};
    };
    // Without a ReplaceQuestion (the command line), a taken name is refused before any other
    // check, so no file is ever replaced.
    const bool taken = nameTaken(path);
    if (taken && !replace)
        return refused(existingFileRefusal(path));
    // The open table itself: the new table takes its place once it is closed.
    if (taken && held && held->isOpen() && !platform::files::heldInputAt(path).isEmpty()) {
        // A held table that may not be changed is refused outright, so the user is not asked about
        // replacing it.
        if (const Status writable = held->checkWritable(); !writable)
            return refused(writable.text);
        return asked();
    }
    // A free name is written only while it stays free (OnlyIfFree). canWrite runs before any
    // question, so the user is never asked to replace a file that could not be written anyway.
    const Place place = taken ? Place::Replace : Place::OnlyIfFree;
    if (const platform::files::WriteResult possible = platform::files::canWrite(path, place);
        !possible)
        return refused(possible.message(path));
    if (taken)
        return asked();
    return {place, {}};
}

CreateTableSession::CreateTableSession(QString path, ReplaceQuestion replace,
                                       const platform::dbf::Table* held)
    : path_(std::move(path)), replace_(std::move(replace)), held_(held) {}

SessionOutcome CreateTableSession::prepare() {
    const NewTableName name = checkNewTableName(path_, replace_, held_);
    if (!name.place)
        return name.refusal;
    place_ = *name.place;
    return {};
}

SessionOutcome CreateTableSession::take(const ImageSource& source) {
    return takeImage(source, image_);
}

SessionOutcome CreateTableSession::write() const {
    return outcomeOf(
        createTableFromImage(path_, image_.bytes, image_.instrumentType, image_.layout, place_));
}

// Each step's failure ends the run. Nothing is downloaded for a refused name, and nothing is
// written for an image that was not taken.
SessionOutcome CreateTableSession::run(const ImageSource& source) {
    if (SessionOutcome prepared = prepare(); !prepared.ok())
        return prepared;
    if (SessionOutcome taken = take(source); !taken.ok())
        return taken;
    return write();
}

SessionOutcome AppendTableSession::prepare() const {
    if (const Status writable = table_.checkWritable(); !writable)
        return SessionOutcome::failed(Kind::Refused, writable.text);
    return {};
}

SessionOutcome AppendTableSession::take(const ImageSource& source) {
    return takeImage(source, image_);
}

// This method is not const, unlike create's write, because the rows go into the referenced open
// table.
SessionOutcome AppendTableSession::write() {
    return outcomeOf(appendImage(table_, image_.bytes, image_.instrumentType, image_.layout));
}

SessionOutcome AppendTableSession::run(const ImageSource& source) {
    if (SessionOutcome prepared = prepare(); !prepared.ok())
        return prepared;
    if (SessionOutcome taken = take(source); !taken.ok())
        return taken;
    return write();
}

} // namespace comload
