#pragma once

// The learning service's record of every exchange, held the way it is stored: as the compact
// JSON text of an array of exchange records. Appending one exchange costs the same whether the
// history holds ten records or a hundred thousand:
//  - the text lives in immutable chunks; a save shares the finished chunks with the
//    preference store (TextPieces) and copies only the open one, at most about 16 KiB. Every
//    16 finished chunks are joined into one of about 256 KiB, so a save hands over some 150
//    pieces for 100,000 exchanges. Larger joins would mean fewer pieces but a pause of several
//    milliseconds now and then, most of it spent faulting in fresh memory;
//  - the two lengths are summed as records arrive, so the averages need no scan;
//  - the last few records are kept decoded for the weighted reply choice.
//
// The stored text is byte for byte what nlohmann::ordered_json's dump() writes for the whole
// array: "[", the records joined with ",", "]", each record with its keys in their own order.

#include "core/local_date_time.h"
#include "core/preference_store.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vovedi {

class ExchangeHistory {
public:
    // How many of the newest records the weighted choice looks at.
    static constexpr std::size_t kRecentWindow = 5;

    // What the weighted choice reads of a recent record.
    struct RecentExchange {
        QString aiResponse;
        std::optional<QString> userFeedback; // nullopt when null or absent
    };

    // Reads a stored history. Throws std::runtime_error (or nlohmann's exceptions) naming the
    // first record that is not an object or lacks integer "message_length" and
    // "response_length"; such a history is not taken at all.
    [[nodiscard]] static ExchangeHistory fromJson(const nlohmann::ordered_json &array);

    // Appends one record. Throws std::runtime_error, leaving the history unchanged, when the
    // record lacks its integer lengths.
    void append(const nlohmann::ordered_json &record);

    [[nodiscard]] qint64 size() const { return m_count; }
    [[nodiscard]] bool isEmpty() const { return m_count == 0; }
    [[nodiscard]] qint64 messageLengthSum() const { return m_messageLengthSum; }
    [[nodiscard]] qint64 responseLengthSum() const { return m_responseLengthSum; }
    // Sum divided by the record count; 0 for an empty history.
    [[nodiscard]] double averageMessageLength() const;
    [[nodiscard]] double averageResponseLength() const;
    // Up to kRecentWindow newest records, oldest first.
    [[nodiscard]] const std::deque<RecentExchange> &recent() const { return m_recent; }

    // The newest record of `userMessage` answered by `aiResponse` whose timestamp is no later
    // than `noLaterThan`: what a chat bubble shown at that time was recorded as. Records whose
    // timestamp cannot be read are passed over. nullopt when there is none.
    struct Found {
        std::optional<QString> userFeedback; // nullopt when null or absent
    };
    [[nodiscard]] std::optional<Found> findNewest(
            const QString &userMessage, const QString &aiResponse, LocalDateTime noLaterThan) const;
    // Writes `feedback` (null for nullopt) as "user_feedback" of the record findNewest() finds,
    // keeping its other keys and their order; false, changing nothing, when there is none.
    // Rewrites the one chunk that holds the record; texts already handed to the store stay.
    bool setUserFeedback(const QString &userMessage, const QString &aiResponse, LocalDateTime noLaterThan,
            const std::optional<QString> &feedback);

    // The whole array as pieces for PreferenceStore::setText.
    [[nodiscard]] TextPieces toText() const;
    // The whole array joined; for tests and tools.
    [[nodiscard]] std::string toJsonText() const;

private:
    using Chunk = std::shared_ptr<const std::string>;
    static constexpr size_t kOpenChunkBytes = size_t {16} * 1024;
    static constexpr size_t kChunksPerJoin = 16;
    // Sizes of about 16 KiB and 256 KiB; the last size is never joined further.
    static constexpr size_t kChunkSizes = 2;

    void sealOpenChunk();

    // A chunk by where it is kept: sizeClass -1 is the open chunk.
    struct ChunkRef {
        int sizeClass = -1;
        size_t index = 0;
    };
    struct Location {
        ChunkRef chunk;
        size_t offset = 0; // of the record's text in its chunk
        size_t length = 0;
        nlohmann::ordered_json record;
        qint64 positionFromNewest = 0; // exact only below kRecentWindow
    };
    [[nodiscard]] std::optional<Location> locate(
            const QString &userMessage, const QString &aiResponse, LocalDateTime noLaterThan) const;
    [[nodiscard]] std::string_view chunkText(ChunkRef chunk) const;

    // By size, smallest first; every chunk of a larger size is older than every smaller one.
    std::array<std::vector<Chunk>, kChunkSizes> m_sealedChunks;
    std::string m_openChunk;
    qint64 m_count = 0;
    qint64 m_messageLengthSum = 0;
    qint64 m_responseLengthSum = 0;
    std::deque<RecentExchange> m_recent;
};

} // namespace vovedi
