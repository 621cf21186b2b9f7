#include "services/companion/exchange_history.h"

#include <stdexcept>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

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

qint64 requireLength(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer())
        throw std::runtime_error(std::string("exchange record without an integer ") + key);
    if (it->is_number_unsigned())
        return static_cast<qint64>(it->get<std::uint64_t>());
    return it->get<std::int64_t>();
}

QString textOf(const Json &value)
{
    if (!value.is_string())
        return {};
    return QString::fromStdString(value.get_ref<const std::string &>());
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
    const qint64 messageLength = requireLength(record, "message_length");
    const qint64 responseLength = requireLength(record, "response_length");
    // Bytes that are not UTF-8 are written as replacement characters rather than failing the
    // save (QString already turns a lone surrogate into "?").
    const std::string text = record.dump(-1, ' ', false, Json::error_handler_t::replace);

    if (m_openChunk.size() >= kOpenChunkBytes)
        sealOpenChunk();
    if (m_count > 0)
        m_openChunk += ',';
    m_openChunk += text;

    ++m_count;
    m_messageLengthSum += messageLength;
    m_responseLengthSum += responseLength;

    RecentExchange recent;
    if (const auto it = record.find("ai_response"); it != record.end())
        recent.aiResponse = textOf(*it);
    if (const auto it = record.find("user_feedback"); it != record.end() && it->is_string())
        recent.userFeedback = textOf(*it);
    m_recent.push_back(std::move(recent));
    if (m_recent.size() > kRecentWindow)
        m_recent.pop_front();
}

void ExchangeHistory::sealOpenChunk()
{
    m_sealedChunks[0].push_back(std::make_shared<const std::string>(std::move(m_openChunk)));
    m_openChunk = std::string();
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
    size_t count = 3;
    for (const std::vector<Chunk> &chunks : m_sealedChunks)
        count += chunks.size();
    text.pieces.reserve(count);
    text.pieces.push_back(openBracket());
    for (auto chunks = m_sealedChunks.rbegin(); chunks != m_sealedChunks.rend(); ++chunks)
        text.pieces.insert(text.pieces.end(), chunks->begin(), chunks->end());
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
