#pragma once

// Reading what the outside services answered: the remote chat model, the sound server and the
// voice synthesis. Kept apart from the exchanges themselves so that each reader can be fed any
// bytes at all (the fuzz targets do) without a network in between.

#include "platform/http_client.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vovedi {

// The chat model's own words, or the failure text the chat shows instead.
struct ModelAnswer {
    QString text;
    bool isReply = false; // the model's own words, not a failure text
};

// The text to show for an answer of the chat completions API: the first choice's content,
// or the failure text for its status, its shape or its JSON. Never throws.
[[nodiscard]] ModelAnswer readChatModelAnswer(const HttpResponse &response);

// The failure text for an exchange with the chat model that brought no answer.
[[nodiscard]] QString chatModelFailureText(const QString &reason);

// The sound server's answer: its "status" when that is a text, or one of our own with "status"
// "error" and "message" "Pi server error" for a status other than 200. Throws
// OutsideAnswerError for an answer that is not a JSON object.
[[nodiscard]] QVariantMap readSoundServerAnswer(const HttpResponse &response);

// The recording the voice synthesis answered, or nullopt for a refusal (any status but 200).
// Throws HttpError for an answer without a recording: an empty one, or a document of another
// content type than audio.
[[nodiscard]] std::optional<QByteArray> readVoiceRecording(const HttpResponse &response);

} // namespace vovedi
