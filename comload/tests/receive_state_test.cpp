// The receive state fed chunks as the serial port delivers them, without a port or a window.

#include "comload/core/receivestate.h"
#include "tools/comsim/image.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

using comload::ReceiveEvent;
using comload::ReceiveState;

namespace {

std::span<const char> Chars(const QByteArray& text) {
    return {text.constData(), size_t(text.size())};
}

QByteArray Stream(const QByteArray& image) {
    return "S" + comsim::EncodeBytes(image) + "P";
}

// A state that has taken a valid ЗОРБЕЛ.03 answer and waits for the archive.
std::unique_ptr<ReceiveState> Identified(char digit = '3') {
    auto state = std::make_unique<ReceiveState>();
    state->StartIdentification();
    const auto answer = comsim::IdentificationAnswer(0x10, digit, {7, 2, 19});
    EXPECT_EQ(state->Receive(Chars(answer)).event, ReceiveEvent::Identified);
    return state;
}

TEST(ReceiveState, IdentificationAnswers) {
    struct Case {
        std::uint8_t check;
        char digit;
        std::array<std::uint8_t, 3> version;
        ReceiveEvent event;
        QString type, versionText, versionNumber;
        std::size_t basicRecordSize;
    };
    const Case cases[] = {
        {0x10, '1', {1, 2, 3}, ReceiveEvent::Identified, "ЗОРЕБЛ.01", "03.02.01", "010203", 9},
        {0x10, '3', {7, 2, 19}, ReceiveEvent::Identified, "ЗОРЕБЛ.03", "19.02.07", "070219", 47},
        {0x10, '3', {7, 2, 18}, ReceiveEvent::Identified, "ЗОРЕБЛ.03", "18.02.07", "070218", 46},
        {0x10,
         '5',
         {255, 0, 100},
         ReceiveEvent::Identified,
         "ЗОРЕБЛ.02",
         "100.00.255",
         "25500100",
         30},
        {0x10, '2', {9, 9, 9}, ReceiveEvent::Identified, "", "09.09.09", "090909", 47},
        {0x10, '0', {9, 9, 9}, ReceiveEvent::Identified, "", "09.09.09", "090909", 47},
        // Not an instrument's answer: noise, the answer time decides.
        {0x11, '3', {7, 2, 19}, ReceiveEvent::Noise, "", "", "", 0},
        {0x10, '6', {7, 2, 19}, ReceiveEvent::Noise, "", "", "", 0},
        {0x10, '/', {7, 2, 19}, ReceiveEvent::Noise, "", "", "", 0}, // code 255 as a byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.digit) + " check " + std::to_string(c.check));
        ReceiveState state;
        state.StartIdentification();
        const auto answer = comsim::IdentificationAnswer(c.check, c.digit, c.version);
        EXPECT_EQ(state.Receive(Chars(answer)).event, c.event);
        if (c.event != ReceiveEvent::Identified) {
            EXPECT_EQ(state.phase(), ReceiveState::Phase::Identify);
            continue;
        }
        EXPECT_EQ(state.phase(), ReceiveState::Phase::Archive);
        EXPECT_EQ(state.receivedCount(), 0u);
        EXPECT_EQ(state.TypeName(), c.type);
        EXPECT_EQ(state.image().VersionText, c.versionText);
        EXPECT_EQ(state.image().VersionNumber, c.versionNumber);
        EXPECT_EQ(state.image().InstrumentType, c.digit - '0');
        EXPECT_EQ(state.Layout().sections[0].recordSize, c.basicRecordSize);
    }
}

TEST(ReceiveState, AnswerSplitOverChunksIsTakenFromTheLastNineCharacters) {
    ReceiveState state;
    state.StartIdentification();
    // Noise before the answer; the answer itself in three pieces.
    const QByteArray answer = "12" + comsim::IdentificationAnswer(0x10, '1', {4, 5, 6});
    EXPECT_EQ(state.Receive(Chars(answer.left(4))).event, ReceiveEvent::None);
    EXPECT_EQ(state.Receive(Chars(answer.mid(4, 4))).event, ReceiveEvent::None);
    EXPECT_EQ(state.Receive(Chars(answer.mid(8))).event, ReceiveEvent::Identified);
    EXPECT_EQ(state.image().VersionNumber, "040506");
}

// After a Cancel the instrument sends the rest of its archive before it answers: that rest is
// noise, its "P" ends it, and only the answer after it counts.
TEST(ReceiveState, RestOfAnEarlierArchiveIsNoise) {
    const QByteArray rest = Stream(comsim::GenerateImage(3, {6, 2, 1})).mid(300);
    const QByteArray answer = comsim::IdentificationAnswer(0x10, '1', {4, 5, 6});
    for (const int chunk : {1, 5, 48, 4096}) {
        SCOPED_TRACE(chunk);
        ReceiveState state;
        state.StartIdentification();
        const QByteArray text = rest + answer;
        ReceiveEvent last = ReceiveEvent::None;
        for (qsizetype at = 0; at < text.size(); at += chunk) {
            ASSERT_NE(last, ReceiveEvent::Identified) << "an answer inside the archive";
            last = state.Receive(Chars(text.mid(at, chunk))).event;
            EXPECT_LE(state.receivedCount(), 9u) << "noise is not kept";
        }
        EXPECT_EQ(last, ReceiveEvent::Identified);
        EXPECT_EQ(state.image().VersionNumber, "040506");
        EXPECT_EQ(state.Layout().sections[0].recordSize, 9u);
    }
}
// The end of an earlier archive with nothing after it: the instrument is free, and a "V" sent
// while it was busy may have been lost. Only the answer to the next "V" counts.
TEST(ReceiveState, EndOfAnEarlierArchiveSaysSo) {
    const QByteArray data = comsim::EncodeBytes(comsim::GenerateImage(3, {6, 2, 1}));
    for (const QByteArray& rest : {data.mid(300) + "P", QByteArray("P"), "S" + data + "P"}) {
        SCOPED_TRACE(rest.size());
        ReceiveState state;
        state.StartIdentification();
        const ReceiveEvent before = state.Receive(Chars(rest.chopped(1))).event;
        EXPECT_TRUE(before == ReceiveEvent::Noise || before == ReceiveEvent::None);
        EXPECT_EQ(state.Receive(Chars("P")).event, ReceiveEvent::ArchiveEnded);
        EXPECT_FALSE(state.HeardNoAnswer());
        state.StartIdentification();
        EXPECT_EQ(state.Receive(Chars(comsim::IdentificationAnswer(0x10, '5', {1, 2, 3}))).event,
                  ReceiveEvent::Identified);
        EXPECT_EQ(state.Layout().sectionCount, 1);
    }
}

// Nine characters of an archive that look like an answer are taken for one; when more follow at
// once the answer is taken back, and the rest of that archive is noise up to its "P".
TEST(ReceiveState, AnAnswerTakenBackMakesTheRestNoise) {
    const QByteArray answerLike = comsim::IdentificationAnswer(0x10, '3', {1, 2, 3});
    const QByteArray rest = comsim::EncodeBytes(comsim::GenerateImage(3, {6, 2, 1})).mid(40);
    ReceiveState state;
    state.StartIdentification();
    ASSERT_EQ(state.Receive(Chars(answerLike)).event, ReceiveEvent::Identified);
    state.TakeBackAnswer();
    EXPECT_EQ(state.phase(), ReceiveState::Phase::Identify);
    EXPECT_EQ(state.image().VersionNumber, "");
    EXPECT_TRUE(state.HeardNoAnswer());
    for (qsizetype at = 0; at < rest.size(); at += 48)
        EXPECT_EQ(state.Receive(Chars(rest.mid(at, 48))).event, ReceiveEvent::Noise) << at;
    EXPECT_EQ(state.Receive(Chars("P")).event, ReceiveEvent::ArchiveEnded);
    state.StartIdentification();
    EXPECT_EQ(state.Receive(Chars(comsim::IdentificationAnswer(0x10, '1', {4, 5, 6}))).event,
              ReceiveEvent::Identified);
    EXPECT_EQ(state.image().VersionNumber, "040506");
}

TEST(ReceiveState, ImageAssembledFromAnyChunking) {
    const QByteArray image = comsim::GenerateImage(3, {4, 2, 1});
    const QByteArray stream = Stream(image);
    for (const int chunk : {1, 7, 48, 4096}) {
        SCOPED_TRACE(chunk);
        auto state = Identified();
        ReceiveEvent last = ReceiveEvent::None;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            ASSERT_EQ(last, ReceiveEvent::None);
            last = state->Receive(Chars(stream.mid(at, chunk))).event;
        }
        ASSERT_EQ(last, ReceiveEvent::Complete);
        const auto bytes = state->image().bytes();
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()), image);
        EXPECT_EQ(state->CountText(), "4/2");
        for (int i = 0; i < comload::kSectionCount; ++i)
            EXPECT_EQ(state->Progress(i), 100) << i;
    }
}

// The counts shown and the sections followed are those the decoder of the identified instrument
// reads: each section's header is found only if the records before it have the right size.
TEST(ReceiveState, CountsFollowTheLayoutOfEachGeneration) {
    struct Case {
        const char* name;
        char digit;
        comsim::Version version;
        comsim::SectionCounts counts;
        const char* countText;
        int sections;
    };
    const Case cases[] = {
        {"ЗОРБЕЛ.01", '1', {7, 2, 19}, {12, 4, 3}, "12/4", 3},
        {"ЗОРБЕЛ.02", '5', {3, 11, 20}, {7, 0, 0}, "7", 1},
        {"ЗОРБЕЛ.03", '3', {7, 2, 19}, {6, 2, 3}, "6/2", 3},
        {"ЗОРБЕЛ.03 before 19.02.07", '3', {3, 11, 20}, {6, 2, 3}, "6/2", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveState state;
        state.StartIdentification();
        ASSERT_EQ(
            state.Receive(Chars(comsim::IdentificationAnswer(0x10, c.digit, c.version))).event,
            ReceiveEvent::Identified);
        const QByteArray image =
            comsim::GenerateImage(static_cast<std::uint8_t>(c.digit - '0'), c.counts, c.version);
        const QByteArray stream = Stream(image);
        // Everything but the "P": the last section is complete, the stream not yet.
        ASSERT_EQ(state.Receive(Chars(stream.chopped(1))).event, ReceiveEvent::None);
        EXPECT_EQ(state.CountText(), c.countText);
        for (int i = 0; i < comload::kSectionCount; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(state.section(i).known, i < c.sections);
            if (i >= c.sections)
                continue;
            EXPECT_EQ(state.section(i).count, c.counts[i]);
            EXPECT_EQ(state.Progress(i), 100);
        }
        // The last section ends where the image does.
        const comload::ReceiveSection& last = state.section(c.sections - 1);
        EXPECT_EQ(last.start + last.size, 1u + 2u * image.size());
    }
}

TEST(ReceiveState, SectionProgressAndEmptySections) {
    auto state = Identified('1'); // 9-byte records: 18 characters each
    const QByteArray stream = Stream(comsim::GenerateImage(1, {10, 0, 0}));
    // "S", the count (4), five of ten records.
    state->Receive(Chars(stream.left(1 + 4 + 5 * 18)));
    EXPECT_EQ(state->Progress(0), 50);
    EXPECT_FALSE(state->section(1).known);
    EXPECT_EQ(state->CountText(), "10/");
    state->Receive(Chars(stream.mid(1 + 4 + 5 * 18, 5 * 18 + 5)));
    EXPECT_EQ(state->Progress(0), 100);
    ASSERT_TRUE(state->section(1).known);
    EXPECT_EQ(state->Progress(1), 100); // no records: complete at once
    EXPECT_EQ(state->CountText(), "10/0");
}

TEST(ReceiveState, LargestCountsKeepProgressInRange) {
    // 65535 records of 47 bytes: sizes far beyond the buffer, progress still 0 … 100.
    auto state = Identified();
    const QByteArray head =
        "S" + comsim::EncodeBytes(QByteArray("\xFF\xFF", 2)) + QByteArray(200, '0');
    state->Receive(Chars(head));
    EXPECT_EQ(state->section(0).size, 65535u * 47 * 2);
    EXPECT_EQ(state->Progress(0), 0);
}

TEST(ReceiveState, ZDiscardsEverythingAndStartsOver) {
    auto state = Identified();
    const QByteArray stream = Stream(comsim::GenerateImage(3, {3, 1, 0}));
    state->Receive(Chars(stream.left(100)));
    const auto outcome = state->Receive(Chars(stream.mid(100, 20) + "Z" + stream.mid(120, 30)));
    EXPECT_EQ(outcome.event, ReceiveEvent::Restart);
    EXPECT_TRUE(outcome.stopTimer);
    EXPECT_EQ(state->phase(), ReceiveState::Phase::Identify);
    EXPECT_EQ(state->receivedCount(), 0u);
}

TEST(ReceiveState, DamagedStreamsAreRefused) {
    const QByteArray data = comsim::EncodeBytes(comsim::GenerateImage(3, {2, 1, 1}));
    QByteArray badCharacter = "S" + data + "P";
    badCharacter[40] = 'A';
    struct Case {
        const char* name;
        QByteArray stream;
        const char* failure;
    };
    const Case cases[] = {
        {"no start", data + "P", "нет начала архива"},
        {"end before start", "P" + data + "S" + data + "P", "нет начала архива"},
        {"odd data", "S" + data + "0P", "нечетное число"},
        {"character out of range", badCharacter, "недопустимый символ"},
        {"longer than the buffer", "S" + QByteArray(comload::kReceiveBufferSize, '0') + "P",
         "длиннее приемного буфера"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = Identified();
        ReceiveEvent last = ReceiveEvent::None;
        for (qsizetype at = 0; at < c.stream.size() && last == ReceiveEvent::None; at += 48)
            last = state->Receive(Chars(c.stream.mid(at, 48))).event;
        EXPECT_EQ(last, ReceiveEvent::Refused);
        EXPECT_TRUE(state->failure().contains(QString::fromUtf8(c.failure)))
            << qPrintable(state->failure());
        EXPECT_EQ(state->image().ImageLength, 0);
    }
}

TEST(ReceiveState, FullImageFillsTheBufferExactly) {
    const QByteArray image(comload::kMaxImageLength, '\x5A');
    const QByteArray stream = Stream(image);
    ASSERT_EQ(size_t(stream.size()), comload::kReceiveBufferSize);
    auto state = Identified();
    EXPECT_EQ(state->Receive(Chars(stream)).event, ReceiveEvent::Complete);
    EXPECT_EQ(state->image().ImageLength, comload::kMaxImageLength);
}

} // namespace
