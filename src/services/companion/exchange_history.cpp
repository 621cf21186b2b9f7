/*
 * Keeps an exchange history as the exact compact JSON text of an array and answers queries about
 * it without decoding the whole array. append() checks one record, adds to the running length sums
 * and the decoded tail, and appends the record's text to an open chunk. sealOpenChunk() freezes
 * that chunk into a shared immutable string and merges every sixteen small chunks into one larger
 * chunk. locate() walks the chunks newest first, finds candidates by a plain text search and
 * parses only likely records; findNewest() and setUserFeedback() build on it, and toText() hands
 * out sealed chunks by pointer.
 */
#include "services/companion/exchange_history.h"

#include <stdexcept>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

// One shared "[" piece for every toText() call, made on first use; closeBracket() does the same
// for "]".
const std::shared_ptr<const std::string> &openBracket()
{
    static const auto text = std::make_shared<const std::string>("[");
    return text;
}

const std::shared_ptr<const std::string> &closeBracket()
{
    static const auto text = std::make_shared<const std::string>("]");
    return text;
}

// A missing key, or a non-integer such as 12.0, throws with the key named in the message.
qint64 requireLength(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer())
        throw std::runtime_error(std::string("exchange record without an integer ") + key);
    // nlohmann stores parsed non-negative integers as unsigned, so a length of 42 read from stored
    // text takes this branch.
    if (it->is_number_unsigned())
        return static_cast<qint64>(it->get<std::uint64_t>());
    return it->get<std::int64_t>();
}

// Anything other than a JSON string, null included, becomes an empty QString.
QString textOf(const Json &value)
{
    if (!value.is_string())
        return {};
    return QString::fromStdString(value.get_ref<const std::string &>());
}

// The byte ranges of the records of one chunk, oldest first. A chunk is records joined with
// ",", and may begin with the "," that joins it to the chunk before.
std::vector<std::pair<size_t, size_t>> recordSpans(std::string_view chunk)
{
    std::vector<std::pair<size_t, size_t>> spans;
    size_t i = 0;
    while (i < chunk.size()) {
        // Separating commas, and anything else outside a record, are skipped; only a "{" starts a
        // span.
        if (chunk[i] != '{') {
            ++i;
            continue;
        }
        const size_t start = i;
        int depth = 0;
        bool inString = false;
        // Depth counts braces and brackets alike, outside strings only; inside a string a
        // backslash skips the next character, so \" does not end it.
        for (; i < chunk.size(); ++i) {
            const char c = chunk[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                ++i;
                break;
            }
        }
        // If the text ends before depth returns to zero, the span runs to the end of the chunk.
        spans.emplace_back(start, i - start);
    }
    return spans;
}

// These are the same dump settings append() uses, so text built here matches the stored text byte
// for byte.
std::string compact(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool hasText(const Json &record, const char *key, const std::string &text)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() && it->get_ref<const std::string &>() == text;
}

} // namespace

ExchangeHistory ExchangeHistory::fromJson(const Json &array)
{
    if (!array.is_array())
        throw std::runtime_error("the exchange history is not a JSON array");
    ExchangeHistory history;
    qint64 index = 0;
    for (const Json &record : array) {
        if (!record.is_object())
            throw std::runtime_error("exchange record " + std::to_string(index) + " is not an object");
        // A runtime_error from append() gains the record's position; other exceptions pass through
        // unchanged. Either way the local history is discarded.
        try {
            history.append(record);
        } catch (const std::runtime_error &error) {
            throw std::runtime_error(error.what() + std::string(" at position ") + std::to_string(index));
        }
        ++index;
    }
    return history;
}

void ExchangeHistory::append(const Json &record)
{
    if (!record.is_object())
        throw std::runtime_error("an exchange record must be an object");
    // Both lengths are read before anything changes, so a throw here leaves every member as it
    // was.
    const qint64 messageLength = requireLength(record, "message_length");
    const qint64 responseLength = requireLength(record, "response_length");
    // Bytes that are not UTF-8 are written as replacement characters rather than failing the
    // save (QString already turns a lone surrogate into "?").
    const std::string text = record.dump(-1, ' ', false, Json::error_handler_t::replace);

    // The check runs before the record is added. The open chunk may therefore pass kOpenChunkBytes
    // by one record, and every sealed chunk holds at least that many bytes.
    if (m_openChunk.size() >= kOpenChunkBytes)
        sealOpenChunk();
    // The comma is written even when the open chunk has just been emptied. A later chunk therefore
    // begins with ",", and joining all chunks in order gives the records separated by commas.
    if (m_count > 0)
        m_openChunk += ',';
    m_openChunk += text;

    ++m_count;
    m_messageLengthSum += messageLength;
    m_responseLengthSum += responseLength;

    RecentExchange recent;
    if (const auto it = record.find("ai_response"); it != record.end())
        recent.aiResponse = textOf(*it);
    // userFeedback stays nullopt unless the value is a string, the same rule findNewest() applies.
    if (const auto it = record.find("user_feedback"); it != record.end() && it->is_string())
        recent.userFeedback = textOf(*it);
    m_recent.push_back(std::move(recent));
    if (m_recent.size() > kRecentWindow)
        m_recent.pop_front();
}

void ExchangeHistory::sealOpenChunk()
{
    // The open text becomes the newest chunk of size class 0.
    m_sealedChunks[0].push_back(std::make_shared<const std::string>(std::move(m_openChunk)));
    // A moved-from string has an unspecified value, so it is reset to make sure the next record
    // starts an empty chunk.
    m_openChunk = std::string();
    // A class holding kChunksPerJoin chunks is joined, oldest first, into one chunk of the next
    // class. The last class is never checked, so it grows without limit, while class 0 keeps at
    // most 15 chunks after each call.
    for (size_t size = 0; size + 1 < kChunkSizes; ++size) {
        std::vector<Chunk> &chunks = m_sealedChunks[size];
        if (chunks.size() < kChunksPerJoin)
            break;
        size_t bytes = 0;
        for (const Chunk &chunk : chunks)
            bytes += chunk->size();
        std::string joined;
        joined.reserve(bytes);
        for (const Chunk &chunk : chunks)
            joined += *chunk;
        chunks.clear();
        m_sealedChunks[size + 1].push_back(std::make_shared<const std::string>(std::move(joined)));
    }
}

// sizeClass -1 names the mutable open chunk. The returned view stays valid only until that chunk
// or slot is next replaced.
std::string_view ExchangeHistory::chunkText(ChunkRef chunk) const
{
    if (chunk.sizeClass < 0)
        return m_openChunk;
    return *m_sealedChunks[static_cast<size_t>(chunk.sizeClass)][chunk.index];
}

std::optional<ExchangeHistory::Location> ExchangeHistory::locate(
        const QString &userMessage, const QString &aiResponse, LocalDateTime noLaterThan) const
{
    const std::string message = userMessage.toStdString();
    const std::string response = aiResponse.toStdString();
    // Every record holding the reply holds this text, so a chunk without it is passed over
    // unparsed: finding a reply among a hundred thousand exchanges stays a plain text search.
    const std::string needle = "\"ai_response\":" + compact(Json(response));

    // Search order is newest to oldest: the open chunk (the default ChunkRef), then class 0 from
    // its last index down, then class 1 the same way.
    std::vector<ChunkRef> newestFirst {ChunkRef {}};
    for (int sizeClass = 0; sizeClass < static_cast<int>(kChunkSizes); ++sizeClass)
        for (size_t index = m_sealedChunks[static_cast<size_t>(sizeClass)].size(); index-- > 0;)
            newestFirst.push_back({sizeClass, index});

    qint64 newerRecords = 0; // counted only while it can still reach into the recent window
    for (const ChunkRef chunk : newestFirst) {
        const std::string_view text = chunkText(chunk);
        const bool mayHold = text.find(needle) != std::string_view::npos;
        // A chunk without the needle is still split until kRecentWindow records have been counted,
        // so that positionFromNewest stays exact for the recent window.
        if (!mayHold && newerRecords >= static_cast<qint64>(kRecentWindow))
            continue;
        const auto spans = recordSpans(text);
        // Spans are tried from the last one back, so the first record that passes every check is
        // the newest match.
        for (size_t j = spans.size(); mayHold && j-- > 0;) {
            const std::string_view recordText = text.substr(spans[j].first, spans[j].second);
            if (recordText.find(needle) == std::string_view::npos)
                continue;
            // Parsing without exceptions yields a discarded value for bad text, which fails
            // is_object() and is skipped.
            Json record = Json::parse(recordText, nullptr, false);
            if (!record.is_object() || !hasText(record, "user_message", message)
                    || !hasText(record, "ai_response", response))
                continue;
            const auto timestamp = record.find("timestamp");
            if (timestamp == record.end() || !timestamp->is_string())
                continue;
            const auto when = LocalDateTime::parseIso(
                    QString::fromStdString(timestamp->get_ref<const std::string &>()));
            // A record newer than noLaterThan, or one whose timestamp cannot be read, is passed
            // over and the search continues with older records.
            if (!when || *when > noLaterThan)
                continue;
            // Example: two records counted in newer chunks, and a match at j = 0 in a chunk of
            // three spans, give 2 + (3 - 1 - 0) = 4.
            return Location {chunk, spans[j].first, spans[j].second, std::move(record),
                    newerRecords + static_cast<qint64>(spans.size() - 1 - j)};
        }
        newerRecords += static_cast<qint64>(spans.size());
    }
    return std::nullopt;
}

std::optional<ExchangeHistory::Found> ExchangeHistory::findNewest(
        const QString &userMessage, const QString &aiResponse, LocalDateTime noLaterThan) const
{
    const std::optional<Location> location = locate(userMessage, aiResponse, noLaterThan);
    if (!location)
        return std::nullopt;
    Found found;
    if (const auto it = location->record.find("user_feedback"); it != location->record.end() && it->is_string())
        found.userFeedback = textOf(*it);
    return found;
}

bool ExchangeHistory::setUserFeedback(const QString &userMessage, const QString &aiResponse,
        LocalDateTime noLaterThan, const std::optional<QString> &feedback)
{
    std::optional<Location> location = locate(userMessage, aiResponse, noLaterThan);
    if (!location)
        return false;
    // ordered_json keeps an existing "user_feedback" key in its place; a record without one gets
    // it appended last.
    location->record["user_feedback"] = feedback ? Json(feedback->toStdString()) : Json(nullptr);
    const std::string_view old = chunkText(location->chunk);
    std::string rewritten;
    rewritten.reserve(old.size() + 8);
    rewritten.append(old.substr(0, location->offset));
    rewritten += compact(location->record);
    rewritten.append(old.substr(location->offset + location->length));
    // A sealed chunk gets a new shared string instead of an in-place edit, since earlier toText()
    // results may still hold the old string.
    if (location->chunk.sizeClass < 0)
        m_openChunk = std::move(rewritten);
    else
        m_sealedChunks[static_cast<size_t>(location->chunk.sizeClass)][location->chunk.index]
                = std::make_shared<const std::string>(std::move(rewritten));

    // Positions below the deque's size are exact and count back from its end, so position 0
    // updates m_recent.back().
    if (location->positionFromNewest < static_cast<qint64>(m_recent.size()))
        m_recent[m_recent.size() - 1 - static_cast<size_t>(location->positionFromNewest)].userFeedback = feedback;
    return true;
}

double ExchangeHistory::averageMessageLength() const
{
    return m_count == 0 ? 0.0 : static_cast<double>(m_messageLengthSum) / static_cast<double>(m_count);
}

double ExchangeHistory::averageResponseLength() const
{
    return m_count == 0 ? 0.0 : static_cast<double>(m_responseLengthSum) / static_cast<double>(m_count);
}

TextPieces ExchangeHistory::toText() const
{
    TextPieces text;
    // Three slots beyond the sealed chunks: the two brackets and the copied open chunk.
    size_t count = 3;
    for (const std::vector<Chunk> &chunks : m_sealedChunks)
        count += chunks.size();
    text.pieces.reserve(count);
    text.pieces.push_back(openBracket());
    // Reverse order over the size classes puts the largest, oldest class first and class 0 last,
    // each class oldest first, which matches record order.
    for (auto chunks = m_sealedChunks.rbegin(); chunks != m_sealedChunks.rend(); ++chunks)
        text.pieces.insert(text.pieces.end(), chunks->begin(), chunks->end());
    // The open chunk is copied because append() keeps changing it. It is empty only in a history
    // without records, which then yields "[]".
    if (!m_openChunk.empty())
        text.pieces.push_back(std::make_shared<const std::string>(m_openChunk));
    text.pieces.push_back(closeBracket());
    return text;
}

std::string ExchangeHistory::toJsonText() const
{
    return toText().joined();
}

} // namespace vovedi
