// The history's stored text must stay exactly what a whole-array dump would write, however
// many chunks it spans, while its sums and recent window follow every append.

#include "services/companion/exchange_history.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using vovedi::ExchangeHistory;

namespace {

Json recordOf(int i, const std::string &message)
{
    Json record = Json::object();
    record["timestamp"] = "2026-01-05T09:00:00.000";
    record["user_message"] = message;
    record["ai_response"] = "reply " + std::to_string(i);
    record["user_feedback"] = i % 5 == 2 ? Json("good") : Json(nullptr);
    record["message_length"] = i;
    record["response_length"] = 2 * i;
    return record;
}

} // namespace

TEST(ExchangeHistory, TextIsTheWholeArrayDumpAcrossChunks)
{
    ExchangeHistory history;
    Json whole = Json::array();
    EXPECT_EQ(history.toJsonText(), whole.dump());

    const std::string filler(300, 'w');
    qint64 messageSum = 0;
    for (int i = 0; i < 1000; ++i) { // about 450 KiB: several chunks
        const Json record = recordOf(i, "line \"" + std::to_string(i) + "\"\n ✓ " + filler);
        history.append(record);
        whole.push_back(record);
        messageSum += i;
    }
    EXPECT_EQ(history.toJsonText(), whole.dump());
    EXPECT_GT(history.toText().pieces.size(), 5u);
    EXPECT_EQ(history.size(), 1000);
    EXPECT_EQ(history.messageLengthSum(), messageSum);
    EXPECT_DOUBLE_EQ(history.averageResponseLength(), 2.0 * static_cast<double>(messageSum) / 1000.0);

    ASSERT_EQ(history.recent().size(), ExchangeHistory::kRecentWindow);
    EXPECT_EQ(history.recent().front().aiResponse, QStringLiteral("reply 995"));
    EXPECT_FALSE(history.recent().at(1).userFeedback.has_value());
    EXPECT_EQ(history.recent().at(2).userFeedback, QStringLiteral("good")); // 997
    EXPECT_FALSE(history.recent().back().userFeedback.has_value());

    // Read back, the same text, sums and window.
    const ExchangeHistory reread = ExchangeHistory::fromJson(Json::parse(history.toJsonText()));
    EXPECT_EQ(reread.toJsonText(), history.toJsonText());
    EXPECT_EQ(reread.responseLengthSum(), history.responseLengthSum());
    EXPECT_EQ(reread.recent().front().aiResponse, QStringLiteral("reply 995"));
}

TEST(ExchangeHistory, StoredRecordsKeepTheirOwnKeysAndOrder)
{
    const std::string stored
            = R"([{"message_length":3,"extra":[1,2.5],"response_length":4,"timestamp":"t"}])";
    EXPECT_EQ(ExchangeHistory::fromJson(Json::parse(stored)).toJsonText(), stored);
}

TEST(ExchangeHistory, RecordsWithoutIntegerLengthsAreRefused)
{
    for (const char *stored :
            {R"([1])", R"([{"message_length":1}])", R"([{"message_length":1,"response_length":"2"}])",
                    R"([{"message_length":1.5,"response_length":2}])",
                    R"({"message_length":1,"response_length":2})"}) {
        SCOPED_TRACE(stored);
        EXPECT_THROW((void)ExchangeHistory::fromJson(Json::parse(stored)), std::runtime_error);
    }
    ExchangeHistory history;
    EXPECT_THROW(history.append(Json {{"message_length", 1}}), std::runtime_error);
    EXPECT_EQ(history.size(), 0);
    EXPECT_EQ(history.toJsonText(), "[]");
}

TEST(ExchangeHistory, TextThatIsNotUtf8IsStoredWithReplacementCharacters)
{
    ExchangeHistory history;
    Json record = recordOf(1, "x");
    record["user_message"] = std::string("\xED\xA0\x80x"); // an encoded lone surrogate
    history.append(record);
    const Json reread = Json::parse(history.toJsonText());
    EXPECT_EQ(reread[0]["user_message"], "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");
}

// Feedback rewrites one record inside whichever chunk holds it: the text stays the whole
// array's dump with that one change, and a record of the recent window is weighed at once.
TEST(ExchangeHistory, FeedbackIsWrittenIntoTheRecordWhereverItsChunkIs)
{
    ExchangeHistory history;
    Json whole = Json::array();
    const std::string filler(300, 'w');
    for (int i = 0; i < 1000; ++i) { // several chunks, some of them joined
        Json record = recordOf(i, "message \"" + std::to_string(i % 500) + "\" " + filler);
        record["timestamp"] = i < 500 ? "2026-01-05T09:00:00.000" : "2026-01-05T10:00:00.000";
        record["ai_response"] = "reply " + std::to_string(i % 500);
        history.append(record);
        whole.push_back(record);
    }
    const auto message = [&](int i) {
        return QString::fromStdString("message \"" + std::to_string(i) + "\" " + filler);
    };
    const auto reply = [](int i) { return QStringLiteral("reply %1").arg(i); };
    const auto at = [](const char *time) { return *vovedi::LocalDateTime::parseIso(QString::fromLatin1(time)); };

    struct Case {
        int exchange; // of the first 500; the same words come again 500 exchanges later
        const char *shownAt;
        int changedRecord; // -1: none
    };
    const Case cases[] = {
            {3, "2026-01-05T09:30:00.000", 3}, // the first round only: the second is later
            {3, "2026-01-05T10:00:00.000", 503}, // the newest no later than the bubble
            {499, "2026-01-05T11:00:00.000", 999}, // the newest of all, in the recent window
            {3, "2026-01-05T08:59:59.999", -1}, // older than every record
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.changedRecord);
        const bool changed = history.setUserFeedback(message(c.exchange), reply(c.exchange), at(c.shownAt),
                QStringLiteral("bad ✓"));
        EXPECT_EQ(changed, c.changedRecord >= 0);
        if (changed) {
            whole[static_cast<size_t>(c.changedRecord)]["user_feedback"] = "bad ✓";
            EXPECT_EQ(history.findNewest(message(c.exchange), reply(c.exchange), at(c.shownAt))->userFeedback,
                    QStringLiteral("bad ✓"));
        }
        EXPECT_EQ(history.toJsonText(), whole.dump());
    }
    EXPECT_EQ(history.recent().back().userFeedback, QStringLiteral("bad ✓"));
    EXPECT_FALSE(history.findNewest(message(3), reply(4), at("2026-01-05T11:00:00.000")));

    // Taking it back writes null.
    ASSERT_TRUE(history.setUserFeedback(message(499), reply(499), at("2026-01-05T11:00:00.000"), std::nullopt));
    whole[999]["user_feedback"] = nullptr;
    EXPECT_EQ(history.toJsonText(), whole.dump());
    EXPECT_FALSE(history.recent().back().userFeedback.has_value());
}
